// The map language's lexer: one pass over the decoded text, positions in characters.
#include "route/map/map_lexer.h"

#include <charconv>
#include <string>

namespace tovrin::route::map {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isWordChar(char c) { return isWordStart(c) || isDigit(c); }
// Variable names may hold letters of any script: every byte of a multi-byte UTF-8 character.
bool isNameChar(char c) { return isWordChar(c) || static_cast<unsigned char>(c) >= 0x80; }

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

}  // namespace

// Tokenizes from byte offset start. Line and column follow every byte consumed, including skipped
// white space and comments, so each token carries the place a message should point to.
LexResult lexMap(std::string_view text, std::size_t start, int firstLine) {
    LexResult out;
    // This reserves a rough guess of one token per four bytes. The +1 keeps room for the End token
    // when nothing else is found.
    out.tokens.reserve((text.size() - start) / 4 + 1);
    int line = firstLine;
    int column = 1;
    std::size_t i = start;
    // Moves over [i, to), counting lines and characters (continuation bytes add no column).
    auto advanceTo = [&](std::size_t to) {
        for (; i < to; ++i) {
            const char c = text[i];
            // A CR directly followed by LF counts no line, and the LF counts it, so "\r\n" is one
            // break. A lone CR is a break of its own, and a lone LF is too.
            if (c == '\n' || (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) {
                ++line;
                column = 1;
            } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                ++column;
            }
        }
    };
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            advanceTo(i + 1);
            continue;
        }
        // The ideographic space is matched as its three UTF-8 bytes and skipped like any other
        // white space.
        if (text.substr(i, 3) == kIdeographicSpace) {
            advanceTo(i + 3);
            continue;
        }
        if (c == '"') {
            // Stray double quotes are dropped, but counted. The place of the first one is kept so
            // a single message can point at it.
            if (out.strayQuotes++ == 0) {
                out.firstQuoteLine = line;
                out.firstQuoteColumn = column;
            }
            advanceTo(i + 1);
            continue;
        }
        // A comment starts with '#' or '//' and runs to the end of the line. The line break is
        // left for the next pass of the loop, so the line count still sees it.
        if (c == '#' || (c == '/' && i + 1 < n && text[i + 1] == '/')) {
            std::size_t e = text.find_first_of("\r\n", i);
            advanceTo(e == std::string_view::npos ? n : e);
            continue;
        }
        Token t;
        t.line = line;
        t.column = column;
        t.offset = i;
        std::size_t e = i + 1;
        // After a word or ']', a '.' is member access. So "Signal['a'].5" lexes as Dot then Number
        // 5, not as the number .5.
        const bool afterName = !out.tokens.empty() && (out.tokens.back().kind == Tok::Word ||
                                                       out.tokens.back().kind == Tok::RBracket);
        // The number grammar is digits, an optional point with more digits, and an optional
        // exponent. The exponent is taken only when a digit follows it: in "3e+x" the number is
        // "3", and "e" then starts a word.
        if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]) && !afterName)) {
            e = i;
            while (e < n && isDigit(text[e])) ++e;
            if (e < n && text[e] == '.') {
                ++e;
                while (e < n && isDigit(text[e])) ++e;
            }
            if (e < n && (text[e] == 'e' || text[e] == 'E')) {
                std::size_t x = e + 1;
                if (x < n && (text[x] == '+' || text[x] == '-')) ++x;
                if (x < n && isDigit(text[x])) {
                    while (x < n && isDigit(text[x])) ++x;
                    e = x;
                }
            }
            t.kind = Tok::Number;
            t.text = text.substr(i, e - i);
            // from_chars wants a digit before the point.
            std::string digits(t.text.front() == '.' ? "0" : "");
            digits += t.text;
            std::from_chars(digits.data(), digits.data() + digits.size(), t.number);
        } else if (isWordStart(c)) {
            while (e < n && isWordChar(text[e])) ++e;
            t.kind = Tok::Word;
            t.text = text.substr(i, e - i);
        } else if (c == '$') {
            while (e < n && isNameChar(text[e]) && text.substr(e, 3) != kIdeographicSpace) ++e;
            t.kind = e > i + 1 ? Tok::Variable : Tok::Bad;
            t.text = e > i + 1 ? text.substr(i + 1, e - i - 1) : text.substr(i, 1);
        } else if (c == '\'') {
            // Single-quoted strings have no escapes: the first following quote closes them. An
            // unclosed string becomes one Bad token and consumes the rest of the text, so lexing
            // ends there.
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) {
                t.kind = Tok::Bad;
                t.text = "'";
                e = n;
            } else {
                t.kind = Tok::String;
                t.text = text.substr(i + 1, close - i - 1);
                e = close + 1;
            }
        } else {
            switch (c) {
                case '(':
                    t.kind = Tok::LParen;
                    break;
                case ')':
                    t.kind = Tok::RParen;
                    break;
                case '[':
                    t.kind = Tok::LBracket;
                    break;
                case ']':
                    t.kind = Tok::RBracket;
                    break;
                case '.':
                    t.kind = Tok::Dot;
                    break;
                case ',':
                    t.kind = Tok::Comma;
                    break;
                case ';':
                    t.kind = Tok::Semicolon;
                    break;
                case '=':
                    t.kind = Tok::Assign;
                    break;
                case '+':
                    t.kind = Tok::Plus;
                    break;
                case '-':
                    t.kind = Tok::Minus;
                    break;
                case '*':
                    t.kind = Tok::Star;
                    break;
                case '/':
                    t.kind = Tok::Slash;
                    break;
                case '%':
                    t.kind = Tok::Percent;
                    break;
                default:
                    t.kind = Tok::Bad;
                    // The whole character, for the message.
                    while (e < n && (static_cast<unsigned char>(text[e]) & 0xC0) == 0x80) ++e;
                    break;
            }
            // Punctuation and Bad tokens take their source slice as text. For Bad this is the
            // whole multi-byte character.
            if (t.kind != Tok::Bad || t.text.empty()) t.text = text.substr(i, e - i);
        }
        t.endOffset = e;
        // Strings may span lines, so the position must be advanced over the token itself, not just
        // set from its length.
        advanceTo(e);
        out.tokens.push_back(t);
    }
    // The End token sits at the final line and column, so parsers can always peek one token past
    // the last real one.
    Token end;
    end.kind = Tok::End;
    end.line = line;
    end.column = column;
    end.offset = end.endOffset = n;
    out.tokens.push_back(end);
    return out;
}

}  // namespace tovrin::route::map
