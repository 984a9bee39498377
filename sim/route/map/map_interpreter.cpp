// The map language's recursive-descent parser, evaluating as it parses: the host evaluates
// a map in one pass in file order, so no syntax tree is kept.
#include "route/map/map_interpreter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tovrin::route::map {
namespace {

// This bounds the recursion through expression, unary and callFunction. depth_ is reset for each
// statement, and going past the bound throws a SyntaxError rather than exhausting the stack.
constexpr int kMaxDepth = 256;

// Every element name of the language. The ones a plug-in run needs are read; the others
// (scenery, sound, other tracks) are evaluated and dropped.
constexpr std::string_view kElements[] = {
    "curve",        "gradient",   "gauge",    "legacy",  "track",        "structure",
    "repeater",     "background", "light",    "fog",     "drawdistance", "cabilluminance",
    "irregularity", "adhesion",   "sound",    "sound3d", "rollingnoise", "flangenoise",
    "jointnoise",   "train",      "pretrain", "station", "signal",       "section",
    "beacon",       "speedlimit",
};

// Unused slots hold empty strings.
struct FunctionsOf {
    std::string_view element;
    std::string_view functions[3];
};
// The functions of the elements that matter; a misspelt one there must not pass unseen.
constexpr FunctionsOf kMatterFunctions[] = {
    {"section", {"begin", "beginnew", "setspeedlimit"}},
    {"beacon", {"put", "", ""}},
    {"station", {"load", "put", ""}},
    {"speedlimit", {"begin", "end", "setsignal"}},
    {"pretrain", {"pass", "", ""}},
};

// least and most are the argument counts callFunction enforces; rand alone allows 0 or 1.
struct FunctionArity {
    std::string_view name;
    int least;
    int most;
};
// Names are lower case because every lookup lower-cases the token first.
constexpr FunctionArity kFunctions[] = {
    {"abs", 1, 1}, {"atan2", 2, 2}, {"ceil", 1, 1}, {"cos", 1, 1}, {"exp", 1, 1},  {"floor", 1, 1},
    {"log", 1, 1}, {"pow", 2, 2},   {"rand", 0, 1}, {"sin", 1, 1}, {"sqrt", 1, 1},
};

// statement() also uses this to tell a call that starts a distance expression, such as
// "sin(1)*100;", from an element name.
const FunctionArity* findFunction(std::string_view lowerName) {
    for (const FunctionArity& f : kFunctions)
        if (f.name == lowerName) return &f;
    return nullptr;
}

// NaN counts as equal to NaN, so two evaluations that both give NaN draw no precedence warning.
// Two values of the same non-string, non-number kind are equal.
bool sameValue(const Value& a, const Value& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Value::Kind::String) return a.text == b.text;
    if (a.kind == Value::Kind::Number)
        return a.number == b.number || (std::isnan(a.number) && std::isnan(b.number));
    return true;
}

std::string describe(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Number:
            return formatNumber(v.number);
        case Value::Kind::String:
            return "'" + v.text + "'";
        default:
            return "no value";
    }
}

}  // namespace

// The version is never empty here, since parseHeader's isVersion requires a leading digit.
bool checkMapVersion(const TextFile& file, std::vector<Diagnostic>& diags) {
    const char first = file.header.version.front();
    if (first == '0' || first == '1') {
        addError(diags, "map-version-unsupported", {file.shown, 1, 1},
                 std::string(trimSpaces(file.text.substr(0, file.text.find_first_of("\r\n")))),
                 "map files of version " + file.header.version +
                     " use the older grammar without expressions, which this reader does not "
                     "read; write the file as version 2.02");
        return false;
    }
    return true;
}

// random_ is seeded from the options, so rand() draws repeat across runs with the same seed.
MapInterpreter::MapInterpreter(const ReadOptions& options, std::filesystem::path mainFolder,
                               std::vector<Diagnostic>& diags)
    : options_(options), mainFolder_(std::move(mainFolder)), diags_(diags), random_(options.seed) {}

// A path inside the main folder is shown as the main folder joined with its normalised relative
// part. A path outside it (relative part starting with "..") or on another root (empty result) is
// shown as given.
std::string MapInterpreter::shownName(const std::filesystem::path& path) const {
    const std::filesystem::path rel = path.lexically_relative(mainFolder_);
    if (rel.empty() || *rel.begin() == "..") return path.generic_string();
    return (mainFolder_ / rel).generic_string();
}

void MapInterpreter::run(const TextFile& file) {
    std::error_code ec;
    // The canonical path stays on includeStack_ while this file's tokens run, which is what
    // includeStatement checks for cycles. The weakly_canonical error is ignored through ec.
    includeStack_.push_back(std::filesystem::weakly_canonical(file.path, ec));
    // Lexing starts at bodyStart, so the header line is never tokenised.
    const LexResult lexed = lexMap(file.text, file.bodyStart, 2);
    if (lexed.strayQuotes > 0)
        addWarning(diags_, "stray-quote",
                   {file.shown, lexed.firstQuoteLine, lexed.firstQuoteColumn}, "",
                   std::to_string(lexed.strayQuotes) +
                       " double quote(s) outside strings are ignored, as the host ignores them");
    runTokens(file, lexed.tokens);
    includeStack_.pop_back();
}

// frame_ is saved and restored because an include runs inside the including statement. Once the
// included tokens end, parsing resumes in the outer file at the exact token where it stopped.
void MapInterpreter::runTokens(const TextFile& file, const std::vector<Token>& tokens) {
    const Frame saved = frame_;
    frame_ = Frame{&file, &tokens, 0};
    bool afterStatement = false;
    while (peek().kind != Tok::End) {
        if (peek().kind == Tok::Semicolon) {
            // Only a ';' ahead of the file's first statement draws a warning; later empty
            // statements such as ";;" are skipped silently.
            if (!afterStatement)
                addWarning(diags_, "syntax-error", placeOf(frame_.pos), ";",
                           "a ';' with no statement before it; skipped");
            next();
            continue;
        }
        statement();
        afterStatement = true;
    }
    frame_ = saved;
}

// The index is clamped to the last token, so reading ahead past the end keeps returning that final
// token rather than going out of range.
const Token& MapInterpreter::peek(std::size_t ahead) const {
    const std::vector<Token>& t = *frame_.tokens;
    return t[std::min(frame_.pos + ahead, t.size() - 1)];
}

// next never advances past End, so the skip loops that call it until End or ';' always stop.
const Token& MapInterpreter::next() {
    const Token& t = peek();
    if (t.kind != Tok::End) ++frame_.pos;
    return t;
}

bool MapInterpreter::accept(Tok kind) {
    if (peek().kind != kind) return false;
    next();
    return true;
}

// The thrown token index is where statement() reports the error and where its recovery resumes
// skipping.
const Token& MapInterpreter::expect(Tok kind, const char* what) {
    if (peek().kind != kind) {
        const Token& t = peek();
        std::string found = t.kind == Tok::End      ? "the end of the file"
                            : t.kind == Tok::String ? "'" + std::string(t.text) + "'"
                                                    : "\"" + std::string(t.text) + "\"";
        if (t.kind == Tok::Bad && t.text == "'") found = "a string without its closing quote";
        throw SyntaxError{frame_.pos, std::string("expected ") + what + ", found " + found};
    }
    return next();
}

// The token is lower-cased byte by byte, so word must be passed in lower case.
bool MapInterpreter::isWord(const Token& t, std::string_view word) const {
    if (t.kind != Tok::Word || t.text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(t.text[i])) != word[i]) return false;
    return true;
}

SourcePlace MapInterpreter::placeOf(std::size_t token) const {
    const std::vector<Token>& t = *frame_.tokens;
    const Token& k = t[std::min(token, t.size() - 1)];
    return {frame_.file->shown, k.line, k.column};
}

// The statement's tokens as written, one space where the source had white space or a
// comment between them.
std::string MapInterpreter::commandText(std::size_t start) const {
    const std::vector<Token>& t = *frame_.tokens;
    const std::string_view text = frame_.file->text;
    std::string out;
    for (std::size_t i = start; i < t.size() && t[i].kind != Tok::End && out.size() <= 80; ++i) {
        if (i > start && t[i].offset > t[i - 1].endOffset) out += ' ';
        out += text.substr(t[i].offset, t[i].endOffset - t[i].offset);
        if (t[i].kind == Tok::Semicolon) break;
    }
    // Past 80 bytes the text is cut at 77, and the cut steps back over UTF-8 continuation bytes
    // (10xxxxxx) so no character is split. With the "..." appended, the result is at most 80
    // bytes.
    if (out.size() > 80) {
        std::size_t cut = 77;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out = out.substr(0, cut) + "...";
    }
    return out;
}

// Expression issues are held until the whole statement is parsed, so they all share its command
// text. Their level also depends on matters_, which elementStatement settles only after the
// element name is read.
void MapInterpreter::finishStatement(std::size_t start) {
    if (issues_.empty()) return;
    const std::string command = commandText(start);
    for (Issue& i : issues_)
        addDiagnostic(diags_, matters_ ? Diagnostic::Level::Error : Diagnostic::Level::Warning,
                      std::move(i.code), std::move(i.place), command, std::move(i.message));
    issues_.clear();
}

// Per-statement state is reset first. The checks then run in order: assignment, include, element,
// and otherwise a distance. A bare word such as "sin;" is not followed by '(', so it is treated as
// an element and rejected.
void MapInterpreter::statement() {
    const std::size_t start = frame_.pos;
    issues_.clear();
    matters_ = true;
    depth_ = 0;
    try {
        const Token& t = peek();
        if (t.kind == Tok::Variable && peek(1).kind == Tok::Assign) {
            next();
            next();
            Value v = topExpression();
            expect(Tok::Semicolon, "';' after the assignment");
            // Names are lower-cased, so $Foo and $foo are one variable. The store happens only
            // after the ';' is found, so a statement that fails its syntax assigns nothing.
            variables_[lowerAscii(t.text)] = std::move(v);
            finishStatement(start);
            return;
        }
        if (isWord(t, "include")) {
            includeStatement(start);
            return;
        }
        if (t.kind == Tok::Word && !isWord(t, "distance") &&
            !(findFunction(lowerAscii(t.text)) && peek(1).kind == Tok::LParen)) {
            elementStatement(start);
            return;
        }
        // A distance statement.
        const Value v = topExpression();
        expect(Tok::Semicolon, "';' after the distance");
        finishStatement(start);
        double d = v.number;
        // A string distance counts only if its whole trimmed text is a number: '100' gives 100,
        // while '100m' or '' is an error.
        if (v.kind == Value::Kind::String) {
            const std::string_view s = trimSpaces(v.text);
            const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
            if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) {
                addError(diags_, "expression-type", placeOf(start), commandText(start),
                         "a distance must be a number, not the string " + describe(v));
                return;
            }
        }
        if (v.missing()) return;  // its fault is already reported
        if (!std::isfinite(d)) {
            addError(diags_, "expression-nonfinite", placeOf(start), commandText(start),
                     "the distance is " + formatNumber(d) +
                         " (a division by zero?); the current distance is left as it was");
            return;
        }
        distance_ = d;
        // An explicit distance statement sets the position itself, so the next element statement
        // no longer needs the include warning.
        movedByInclude_.reset();
    } catch (const SyntaxError& e) {
        // Issues found before the syntax error are reported first, in source order.
        finishStatement(start);
        addDiagnostic(diags_, matters_ ? Diagnostic::Level::Error : Diagnostic::Level::Warning,
                      "syntax-error", placeOf(e.token), commandText(start),
                      e.message + (matters_ ? "" : "; the statement is skipped"));
        // The max matters when the error points back at the statement's start, e.g. an unknown
        // element: parsing keeps its place and skips forward to the next ';'. That way one bad
        // statement does not derail the rest.
        frame_.pos = std::max(frame_.pos, e.token);
        while (peek().kind != Tok::End && peek().kind != Tok::Semicolon) next();
        accept(Tok::Semicolon);
    }
}

void MapInterpreter::elementStatement(std::size_t start) {
    const Token& elementToken = next();
    const std::string element = lowerAscii(elementToken.text);
    if (std::find(std::begin(kElements), std::end(kElements), element) == std::end(kElements)) {
        // matters_ is cleared before the throw, so an unknown element is only a warning and its
        // statement is skipped.
        matters_ = false;
        throw SyntaxError{start, "\"" + std::string(elementToken.text) +
                                     "\" is not a statement of the map language"};
    }
    const FunctionsOf* known = nullptr;
    for (const FunctionsOf& f : kMatterFunctions)
        if (f.element == element) known = &f;
    // Only elements listed in kMatterFunctions get errors. For any other element, such as curve,
    // faults are warnings, and its statement is parsed and then dropped.
    matters_ = known != nullptr;
    std::optional<Value> key;
    if (accept(Tok::LBracket)) {
        key = topExpression();
        expect(Tok::RBracket, "']' after the key");
    }
    expect(Tok::Dot, "'.' and a function name");
    std::size_t functionToken = frame_.pos;
    std::string function = lowerAscii(expect(Tok::Word, "a function name").text);
    // In a dotted chain each further name replaces the function, so only the last name is checked
    // and kept.
    while (accept(Tok::Dot)) {
        functionToken = frame_.pos;
        function = lowerAscii(expect(Tok::Word, "a function name").text);
    }
    if (known) {
        if (std::find(std::begin(known->functions), std::end(known->functions), function) ==
            std::end(known->functions))
            throw SyntaxError{functionToken, "\"" + function + "\" is not a function of " +
                                                 std::string(elementToken.text)};
        // SetSpeedLimit passes the name check, but its faults are reported only as warnings.
        if (element == "section" && function == "setspeedlimit") matters_ = false;
        const bool keyed = (element == "station" && function == "put");
        if (keyed && !key)
            throw SyntaxError{functionToken, "Station." + function +
                                                 " needs a station key: "
                                                 "Station['key']." +
                                                 function + "(...)"};
    }
    expect(Tok::LParen, "'(' and the arguments");
    std::vector<Argument> args;
    bool lastEmpty = false;
    if (peek().kind != Tok::RParen) {
        while (true) {
            Argument a;
            a.place = placeOf(frame_.pos);
            lastEmpty = false;
            // An empty slot, or a lone "null", leaves the argument's value at its default.
            // lastEmpty records whether the final slot was such a gap, e.g. "f(1, 2, )".
            if (peek().kind == Tok::Comma || peek().kind == Tok::RParen)
                lastEmpty = true;
            else if (isWord(peek(), "null") &&
                     (peek(1).kind == Tok::Comma || peek(1).kind == Tok::RParen))
                next();
            else
                a.value = topExpression();
            args.push_back(std::move(a));
            if (!accept(Tok::Comma)) break;
        }
    }
    expect(Tok::RParen, "')' or ',' in the arguments");
    expect(Tok::Semicolon, "';' after the statement");
    finishStatement(start);

    // Load is handled before the include-distance warning because lists are not positioned. Loads
    // of any element other than station are dropped.
    if (function == "load") {
        // Lists are not positioned. Only the station list reaches a plug-in run.
        if (element != "station") return;
        if (args.empty() || args[0].value.kind != Value::Kind::String) {
            addError(diags_, "expression-type", placeOf(start), commandText(start),
                     "Station.Load needs the station list's path as a string");
            return;
        }
        loadStationList(args[0].value.text, start);
        return;
    }
    // The warning fires at the first positioned statement after an include moved the distance, and
    // only once, since the mark is then cleared.
    if (movedByInclude_) {
        addWarning(diags_, "include-distance", placeOf(start), commandText(start),
                   "the include at " + movedByInclude_->first.file + ":" +
                       std::to_string(movedByInclude_->first.line) + " moved the distance to " +
                       formatNumber(movedByInclude_->second) +
                       ", but the distance is restored after an include: this stands at " +
                       formatNumber(distance_) + " (write a distance statement before it)");
        movedByInclude_.reset();
    }
    if (element == "train") {
        if (!otherTrainsWarned_)
            addWarning(diags_, "other-trains", placeOf(start), commandText(start),
                       "other trains are not simulated; their statements are skipped (this "
                       "is said once)");
        otherTrainsWarned_ = true;
        return;
    }
    // Signal.Put with a key is kept even though its faults are only warnings, since signal is not
    // in kMatterFunctions. Every other unlisted element stops here.
    const bool kept = known != nullptr || (element == "signal" && function == "put" && key);
    if (!kept) return;
    MapStatement s;
    s.distance = distance_;
    s.element = element;
    s.function = function;
    if (key) {
        // A numeric key is formatted, so 3 becomes "3" and 2.5 becomes "2.5". A missing key, or a
        // key of any other kind, leaves s.key at its default.
        if (key->kind == Value::Kind::String)
            s.key = key->text;
        else if (key->kind == Value::Kind::Number)
            s.key = formatNumber(key->number);
    }
    s.args = std::move(args);
    // A trailing gap counts only when there is more than one argument. "f(,)" sets it, because it
    // has two empty arguments.
    s.trailingEmpty = lastEmpty && s.args.size() > 1;
    s.place = placeOf(start);
    s.command = commandText(start);
    statements.push_back(std::move(s));
}

void MapInterpreter::includeStatement(std::size_t start) {
    next();
    const Value v = topExpression();
    expect(Tok::Semicolon, "';' after the include");
    finishStatement(start);
    if (v.missing()) return;
    if (v.kind != Value::Kind::String) {
        addError(diags_, "expression-type", placeOf(start), commandText(start),
                 "include needs a file path string, not " + describe(v));
        return;
    }
    // Any path containing "::" is treated as a loader extension and never looked up as a file.
    if (v.text.find("::") != std::string::npos) {
        addWarning(diags_, "include-extension", placeOf(start), commandText(start),
                   "\"" + v.text + "\" names a loader extension, not a file; skipped");
        return;
    }
    bool fromMain = false;
    const auto path = findRouteFile(frame_.file->path, mainFolder_, v.text, &fromMain);
    if (!path) {
        addError(diags_, "include-missing", placeOf(start), commandText(start),
                 "the included file \"" + v.text + "\" does not exist");
        return;
    }
    if (fromMain)
        addWarning(diags_, "include-main-folder", placeOf(start), commandText(start),
                   "\"" + v.text + "\" is not beside this file; found in the main map's folder");
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(*path, ec);
    // A file already on the stack is being read further out, so a self-include, direct or through
    // other files, is refused rather than recursing.
    if (std::find(includeStack_.begin(), includeStack_.end(), canonical) != includeStack_.end()) {
        addError(diags_, "include-cycle", placeOf(start), commandText(start),
                 "\"" + v.text + "\" is already being read: the includes form a cycle");
        return;
    }
    const auto file = readTextFile(*path, shownName(*path), "map", options_, diags_);
    if (!file || !checkMapVersion(*file, diags_)) return;
    // For example, at distance 100 an include that sets 500 returns to 100 with movedByInclude_
    // holding this include's place and 500. The next element statement then warns.
    const double saved = distance_;
    const SourcePlace place = placeOf(start);
    // Only this include's own move is pending afterwards; one inside it was the included
    // file's business.
    const auto pending = movedByInclude_;
    // Any move recorded before this include is put back only if the included file leaves the
    // distance unchanged.
    movedByInclude_.reset();
    run(*file);
    movedByInclude_ =
        distance_ != saved ? std::make_optional(std::make_pair(place, distance_)) : pending;
    distance_ = saved;
}

void MapInterpreter::loadStationList(const std::string& relative, std::size_t start) {
    // The count rises before the lookup, so an earlier load that failed also makes this one count
    // as a further list.
    const bool again = stationLoads++ > 0;
    bool fromMain = false;
    const auto path = findRouteFile(frame_.file->path, mainFolder_, relative, &fromMain);
    if (!path) {
        addError(diags_, "station-list-missing", placeOf(start), commandText(start),
                 "the station list \"" + relative + "\" does not exist");
        return;
    }
    if (fromMain)
        addWarning(diags_, "include-main-folder", placeOf(start), commandText(start),
                   "\"" + relative + "\" is not beside this file; found in the main map's folder");
    if (again)
        addWarning(diags_, "station-list-again", placeOf(start), commandText(start),
                   "a further station list: its rows join the earlier ones, a repeated key "
                   "replacing the earlier row (the host may keep only the last list)");
    const auto file = readTextFile(*path, shownName(*path), "station list", options_, diags_);
    // Rows go into the shared stationTable. If the file fails its header or decoding, readTextFile
    // has already reported why.
    if (file) readStationList(*file, stationTable, diags_);
}

// The tokens are evaluated with the language's precedence. If a '%' could read differently, they
// are parsed again quietly with C's precedence, starting from the same random state so rand()
// draws match. The position and random state from the first pass are then restored. For "1 + 7 %
// 4" the language gives (1+7)%4 = 0, while C gives 1+(7%4) = 4, which draws the warning.
Value MapInterpreter::topExpression() {
    const std::size_t begin = frame_.pos;
    const bool outer = moduloDiffers_;
    moduloDiffers_ = false;
    const RouteRandom before = random_;
    Value v = expression();
    if (moduloDiffers_ && !quiet_) {
        const std::size_t end = frame_.pos;
        const RouteRandom after = random_;
        random_ = before;
        quiet_ = true;
        cModulo_ = true;
        frame_.pos = begin;
        Value c;
        try {
            c = expression();
        } catch (const SyntaxError&) {
        }
        quiet_ = false;
        cModulo_ = false;
        frame_.pos = end;
        random_ = after;
        if (!sameValue(v, c))
            addWarning(diags_, "modulo-precedence", placeOf(begin), commandText(begin),
                       "'%' ranks with '+' and '-' in this language, so this gives " + describe(v) +
                           "; with C's precedence it would give " + describe(c) +
                           " (add parentheses to make it plain)");
    }
    // The flag is merged with the caller's, so an enclosing check still sees a nested difference.
    moduloDiffers_ = outer || moduloDiffers_;
    return v;
}

Value MapInterpreter::expression() {
    if (++depth_ > kMaxDepth) throw SyntaxError{frame_.pos, "the expression nests too deeply"};
    bool compound = false;
    bool sawAdditive = false;
    Value v = term(&compound);
    while (true) {
        const Tok k = peek().kind;
        // This level takes '+', '-' and, with the language's precedence, '%', all applied left to
        // right.
        if (!(k == Tok::Plus || k == Tok::Minus || (!cModulo_ && k == Tok::Percent))) break;
        const std::size_t at = frame_.pos;
        next();
        bool rightCompound = false;
        const Value r = term(&rightCompound);
        // A '%' reads differently under C precedence only after a '+' or '-' in the same chain, or
        // when its right operand holds '*' or '/'. For "8 % 2 * 3" the language gives 8%6 = 2,
        // while C gives (8%2)*3 = 0. A compound left operand, as in "2*3 % 4", gives the same
        // value both ways.
        if (k == Tok::Percent && (sawAdditive || rightCompound)) moduloDiffers_ = true;
        if (k != Tok::Percent) sawAdditive = true;
        v = k == Tok::Plus ? add(v, r, at) : arithmetic(k == Tok::Minus ? '-' : '%', v, r, at);
    }
    --depth_;
    return v;
}

Value MapInterpreter::term(bool* compound) {
    Value v = unary();
    while (true) {
        const Tok k = peek().kind;
        // '%' joins '*' and '/' only during the quiet C-precedence pass.
        if (!(k == Tok::Star || k == Tok::Slash || (cModulo_ && k == Tok::Percent))) break;
        const std::size_t at = frame_.pos;
        next();
        const Value r = unary();
        v = arithmetic(k == Tok::Star ? '*' : k == Tok::Slash ? '/' : '%', v, r, at);
        *compound = true;
    }
    return v;
}

Value MapInterpreter::unary() {
    const Tok k = peek().kind;
    // Each extra sign recurses, so long runs of signs also count toward kMaxDepth.
    if (k != Tok::Plus && k != Tok::Minus) return primary();
    const std::size_t at = frame_.pos;
    next();
    if (++depth_ > kMaxDepth) throw SyntaxError{at, "the expression nests too deeply"};
    Value v = unary();
    --depth_;
    // A unary '+' returns its operand untouched, even a string.
    if (k == Tok::Plus || v.missing()) return v;
    if (v.kind == Value::Kind::String) {
        expressionIssue(at, "expression-type", "'-' cannot take the string " + describe(v));
        return {};
    }
    return Value::of(-v.number);
}

Value MapInterpreter::primary() {
    const Token& t = peek();
    switch (t.kind) {
        case Tok::Number:
            next();
            return Value::of(t.number);
        case Tok::String:
            next();
            return Value::of(std::string(t.text));
        case Tok::Variable:
            next();
            return variable(t);
        case Tok::LParen: {
            next();
            Value v = expression();
            expect(Tok::RParen, "')'");
            return v;
        }
        case Tok::Word:
            if (isWord(t, "distance")) {
                next();
                return Value::of(distance_);
            }
            if (findFunction(lowerAscii(t.text))) {
                const std::size_t at = frame_.pos;
                next();
                return callFunction(at);
            }
            throw SyntaxError{
                frame_.pos, "\"" + std::string(t.text) + "\" is neither a function nor 'distance'"};
        default:
            break;
    }
    if (t.kind == Tok::Bad && t.text == "'")
        throw SyntaxError{frame_.pos, "a string without its closing quote"};
    if (t.kind == Tok::Bad)
        throw SyntaxError{frame_.pos,
                          "\"" + std::string(t.text) + "\" is not part of the language"};
    throw SyntaxError{frame_.pos, std::string("expected a value, found ") +
                                      (t.kind == Tok::End ? "the end of the file"
                                                          : "\"" + std::string(t.text) + "\"")};
}

// An unset variable reads as 0. It warns once per name, and only outside the quiet pass, so the
// re-parse neither warns nor uses up the once-per-name notice.
Value MapInterpreter::variable(const Token& t) {
    const std::string name = lowerAscii(t.text);
    const auto it = variables_.find(name);
    if (it != variables_.end()) return it->second;
    if (!quiet_ && !unsetWarned_[name]) {
        unsetWarned_[name] = true;
        addWarning(diags_, "variable-unset", {frame_.file->shown, t.line, t.column},
                   "$" + std::string(t.text),
                   "$" + std::string(t.text) +
                       " is read before it is set; it counts as 0 (said "
                       "once per name)");
    }
    return Value::of(0.0);
}

// Arguments are parsed with expression, not topExpression, so a '%' inside them feeds the
// enclosing statement's precedence check. A wrong argument count is a syntax error, while a string
// argument is a deferred issue that makes the result missing.
Value MapInterpreter::callFunction(std::size_t nameToken) {
    const Token& nameTok = (*frame_.tokens)[nameToken];
    const std::string name = lowerAscii(nameTok.text);
    const FunctionArity& f = *findFunction(name);
    expect(Tok::LParen, "'(' after the function name");
    if (++depth_ > kMaxDepth) throw SyntaxError{nameToken, "the expression nests too deeply"};
    std::vector<Value> args;
    if (peek().kind != Tok::RParen) {
        do args.push_back(expression());
        while (accept(Tok::Comma));
    }
    expect(Tok::RParen, "')' after the function's arguments");
    --depth_;
    const int n = static_cast<int>(args.size());
    if (n < f.least || n > f.most)
        throw SyntaxError{nameToken, std::string(nameTok.text) + " takes " +
                                         (f.least == f.most ? std::to_string(f.least)
                                                            : std::to_string(f.least) + " or " +
                                                                  std::to_string(f.most)) +
                                         " argument(s), not " + std::to_string(n)};
    for (const Value& a : args) {
        if (a.kind == Value::Kind::String) {
            expressionIssue(nameToken, "expression-type",
                            name + "() cannot take the string " + describe(a));
            return {};
        }
        if (a.missing()) return {};
    }
    const double x = n > 0 ? args[0].number : 0.0;
    const double y = n > 1 ? args[1].number : 0.0;
    if (name == "abs") return Value::of(std::fabs(x));
    if (name == "atan2") return Value::of(std::atan2(x, y));
    if (name == "ceil") return Value::of(std::ceil(x));
    if (name == "cos") return Value::of(std::cos(x));
    if (name == "exp") return Value::of(std::exp(x));
    if (name == "floor") return Value::of(std::floor(x));
    if (name == "log") return Value::of(std::log(x));
    if (name == "pow") return Value::of(std::pow(x, y));
    if (name == "sin") return Value::of(std::sin(x));
    if (name == "sqrt") return Value::of(std::sqrt(x));
    // rand
    const double u = random_.uniform();
    if (n == 0) return Value::of(u);
    // Under the default rounding mode, nearbyint rounds halves to even: rand(2.5) uses 2 and gives
    // floor(u*2), while rand(0) gives 0.
    const double whole = std::nearbyint(x);  // half to even
    if (whole < 0) {
        if (!quiet_)
            addWarning(diags_, "rand-negative", placeOf(nameToken), commandText(nameToken),
                       "rand(" + formatNumber(x) + ") has a negative range; it gives 0");
        return Value::of(0.0);
    }
    return Value::of(std::floor(u * whole));
}

// Two numbers are added. Otherwise both sides are joined as text, with numbers formatted to 15
// significant digits.
Value MapInterpreter::add(const Value& a, const Value& b, std::size_t at) {
    if (a.missing() || b.missing()) return {};
    if (a.kind == Value::Kind::Number && b.kind == Value::Kind::Number)
        return Value::of(a.number + b.number);
    auto text = [&](const Value& v) {
        if (v.kind == Value::Kind::String) return v.text;
        const std::string s = formatNumber(v.number);
        // The check round-trips the formatted text through strtod. With 0.1+0.2 the text is "0.3",
        // which reads back as a different double, so it warns. Infinities and NaN are not checked.
        if (!quiet_ && std::isfinite(v.number) && std::strtod(s.c_str(), nullptr) != v.number)
            addWarning(diags_, "number-digits", placeOf(at), commandText(at),
                       "the number joined to the string needs more than 15 digits; it is "
                       "written as " +
                           s + ", which the host may write with more digits");
        return s;
    };
    return Value::of(text(a) + text(b));
}

Value MapInterpreter::arithmetic(char op, const Value& a, const Value& b, std::size_t at) {
    if (a.missing() || b.missing()) return {};
    if (a.kind == Value::Kind::String || b.kind == Value::Kind::String) {
        expressionIssue(at, "expression-type",
                        std::string("'") + op + "' cannot take the string " +
                            describe(a.kind == Value::Kind::String ? a : b));
        return {};
    }
    switch (op) {
        case '-':
            return Value::of(a.number - b.number);
        case '*':
            return Value::of(a.number * b.number);
        case '/':
            // Division by zero yields an infinity or NaN rather than an error. A distance
            // statement then rejects it as nonfinite.
            return Value::of(a.number / b.number);
        default:
            // fmod keeps the sign of the left operand: -7 % 3 gives -1.
            return Value::of(std::fmod(a.number, b.number));
    }
}

// Issues are only queued here; finishStatement reports them with the statement's text and level.
// The quiet pass adds none.
void MapInterpreter::expressionIssue(std::size_t at, std::string code, std::string message) {
    if (quiet_) return;
    issues_.push_back({std::move(code), placeOf(at), std::move(message)});
}

}  // namespace tovrin::route::map
