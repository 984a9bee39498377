// The tokens of a map file's statement language: numbers, quoted strings, words, $variables
// and punctuation, with comments, white space (U+3000 too) and stray double quotes dropped.
#pragma once

#include <string_view>
#include <vector>

namespace tovrin::route::map {

enum class Tok {
    Number,
    String,    // text: the characters between the quotes
    Word,      // keyword, element or function name
    Variable,  // text: the name after '$'
    LParen,
    RParen,
    LBracket,
    RBracket,
    Dot,
    Comma,
    Semicolon,
    Assign,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Bad,  // a character the language does not have, or a string without its closing quote
    End,
};

struct Token {
    Tok kind = Tok::End;
    std::string_view text;  // into the source
    double number = 0.0;
    int line = 0;
    int column = 0;  // in characters, from 1
    std::size_t offset = 0;
    std::size_t endOffset = 0;
};

struct LexResult {
    std::vector<Token> tokens;  // ends with one End token
    int strayQuotes = 0;        // '"' characters skipped as white space
    int firstQuoteLine = 0;
    int firstQuoteColumn = 0;
};

// Tokens of text[start..], whose first character is on line firstLine, column 1.
LexResult lexMap(std::string_view text, std::size_t start, int firstLine);

}  // namespace tovrin::route::map
