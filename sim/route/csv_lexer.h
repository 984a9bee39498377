// The host's CSV and RW route files cut into expressions (CSV: at commas; RW: at '@', with its
// sections and comments) and an expression read as a command with indices and arguments.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "route/route_model.h"

namespace tovrin::route::csv {

enum class Dialect { Csv, Rw };

// A file of the route, as diagnostics name it.
struct SourceFile {
    std::string name;  // as diagnostics show it
    std::filesystem::path path;
    std::string encoding;  // as decodeText names it
    bool ascii = true;     // every byte is ASCII: any encoding reads it alike
};

// Where a run of expressions came from: a file, included by its parent node (-1 for the main
// file) with the offset of all the includes on the way.
struct IncludeNode {
    int file = 0;
    int parent = -1;
    double offset = 0.0;
};

struct Expression {
    std::string text;
    int node = 0;
    int line = 0;
    int column = 0;
    // RW: the namespace of the section the expression stands in, in walk order ("Track" for
    // [Railway]; empty before any section header). Numbers are positions only in Track.
    std::string section;
};

// What reading a route shares: the dialect, the files and includes, and the diagnostics.
struct ReadContext {
    Dialect dialect = Dialect::Csv;
    std::vector<SourceFile> files;
    std::vector<IncludeNode> nodes;
    std::vector<Diagnostic>* diagnostics = nullptr;

    SourcePlace place(const Expression& e) const;
    void report(Diagnostic::Level level, const Expression& e, std::string code,
                std::string message) const;
    void warn(const Expression& e, std::string code, std::string message) const {
        report(Diagnostic::Level::Warning, e, std::move(code), std::move(message));
    }
    void error(const Expression& e, std::string code, std::string message) const {
        report(Diagnostic::Level::Error, e, std::move(code), std::move(message));
    }
};

// The expressions of one file's text. For the main RW file the lines before the first
// section header or directive are the route's description, returned in *description.
std::vector<Expression> cutFile(std::string_view text, Dialect dialect, int node, bool mainFile,
                                std::string* description);

// An RW section header ("[Railway]"): the section's name, empty when the text is none.
std::string_view sectionHeader(std::string_view text);

// RW: gives every expression the namespace of the section it stands in, in walk order (an
// include continues the section of the place that includes it) and drops the headers.
void assignRwSections(std::vector<Expression>& expressions);

struct Command {
    std::string name;  // as written, without white space, indices and suffix ("Track.Sta")
    std::vector<std::string> indices;
    std::vector<std::string> args;
    bool closedParenthesis = false;  // a missing ')' was supplied
};

// Reads a command expression in either argument style; RW also reads "Key = value".
Command parseCommand(std::string_view text, Dialect dialect);

// Arguments split at ';' (RW: at ',' too), trimmed; trailing empty arguments dropped.
std::vector<std::string> splitArguments(std::string_view text, Dialect dialect);

}  // namespace tovrin::route::csv
