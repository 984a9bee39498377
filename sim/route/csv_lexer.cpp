// Cutting CSV and RW route files into expressions and reading commands.
#include "route/csv_lexer.h"

#include "route/csv_numbers.h"
#include "route/source_text.h"

namespace tovrin::route::csv {
namespace {

// Column of a byte offset, counted in characters from 1.
int columnOf(std::string_view line, std::size_t offset) {
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx) before the offset, so a
    // multi-byte character moves the column by one: for "é,x" and offset 3, bytes 0 and 2 count
    // and the column is 3.
    int column = 1;
    for (std::size_t i = 0; i < offset && i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    return column;
}

// Adds the trimmed piece line[begin, end) unless it is empty or a comment.
void addPiece(std::string_view line, std::size_t begin, std::size_t end, int lineNo, int node,
              std::vector<Expression>& out) {
    const std::string_view raw = line.substr(begin, end - begin);
    const std::string_view piece = trim(raw);
    if (piece.empty() || piece[0] == ';') return;
    // trim returns a view into raw, so the pointer difference is the count of leading white space
    // bytes, and the column names the first visible character.
    const std::size_t at = begin + static_cast<std::size_t>(piece.data() - raw.data());
    Expression e;
    e.text = std::string(piece);
    e.node = node;
    e.line = lineNo;
    e.column = columnOf(line, at);
    out.push_back(std::move(e));
}

// The first index, outside parentheses, where stop(c) holds for the character there, or npos
// (an unmatched ')' does not count, and the parentheses themselves are never offered).
template <typename Stop>
std::size_t findOutside(std::string_view line, std::size_t from, Stop stop) {
    // depth never falls below zero, so text after a stray ')' is still at the outer level.
    int depth = 0;
    for (std::size_t i = from; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth > 0) --depth;
        } else if (depth == 0 && stop(c)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Cuts at every separator outside parentheses.
template <typename Each>
void cutOutside(std::string_view line, char separator, Each each) {
    // each runs once per separator and once more for the tail, so n separators give n + 1 pieces:
    // "a,(b,c),d" cut at ',' gives [0,1), [2,7) and [8,9).
    std::size_t begin = 0;
    for (;;) {
        const std::size_t at = findOutside(line, begin, [&](char c) { return c == separator; });
        if (at == std::string_view::npos) break;
        each(begin, at);
        begin = at + 1;
    }
    each(begin, line.size());
}

// An RW comment runs from a ';' outside parentheses to the end of the line, unless a '='
// outside parentheses came first (then ';' separates arguments).
std::string_view stripRwComment(std::string_view line) {
    // For "A = 1;2" the '=' comes first and the line stays whole; for "Foo ; note" the cut leaves
    // "Foo ".
    const std::size_t at = findOutside(line, 0, [](char c) { return c == '=' || c == ';'; });
    return at != std::string_view::npos && line[at] == ';' ? line.substr(0, at) : line;
}

// A body line starts, once trimmed, with '$' or with '[' followed somewhere by ']'.
bool startsRwBody(std::string_view line) {
    const std::string_view t = trim(line);
    return !t.empty() && (t[0] == '$' || (t[0] == '[' && t.find(']') != std::string_view::npos));
}

void cutRwFile(std::string_view text, int node, bool mainFile, std::vector<Expression>& out,
               std::string* description) {
    // Only the main file has a description: its lines before the first body line are joined with
    // '\n', with blank ones skipped, and are not cut into expressions.
    const std::vector<std::string_view> lines = splitLines(text);
    std::size_t first = 0;
    if (mainFile) {
        while (first < lines.size() && !startsRwBody(lines[first])) {
            const std::string_view t = trim(lines[first]);
            if (description && !t.empty()) {
                if (!description->empty()) *description += '\n';
                *description += t;
            }
            ++first;
        }
    }
    for (std::size_t n = first; n < lines.size(); ++n) {
        const std::string_view line = stripRwComment(lines[n]);
        const int lineNo = static_cast<int>(n) + 1;
        const std::string_view header = sectionHeader(trim(line));
        // A header stays one expression, not cut at '@', so assignRwSections can find it by its
        // leading '['.
        if (!header.empty()) {
            addPiece(line, 0, line.size(), lineNo, node, out);
            continue;
        }
        cutOutside(line, '@',
                   [&](std::size_t b, std::size_t e) { addPiece(line, b, e, lineNo, node, out); });
    }
}

// Where the command name ends: the first white space outside parentheses, except white space
// in front of the first '(' or between ')' and a '.' suffix (the host ignores such spaces).
std::size_t nameEnd(std::string_view s) {
    // A space run is skipped when the next character is the first '(' or a '.' right after ')': in
    // "Wall (0) .Type 2" the name ends only at the space before "2". npos means there are no
    // space-separated arguments.
    int depth = 0;
    bool sawParenthesis = false;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t space = depth == 0 ? spaceLength(s, i) : 0;
        if (space == 0) {
            const char c = s[i];
            if (c == '(') ++depth, sawParenthesis = true;
            if (c == ')' && depth > 0) --depth;
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < s.size() && spaceLength(s, j) > 0) j += spaceLength(s, j);
        // Once a '(' was seen, a space before another '(' ends the name: in "Foo(1) (2)" the
        // arguments are "(2)".
        const bool beforeIndices = j < s.size() && s[j] == '(' && !sawParenthesis;
        const bool beforeSuffix = j < s.size() && s[j] == '.' && i > 0 && s[i - 1] == ')';
        if (!beforeIndices && !beforeSuffix) return i;
        i = j;
    }
    return std::string_view::npos;
}

// Whether the whole text is one pair of parentheses around the rest.
bool wrapped(std::string_view s) {
    // "(a;b)" is wrapped; "(a)(b)" is not, because depth returns to zero at the first ')' with
    // text after it.
    if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        if (s[i] == ')' && --depth == 0 && i + 1 < s.size()) return false;
    }
    return true;
}

// "Name(i1;i2).Suffix" into the name and its indices; the suffix changes nothing.
void splitName(std::string_view written, Command& cmd) {
    // Spaces are removed everywhere, so "Track.Rail (1; 2).Type" gives name "Track.Rail" and
    // indices "1" and "2"; the suffix is dropped with the rest. Without a ')' the indices run to
    // the end.
    std::string name = removeSpaces(written);
    while (!name.empty() && name.back() == ';') name.pop_back();
    const std::size_t open = name.find('(');
    if (open == std::string::npos) {
        cmd.name = name;
        return;
    }
    const std::size_t close = name.find(')', open);
    const std::string_view inner = std::string_view(name).substr(
        open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    cmd.indices = splitArguments(inner, Dialect::Csv);
    cmd.name = name.substr(0, open);
}

std::size_t equalsOutside(std::string_view s) {
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        if (s[i] == ')' && depth > 0) --depth;
        if (s[i] == '=' && depth == 0) return i;
    }
    return std::string_view::npos;
}

}  // namespace

SourcePlace ReadContext::place(const Expression& e) const {
    const IncludeNode& n = nodes[static_cast<std::size_t>(e.node)];
    return {files[static_cast<std::size_t>(n.file)].name, e.line, e.column};
}

void ReadContext::report(Diagnostic::Level level, const Expression& e, std::string code,
                         std::string message) const {
    Diagnostic d;
    d.level = level;
    d.code = std::move(code);
    d.place = place(e);
    // Texts over 80 bytes keep their first 77 bytes plus "...", so the shown command is at most 80
    // bytes.
    d.command = e.text.size() > 80 ? e.text.substr(0, 77) + "..." : e.text;
    d.message = std::move(message);
    diagnostics->push_back(std::move(d));
}

// CSV cuts every line at commas outside parentheses; mainFile and description matter only to RW.
std::vector<Expression> cutFile(std::string_view text, Dialect dialect, int node, bool mainFile,
                                std::string* description) {
    std::vector<Expression> out;
    if (dialect == Dialect::Rw) {
        cutRwFile(text, node, mainFile, out, description);
        return out;
    }
    int lineNo = 0;
    for (const std::string_view line : splitLines(text)) {
        ++lineNo;
        cutOutside(line, ',',
                   [&](std::size_t b, std::size_t e) { addPiece(line, b, e, lineNo, node, out); });
    }
    return out;
}

// The name lies between '[' and the first ']', trimmed, and text after ']' is ignored: "[ Railway
// ] x" gives "Railway". "[]" gives an empty name, the same as no header.
std::string_view sectionHeader(std::string_view text) {
    if (text.empty() || text[0] != '[') return {};
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return {};
    return trim(text.substr(1, close - 1));
}

// section carries the current namespace from call to call: an expression takes it and stays, a
// header sets it and is erased. [Object] and [Railway], in any case, become Structure and Track.
void assignRwSections(std::vector<Expression>& expressions) {
    std::string section;
    std::erase_if(expressions, [&](Expression& e) {
        const std::string_view header = sectionHeader(e.text);
        if (header.empty()) {
            e.section = section;
            return false;
        }
        if (sameName(header, "Object")) {
            section = "Structure";
        } else if (sameName(header, "Railway")) {
            section = "Track";
        } else {
            section = std::string(header);
        }
        return true;
    });
}

// Outside the RW '=' form: a name ended by white space takes what follows as arguments, minus one
// outer pair of parentheses ("Track.Pitch 5" gives "5"); with no such space and a final ')', the
// last '(' opens the arguments ("Foo(3)" gives name "Foo" and argument "3"; "Foo(1)(2)" gives
// index "1" and argument "2"); otherwise the whole text is the name.
Command parseCommand(std::string_view text, Dialect dialect) {
    Command cmd;
    std::string s(trim(text));
    if (dialect == Dialect::Rw) {
        const std::size_t eq = equalsOutside(s);
        if (eq != std::string::npos) {
            splitName(std::string_view(s).substr(0, eq), cmd);
            cmd.args = splitArguments(std::string_view(s).substr(eq + 1), dialect);
            return cmd;
        }
    }
    int depth = 0;
    for (char c : s) {
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
    }
    // Unclosed '(' are closed at the end, so "Foo(1" becomes "Foo(1)"; surplus ')' are not
    // counted.
    if (depth > 0) {
        s.append(static_cast<std::size_t>(depth), ')');
        cmd.closedParenthesis = true;
    }
    const std::string_view v = s;
    const std::size_t end = nameEnd(v);
    if (end != std::string_view::npos) {
        splitName(v.substr(0, end), cmd);
        std::string_view args = trim(v.substr(end));
        if (wrapped(args)) args = args.substr(1, args.size() - 2);
        cmd.args = splitArguments(args, dialect);
    } else if (!v.empty() && v.back() == ')') {
        const std::size_t open = v.rfind('(');
        splitName(v.substr(0, open), cmd);
        cmd.args = splitArguments(v.substr(open + 1, v.size() - open - 2), dialect);
    } else {
        splitName(v, cmd);
    }
    return cmd;
}

// The loop runs up to i == size so that the last piece is emitted. Empty pieces inside are kept:
// "1;;3" gives "1", "" and "3", while "1;2;" gives "1" and "2", and empty text gives nothing.
std::vector<std::string> splitArguments(std::string_view text, Dialect dialect) {
    std::vector<std::string> args;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (end || text[i] == ';' || (dialect == Dialect::Rw && text[i] == ',')) {
            args.emplace_back(trim(text.substr(begin, i - begin)));
            begin = i + 1;
        }
    }
    while (!args.empty() && args.back().empty()) args.pop_back();
    return args;
}

}  // namespace tovrin::route::csv
