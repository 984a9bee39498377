// The preprocessor of the host's CSV and RW route files: $Include (offsets, weighted choice),
// $Chr, $Rnd, $Sub and $If/$ElseIf/$Else/$EndIf, walked once over the expressions in order.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "route/csv_lexer.h"
#include "route/route_random.h"

namespace tovrin::route::csv {

struct PreprocessOptions {
    std::filesystem::path folder;         // include paths are relative to the main file's
    std::optional<std::string> encoding;  // decode every file so instead of guessing
    std::uint64_t seed = kDefaultSeed;
};

// Reads one file of the route as a new include node (parent -1: the main file) and cuts it
// into expressions. nullopt, with an error reported at *at (or for the file itself when at
// is null), when its bytes cannot be read or decoded.
std::optional<std::vector<Expression>> loadRouteFile(
    ReadContext& ctx, const std::filesystem::path& path, const std::string& shownName,
    const IncludeNode& node, const std::optional<std::string>& encoding, const Expression* at,
    std::string* description);

// The main file's expressions with every directive carried out.
std::vector<Expression> preprocess(ReadContext& ctx, std::vector<Expression> mainFile,
                                   const PreprocessOptions& options);

}  // namespace tovrin::route::csv
