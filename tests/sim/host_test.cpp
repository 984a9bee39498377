// The simulator as a host: the calls it makes, in order, against a stand-in plug-in that
// records them, and what it makes of the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "output/summary.h"
#include "run/plugin_host.h"
#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

using test::runWithFake;
using test::scenarioText;

// Returns calls.size() when the call is absent, so callers compare against size before using the
// index; from must not exceed size.
std::size_t indexOf(const std::vector<std::string>& calls, const std::string& call,
                    std::size_t from = 0) {
    const auto it = std::find(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end(), call);
    return static_cast<std::size_t>(it - calls.begin());
}

std::size_t countOf(const std::vector<std::string>& calls, const std::string& prefix) {
    // rfind(prefix, 0) == 0 is a starts-with test.
    return static_cast<std::size_t>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// Location and time of an "Elapse time location speed" line.
struct ElapseCall {
    int time;
    double location;
};
// Returns true only when all three fields parse; the speed is read and thrown away.
bool parseElapse(const std::string& call, ElapseCall& e) {
    double speed = 0;
    return std::sscanf(call.c_str(), "Elapse %d %lf %lf", &e.time, &e.location, &speed) == 3;
}

TEST(SimHost, CallsThePlugInInTheHostsOrder) {
    const Scenario s = parseScenario(scenarioText(R"(
[run]
start = "10:00:00"
duration = 5
fps = 10
[start]
brake = "emergency"
[[beacon]]
location = 0
type = 100
optional = 1
[[beacon]]
location = 5
type = 4
optional = 4512
[[signal]]
location = -50
aspect = 3
changes = [{ at = 1, aspect = 4 }]
[[driver]]
at = 0
reverser = 1
brake = 0
power = 5
[[driver]]
location = 3
power = 0
key = 2
)"),
                                     "order.toml");
    const test::FakeRun run = runWithFake(s);
    const std::vector<std::string>& c = run.calls;
    // The host's set-up order ends with the first frame at 10:00:00 (36000000 ms) and the driver's
    // first actions after it. SetBrake 9 for an emergency start is one notch past the 8 brake
    // notches in SetVehicleSpec.
    const std::vector<std::string> opening = {"Load",
                                              "GetPluginVersion",
                                              "SetVehicleSpec 8 5 6",
                                              "Initialize 1",
                                              "SetPower 0",
                                              "SetBrake 9",
                                              "SetReverser 0",
                                              "SetBeaconData 100 0 0 1",
                                              "DoorClose",
                                              "SetSignal 3",
                                              "Elapse 36000000 0.000 0.000",
                                              "SetReverser 1",
                                              "SetBrake 0",
                                              "SetPower 5"};
    ASSERT_GE(c.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(c.begin(),
                                       c.begin() + static_cast<std::ptrdiff_t>(opening.size())),
              opening);
    // The host disposes the plug-in last.
    EXPECT_EQ(c.back(), "Dispose");

    // Frames come every 100 ms, in milliseconds since midnight.
    std::vector<ElapseCall> frames;
    for (const std::string& call : c) {
        ElapseCall e{};
        if (parseElapse(call, e)) frames.push_back(e);
    }
    // Five seconds at 10 fps is 50 steps of 100 ms, and both ends are frames, which makes 51.
    ASSERT_EQ(frames.size(), 51u);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].time, 36000000 + 100 * static_cast<int>(i));

    // The beacon at 5 m arrives just before the first frame whose front is past it.
    const std::size_t beacon = indexOf(c, "SetBeaconData 4 0 0 4512");
    ASSERT_LT(beacon, c.size());
    ElapseCall before{}, after{};
    // Walks backwards from the beacon call to the nearest earlier Elapse; the i-- > 0 form stops
    // cleanly at index 0.
    for (std::size_t i = beacon; i-- > 0;)
        if (parseElapse(c[i], before)) break;
    // The beacon call must be directly followed by the frame that carries it.
    ASSERT_TRUE(parseElapse(c[beacon + 1], after)) << c[beacon + 1];
    EXPECT_LT(before.location, 5.0);
    EXPECT_GE(after.location, 5.0);

    // The aspect of the section the train is in (its signal behind the train) is sent only
    // when it changes, before the frame of the change.
    EXPECT_EQ(countOf(c, "SetSignal"), 2u);
    const std::size_t change = indexOf(c, "SetSignal 4");
    ASSERT_TRUE(parseElapse(c[change + 1], after));
    // The change comes at 1 s, so the first frame after it is at 36001000 ms.
    EXPECT_EQ(after.time, 36001000);

    // A key action presses between two frames and releases between the next two.
    const std::size_t down = indexOf(c, "KeyDown 2");
    const std::size_t up = indexOf(c, "KeyUp 2");
    ASSERT_LT(up, c.size());
    // Exactly one frame falls between the press and the release.
    EXPECT_EQ(std::count_if(c.begin() + static_cast<std::ptrdiff_t>(down),
                            c.begin() + static_cast<std::ptrdiff_t>(up),
                            [](const std::string& x) { return x.rfind("Elapse", 0) == 0; }),
              1);
}

TEST(SimHost, RefusesAPlugInOfAnotherInterfaceVersion) {
    ::setenv("TOVRIN_FAKE_VERSION", "0x10000", 1);
    try {
        InstalledLibrary lib(TOVRIN_FAKE_PLUGIN, "");
        ADD_FAILURE() << "accepted";
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("0x00010000"), std::string::npos) << e.what();
    }
    ::unsetenv("TOVRIN_FAKE_VERSION");
    // A library that cannot be loaded also throws HostError.
    EXPECT_THROW(InstalledLibrary("/nonexistent/lib.so", ""), HostError);
}

TEST(SimHost, WritesAtsIniBesideTheLibraryCopy) {
    // CRLF line ends check that the file is written byte for byte.
    const std::string ini = "[Hoan]\r\nEnableATC=1\r\n";
    InstalledLibrary lib(TOVRIN_FAKE_PLUGIN, ini);
    const auto folder = lib.folder();
    EXPECT_EQ(test::readFile(folder / "Ats.ini"), ini);
    EXPECT_TRUE(
        std::filesystem::exists(folder / std::filesystem::path(TOVRIN_FAKE_PLUGIN).filename()));
}

TEST(SimHost, AutomaticDriverStopsAtTheStationAndTheDoorsWorkTheDwell) {
    const Scenario s = parseScenario(scenarioText(R"(
[run]
duration = 300
end_at_last_stop = true
[[station]]
name = "A"
location = 0
dwell = 5
[[station]]
name = "B"
location = 800
tolerance = 1
[auto_driver]
speed = 60
)"),
                                     "stations.toml");
    // Keeps the value panel 255 had in the last frame seen.
    struct Arrays : FrameObserver {
        int panel255 = 0;
        void onFrame(const FrameView& f) override { panel255 = f.panel[255]; }
    } arrays;
    SimOptions options;
    options.observer = &arrays;
    const test::FakeRun run = runWithFake(s, options);
    const RunResult& r = run.result;
    ASSERT_EQ(r.stations.size(), 2u);
    EXPECT_TRUE(r.stations[0].origin);
    // The origin's doors stay open for at least its 5 s dwell.
    EXPECT_GE(*r.stations[0].closeMs - *r.stations[0].openMs, 5000);
    EXPECT_EQ(r.stations[1].outcome, "stopped");
    ASSERT_TRUE(r.stations[1].stopError);
    EXPECT_LE(std::fabs(*r.stations[1].stopError), 1.0);
    EXPECT_EQ(r.endReason, "stopped at the last station");
    EXPECT_GT(r.topSpeed, 50.0);
    // Doors open at A and at B, but close only at A, because the run ends at B.
    EXPECT_EQ(countOf(run.calls, "DoorOpen"), 2u);
    EXPECT_EQ(countOf(run.calls, "DoorClose"), 1u);
    EXPECT_EQ(arrays.panel255, 7);  // the host's arrays have all 256 entries
    EXPECT_NE(summaryText(r).find("B (stop point 800.0 m): stop error "), std::string::npos);
}

TEST(SimHost, ReportsBrakeInterventionsWithTheReasonTheLampsShow) {
    ::setenv("TOVRIN_FAKE_BRAKE_ABOVE", "40", 1);
    const Scenario s = parseScenario(scenarioText(R"(
[run]
duration = 60
[[station]]
location = 0
dwell = 1
[auto_driver]
speed = 70
stop_at_stations = false
)"),
                                     "brake.toml");
    const test::FakeRun run = runWithFake(s);
    ::unsetenv("TOVRIN_FAKE_BRAKE_ABOVE");
    const RunResult& r = run.result;
    ASSERT_FALSE(r.interventions.empty());
    const Intervention& i = r.interventions.front();
    EXPECT_EQ(i.what, "brake");
    // 8 is the full service notch the fake commands, taken from SetVehicleSpec.
    EXPECT_EQ(i.strongestBrake, 8);
    EXPECT_EQ(i.reasons, std::vector<std::string>{"pattern ATS service brake"});
    // These edges follow the fake's 45 km/h start and 35 km/h release.
    EXPECT_GT(i.startSpeed, 45.0);
    EXPECT_LT(i.endSpeed, 36.0);
    EXPECT_NE(summaryText(r).find("brake (up to notch 8) by pattern ATS service brake"),
              std::string::npos);
}

TEST(SimHost, StationPassedWithoutStopping) {
    const Scenario s = parseScenario(scenarioText(R"(
[run]
duration = 120
end_location = 500
[[station]]
name = "Halt"
location = 200
[auto_driver]
speed = 40
stop_at_stations = false
[[driver]]
at = 0
brake = 0
)"),
                                     "pass.toml");
    const RunResult r = runWithFake(s).result;
    // At 40 km/h, 500 m is reached well before the 120 s limit, so the run ends on location.
    EXPECT_EQ(r.endReason, "end location reached");
    EXPECT_EQ(r.stations[0].outcome, "passed");
}

TEST(SimHost, LongRunKeepsEveryHandleChangeForTheChartsButFewSpeedSamples) {
    const Scenario s = parseScenario(scenarioText(R"(
[run]
duration = 1200
[[station]]
location = 0
dwell = 1
[[station]]
location = 3000
dwell = 5
[[station]]
location = 6000
[auto_driver]
speed = 60
)"),
                                     "long.toml");
    const RunResult r = runWithFake(s).result;
    // A run this long makes many frames, while samples are kept far more sparsely.
    ASSERT_GT(r.frames, 70000u);
    EXPECT_LT(r.samples.size(), r.frames / 2);
    // The last sample is always at the run's end.
    EXPECT_EQ(r.samples.back().timeMs, r.endMs);
    // Each recorded change leaves the command it changed to in the next sample.
    int brakeChanges = 0;
    for (std::size_t i = 1; i < r.samples.size(); ++i) {
        if (r.samples[i].brakeHandle != r.samples[i - 1].brakeHandle) ++brakeChanges;
    }
    EXPECT_GE(brakeChanges, 4);  // released and applied again at each of the stations
}

}  // namespace
}  // namespace tovrin::sim
