// The tovrin-sim program: exit statuses, messages, the files it leaves, and the report as a
// browser shows it.
#include <gtest/gtest.h>

#include <regex>

#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runProgram;
using test::simCommand;
using test::TempDir;
using test::writeFile;

// Twenty seconds from the station at 0 m, past a type 4 beacon at 30 m and a signal at 60 m.
// Several tests below rely on these values: the trace row count depends on the duration, and the
// report's event rows depend on the beacon's optional value and the station name.
const char* const kShortRun = R"(
[run]
duration = 20
[[station]]
name = "Start"
location = 0
dwell = 2
[[beacon]]
location = 30
type = 4
optional = 4500
[[signal]]
location = 60
aspect = 2
[auto_driver]
speed = 40
)";

TEST(SimProgram, BadScenarioExitsWithTwoNamingFileLineAndFieldAndWritesNothing) {
    TempDir dir;
    const fs::path scenario = dir / "bad.toml";
    // The location is given as text, so the parse fails. Column 12 in the expected message is the
    // opening quote, just after the 11 characters of "location = ".
    writeFile(scenario, test::scenarioText("[[station]]\nlocation = \"far\"\n"));
    const int status =
        runProgram(simCommand(scenario.string() + " --trace " + (dir / "t.csv").string() +
                              " --report " + (dir / "r.html").string()),
                   dir / "out", dir / "err");
    EXPECT_EQ(status, 2);
    EXPECT_EQ(readFile(dir / "err"), "tovrin-sim: " + scenario.string() +
                                         ":6:12: field 'station[1].location': expected a number, "
                                         "found the text \"far\"\n");
    EXPECT_EQ(readFile(dir / "out"), "");
    // The trace and report paths were named on the command line, so they must not exist
    // afterwards. A bad scenario leaves only the scenario file and the two files that stdout and
    // stderr were redirected to.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    // The directory iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"bad.toml", "err", "out"}));
}

TEST(SimProgram, MissingScenarioAndUsageErrorsExitWithTwo) {
    TempDir dir;
    EXPECT_EQ(runProgram(simCommand((dir / "none.toml").string()), dir / "out", dir / "err"), 2);
    EXPECT_NE(readFile(dir / "err").find("none.toml: cannot open the scenario file"),
              std::string::npos);
    // An unknown option is a usage error and exits with the same status 2 as a bad scenario.
    EXPECT_EQ(runProgram(std::string(TOVRIN_SIM_EXE) + " --no-such-option x.toml", dir / "out",
                         dir / "err"),
              2);
}

TEST(SimProgram, PlugInThatCannotBeLoadedFailsWithoutLeavingOutputs) {
    TempDir dir;
    writeFile(dir / "s.toml", test::scenarioText(kShortRun));
    // simCommand's second argument names the plug-in. A path that does not exist gives status 1
    // (the plug-in could not run) rather than 2, and the report is not written.
    const int status =
        runProgram(simCommand((dir / "s.toml").string() + " --report " + (dir / "r.html").string(),
                              (dir / "none.so").string()),
                   dir / "out", dir / "err");
    EXPECT_EQ(status, 1);
    EXPECT_NE(readFile(dir / "err").find("plug-in library not found"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "r.html"));
}

TEST(SimProgram, TraceHasOneRowPerFrameWithTheChosenEntries) {
    TempDir dir;
    // The panel and sound entries become trace columns in the order they are listed, not in sorted
    // order, as the expected header shows.
    writeFile(dir / "s.toml", test::scenarioText(std::string(kShortRun) +
                                                 "[output]\npanel = [41, 12]\nsound = [0]\n"));
    ASSERT_EQ(
        runProgram(simCommand((dir / "s.toml").string() + " --trace " + (dir / "t.csv").string()),
                   dir / "out", dir / "err"),
        0)
        << readFile(dir / "err");
    const std::string csv = readFile(dir / "t.csv");
    const std::string header = csv.substr(0, csv.find('\n'));
    EXPECT_EQ(
        header,
        "frame,time_ms,location_m,speed_kmh,bc_kpa,mr_kpa,current_a,doors_closed,power_handle,"
        "brake_handle,reverser_handle,power_cmd,brake_cmd,reverser_cmd,constant_speed_cmd,"
        "panel_41,panel_12,sound_0");
    // One header line, then one row per frame: 20 s at 60 frames a second gives frames 0 to 1200,
    // which is 1201 rows, so 1202 newlines in all.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 20 * 60 + 1);
    // time_ms counts from midnight: 36000000 ms is 10:00:00. The first row has the train standing
    // at 0 m, with location and speed printed to three decimals.
    EXPECT_NE(csv.find("\n0,36000000,0.000,0.000,"), std::string::npos);
    // Writing a trace does not replace the summary, which still goes to stdout.
    EXPECT_NE(readFile(dir / "out").find("Top speed:"), std::string::npos);
}

TEST(SimProgram, HelpListsTheExitStatusesAndVersionNamesThePlugInsVersion) {
    TempDir dir;
    ASSERT_EQ(runProgram(std::string(TOVRIN_SIM_EXE) + " --help", dir / "out", dir / "err"), 0);
    const std::string help = readFile(dir / "out");
    for (const char* s :
         {"0  ran, and every expectation passed", "1  the plug-in could not run", "2  bad input",
          "3  an expectation failed", "docs/simulator.md", "--junit", "--json", "-j,--jobs"})
        EXPECT_NE(help.find(s), std::string::npos) << s;
    ASSERT_EQ(runProgram(simCommand("--version"), dir / "out", dir / "err"), 0);
    // The version is the project's, the one the DLLs' resources and the package names carry.
    EXPECT_EQ(readFile(dir / "out"), std::string("tovrin-sim " TOVRIN_VERSION "\nplug-in:    ") +
                                         TOVRIN_FAKE_PLUGIN +
                                         ", interface version 2.0 (0x00020000)\n");
    // With a plug-in that cannot be loaded, --version exits with 1, and its message goes to stdout
    // rather than stderr.
    EXPECT_EQ(runProgram(
                  std::string(TOVRIN_SIM_EXE) + " --version --plugin " + (dir / "none.so").string(),
                  dir / "out", dir / "err"),
              1);
    EXPECT_NE(readFile(dir / "out").find("cannot be loaded"), std::string::npos);
    // Running with no arguments at all is a usage error.
    EXPECT_EQ(runProgram(std::string(TOVRIN_SIM_EXE), dir / "out", dir / "err"), 2);
}

// Chromium loads the report and the DOM it builds holds the three charts and the event table.
TEST(SimProgram, ReportOpensInABrowserWithChartsAndEventTable) {
    TempDir dir;
    writeFile(dir / "s.toml", test::scenarioText(kShortRun));
    const fs::path report = dir / "report.html";
    ASSERT_EQ(runProgram(simCommand((dir / "s.toml").string() + " --report " + report.string()),
                         dir / "out", dir / "err"),
              0)
        << readFile(dir / "err");
    // domOf gives the DOM the browser built from the report, not the file's text, so markup
    // created by the report's scripts is checked too.
    const std::string dom = test::domOf(report, dir);
    for (const char* id : {"speed-chart", "command-chart", "lamp-chart"}) {
        // The pattern allows further attributes after the id, within the same tag.
        EXPECT_TRUE(std::regex_search(dom, std::regex(std::string("<svg id=\"") + id + "\"[^>]*>")))
            << id;
    }
    EXPECT_NE(dom.find("class=\"speed\""), std::string::npos);
    EXPECT_NE(dom.find("class=\"beacon\""), std::string::npos);
    EXPECT_NE(dom.find("<g class=\"signal\""), std::string::npos);
    EXPECT_NE(dom.find("<table id=\"events\">"), std::string::npos);
    EXPECT_NE(dom.find("<td>beacon</td><td>type 4: restrictions released past 45 m plus the number "
                       "of cars (m); signal 0, distance 0, optional 4500</td>"),
              std::string::npos);
    // The train starts at the station's own location, so the stop error printed there is +0.00 m.
    EXPECT_NE(dom.find("<td>doors</td><td>opened at Start, stop error +0.00 m</td>"),
              std::string::npos);
}

}  // namespace
}  // namespace tovrin::sim
