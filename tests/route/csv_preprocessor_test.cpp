// The preprocessor of CSV and RW routes: $Chr, $Rnd, $Sub, $If chains (with the host's
// $ElseIf quirk), includes with offsets, weights, nesting, missing files and cycles.
#include "route/csv_preprocessor.h"

#include <gtest/gtest.h>

#include "csv_fixture.h"

namespace tovrin::route {
namespace {

using Texts = std::vector<std::string>;

struct Preprocessed {
    Texts texts;
    std::vector<Diagnostic> diagnostics;
};

// The expressions left after preprocessing a main file written into the folder.
Preprocessed preprocessText(const CsvFolder& folder, const std::string& name,
                            const std::string& text, std::uint64_t seed = kDefaultSeed) {
    Preprocessed result;
    csv::ReadContext ctx;
    ctx.dialect = name.ends_with(".rw") ? csv::Dialect::Rw : csv::Dialect::Csv;
    ctx.diagnostics = &result.diagnostics;
    const std::string path = folder.write(name, text);
    auto main = csv::loadRouteFile(ctx, path, name, {}, std::nullopt, nullptr, nullptr);
    EXPECT_TRUE(main);
    if (!main) return result;
    csv::PreprocessOptions options;
    options.folder = folder.dir();
    options.seed = seed;
    for (const csv::Expression& e : csv::preprocess(ctx, std::move(*main), options))
        result.texts.push_back(e.text);
    return result;
}

std::string codes(const std::vector<Diagnostic>& ds) {
    std::string s;
    for (const Diagnostic& d : ds) s += (s.empty() ? "" : " ") + d.code;
    return s;
}

// A main file's text, the expressions left of it and the codes reported, in order.
struct Case {
    const char* text;
    Texts expressions;
    const char* codes;
};

void expectPreprocessed(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        CsvFolder folder;
        const Preprocessed p = preprocessText(folder, "r.csv", c.text);
        EXPECT_EQ(p.texts, c.expressions) << c.text;
        EXPECT_EQ(codes(p.diagnostics), c.codes) << c.text;
    }
}

TEST(CsvPreprocessor, InlineDirectivesFromRightToLeft) {
    expectPreprocessed({
        {"Track.Sta A$Chr(44)B", {"Track.Sta A,B"}, ""},  // a literal comma
        {"$Chr(59) note", {}, ""},                        // becomes a comment
        {"x$ChrUni(26085)", {"x\xE6\x97\xA5"}, ""},
        {"x$ChrAscii(200)", {"x$ChrAscii(200)"}, "directive-bad-argument"},
        {"$Sub(0) = 1000\n$Sub(0)", {"1000"}, ""},
        {"$Sub(1) = x\n$Sub(0) = 1\n$Sub($Sub(0))", {"x"}, ""},  // inner first
        {"a$Sub(5)b", {"ab"}, "sub-unset"},
        {"$Rnd(3;3)", {"3"}, ""},
        {"$Rnd(4)", {"4"}, "directive-bad-argument"},
        // An unknown directive stops the expansion of everything left of it.
        {"$Chr(65)$Foo(1)$Chr(66)", {"$Chr(65)$Foo(1)B"}, "unknown-directive"},
        {"$\\x(1)$Chr(65)", {"$\\x(1)A"}, ""},  // '$' before a path separator is text
        {"$CHR (65)", {"A"}, ""},               // any case, space before '('
        {"x $If(1)", {"x $If(1)"}, "directive-not-first"},
    });
}

TEST(CsvPreprocessor, RandomNumbersFollowTheSeed) {
    CsvFolder folder;
    const std::string text = "$Rnd(0;1000000),$Rnd(10;12)";
    const Texts a = preprocessText(folder, "r.csv", text, 7).texts;
    EXPECT_EQ(a, preprocessText(folder, "r.csv", text, 7).texts);
    EXPECT_NE(a, preprocessText(folder, "r.csv", text, 8).texts);
    const int second = std::stoi(a.at(1));
    EXPECT_TRUE(second >= 10 && second <= 12) << second;
}

TEST(CsvPreprocessor, IfChainsKeepTheHostsBranches) {
    expectPreprocessed({
        {"$If(1),A,$Else(),B,$EndIf(),Z", {"A", "Z"}, ""},
        {"$If(0),A,$Else(),B,$EndIf(),Z", {"B", "Z"}, ""},
        {"$If(0),A,$ElseIf(1),B,$Else(),C,$EndIf()", {"B"}, ""},
        {"$If(0),A,$ElseIf(0),B,$Else(),C,$EndIf()", {"C"}, ""},
        {"$If( 2.5 ),A,$EndIf()", {"A"}, ""},
        {"$If(0),$If(1),A,$Else(),B,$EndIf(),C,$Else(),D,$EndIf()", {"D"}, ""},
        {"$If(1),$If(0),A,$Else(),B,$EndIf(),C,$Else(),D,$EndIf()", {"B", "C"}, ""},
        {"$Sub(0) = 0\n$If($Sub(0)),A,$Else(),B,$EndIf()", {"B"}, ""},
        // The host tests an $ElseIf after a taken branch as a new $If.
        {"$If(1),A,$ElseIf(1),B,$EndIf()", {"A", "B"}, "if-elseif-quirk"},
        {"$If(1),A,$ElseIf(0),B,$Else(),C,$EndIf()", {"A", "C"}, "if-elseif-quirk"},
        {"$If(1),A,$ElseIf(0),B,$EndIf(),Z", {"A", "Z"}, ""},  // same as documented
        {"$If(x),A,$Else(),B,$EndIf()", {"A"}, "if-condition-not-number"},
        {"A,$EndIf()", {"A"}, "if-unbalanced"},
        {"$Else(),A", {"A"}, "if-unbalanced"},
        {"$If(1),A", {"A"}, "if-unbalanced"},
        {"$If(0),A", {}, "if-unbalanced"},
        // Directives need their parentheses, $Else and $EndIf too.
        {"$If(1),A,$EndIf", {"A", "$EndIf"}, "unknown-directive if-unbalanced"},
    });
}

TEST(CsvPreprocessor, IfErrorsPointAtTheirDirective) {
    CsvFolder folder;
    const Preprocessed p = preprocessText(folder, "r.csv", "A\n  $If(1), B\n");
    ASSERT_EQ(p.diagnostics.size(), 1u);
    EXPECT_EQ(p.diagnostics[0].code, "if-unbalanced");
    EXPECT_EQ(p.diagnostics[0].place.file, "r.csv");
    EXPECT_EQ(p.diagnostics[0].place.line, 2);
    EXPECT_EQ(p.diagnostics[0].place.column, 3);
    EXPECT_EQ(p.diagnostics[0].command, "$If(1)");
}

TEST(CsvPreprocessor, IncludesAreSplicedInPlaceWithTheirOffsets) {
    CsvFolder folder;
    // Paths are relative to the main file's folder, also inside includes; case and '\' do
    // not matter. Offsets add up and are metres whatever the unit of length.
    folder.write("Sub/A.csv", "5,Track.Beacon 2\n$Include(sub\\b.CSV:10)\n6,Track.Beacon 4");
    folder.write("sub/b.csv", "$Sub(0),Track.Beacon 3");
    const RouteModel m = folder.read("main.csv",
                                     "Options.UnitOfLength 2\n"
                                     "$Sub(0) = 1\n"
                                     "0,Track.Beacon 1\n"
                                     "$Include(SUB/a.csv:100)\n"
                                     "1,Track.Beacon 5\n");
    EXPECT_EQ(routeBeacons(m), (std::vector<std::string>{"1@0", "5@2", "2@110", "3@112", "4@112"}))
        << diagnosticsText(m);
    // Diagnostics name the include and the line in it.
    const RouteModel bad = folder.read("bad.csv", "$Include(sub/c.csv)\n");
    EXPECT_EQ(countCode(bad, "include-missing"), 1);
    folder.write("sub/c.csv", "\n  Track.Nonsense 1");
    const RouteModel named = folder.read("bad.csv", "$Include(sub/c.csv)\n");
    const Diagnostic* d = findDiagnostic(named, "unknown-command");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->place.file.ends_with("c.csv")) << d->place.file;
    EXPECT_EQ(d->place.line, 2);
    EXPECT_EQ(d->place.column, 3);
}

TEST(CsvPreprocessor, WeightedIncludesChooseByWeight) {
    CsvFolder folder;
    folder.write("a.csv", "0,Track.Beacon 1");
    folder.write("b.csv", "0,Track.Beacon 2");
    const std::string main = folder.write("main.csv", "$Include(a.csv; 1; b.csv; 3)\n");
    int b = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        ReadOptions options;
        options.seed = seed;
        const RouteModel m = readCsvRwRoute(main, options);
        ASSERT_EQ(m.beacons.size(), 1u);
        b += m.beacons[0].type == 2;
    }
    EXPECT_GT(b, 260);  // 300 expected
    EXPECT_LT(b, 340);
    // A missing last weight is 1; any weight of 0 or less drops the whole include.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"$Include(a.csv; 0; b.csv)", "include-bad-weight"},
        {"$Include(a.csv; x; b.csv)", "include-bad-weight"},
        {"$Include(a.csv:x)", "include-bad-offset"},
        {"$Include(a.csv; 1; missing.csv)", "include-missing"},
    };
    for (const auto& [text, code] : cases) {
        const RouteModel m = folder.read("main.csv", text);
        EXPECT_TRUE(m.beacons.empty()) << text;
        EXPECT_EQ(countCode(m, code), 1) << text << "\n" << diagnosticsText(m);
    }
}

TEST(CsvPreprocessor, AnIncludeCycleIsAnErrorNotAHang) {
    CsvFolder folder;
    folder.write("a.csv", "10,Track.Beacon 1\n$Include(b.csv)");
    folder.write("b.csv", "20,Track.Beacon 2\n$Include(A.csv)");
    const RouteModel m = folder.read("main.csv", "$Include(a.csv)\n$Include(main.csv)");
    EXPECT_EQ(countCode(m, "include-cycle"), 2) << diagnosticsText(m);
    EXPECT_EQ(routeBeacons(m), (std::vector<std::string>{"1@10", "2@20"}));
    EXPECT_TRUE(m.refused());
    // The same file twice, one after the other, is no cycle.
    const RouteModel twice = folder.read("twice.csv", "$Include(b.csv:0)\n$Include(b.csv:100)");
    EXPECT_EQ(countCode(twice, "include-cycle"), 2);  // each b includes a, which includes b
    folder.write("c.csv", "0,Track.Beacon 3");
    const RouteModel plain = folder.read("plain.csv", "$Include(c.csv)\n$Include(c.csv:5)");
    EXPECT_EQ(routeBeacons(plain), (std::vector<std::string>{"3@0", "3@5"}));
    EXPECT_EQ(countCode(plain, "include-cycle"), 0);
}

TEST(CsvPreprocessor, RwIncludesAndConditionsUseTheSameWalk) {
    CsvFolder folder;
    folder.write("part.rw", "100@Beacon(7,0,0,1)\n");
    const RouteModel m = folder.read("main.rw",
                                     "Description\n"
                                     "[Railway]\n"
                                     "$If(0)\n"
                                     "50@Beacon(1)\n"
                                     "$Else()\n"
                                     "$Include(part.rw:1000)\n"
                                     "$EndIf()\n");
    EXPECT_EQ(routeBeacons(m), (std::vector<std::string>{"7@1100"})) << diagnosticsText(m);
    // An include continues the section it is included in; a number outside [Railway] is no
    // position.
    folder.write("opts.rw", "BlockLength = 50\n");
    const RouteModel sections = folder.read("sections.rw",
                                            "[Options]\n$Include(opts.rw)\n500\n[Railway]\n"
                                            "$Include(part.rw)\n");
    EXPECT_EQ(sections.blockLength, 50.0);
    EXPECT_EQ(routeBeacons(sections), (std::vector<std::string>{"7@100"}));
    EXPECT_EQ(countCode(sections, "unknown-command"), 1) << diagnosticsText(sections);  // "500"
}

}  // namespace
}  // namespace tovrin::route
