// The map language's lexical and syntax rules: what is tolerated (case, comments, several
// statements on a line or one over several, repeated ';', U+3000, stray '"') and the syntax
// errors with their places, refused where the statement matters and skipped otherwise.
#include <gtest/gtest.h>

#include "map_fixture.h"

namespace tovrin::route {
namespace {

// Statements running across lines with a comment inside, repeated ';' and any letter case are all
// read, giving beacons of types 1 and 2. The quoted line at 200 yields beacon 3 and the only
// diagnostic. The last line's statements add nothing and report nothing.
TEST(MapSyntax, TheLexicalToleranceOfTheHost) {
    MapFolder f;
    const RouteModel m = readMapRoute(
        f.map("100;; BEACON.put(1, 0, 0); beacon . PUT ( 2 ,\n"
              "   0 , // a comment inside a statement\n"
              "   0 ) ;\n"
              "\xE3\x80\x80"
              "200;\"Beacon.Put(3, 0, 0);\"\n"  // U+3000 and a quoted line
              "Curve.SetGauge(1.067); Track['x'].X.Interpolate(4, 0); Legacy.Fog(1, 2, 3);\n"),
        {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.beacons.size(), 3u);
    EXPECT_EQ(m.beacons[1].type, 2);
    EXPECT_EQ(m.beacons[2].position, 200);
    ASSERT_EQ(m.diagnostics.size(), 1u) << diagnosticsText(m);
    EXPECT_EQ(m.diagnostics[0].code, "stray-quote");
    EXPECT_EQ(m.diagnostics[0].place.line, 7);
    EXPECT_EQ(m.diagnostics[0].place.column, 6);  // U+3000 is one character
}

TEST(MapSyntax, ErrorsWithTheirPlaces) {
    struct Case {
        const char* body;  // starts on line 4
        bool error;        // refused (the statement matters) or skipped with a warning
        int line, column;
        const char* says;  // part of the message
    };
    const Case cases[] = {
        {"Section.Begin(0, 2 4);", true, 4, 20, "expected ')'"},
        {"100;\n  Beacon.Put(1, 0, 0)\n200;", true, 6, 1, "expected ';'"},
        {"Section.Bgin(0, 4);", true, 4, 9, "not a function of Section"},
        {"Station.Put(1, -5, 5);", true, 4, 9, "needs a station key"},
        {"Curve.SetGauge(1.067;", false, 4, 21, "expected ')'"},
        {"Secton.Begin(0, 4);", false, 4, 1, "not a statement"},
        {"100 200;", true, 4, 5, "expected ';'"},
        {"$x = 'abc;\n100;", true, 4, 6, "closing quote"},
        {"$ x = 1;", true, 4, 1, "\"$\" is not part of the language"},
        {"100 @ 2;", true, 4, 5, "\"@\""},
        {"foo + 1;", false, 4, 1, "not a statement"},
        {"Beacon.Put(1, 0, 0);\n100", true, 5, 4, "the end of the file"},
        {"Beacon.Put(1, (((2)), 0);", true, 4, 21, "expected ')'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        MapFolder f;
        const RouteModel m = readMapRoute(f.map(c.body), {});
        const Diagnostic* d = findDiagnostic(m, "syntax-error");
        ASSERT_NE(d, nullptr) << diagnosticsText(m);
        // The error's level and m.refused() must both agree with the case's error flag.
        EXPECT_EQ(d->level == Diagnostic::Level::Error, c.error) << formatDiagnostic(*d);
        EXPECT_EQ(m.refused(), c.error) << diagnosticsText(m);
        EXPECT_EQ(d->place.line, c.line) << formatDiagnostic(*d);
        EXPECT_EQ(d->place.column, c.column) << formatDiagnostic(*d);
        EXPECT_NE(d->message.find(c.says), std::string::npos) << d->message;
        EXPECT_NE(d->place.file.find("main.txt"), std::string::npos);
    }
}

TEST(MapSyntax, DeepNestingIsAnErrorNotACrash) {
    // 5000 parentheses, 5000 unary minuses and an unclosed abs( each end in a syntax error about
    // the nesting, rather than in a crash.
    for (const std::string& deep :
         {std::string(5000, '(') + "1" + std::string(5000, ')') + ";",
          std::string(5000, '-') + "1;", "abs(" + std::string(5000, '(') + ";"}) {
        MapFolder f;
        const RouteModel m = readMapRoute(f.map(deep), {});
        const Diagnostic* d = findDiagnostic(m, "syntax-error");
        ASSERT_NE(d, nullptr) << diagnosticsText(m);
        EXPECT_NE(d->message.find("nests too deeply"), std::string::npos) << d->message;
    }
}

TEST(MapSyntax, ReadingGoesOnAfterASyntaxError) {
    MapFolder f;
    const RouteModel m =
        readMapRoute(f.write("main.txt",
                             "BveTs Map 2.02\n"
                             "; Station.Load('s.csv');\n"
                             "Curve.Set(1,, # a comment\n  ; 100; Beacon.Put(1, 0, 0);\n"),
                     {});
    // The first ';' has no statement before it; the damaged curve is skipped to its ';'.
    ASSERT_EQ(m.beacons.size(), 1u) << diagnosticsText(m);
    EXPECT_EQ(m.beacons[0].position, 100);
    int syntax = 0;
    for (const Diagnostic& d : m.diagnostics)
        if (d.code == "syntax-error") {
            ++syntax;
            EXPECT_EQ(d.level, Diagnostic::Level::Warning) << formatDiagnostic(d);
        }
    EXPECT_EQ(syntax, 2) << diagnosticsText(m);
    // The diagnostics show the statement as written, without its comments.
    EXPECT_EQ(formatDiagnostic(m.diagnostics[0]).substr(0, m.diagnostics[0].place.file.size() + 5),
              m.diagnostics[0].place.file + ":2:1:");
    const Diagnostic& curve =
        *std::find_if(m.diagnostics.begin() + 1, m.diagnostics.end(),
                      [](const Diagnostic& d) { return d.code == "syntax-error"; });
    EXPECT_EQ(curve.command, "Curve.Set(1,, ;");
    EXPECT_EQ(curve.place.line, 4);
    EXPECT_EQ(curve.place.column, 3);
}

// The arguments of skipped statements are still evaluated, but a wrong type or an unset variable
// there only warns and refuses nothing.
TEST(MapSyntax, SkippedStatementsOnlyWarnAboutTheirValues) {
    MapFolder f;
    const RouteModel m =
        readMapRoute(f.map("Curve.SetGauge('a' * 2); Structure.Load(1 / 0); Sound.Load($nothing);\n"
                           "Gradient.Begin(rand(-1));\n"),
                     {});
    EXPECT_FALSE(m.refused()) << diagnosticsText(m);
    EXPECT_NE(findDiagnostic(m, "expression-type"), nullptr);
    EXPECT_NE(findDiagnostic(m, "variable-unset"), nullptr);
}

}  // namespace
}  // namespace tovrin::route
