// The beacon examples of docs/beacons.md, run by tovrin-sim through the built plug-in: each
// brake starts and ends where the document's arithmetic puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

using test::BrakeSpan;
using test::brakeSpans;
using test::readFile;
using test::readTrace;
using test::runExample;
using test::runProgram;
using test::TempDir;
using test::Trace;
using test::writeFile;

// Speed in km/h of the pattern ATS's braking curve d metres before a point passed at v0.
double curve(double v0, double d) { return std::sqrt(v0 * v0 + 18.0 * d); }

// Runs a variant of an example: its text with one line replaced.
std::string runVariant(const std::string& name, const std::string& line,
                       const std::string& replacement, const TempDir& dir) {
    std::string text = readFile(std::string(TOVRIN_EXAMPLES_DIR) + "/" + name + ".toml");
    const std::size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) text.replace(at, line.size(), replacement);
    const auto scenario = dir / "variant.toml";
    writeFile(scenario, text);
    const int status = runProgram(test::simCommand(scenario.string(), TOVRIN_PLUGIN_PATH),
                                  dir / "out", dir / "err");
    // 3: the variant no longer shows what the example's expectations state.
    EXPECT_TRUE(status == 0 || status == 3) << status << readFile(dir / "err");
    const std::string out = readFile(dir / "out");
    return out.substr(0, out.find("\nExpectations:"));
}

// The first frame of the trace at or past a location.
std::size_t rowAt(const Trace& t, double location) {
    const std::size_t loc = t.column("location_m");
    for (std::size_t i = 0; i < t.rows.size(); ++i)
        if (t.rows[i][loc] >= location) return i;
    ADD_FAILURE() << "the train never reached " << location << " m";
    return t.rows.size() - 1;
}

// A 45 km/h restriction from 1300 m, announced at 1000 m with position 1000 and code 9.
TEST(BeaconExamples, RestrictionBrakesAlongTheCurveFromThePositionPlus300Metres) {
    TempDir dir;
    const std::string summary = runExample("pattern_ats_restriction", dir);
    const std::vector<BrakeSpan> spans = brakeSpans(summary);
    ASSERT_EQ(spans.size(), 1u) << summary;
    const BrakeSpan& s = spans.front();
    EXPECT_EQ(s.reasons, "pattern ATS service brake");
    // Braked where the curve + 5 km/h falls to the speed (1034.4 m at 87.5 km/h), released
    // 5 km/h below the curve (1188.5 m at 58.5 km/h).
    EXPECT_NEAR(curve(45.0, 1300.0 - s.startLocation) + 5.0, s.startSpeed, 1.0) << summary;
    EXPECT_NEAR(curve(45.0, 1300.0 - s.endLocation) - 5.0, s.endSpeed, 1.0) << summary;
    EXPECT_NEAR(s.startLocation, 1034.4, 3.0);
}

TEST(BeaconExamples, RestrictionPositionDecidesWhetherAndWhereItActs) {
    {
        // The restriction's own start written as the position: ahead of the train, dropped.
        TempDir dir;
        const std::string summary =
            runVariant("pattern_ats_restriction", "optional = 100009", "optional = 130009", dir);
        EXPECT_TRUE(brakeSpans(summary).empty()) << summary;
        EXPECT_EQ(summary.find("pattern ATS chime"), std::string::npos) << summary;
    }
    {
        // Position 800 m, behind the beacon: the restriction starts at 1100 m, and the curve
        // at the beacon (61.8 km/h) is far below the train's speed.
        TempDir dir;
        const std::string summary =
            runVariant("pattern_ats_restriction", "optional = 100009", "optional = 80009", dir);
        const std::vector<BrakeSpan> spans = brakeSpans(summary);
        ASSERT_FALSE(spans.empty()) << summary;
        EXPECT_EQ(spans.front().reasons, "pattern ATS service brake");
        EXPECT_GE(spans.front().startLocation, 1000.0);
        EXPECT_LT(spans.front().startLocation, 1003.0) << summary;
    }
}

// Type-22 beacons at 100 m (distance 600, code 4) and 750 m (distance 750, code 4) under
// aspect 2: target speed 0 at 750 + 750 - 20 = 1480 m.
TEST(BeaconExamples, TargetPointTwentyMetresBeforeTheSignal) {
    TempDir dir;
    const std::string summary = runExample("pattern_ats_target", dir);
    const std::vector<BrakeSpan> spans = brakeSpans(summary);
    ASSERT_EQ(spans.size(), 1u) << summary;
    const BrakeSpan& s = spans.front();
    EXPECT_EQ(s.reasons, "pattern ATS service brake");
    EXPECT_NEAR(curve(0.0, 1480.0 - s.startLocation) + 5.0, s.startSpeed, 1.0) << summary;
    EXPECT_NEAR(s.startLocation, 1411.9, 3.0);
    EXPECT_NEAR(curve(0.0, 1480.0 - s.endLocation) - 5.0, s.endSpeed, 1.0) << summary;

    // The alarm lamp lights with the target speed 0 at the second beacon, not at the first.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        summary, m, std::regex(R"(ATS alarm \(sound 1\): 1 time, first at [\d:.]+, ([\d.]+) m)")))
        << summary;
    EXPECT_GE(std::stod(m[1]), 750.0);
    EXPECT_LT(std::stod(m[1]), 752.0);
    // The chime where the curve falls to 5 km/h above the speed: 1367.5 m at 40 km/h.
    ASSERT_TRUE(std::regex_search(
        summary, m,
        std::regex(R"(pattern ATS chime \(sound 41\): 1 time, first at [\d:.]+, ([\d.]+) m)")))
        << summary;
    EXPECT_NEAR(std::stod(m[1]), 1367.5, 10.0);

    const Trace t = readTrace(dir / "trace.csv");
    const std::size_t panel11 = t.column("panel_11");
    EXPECT_EQ(t.rows[rowAt(t, 700.0)][panel11], 0.0);
    EXPECT_EQ(t.rows[rowAt(t, 760.0)][panel11], 1.0);
    const std::vector<double>& last = t.rows.back();
    EXPECT_EQ(last[t.column("speed_kmh")], 0.0);
    EXPECT_LT(last[t.column("location_m")], 1480.0);
    EXPECT_GT(last[t.column("location_m")], 1460.0);
}

// The mode beacon puts the speed-check ATS in charge; type 41 at signal 2 checks 45 km/h,
// type 42 at signal 0 checks 0 km/h, and key 3 resets the emergency brake at the stand.
TEST(BeaconExamples, SpeedCheckAtsTakesChargeAndBrakesAtItsCheckBeacons) {
    TempDir dir;
    const std::string summary = runExample("speed_check_ats", dir);
    const std::vector<BrakeSpan> spans = brakeSpans(summary);
    ASSERT_EQ(spans.size(), 2u) << summary;
    EXPECT_EQ(spans[0].reasons, "speed-check ATS service brake");
    EXPECT_NEAR(spans[0].startLocation, 700.0, 1.5);
    EXPECT_GT(spans[0].startSpeed, 55.0);
    EXPECT_NEAR(spans[0].endSpeed, 45.0, 0.5);  // let go by itself at the check speed
    EXPECT_EQ(spans[1].reasons, "speed-check ATS emergency brake");
    EXPECT_NEAR(spans[1].startLocation, 1200.0, 1.5);
    EXPECT_TRUE(spans[1].emergency);
    EXPECT_EQ(spans[1].endSpeed, 0.0);
    EXPECT_NE(summary.find("emergency alarm bell (sound 0): 1 time"), std::string::npos) << summary;

    const Trace t = readTrace(dir / "trace.csv");
    const std::size_t p40 = t.column("panel_40"), p41 = t.column("panel_41");
    const std::size_t s41 = t.column("sound_41");
    for (const std::vector<double>& row : t.rows) {
        ASSERT_EQ(row[p40], 4.0);  // in charge from the first frame
        ASSERT_EQ(row[p41], 0.0);
        ASSERT_NE(row[s41], 1.0);  // taken at a stand: no chime
    }
    const std::vector<double>& last = t.rows.back();  // after the reset key
    EXPECT_EQ(last[t.column("panel_12")], 0.0);
    EXPECT_EQ(last[t.column("sound_0")], -10000.0);
}

}  // namespace
}  // namespace tovrin::sim
