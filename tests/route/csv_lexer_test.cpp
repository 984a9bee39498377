// CSV and RW route text cut into expressions, and expressions read as commands.
#include "route/csv_lexer.h"

#include <gtest/gtest.h>

namespace tovrin::route::csv {
namespace {

// "text@line:column" for each expression.
std::vector<std::string> cut(const std::string& text, Dialect dialect, bool mainFile = true,
                             std::string* description = nullptr) {
    // Each expression is rendered as text@line:column, so a whole file's cut compares as one
    // vector; the file index is always 0 here.
    std::vector<std::string> out;
    for (const Expression& e : cutFile(text, dialect, 0, mainFile, description))
        out.push_back(e.text + "@" + std::to_string(e.line) + ":" + std::to_string(e.column));
    return out;
}

using Texts = std::vector<std::string>;

TEST(CsvLexer, CsvCutsAtCommasOutsideParentheses) {
    struct Case {
        const char* text;
        Texts expressions;
    };
    // Expressions are trimmed of the spaces around them, and empty pieces between commas vanish.
    // In the first row ' .Section 0;2;4' therefore starts at column 4, after '0, '.
    const Case cases[] = {
        {"0, .Section 0;2;4, .Limit 60", {"0@1:1", ".Section 0;2;4@1:4", ".Limit 60@1:20"}},
        {"  ,, 100 ,", {"100@1:6"}},
        {".Sta(A, B);1", {".Sta(A, B);1@1:1"}},
        // A comma inside a comment ends it: the host reads 1300 as a position.
        {"; see 1200, 1300", {"1300@1:13"}},
        {".Limit 60 ;note", {".Limit 60 ;note@1:1"}},
        {"a)), b", {"a))@1:1", "b@1:6"}},  // an extra ')' does not count
        {"1\r\n2\r3\n4", {"1@1:1", "2@2:1", "3@3:1", "4@4:1"}},
        // Columns count characters: the Japanese name takes two columns, not six bytes.
        {"\xE9\xA7\x85\xE5\x90\x8D, 5", {"\xE9\xA7\x85\xE5\x90\x8D@1:1", "5@1:5"}},
        {"\xE3\x80\x80"
         "7",
         {"7@1:2"}},         // U+3000 is white space
        {"@5", {"@5@1:1"}},  // '@' means nothing in CSV
    };
    for (const Case& c : cases) EXPECT_EQ(cut(c.text, Dialect::Csv), c.expressions) << c.text;
}

TEST(CsvLexer, RwCutsAtAtSignsWithSectionsAndComments) {
    struct Case {
        const char* text;
        Texts expressions;
    };
    // '@' ends a position and each command. '1000@' takes five columns, so Sta starts at 6 and
    // Stop at 19. A '@' inside parentheses does not cut. A ';' comment runs to the end of the line
    // and takes its commas with it, unlike in CSV. A bracket line stays one expression, spaces and
    // case included.
    const Case cases[] = {
        {"[Railway]\n1000@Sta(A,,10.3)@Stop(1)",
         {"[Railway]@1:1", "1000@2:1", "Sta(A,,10.3)@2:6", "Stop(1)@2:19"}},
        {"[Railway]\n@Beacon(1) ; note, more", {"[Railway]@1:1", "Beacon(1)@2:2"}},
        // A ';' after '=' separates arguments; one before it starts a comment.
        {"[Options]\nUnitOfLength = 1000; 1\nA;B = 2",
         {"[Options]@1:1", "UnitOfLength = 1000; 1@2:1", "A@3:1"}},
        {"[Railway]\n0@Sta(a;b@c)", {"[Railway]@1:1", "0@2:1", "Sta(a;b@c)@2:3"}},
        {"[ object ]\n1 = a.x", {"[ object ]@1:1", "1 = a.x@2:1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(cut(c.text, Dialect::Rw), c.expressions) << c.text;
}

TEST(CsvLexer, RwDescriptionIsEverythingAboveTheFirstSectionOrDirective) {
    std::string description;
    const Texts main = cut("A line.\n\nAnother, with [x.\n$Include(a.rw)\n[Railway]\n5",
                           Dialect::Rw, true, &description);
    EXPECT_EQ(description, "A line.\nAnother, with [x.");
    EXPECT_EQ(main, (Texts{"$Include(a.rw)@4:1", "[Railway]@5:1", "5@6:1"}));
    // An include has no description.
    EXPECT_EQ(cut("5@Beacon(1)\n[Route]\n6", Dialect::Rw, false),
              (Texts{"5@1:1", "Beacon(1)@1:3", "[Route]@2:1", "6@3:1"}));
}

TEST(CsvLexer, RwSectionsNameTheNamespaceInWalkOrder) {
    // Seven lines give eight expressions, since '0@A' is cut in two.
    std::vector<Expression> es =
        cutFile("0@A\n[Object]\nB\n[ railway ]\nC\n[Cycle]\nD", Dialect::Rw, 0, false, nullptr);
    // assignRwSections drops the three header expressions and names each later expression after
    // the header above it. [Object] becomes Structure, and '[ railway ]', despite its case and
    // spaces, becomes Track. Expressions before any header get an empty section.
    assignRwSections(es);
    Texts out;
    for (const Expression& e : es) out.push_back(e.section + ":" + e.text);
    EXPECT_EQ(out, (Texts{":0", ":A", "Structure:B", "Track:C", "Cycle:D"}));
}

TEST(CsvLexer, CommandsInEveryArgumentStyle) {
    struct Case {
        const char* text;
        Dialect dialect;
        const char* name;
        Texts indices;
        Texts args;
        bool closed;
    };
    // In these rows, empty arguments inside the list stay while trailing ones go. A ';' right
    // after the name opens no empty argument, and a stray ')' stays in its argument. A parenthesis
    // after the name holds indices only when more follows it. In RW, '=' ends the name and ','
    // splits arguments. closedParenthesis is true only for '.Sta(A;B', whose '(' has no ')'.
    const Case cases[] = {
        {"Track.Sta A;10.30;;1", Dialect::Csv, "Track.Sta", {}, {"A", "10.30", "", "1"}, false},
        {"Track.Sta(A;10.30)", Dialect::Csv, "Track.Sta", {}, {"A", "10.30"}, false},
        {"Track.Sta (A ; 10.30)", Dialect::Csv, "Track.Sta", {}, {"A", "10.30"}, false},
        {"Route.Signal(2) 12.5", Dialect::Csv, "Route.Signal", {"2"}, {"12.5"}, false},
        {"Route.Signal (2) 12.5", Dialect::Csv, "Route.Signal", {"2"}, {"12.5"}, false},
        {"Route.Signal(2).Set 12.5", Dialect::Csv, "Route.Signal", {"2"}, {"12.5"}, false},
        {"Route.Signal(2).Set(12.5)", Dialect::Csv, "Route.Signal", {"2"}, {"12.5"}, false},
        {"Route.Signal(2) .Set 12.5", Dialect::Csv, "Route.Signal", {"2"}, {"12.5"}, false},
        {".Limit 60 ;note", Dialect::Csv, ".Limit", {}, {"60", "note"}, false},
        {".Limit; 60", Dialect::Csv, ".Limit", {}, {"60"}, false},
        {".Sta A;;;", Dialect::Csv, ".Sta", {}, {"A"}, false},  // trailing ';' add nothing
        {".Sta(A;B", Dialect::Csv, ".Sta", {}, {"A", "B"}, true},
        {".Limit 60)", Dialect::Csv, ".Limit", {}, {"60)"}, false},
        {".AtsSn", Dialect::Csv, ".AtsSn", {}, {}, false},
        {".Sta(A,B)", Dialect::Csv, ".Sta", {}, {"A,B"}, false},  // ',' is text in CSV
        {"Sta(A,,10.3)", Dialect::Rw, "Sta", {}, {"A", "", "10.3"}, false},
        {"Signal(2) = 12.5", Dialect::Rw, "Signal", {"2"}, {"12.5"}, false},
        {"UnitOfLength = 1000; 1", Dialect::Rw, "UnitOfLength", {}, {"1000", "1"}, false},
        {"Sta(A=B)", Dialect::Rw, "Sta", {}, {"A=B"}, false},
    };
    for (const Case& c : cases) {
        // parseCommand takes one expression that is already cut, so the text carries no position.
        const Command cmd = parseCommand(c.text, c.dialect);
        EXPECT_EQ(cmd.name, c.name) << c.text;
        EXPECT_EQ(cmd.indices, c.indices) << c.text;
        EXPECT_EQ(cmd.args, c.args) << c.text;
        EXPECT_EQ(cmd.closedParenthesis, c.closed) << c.text;
    }
}

}  // namespace
}  // namespace tovrin::route::csv
