// A scenario's expectations: each kind passing and failing with what the run measured, the
// stops expected by default, and the verdict as tovrin-sim gives it (exit status 3, the
// expectation lines, JUnit XML and JSON read back with real parsers).
#include "verdict/expectations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "json_value.h"
#include "run/plugin_host.h"
#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

using test::readFile;
using test::runProgram;
using test::simCommand;
using test::TempDir;
using test::writeFile;

// The stand-in plug-in brakes "like a pattern ATS" above this speed while this object lives.
class FakeBrakesAbove {
  public:
    // Overwrites any earlier value of the variable; the fake plug-in reads it only in Load, so the
    // object must outlive the whole run, and the destructor clears it so later tests drive without
    // the braking.
    explicit FakeBrakesAbove(const char* kmh) { ::setenv("TOVRIN_FAKE_BRAKE_ABOVE", kmh, 1); }
    ~FakeBrakesAbove() { ::unsetenv("TOVRIN_FAKE_BRAKE_ABOVE"); }
};

// 60 s of the automatic driver at 60 km/h towards Kita at 600 m; the stand-in plug-in brakes
// above 40 km/h and shows 7 on panel and sound 255.
const char* const kRoute = R"(
[run]
duration = 90
[[station]]
name = "Start"
location = 0
dwell = 2
[[station]]
name = "Kita"
location = 600
tolerance = 2
[auto_driver]
speed = 60
)";

// Appends the expectation tables to kRoute, parses them as one scenario named "e.toml", calls
// requestMeasurements on the options before the run and passes those same options to the fake run,
// then checks the scenario against that run's result.
std::vector<ExpectationResult> check(const std::string& expectations) {
    const Scenario sc =
        parseScenario(test::scenarioText(std::string(kRoute) + expectations), "e.toml");
    SimOptions options;
    options.keepSamples = false;
    requestMeasurements(sc, options);
    return checkExpectations(sc, test::runWithFake(sc, options).result);
}

// One row of the table-driven test; passed is the verdict wanted, and measured is searched with
// std::regex_search, so it must match the whole text only where it is anchored with ^ and $.
struct Case {
    const char* name;
    const char* expect;  // one [[expect]] table
    bool passed;
    const char* measured;  // a regular expression the measured text must match
};

// Rows are matched to results by position, so their order must follow the order the [[expect]]
// tables produce results in. The fake brakes once the speed passes 45 km/h (40 plus its 5 km/h
// margin), which is why the 40 km/h limit fails with a top speed of 45 to 49.9 and the 50 km/h
// limit passes.
const Case kCases[] = {
    {"stop", "kind = \"stop\"\nstation = \"Kita\"\n", true, R"(stop error [-+]\d\.\d\d m)"},
    {"stop tighter than the train stops", "kind = \"stop\"\nstation = \"Kita\"\ntolerance = 0.01\n",
     false, R"(stop error [-+]0\.[1-9]\d m)"},
    {"no emergency brake", "kind = \"no_emergency_brake\"\n", true, "none"},
    {"an emergency brake", "kind = \"emergency_brake\"\n", false, "none"},
    {"intervention by its reason in its stretch",
     "kind = \"intervention\"\nreason = \"pattern ATS service brake\"\nfrom = 0\nto = 300\n", true,
     R"(^\d+ times?, first brake at 10:00:\d\d\.\d{3}, \d+\.\d m$)"},
    {"intervention outside the stretch",
     "kind = \"intervention\"\nreason = \"pattern ATS service brake\"\nfrom = 300\nto = 310\n",
     false, "none"},
    {"no intervention", "kind = \"no_intervention\"\n", false,
     "first brake at .* by pattern ATS service brake"},
    {"intervention by another reason", "kind = \"intervention\"\nreason = \"vigilance device\"\n",
     false, "none"},
    {"speed over the limit", "kind = \"max_speed\"\nvalue = 40\nfrom = 100\nto = 500\n", false,
     R"(top speed 4[5-9]\.\d km/h at 10:00:\d\d\.\d{3}, [1-4]\d\d\.\d m)"},
    {"speed under the limit", "kind = \"max_speed\"\nvalue = 50\n", true, "top speed 4"},
    {"speed where the train never was", "kind = \"max_speed\"\nvalue = 50\nfrom = 5000\n", false,
     "never on this stretch"},
    {"no alarm", "kind = \"no_alarm\"\n", true, "never sounded"},
    {"an alarm that never sounded", "kind = \"alarm\"\nalarm = \"vigilance buzzer\"\n", false,
     "never sounded"},
    {"panel at a time", "kind = \"panel\"\npanel = 255\nvalue = 7\nat = 5\n", true,
     R"(^panel 255 = 7 at 10:00:05\.000, \d+\.\d m$)"},
    {"panel with another value", "kind = \"panel\"\npanel = 41\nvalue = 1\nlocation = 200\n", false,
     R"(panel 41 = 2 at 10:00:\d\d\.\d{3}, 200\.\d m)"},
    {"sound at a point never reached",
     "kind = \"sound\"\nsound = 255\nvalue = 7\nlocation = 9000\n", false,
     "never reached that point"},
    {"panel after the run", "kind = \"panel\"\npanel = 255\nvalue = 7\nat = 600\n", false,
     "ended before that time"},
    {"run ends at the last stop", "kind = \"ends_at_last_stop\"\n", true,
     R"(^ended at 59\d\.\d m \([-+]0\.\d\d m from the stop point, doors opened\): time limit reached$)"},
};

TEST(Expectations, EachKindPassesOrFailsWithWhatTheRunMeasured) {
    FakeBrakesAbove brakes("40");
    std::string all;
    // Every row becomes its own table under an [[expect]] header, in table order.
    for (const Case& c : kCases) all += std::string("[[expect]]\n") + c.expect;
    const std::vector<ExpectationResult> results = check(all);
    // Kita's own stop is expected by [[expect]] here, so no default is added for it; the
    // origin is never expected.
    ASSERT_EQ(results.size(), std::size(kCases));
    // SCOPED_TRACE puts the row's name on any failure, and each check prints the measured text so
    // a wrong regex can be seen at once.
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        EXPECT_EQ(results[i].passed, kCases[i].passed) << results[i].measured;
        EXPECT_TRUE(std::regex_search(results[i].measured, std::regex(kCases[i].measured)))
            << results[i].measured;
        EXPECT_GT(results[i].line, 0);
    }
}

TEST(Expectations, EveryStationIsAStopUnlessTheScenarioSaysOtherwise) {
    // The default: Kita, ahead of the start, is expected; the origin is not.
    std::vector<ExpectationResult> r = check("");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].line, 0);
    EXPECT_TRUE(r[0].passed) << r[0].measured;
    EXPECT_NE(r[0].description.find("Kita"), std::string::npos);

    // A station passed without stopping fails the default; a station can be let off it, or
    // the whole run.
    const std::string far = "[[station]]\nname = \"Far\"\nlocation = 800\n";
    // Far lies beyond the run's reach, and Off has expect_stop = false, so it gets no default stop
    // expectation.
    const Scenario sc = parseScenario(
        test::scenarioText(std::string(kRoute) + far +
                           "[[station]]\nname = \"Off\"\nlocation = 300\nexpect_stop = false\n"
                           "[[expect]]\nkind = \"ends_at_last_stop\"\n"),
        "e.toml");
    SimOptions options;
    const RunResult run = test::runWithFake(sc, options).result;
    r = checkExpectations(sc, run);
    ASSERT_EQ(r.size(), 3u);  // Kita and Far (Off is let off), then the [[expect]]
    EXPECT_NE(r[0].description.find("Kita"), std::string::npos);
    EXPECT_FALSE(r[1].passed);
    // Far was never reached, so its default stop fails with "not reached" rather than a stop
    // error.
    EXPECT_EQ(r[1].measured, "not reached");
    EXPECT_FALSE(r[2].passed);
    // The last stop is now Far, not Kita, so the train ending at Kita fails this expectation.
    EXPECT_EQ(r[2].description, "the run ends at the last stop (Far)");
    EXPECT_NE(r[2].measured.find("doors not opened there"), std::string::npos) << r[2].measured;
    // With expectStops off on a copy of the scenario, no default stop is added for any station,
    // and only the explicit [[expect]] result is left.
    Scenario none = sc;
    none.run.expectStops = false;
    EXPECT_EQ(checkExpectations(none, run).size(), 1u);
}

TEST(Expectations, TextListsEachWithItsLineAndOnlyFailuresWhenAsked) {
    FakeBrakesAbove brakes("40");
    // Two tables plus the default stop at Kita make three results; the 30 km/h limit fails,
    // because the fake lets the speed pass 45 km/h.
    const std::vector<ExpectationResult> r =
        check("[[expect]]\nkind = \"no_alarm\"\n[[expect]]\nkind = \"max_speed\"\nvalue = 30\n");
    // false lists every result under the count header. The line numbers are counted in the text
    // test::scenarioText builds, so a change to kRoute or to that helper moves them.
    const std::string all = expectationText(r, false);
    EXPECT_TRUE(std::regex_search(
        all,
        std::regex(
            "^Expectations: 2 passed, 1 failed\n"
            "  passed  every station: stop at Kita \\(600\\.0 m\\) within 2 m: stop error [^\n]+\n"
            "  passed  line 18: no alarm: never sounded\n"
            "  FAILED  line 20: speed at most 30 km/h: top speed [^\n]+\n$")))
        << all;
    // true keeps only the failures.
    const std::string failed = expectationText(r, true);
    EXPECT_EQ(failed.find("passed  "), std::string::npos) << failed;
    EXPECT_NE(failed.find("FAILED  line 20"), std::string::npos) << failed;
    // r[0] is the passing Kita default, so with only failures asked for nothing is left, and no
    // header is written either.
    EXPECT_EQ(expectationText({r[0]}, true), "");
}

// The real plug-in: the vigilance example's emergency brake, counted and placed.
TEST(Expectations, EmergencyBrakeOfThePlugInIsCountedWhereItHappens) {
    // Drives the example with the real plug-in rather than the fake.
    const Scenario sc = loadScenario(std::string(TOVRIN_EXAMPLES_DIR) + "/vigilance_brake.toml");
    Scenario s = sc;
    // Both expectations ask for exactly one emergency brake; the second reuses eb with only its
    // stretch changed, 700 to 800 m first and 0 to 700 m after.
    Expectation eb;
    eb.kind = ExpectKind::EmergencyBrake;
    eb.kindName = "emergency_brake";
    eb.line = 1;
    eb.count = 1;
    eb.from = 700;
    eb.to = 800;
    s.expectations = {eb};
    eb.from = 0;
    eb.to = 700;
    s.expectations.push_back(eb);
    // Installs the real plug-in with the scenario's Ats.ini.
    InstalledLibrary lib(TOVRIN_PLUGIN_PATH, s.atsIni);
    const RunResult run = simulate(s, lib.plugin(), {});
    ASSERT_EQ(run.emergencyBrakes.size(), 1u);
    // The one emergency brake falls inside 700 to 800 m, so the first stretch passes and the
    // second finds none.
    EXPECT_NEAR(run.emergencyBrakes[0].location, 775.1, 1.0);
    const std::vector<ExpectationResult> r = checkExpectations(s, run);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].passed) << r[0].measured;
    EXPECT_TRUE(std::regex_search(
        r[0].measured,
        std::regex(R"(^1 time, first at 14:01:25\.\d{3}, 77\d\.\d m, 3\d\.\d km/h$)")))
        << r[0].measured;
    EXPECT_FALSE(r[1].passed);
    EXPECT_EQ(r[1].measured, "none");
}

// The text of an XPath expression over an XML file, as xmllint gives it.
std::string xpath(const std::string& expression, const std::string& file, const TempDir& dir) {
    EXPECT_EQ(runProgram("xmllint --xpath '" + expression + "' " + file, dir / "xpath",
                         dir / "xpath.err"),
              0)
        << expression << ": " << readFile(dir / "xpath.err");
    std::string s = readFile(dir / "xpath");
    // Drops one trailing newline, so a plain count compares equal to "2".
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Passes against kRoute, because the fake's service brake is not an emergency brake.
const char* const kPassing = "[[expect]]\nkind = \"no_emergency_brake\"\n";
// The first table fails, because the fake's top speed is above 30 km/h; the second passes, because
// the fake sets panel 255 to 7 on every frame.
const char* const kFailing =
    "[[expect]]\nkind = \"max_speed\"\nvalue = 30\nfrom = 0\nto = 500\n"
    "[[expect]]\nkind = \"panel\"\npanel = 255\nvalue = 7\nat = 5\n";

TEST(ExpectationVerdict, FailedExpectationExitsWithThreeAndIsReportedInJunitAndJson) {
    FakeBrakesAbove brakes("40");
    TempDir dir;
    writeFile(dir / "good.toml", test::scenarioText(std::string(kRoute) + kPassing));
    // The file name holds &, < and >, and the title holds quotes, so the JUnit and JSON writers
    // must escape both.
    writeFile(dir / "bad & <odd>.toml",
              "title = \"Bad \\\"one\\\"\"\n" + test::scenarioText(std::string(kRoute) + kFailing));
    // One scenario: the summary, then the expectations.
    EXPECT_EQ(runProgram(simCommand("'" + (dir / "bad & <odd>.toml").string() + "'"), dir / "out",
                         dir / "err"),
              3)
        << readFile(dir / "err");
    const std::string out = readFile(dir / "out");
    EXPECT_NE(out.find("Top speed:"), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        out, std::regex("\nExpectations: 2 passed, 1 failed\n[^]*  FAILED  line 19: speed at most "
                        "30 km/h from 0 to 500 m: top speed 4")))
        << out;
    // The scenario whose expectations all pass exits with 0.
    EXPECT_EQ(runProgram(simCommand((dir / "good.toml").string()), dir / "out", dir / "err"), 0);

    const std::string xml = (dir / "r.xml").string();
    const std::string json = (dir / "r.json").string();
    // A directory argument runs both scenarios, and one failure makes the overall status 3.
    EXPECT_EQ(
        runProgram(simCommand("--junit " + xml + " --json " + json + " " + dir.path().string()),
                   dir / "out", dir / "err"),
        3)
        << readFile(dir / "err");

    // JUnit: well-formed, one suite per scenario, one case per expectation, the failure
    // carrying the measured value.
    ASSERT_EQ(runProgram("xmllint --noout " + xml, dir / "xout", dir / "xerr"), 0)
        << readFile(dir / "xerr");
    EXPECT_EQ(xpath("count(//testsuite)", xml, dir), "2");
    // The first suite is the failing scenario: its default Kita stop plus its two tables.
    EXPECT_EQ(xpath("count(//testsuite[1]/testcase)", xml, dir), "3");
    // 5 is the failing scenario's 3 cases plus the passing scenario's Kita default and its one
    // table.
    EXPECT_EQ(xpath("string(/testsuites/@tests)", xml, dir), "5");  // Kita twice, 1 + 2 others
    EXPECT_EQ(xpath("string(/testsuites/@failures)", xml, dir), "1");
    // The attribute is read back through the XML parser, so this also checks that the quotes were
    // escaped and then unescaped.
    EXPECT_EQ(xpath("string(//testsuite[1]/@name)", xml, dir), "Bad \"one\"");
    EXPECT_EQ(xpath("string(//testsuite[1]/@file)", xml, dir), (dir / "bad & <odd>.toml").string());
    EXPECT_TRUE(std::regex_search(
        xpath("string(//testsuite[1]/testcase[failure]/failure/@message)", xml, dir),
        std::regex(R"(^top speed 4\d\.\d km/h at 10:00:\d\d\.\d{3}, \d+\.\d m$)")));
    EXPECT_EQ(xpath("string(//testsuite[1]/testcase[failure]/@name)", xml, dir),
              "line 19: speed at most 30 km/h from 0 to 500 m");

    // JSON: strictly valid, every scenario with its status, summary and expectations.
    const test::JsonValue j = test::JsonReader::parse(readFile(dir / "r.json"));
    // The JSON's overall status equals the exit status.
    EXPECT_EQ(j["status"].number, 3);
    const auto& scenarios = j["scenarios"].array;
    ASSERT_EQ(scenarios.size(), 2u);
    // The order of the array here matches the suite order in the JUnit file.
    const test::JsonValue& bad = scenarios[0];
    EXPECT_EQ(bad["title"].string, "Bad \"one\"");
    EXPECT_EQ(bad["verdict"].string, "failed");
    EXPECT_EQ(bad["status"].number, 3);
    EXPECT_TRUE(bad["error"].isNull());
    EXPECT_GT(bad["summary"]["frames"].number, 0);
    EXPECT_EQ(bad["summary"]["stations"].array.size(), 2u);
    EXPECT_EQ(bad["summary"]["interventions"].array[0]["reasons"].array[0].string,
              "pattern ATS service brake");
    const auto& ex = bad["expectations"].array;
    ASSERT_EQ(ex.size(), 3u);
    EXPECT_EQ(ex[0]["kind"].string, "stop");
    // The default stop has a null line in JSON, where the result itself holds 0.
    EXPECT_TRUE(ex[0]["line"].isNull());
    EXPECT_EQ(ex[1]["kind"].string, "max_speed");
    EXPECT_EQ(ex[1]["line"].number, 19);
    EXPECT_FALSE(ex[1]["passed"].boolean);
    // For max_speed, value carries the measured top speed, here above the fake's 45 km/h release
    // point, not the 30 km/h limit.
    EXPECT_GT(ex[1]["value"].number, 40.0);
    EXPECT_TRUE(ex[2]["passed"].boolean);
    // For panel, value carries the panel's measured value.
    EXPECT_EQ(ex[2]["value"].number, 7);
    EXPECT_EQ(scenarios[1]["verdict"].string, "passed");
}

TEST(ExpectationVerdict, ScenarioThatCannotRunIsAnErrorInJunitAndJson) {
    TempDir dir;
    // location is given as a string, so parsing fails and this scenario is an error, not a
    // failure.
    writeFile(dir / "broken.toml", test::scenarioText("[[station]]\nlocation = \"far\"\n"));
    writeFile(dir / "good.toml", test::scenarioText(kRoute));
    const std::string xml = (dir / "r.xml").string();
    // An error gives status 2, even though the other scenario passes.
    EXPECT_EQ(
        runProgram(simCommand("--junit " + xml + " --json " + (dir / "r.json").string() + " " +
                              (dir / "good.toml").string() + " " + (dir / "broken.toml").string()),
                   dir / "out", dir / "err"),
        2);
    ASSERT_EQ(runProgram("xmllint --noout " + xml, dir / "xout", dir / "xerr"), 0);
    // The exit status of this run is not checked; the test reads the message from the output file
    // instead.
    runProgram("xmllint --xpath 'string(//testsuite[2]/testcase/error/@message)' " + xml, dir / "x",
               dir / "xerr");
    // The position is the line and column inside the text scenarioText builds.
    EXPECT_NE(readFile(dir / "x").find("broken.toml:6:12: field 'station[1].location'"),
              std::string::npos)
        << readFile(dir / "x");
    const test::JsonValue j = test::JsonReader::parse(readFile(dir / "r.json"));
    EXPECT_EQ(j["status"].number, 2);
    EXPECT_EQ(j["scenarios"].array[1]["verdict"].string, "error");
    // A scenario that never ran has no summary, and its error holds the parse message.
    EXPECT_TRUE(j["scenarios"].array[1]["summary"].isNull());
    EXPECT_NE(j["scenarios"].array[1]["error"].string.find("expected a number"), std::string::npos);
}

TEST(JsonReaderCheck, RefusesWhatJsonDoesNotAllow) {
    // These are, in order: a trailing comma, a missing comma, an unquoted key, a raw tab in a
    // string, a leading zero (0 is read, then the 1 is text after the value), no digits after the
    // point, a bare word, two values, and a duplicate key.
    for (const char* bad : {"{\"a\": 1,}", "[1 2]", "{a: 1}", "\"x\ty\"", "01", "1.", "[NaN]",
                            "{} {}", "{\"a\": 1, \"a\": 2}"}) {
        EXPECT_THROW(test::JsonReader::parse(bad), std::runtime_error) << bad;
    }
    EXPECT_EQ(test::JsonReader::parse(" {\"a\": [true, null, -1.5e2, \"\\u0041\"]} ")["a"]
                  .array[3]
                  .string,
              "A");
}

}  // namespace
}  // namespace tovrin::sim
