// The example scenarios, run by tovrin-sim through the built plug-in: their summaries hold
// what each example is there to show.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

using test::BrakeSpan;
using test::brakeSpans;
using test::runExample;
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

}  // namespace
}  // namespace tovrin::sim
