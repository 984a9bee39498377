// The map language run as the host loads a map: statements parsed and evaluated in file
// order with one table of variables, distance statements moving the current distance,
// includes read where they stand, and the statements a plug-in run needs kept with their
// distance and evaluated arguments for the model's builder.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "route/map/map_files.h"
#include "route/map/map_lexer.h"
#include "route/map/station_list.h"
#include "route/route_random.h"

namespace tovrin::route::map {

struct Value {
    enum class Kind { Missing, Number, String };
    Kind kind = Kind::Missing;
    double number = 0.0;
    std::string text;

    static Value of(double v) { return {Kind::Number, v, {}}; }
    static Value of(std::string s) { return {Kind::String, 0.0, std::move(s)}; }
    bool missing() const { return kind == Kind::Missing; }
};

struct Argument {
    Value value;  // Missing for an empty argument, null or a failed expression
    SourcePlace place;
};

// A statement the builder reads (sections, beacons, signals, stations, limits, the
// preceding train), with the distance it stands at.
struct MapStatement {
    double distance = 0.0;
    std::string element;   // lower case: "section", "beacon", "signal", ...
    std::string function;  // lower case: "begin", "put", ...
    std::optional<std::string> key;
    std::vector<Argument> args;
    bool trailingEmpty = false;  // the last argument was written empty
    SourcePlace place;
    std::string command;  // as written, shortened
};

// Whether a map file's version is one this reader reads (2.xx); an error in diags if not.
bool checkMapVersion(const TextFile& file, std::vector<Diagnostic>& diags);

class MapInterpreter {
  public:
    MapInterpreter(const ReadOptions& options, std::filesystem::path mainFolder,
                   std::vector<Diagnostic>& diags);

    // Runs a map file (the main one) from distance 0.
    void run(const TextFile& file);

    std::vector<MapStatement> statements;            // in file order, includes spliced in
    std::map<std::string, StationRow> stationTable;  // merged station lists
    int stationLoads = 0;                            // Station.Load statements met

  private:
    struct SyntaxError {
        std::size_t token;
        std::string message;
    };
    struct Frame {
        const TextFile* file = nullptr;
        const std::vector<Token>* tokens = nullptr;
        std::size_t pos = 0;
    };

    void runTokens(const TextFile& file, const std::vector<Token>& tokens);
    void statement();
    void elementStatement(std::size_t start);
    void includeStatement(std::size_t start);
    void finishStatement(std::size_t start);
    void loadStationList(const std::string& relative, std::size_t start);

    Value topExpression();
    Value expression();
    Value term(bool* compound);
    Value unary();
    Value primary();
    Value callFunction(std::size_t nameToken);
    Value variable(const Token& t);

    Value add(const Value& a, const Value& b, std::size_t at);
    Value arithmetic(char op, const Value& a, const Value& b, std::size_t at);
    void expressionIssue(std::size_t at, std::string code, std::string message);

    const Token& peek(std::size_t ahead = 0) const;
    const Token& next();
    bool accept(Tok kind);
    const Token& expect(Tok kind, const char* what);
    bool isWord(const Token& t, std::string_view word) const;
    SourcePlace placeOf(std::size_t token) const;
    std::string commandText(std::size_t start) const;
    std::string shownName(const std::filesystem::path& path) const;

    const ReadOptions& options_;
    std::filesystem::path mainFolder_;
    std::vector<Diagnostic>& diags_;
    RouteRandom random_;
    std::unordered_map<std::string, Value> variables_;
    std::unordered_map<std::string, bool> unsetWarned_;
    std::vector<std::filesystem::path> includeStack_;
    Frame frame_;
    double distance_ = 0.0;
    // After an include that moved the distance: where, until the next distance statement.
    std::optional<std::pair<SourcePlace, double>> movedByInclude_;
    bool otherTrainsWarned_ = false;
    bool matters_ = true;  // the statement being read reaches the run
    int depth_ = 0;        // nesting of parentheses and calls

    // Within one statement: problems found while evaluating, reported as errors when the
    // statement matters and as warnings otherwise.
    struct Issue {
        std::string code;
        SourcePlace place;
        std::string message;
    };
    std::vector<Issue> issues_;
    bool quiet_ = false;          // re-evaluating for the C reading of '%'
    bool cModulo_ = false;        // '%' ranks with '*' (C), not with '+'
    bool moduloDiffers_ = false;  // a '%' whose C reading groups differently
};

}  // namespace tovrin::route::map
