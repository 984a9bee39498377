// The example scenarios, run by tovrin-sim through the built plug-in: their summaries hold
// what each example is there to show.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

namespace fs = std::filesystem;
using test::BrakeSpan;
using test::brakeSpans;
using test::readFile;
using test::runExample;
using test::runProgram;
using test::TempDir;

TEST(Examples, PatternAtsBrakesTheOverspeedingTrainBeforeTheRestriction) {
    TempDir dir;
    const std::string summary = runExample("pattern_ats_restriction", dir);
    const std::vector<BrakeSpan> spans = brakeSpans(summary);
    ASSERT_FALSE(spans.empty()) << summary;
    // Announced at 1000 m for a restriction from 1300 m: the ATS brakes on its curve, at full
    // service, from well above the restricted speed, and lets go before the restriction.
    const BrakeSpan& s = spans.front();
    EXPECT_EQ(s.reasons, "pattern ATS service brake") << summary;
    EXPECT_EQ(s.notch, 8);
    EXPECT_GT(s.startLocation, 1000.0);
    EXPECT_LT(s.endLocation, 1300.0);
    EXPECT_GT(s.startSpeed, 80.0);
    EXPECT_LT(s.endSpeed, 70.0);
    EXPECT_NE(summary.find("pattern ATS chime (sound 41)"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Minami (stop point 2500.0 m): stop error"), std::string::npos)
        << summary;
}

TEST(Examples, AtoAndTascStopTheTrainWithinTheTolerance) {
    TempDir dir;
    const std::string summary = runExample("atc_ato_tasc", dir);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        summary, m,
        std::regex(
            R"(Kawabe \(stop point 1500.0 m\): stop error ([-+\d.]+) m \(tolerance 1 m\), within tolerance)")))
        << summary;
    EXPECT_LE(std::fabs(std::stod(m[1])), 1.0);
    EXPECT_NE(summary.find("stopped at the last station"), std::string::npos);
    // The driver never powered: the ATO did, and the stop was braked for him.
    EXPECT_NE(summary.find("power by ATO"), std::string::npos) << summary;
    const std::vector<BrakeSpan> spans = brakeSpans(summary);
    ASSERT_FALSE(spans.empty()) << summary;
    EXPECT_EQ(spans.back().reasons, "ATO or TASC") << summary;
    EXPECT_EQ(spans.back().endSpeed, 0.0);
}

TEST(Examples, VigilanceDeviceBrakesSixtyFiveSecondsAfterTheLastHandleMovement) {
    TempDir dir;
    const std::string summary = runExample("vigilance_brake", dir);
    std::smatch m;
    // The last handle movement is at 14:00:20: the warning 60 s later, the brake 5 s after.
    ASSERT_TRUE(std::regex_search(
        summary, m,
        std::regex(R"((14:01:2\d\.\d+) to [^\n]*brake \(up to the emergency notch\) by )"
                   R"(vigilance device\n)")))
        << summary;
    EXPECT_GE(m[1].str(), "14:01:25.000");
    EXPECT_LE(m[1].str(), "14:01:25.100");
    EXPECT_NE(summary.find("vigilance buzzer (sound 20): 1 time, first at 14:01:20"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("emergency alarm bell (sound 0): 1 time"), std::string::npos) << summary;
}

// The example route, run by a scenario with the TASC on: the TASC brakes the train to both
// stations' stop points. The same line written in the map format reads into the same stations:
// the whole-route runs of the two files stop alike.
TEST(Examples, TheMinatoLineRunsWithTheTascStoppingAtEveryStation) {
    TempDir dir;
    const std::string summary = runExample("minato_line", dir);
    for (const char* station :
         {R"(Chuo \(stop point 1200\.0 m\))", R"(Minato \(stop point 2400\.0 m\))"}) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            summary, m, std::regex(std::string(station) + R"(: stop error ([-+\d.]+) m)")))
            << station << "\n"
            << summary;
        EXPECT_LE(std::fabs(std::stod(m[1])), 1.0) << summary;
    }
    int tascStops = 0;
    for (const BrakeSpan& s : brakeSpans(summary))
        tascStops += s.reasons == "TASC" && s.endSpeed == 0.0 ? 1 : 0;
    EXPECT_EQ(tascStops, 2) << summary;

    const std::string routes = std::string(TOVRIN_EXAMPLES_DIR) + "/../routes/";
    std::string stations[2];
    const char* const files[2] = {"minato_line.csv", "minato_line_map/scenario.txt"};
    for (int i = 0; i < 2; ++i) {
        const fs::path out = dir / ("route" + std::to_string(i));
        ASSERT_EQ(runProgram(std::string(TOVRIN_SIM_EXE) + " route " + routes + files[i] +
                                 " --plugin " + TOVRIN_PLUGIN_PATH,
                             out, dir / "err"),
                  0)
            << files[i] << "\n"
            << readFile(out) << readFile(dir / "err");
        const std::string text = readFile(out);
        const std::size_t from = text.find("Stations:\n");
        ASSERT_NE(from, std::string::npos) << text;
        stations[i] = text.substr(from, text.find("Interventions", from) - from);
    }
    EXPECT_EQ(stations[1], stations[0]);
}

}  // namespace
}  // namespace tovrin::sim
