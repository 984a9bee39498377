// The automatic driver (when it starts, its answer to the vigilance device, a steady brake on
// an approach) and the warnings about beacons that can have no effect.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/plugin_host.h"
#include "scenario/beacon_warnings.h"
#include "scenario/scenario.h"
#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

using test::runWithFake;
using test::scenarioText;

TEST(AutoDriverStart, OnFromTheStartUnlessAnActionSwitchesItOnLater) {
    struct Case {
        const char* tables;
        bool enabled;
    };
    const Case cases[] = {
        {"[auto_driver]\n", true},
        {"[auto_driver]\n[[driver]]\nat = 5\nauto_driver = true\n", false},
        {"[auto_driver]\nenabled = true\n[[driver]]\nat = 5\nauto_driver = true\n", true},
        {"[auto_driver]\n[[driver]]\nat = 5\nauto_driver = false\n", true},
        {"[auto_driver]\nenabled = false\n", false},
        {"[[driver]]\nat = 5\nauto_driver = true\n", false},
    };
    for (const Case& c : cases) {
        const Scenario s = parseScenario(scenarioText(c.tables), "start.toml");
        EXPECT_EQ(s.autoDriver.enabled, c.enabled) << c.tables;
    }
}

// The first frame at which the train moves, and the first of any brake handle change.
struct Movement : FrameObserver {
    std::int32_t firstMovingMs = -1;
    void onFrame(const FrameView& f) override {
        if (firstMovingMs < 0 && f.train.speed > 0.0) firstMovingMs = f.timeMs;
    }
};

TEST(AutoDriverStart, SwitchedOnByAnActionItLeavesTheTrainStandingUntilThen) {
    const Scenario s = parseScenario(scenarioText(R"(
[run]
start = "10:00:00"
duration = 30
[auto_driver]
speed = 40
[[driver]]
at = 20
auto_driver = true
)"),
                                     "later.toml");
    Movement m;
    SimOptions options;
    options.observer = &m;
    runWithFake(s, options);
    EXPECT_GE(m.firstMovingMs, 10 * 3600 * 1000 + 20000);
}

// A level run at 50 km/h without running resistance: once at its speed the automatic driver
// leaves the handles alone, so that only key 2 can answer the vigilance device.
std::string coastingRun(const std::string& autoDriverExtra) {
    return scenarioText(R"(resistance = [0.0, 0.0, 0.0]
[run]
duration = 400
[ats_ini.EB]
Enabled = 1
[auto_driver]
speed = 50
stop_at_stations = false
)" + autoDriverExtra);
}

struct VigilanceSeen : FrameObserver {
    int warnings = 0;  // frames that started the buzzer
    int handleMoves = 0;
    int lastBrake = -1, lastPower = -1;
    bool buzzing = false;
    std::int32_t firstEmergencyMs = -1;  // the plug-in's emergency brake, the handle below it
    void onFrame(const FrameView& f) override {
        if (firstEmergencyMs < 0 && f.command.brake == 9 && f.brakeHandle < 9)
            firstEmergencyMs = f.timeMs;
        const bool now = f.sound[20] == 0;
        if (now && !buzzing) ++warnings;
        buzzing = now;
        if (lastBrake >= 0 && (f.brakeHandle != lastBrake || f.powerHandle != lastPower))
            ++handleMoves;
        lastBrake = f.brakeHandle;
        lastPower = f.powerHandle;
    }
};

RunResult runWithPlugin(const Scenario& s, VigilanceSeen& seen) {
    InstalledLibrary lib(TOVRIN_PLUGIN_PATH, s.atsIni);
    SimOptions options;
    options.observer = &seen;
    return simulate(s, lib.plugin(), options);
}

TEST(AutoDriverVigilance, AnswersTheWarningWithKeyTwoSoThatNoBrakeComes) {
    const Scenario s = parseScenario(coastingRun(""), "answers.toml");
    VigilanceSeen seen;
    const RunResult r = runWithPlugin(s, seen);
    // Several warnings over the run, each answered: never the vigilance device's brake.
    EXPECT_GE(seen.warnings, 4);
    EXPECT_EQ(seen.firstEmergencyMs, -1);
    EXPECT_GT(r.endLocation, 5000.0);
    int answers = 0;
    for (const EventRecord& e : r.events) {
        if (e.detail.find("vigilance warning acknowledged") != std::string::npos) ++answers;
    }
    EXPECT_EQ(answers, seen.warnings);
    // The handles stood still: key 2 alone answered.
    EXPECT_LE(seen.handleMoves, 3);
}

TEST(AutoDriverVigilance, WithAcknowledgeVigilanceFalseTheVigilanceBrakeComes) {
    const Scenario s =
        parseScenario(coastingRun("acknowledge_vigilance = false\n"), "no_answer.toml");
    EXPECT_FALSE(s.autoDriver.acknowledgeVigilance);
    VigilanceSeen seen;
    const RunResult r = runWithPlugin(s, seen);
    ASSERT_GE(seen.firstEmergencyMs, 0);
    // 60 s after the last handle movement the warning, 5 s later the brake.
    EXPECT_GT(seen.firstEmergencyMs - r.startMs, 65000);
    EXPECT_EQ(seen.warnings, 1);
    for (const EventRecord& e : r.events)
        EXPECT_EQ(e.detail.find("vigilance warning acknowledged"), std::string::npos);
}

// Brake handle changes from the first brake application before a station to the stand there.
struct Approach : FrameObserver {
    double stationAt;
    int changes = 0;
    int lastBrake = 0;
    bool braking = false, stood = false;
    explicit Approach(double at) : stationAt(at) {}
    void onFrame(const FrameView& f) override {
        if (stood || f.train.location < stationAt - 1000.0) return;
        if (f.brakeHandle != lastBrake) {
            if (f.brakeHandle > 0) braking = true;
            if (braking) ++changes;
        }
        lastBrake = f.brakeHandle;
        if (braking && f.train.speed == 0.0) stood = true;
    }
};

TEST(AutoDriverApproach, SteadyApproachGivesASteadyNotchEasedStepByStep) {
    struct Case {
        double speed;
        double deceleration;
        const char* brake;  // brake_deceleration of the train
    };
    const Case cases[] = {
        {60.0, 2.5, "4.0"},
        {90.0, 2.5, "4.0"},
        {40.0, 2.0, "4.0"},
        {80.0, 3.0, "[0.4, 0.9, 1.5, 2.0, 2.6, 3.1, 3.6, 4.2]"},
    };
    for (const Case& c : cases) {
        const std::string label = "speed " + std::to_string(c.speed) + ", deceleration " +
                                  std::to_string(c.deceleration) + ", brake " + c.brake;
        const Scenario s =
            parseScenario("[train]\nbrake_notches = 8\npower_notches = 5\nbrake_deceleration = " +
                              std::string(c.brake) + R"(
[run]
duration = 400
end_at_last_stop = true
[[station]]
location = 0
dwell = 1
[[station]]
location = 2000
tolerance = 1
[auto_driver]
speed = )" + std::to_string(c.speed) +
                              "\ndeceleration = " + std::to_string(c.deceleration) + "\n",
                          "approach.toml");
        Approach a(2000.0);
        SimOptions options;
        options.observer = &a;
        const RunResult r = runWithFake(s, options).result;
        ASSERT_EQ(r.stations.size(), 2u) << label;
        ASSERT_TRUE(r.stations[1].stopError) << label;
        EXPECT_LE(std::fabs(*r.stations[1].stopError), 0.5) << label;
        // Applied, eased a notch at a time, then the highest service notch at the stand: at
        // most one change per notch. Before the hysteresis the handle went back and forth
        // every few frames, some 30 changes on such an approach.
        EXPECT_GE(a.changes, 2) << label;
        EXPECT_LE(a.changes, 8) << label;
    }
}

TEST(BeaconWarnings, NameTheBeaconsThatCanHaveNoEffectByTheirLine) {
    struct Case {
        const char* beacon;    // fields of one [[beacon]] table
        const char* expected;  // part of the message; "" for no warning
    };
    const Case cases[] = {
        // Types the plug-in does not read, and one it does.
        {"location = 300\ntype = 6", "type 6 is not one the plug-in reads"},
        {"location = 300\ntype = 0", "type 0 is not one the plug-in reads"},
        {"location = 300\ntype = 202", "type 202 is not one the plug-in reads"},
        {"location = 300\ntype = 60\noptional = 50", ""},
        // Type 4: the position ahead of the beacon is dropped; at or behind it is taken.
        {"location = 1000\ntype = 4\noptional = 130009", "its position 1300 m"},
        {"location = 1000\ntype = 4\noptional = 100109", "its position 1001 m"},
        {"location = 1000\ntype = 4\noptional = 100009", ""},
        {"location = 1000\ntype = 4\noptional = 80009", ""},
        {"location = 1000\ntype = 4\noptional = 180000", "its position 1800 m"},
        // Type 200: its stop point is taken at the next door closing, here the stations at
        // 1500 m and 3000 m (the start, at 0 m, is the first).
        {"location = 0\ntype = 200\noptional = 15001", ""},
        {"location = 1400\ntype = 200\noptional = 15001",
         "taken only at the next door closing, at Ost (1500 m), and lies less than 5 m ahead"},
        {"location = 1400\ntype = 200\noptional = 14001", "lies behind it"},
        {"location = 1400\ntype = 200\noptional = 15041", "less than 5 m ahead"},
        {"location = 1400\ntype = 200\noptional = 15051", ""},
        {"location = 1400\ntype = 200\noptional = 30001", ""},
        {"location = 1500\ntype = 200\noptional = 30001", ""},
        {"location = 3100\ntype = 200\noptional = 45001", "no station follows the beacon"},
        {"location = 0\ntype = 200\noptional = 21", "at the start, and lies less than 5 m"},
        // Types 54 and 55: ignored at the start location, where the train has not yet moved.
        {"location = 0\ntype = 54", "type 54 at the start location"},
        {"location = 0\ntype = 55\noptional = 8", "type 55 at the start location"},
        {"location = 0.5\ntype = 54", ""},
        {"location = 1500\ntype = 55\noptional = 8", ""},
    };
    for (const Case& c : cases) {
        const std::string text = scenarioText(std::string(R"(
[[station]]
name = "West"
location = 0
[[station]]
name = "Ost"
location = 1500
[[station]]
name = "Nord"
location = 3000
[[beacon]]
)") + c.beacon + "\n");
        const Scenario s = parseScenario(text, "beacons.toml");
        const std::vector<BeaconWarning> w = beaconWarnings(s);
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(w.empty()) << c.beacon << "\n" << (w.empty() ? "" : w.front().message);
            continue;
        }
        ASSERT_EQ(w.size(), 1u) << c.beacon;
        EXPECT_NE(w.front().message.find(c.expected), std::string::npos) << c.beacon << "\n"
                                                                         << w.front().message;
        // The beacon's table starts on line 15 of the text.
        EXPECT_EQ(w.front().line, 15) << c.beacon;
    }
}

TEST(BeaconWarnings, ThePrintedLinesNameTheScenarioLineInFileOrder) {
    test::TempDir dir;
    const auto path = dir / "order.toml";
    // Listed out of order along the line: the warnings follow the file.
    test::writeFile(path, scenarioText(R"(
[[beacon]]
location = 900
type = 9
[[beacon]]
location = 100
type = 4
optional = 20001
)"));
    const Scenario s = loadScenario(path.string());
    const auto err = dir / "err.txt";
    std::FILE* f = std::fopen(err.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(warnAboutBeacons(s, f), 2u);
    std::fclose(f);
    const std::string text = test::readFile(err);
    const std::string first =
        "tovrin-sim: warning: " + path.string() + ":6: beacon at 900 m: type 9";
    const std::string second =
        "tovrin-sim: warning: " + path.string() + ":9: beacon at 100 m: type 4";
    EXPECT_EQ(text.find(first), 0u) << text;
    EXPECT_NE(text.find("\n" + second), std::string::npos) << text;
}

}  // namespace
}  // namespace tovrin::sim
