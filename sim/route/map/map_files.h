// The files of a map route (scenario, map, include, station list) read as text: the header
// line with its kind, version and encoding, the bytes decoded per file, and the reader's
// diagnostics helpers shared by the map parts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "route/route_model.h"
#include "route/route_reader.h"

namespace tovrin::route::map {

// A header line: "BveTs Map 2.02:utf-8" gives kind "map", version "2.02", encoding "utf-8".
struct FileHeader {
    std::string kind;     // lower case, words joined by one space: "map", "station list", ...
    std::string version;  // as written
    std::optional<std::string> encoding;
};

// The header a first line holds; nullopt when it is not one ("BveTs", words, a version).
// The header ends at the first comma, as spreadsheet-made lists add commas after it.
std::optional<FileHeader> parseHeader(std::string_view line);

// The header on a file's first line (after a byte-order mark); nullopt when it has none.
std::optional<FileHeader> readHeader(const std::filesystem::path& path);

// Whether a file's first line starts with "BveTs" (any case, after a byte-order mark and
// spaces): the newer format's files all do, the older formats' never.
bool hasMapFormatHeader(const std::filesystem::path& path);

struct TextFile {
    std::filesystem::path path;
    std::string shown;  // the name diagnostics use
    FileHeader header;
    std::string text;           // decoded, the header line included
    std::size_t bodyStart = 0;  // offset of the line after the header
};

// Reads a file of the given kind ("map", "scenario", "station list"): checks its header,
// decodes it as the header declares, else by its mark, else as strict UTF-8, else as
// Shift_JIS with a warning. nullopt after an error in diags.
std::optional<TextFile> readTextFile(const std::filesystem::path& path, std::string shown,
                                     std::string_view kind, const ReadOptions& options,
                                     std::vector<Diagnostic>& diags);

void addDiagnostic(std::vector<Diagnostic>& diags, Diagnostic::Level level, std::string code,
                   SourcePlace place, std::string command, std::string message);
inline void addError(std::vector<Diagnostic>& diags, std::string code, SourcePlace place,
                     std::string command, std::string message) {
    addDiagnostic(diags, Diagnostic::Level::Error, std::move(code), std::move(place),
                  std::move(command), std::move(message));
}
inline void addWarning(std::vector<Diagnostic>& diags, std::string code, SourcePlace place,
                       std::string command, std::string message) {
    addDiagnostic(diags, Diagnostic::Level::Warning, std::move(code), std::move(place),
                  std::move(command), std::move(message));
}

std::string lowerAscii(std::string_view s);
std::string_view trimSpaces(std::string_view s);

// A number for messages: up to 15 significant digits, no trailing zeros ("2.5", "1000").
std::string formatNumber(double v);

// "h:m:s" with whole-number parts (hours may pass 23) or a whole number of seconds, as
// seconds since midnight; nullopt for anything else.
std::optional<double> parseClock(std::string_view text);

// A file a route names: first beside the file that names it, then in the main map's folder
// (*fromMainFolder set then). nullopt when neither holds it.
std::optional<std::filesystem::path> findRouteFile(const std::filesystem::path& namingFile,
                                                   const std::filesystem::path& mainFolder,
                                                   std::string_view relative, bool* fromMainFolder);

}  // namespace tovrin::route::map
