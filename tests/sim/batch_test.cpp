// Several scenarios in one call: folders expanded, verdicts in the order given whatever the
// number of threads, the worst status, and one trace and report per scenario in a folder.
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

// A minimal run section shared by the folder and trace tests: a trace of a scenario built from it
// has 5 * 60 + 1 = 301 rows, as checked below.
const char* const kShort = "[run]\nduration = 5\n";

// The examples with the real plug-in, plus one whose expectation fails and one that cannot
// be read: one thread and eight give the same lines and the same status.
TEST(Batch, ParallelRunsGiveTheSameVerdictsAsSerialOnes) {
    TempDir dir;
    // The vigilance example does brake the train once, so an added expectation of no emergency
    // brake fails while its other expectations still pass.
    std::string failing = readFile(fs::path(TOVRIN_EXAMPLES_DIR) / "vigilance_brake.toml");
    failing += "\n[[expect]]\nkind = \"no_emergency_brake\"\n";
    writeFile(dir / "vigilance_failing.toml", failing);
    // An unclosed table header makes the scenario unreadable, so it ends as ERROR with exit status
    // 2 instead of being run.
    writeFile(dir / "unreadable.toml", "[train\n");
    // The examples folder comes first, so its files head the verdict list; the two extra files
    // follow in the order given.
    const std::string args = std::string(TOVRIN_EXAMPLES_DIR) + " " +
                             (dir / "vigilance_failing.toml").string() + " " +
                             (dir / "unreadable.toml").string();
    // Each run writes to its own output files so that the serial and parallel outputs can be
    // compared byte for byte.
    const int serial =
        runProgram(simCommand("-j 1 " + args, TOVRIN_PLUGIN_PATH), dir / "out1", dir / "err1");
    const int parallel =
        runProgram(simCommand("-j 8 " + args, TOVRIN_PLUGIN_PATH), dir / "out8", dir / "err8");
    EXPECT_EQ(serial, 2);  // a scenario that cannot be read outweighs a failed expectation
    EXPECT_EQ(parallel, serial);
    const std::string out = readFile(dir / "out1");
    EXPECT_EQ(readFile(dir / "out8"), out);
    EXPECT_EQ(readFile(dir / "err8"), readFile(dir / "err1"));
    std::vector<std::string> verdicts;
    std::smatch m;
    // Only lines that begin with a verdict word are collected, and the file name stops at a space,
    // newline or colon. Each search restarts at the end of the previous match, so each verdict
    // line is counted once.
    for (auto it = out.cbegin(); std::regex_search(
             it, out.cend(), m, std::regex("(^|\n)(passed|FAILED|ERROR) +([^ \n:]+)"));
         it = m[0].second)
        verdicts.push_back(m[2].str() + " " + fs::path(m[3].str()).filename().string());
    // Eleven verdicts: the nine examples sorted by name, then the failing and the unreadable file.
    EXPECT_EQ(verdicts, (std::vector<std::string>{
                            "passed atc_ato_tasc.toml", "passed door_chime.toml",
                            "passed halt_notice.toml", "passed minato_line.toml",
                            "passed monitor_route_displays.toml",
                            "passed pattern_ats_restriction.toml", "passed pattern_ats_target.toml",
                            "passed speed_check_ats.toml", "passed vigilance_brake.toml",
                            "FAILED vigilance_failing.toml", "ERROR unreadable.toml"}))
        << out;
    // The verdict word is padded to a fixed width. The indented line that follows gives the
    // expectation's line in the scenario and the first time it failed.
    EXPECT_TRUE(std::regex_search(
        out,
        std::regex(
            "FAILED  [^\n]*vigilance_failing.toml: 1 of 4 expectations failed\n"
            "          line \\d+: no emergency brake by the plug-in: 1 time, first at 14:01:25")))
        << out;
    // The unreadable scenario's line carries the exit status the scenario got on its own.
    EXPECT_NE(out.find("ERROR   " + (dir / "unreadable.toml").string() + " (exit status 2): "),
              std::string::npos);
    // A scenario that could not be read counts as not run, not as failed.
    EXPECT_TRUE(out.ends_with("11 scenarios: 9 passed, 1 failed, 1 not run\n")) << out;
}

TEST(Batch, FolderStandsForItsScenarioFilesSortedByName) {
    TempDir dir;
    fs::create_directories(dir / "set" / "sub");
    writeFile(dir / "set" / "b.toml", test::scenarioText(kShort));
    // Written after b.toml, so the listed order comes from sorting by name, not from creation
    // order.
    writeFile(dir / "set" / "a.toml", test::scenarioText(kShort));
    // Files without the .toml extension are passed over.
    writeFile(dir / "set" / "notes.txt", "not a scenario");
    // Not in the expected output: only the folder's own files are expanded, not its subfolders.
    writeFile(dir / "set" / "sub" / "c.toml", test::scenarioText(kShort));
    ASSERT_EQ(runProgram(simCommand((dir / "set").string(), TOVRIN_FAKE_PLUGIN), dir / "out",
                         dir / "err"),
              0)
        << readFile(dir / "err");
    const std::string set = (dir / "set").string();
    EXPECT_EQ(readFile(dir / "out"),
              "passed  " + set + "/a.toml (0 expectations)\npassed  " + set +
                  "/b.toml (0 expectations)\n2 scenarios: 2 passed, 0 failed, 0 not run\n");
    // Quiet: only what did not pass, and the total.
    ASSERT_EQ(runProgram(simCommand("-q " + set, TOVRIN_FAKE_PLUGIN), dir / "out", dir / "err"), 0);
    EXPECT_EQ(readFile(dir / "out"), "2 scenarios: 2 passed, 0 failed, 0 not run\n");
    // A folder without scenarios is a mistake, not a call that checks nothing.
    fs::create_directories(dir / "empty");
    // The empty folder is refused with status 2, the same status as an unreadable scenario.
    EXPECT_EQ(runProgram(simCommand((dir / "empty").string(), TOVRIN_FAKE_PLUGIN), dir / "out",
                         dir / "err"),
              2);
    EXPECT_EQ(readFile(dir / "err"), "tovrin-sim: " + (dir / "empty").string() +
                                         ": the folder holds no scenario (*.toml) files\n");
}

TEST(Batch, TraceAndReportOfSeveralScenariosGoIntoFoldersOneFileEach) {
    TempDir dir;
    writeFile(dir / "a.toml", test::scenarioText(kShort));
    writeFile(dir / "b.toml", test::scenarioText(kShort));
    const std::string both = (dir / "a.toml").string() + " " + (dir / "b.toml").string();
    // With several scenarios, --trace and --report name folders, and each scenario gets one file
    // named after its file stem.
    ASSERT_EQ(runProgram(simCommand("--trace " + (dir / "traces").string() + " --report " +
                                        (dir / "reports").string() + " " + both,
                                    TOVRIN_FAKE_PLUGIN),
                         dir / "out", dir / "err"),
              0)
        << readFile(dir / "err");
    for (const char* f : {"traces/a.csv", "traces/b.csv", "reports/a.html", "reports/b.html"})
        EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
    EXPECT_EQ(test::readTrace(dir / "traces" / "b.csv").rows.size(), 5u * 60 + 1);

    // Two scenarios of one name would write the same files: refused before anything runs.
    fs::create_directories(dir / "other");
    // Same stem as dir/a.toml, so both would map to t2/a.csv.
    writeFile(dir / "other" / "a.toml", test::scenarioText(kShort));
    EXPECT_EQ(
        runProgram(simCommand("--trace " + (dir / "t2").string() + " " + (dir / "a.toml").string() +
                                  " " + (dir / "other" / "a.toml").string(),
                              TOVRIN_FAKE_PLUGIN),
                   dir / "out", dir / "err"),
        2);
    EXPECT_NE(readFile(dir / "err").find("same file name (a)"), std::string::npos)
        << readFile(dir / "err");
    // The refusal comes before the trace folder is created.
    EXPECT_FALSE(fs::exists(dir / "t2"));
    EXPECT_EQ(readFile(dir / "out"), "");
}

}  // namespace
}  // namespace tovrin::sim
