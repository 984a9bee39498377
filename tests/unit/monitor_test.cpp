#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "common/numeric.h"
#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

constexpr int kWipeFirst = 150;
constexpr int kSegments = 21;

// A monitor of the given type with a protection system in charge, standing.
struct MonitorRig : Rig {
    explicit MonitorRig(int type, PluginConfig c = PluginConfig::defaults())
        : Rig(withType(c, type)) {
        p.supervisor.activeSystems = kSystemPatternAts;
        frame();
    }
    static PluginConfig withType(PluginConfig c, int type) {
        c.monitorType = type;
        return c;
    }
    void press(int key) {
        p.keyDown(key);
        p.keyUp(key);
    }
    // Segments below `from` are dark and the rest lit, each lit one showing its own bit.
    void expectDarkBelow(int from, const std::string& where) const {
        for (int s = 0; s < kSegments; ++s) {
            EXPECT_EQ(panel[kWipeFirst + s], s < from ? 0 : 1 << s) << where << ", segment " << s;
        }
    }
    // Segments below `from` are lit and the rest dark.
    void expectLitBelow(int from, const std::string& where) const {
        for (int s = 0; s < kSegments; ++s) {
            EXPECT_EQ(panel[kWipeFirst + s], s < from ? 1 << s : 0) << where << ", segment " << s;
        }
    }
};

TEST(MonitorPages, StartUpFillsTheBarWithEveryBitShownAsItsOwnValue) {
    MonitorRig r(1);
    EXPECT_EQ(r.panel[150], 1);
    EXPECT_EQ(r.panel[170], 1048576);
    r.expectDarkBelow(0, "start-up");
    EXPECT_EQ(r.panel[22], 1);
    EXPECT_EQ(r.panel[23], 0);
    EXPECT_EQ(r.panel[24], 0);
}

TEST(MonitorPages, StartUpWithProtectionOffShowsTheAlternatePageAndAnEmptyBar) {
    PluginConfig c = PluginConfig::defaults();
    c.hoanInitialState = 0;
    for (int type : {0, 1, 2}) {
        MonitorRig r(type, c);
        r.expectLitBelow(0, "type " + std::to_string(type));
        EXPECT_EQ(r.panel[22], 0) << type;
        EXPECT_EQ(r.panel[23], 1) << type;
        EXPECT_EQ(r.panel[24], 1) << type;
    }
}

// Key 8 on a full bar: one click, 50 frames of waiting, then one segment goes dark per frame
// from segment 0 upwards; a key 8 while the bar animates is ignored.
TEST(MonitorPages, AnimatedClearAndFillRunFrameByFrame) {
    MonitorRig r(1);
    r.press(8);
    for (int i = 0; i < 75; ++i) {
        if (i == 60) r.press(8);  // mid-animation: no click, no new request
        r.frame();
        const std::string where = "clear frame " + std::to_string(i);
        EXPECT_EQ(r.sound[38], i == 0 ? 1 : 2) << where;
        EXPECT_EQ(r.panel[22], 0) << where;
        EXPECT_EQ(r.panel[17], 0) << where;
        EXPECT_EQ(r.panel[24], 0) << where;
        r.expectDarkBelow(std::clamp(i - 49, 0, kSegments), where);
    }
    EXPECT_EQ(r.p.monitor.transitionCode, 0);
    EXPECT_EQ(r.panel[23], 0);
    EXPECT_EQ(r.panel[171], 0);

    r.press(8);
    for (int i = 0; i < 75; ++i) {
        r.frame();
        const std::string where = "fill frame " + std::to_string(i);
        EXPECT_EQ(r.sound[38], i == 0 ? 1 : 2) << where;
        EXPECT_EQ(r.panel[22], 1) << where;
        r.expectLitBelow(std::clamp(i - 49, 0, kSegments), where);
    }
    EXPECT_EQ(r.p.monitor.transitionCode, 0);
}

TEST(MonitorPages, KeyEightIsIgnoredWhileTheBarIsPartlyLit) {
    MonitorRig r(1);
    r.press(8);
    r.frames(55);
    ASSERT_TRUE(r.p.monitor.transitionBusy);
    const std::uint32_t start = r.p.monitor.transitionStartFrame;
    r.press(8);
    r.press(9);
    r.frame();
    EXPECT_EQ(r.sound[38], 2);
    EXPECT_EQ(r.p.monitor.transitionStartFrame, start);
    EXPECT_EQ(r.p.monitor.transitionCode, 2);
}

TEST(MonitorPages, PageKeysActOnlyOnTheFirstPressSinceARelease) {
    MonitorRig r(2);
    r.p.keyDown(9);
    r.p.keyDown(8);  // while 9 is held
    r.frame();
    EXPECT_EQ(r.panel[23], 1);
    r.p.keyUp(9);
    r.press(8);
    r.frame();
    EXPECT_EQ(r.panel[23], 0);
}

// Key 9 from an empty bar: the sweep fills the bar in 21 frames, turns to the alternate
// page at the midpoint with a fresh reading of the digits, then clears the bar in 21 frames.
TEST(MonitorPages, SweepTurnsToTheAlternatePageAtItsMidpoint) {
    MonitorRig r(1);
    r.p.monitor.wipeBar = 0;
    const int step = 16;  // 500 ms of 16 ms frames: the ordinary refresh comes every 31 frames
    r.frames(3, 0.0, step);
    r.press(9);
    r.frame(0.0, step);
    EXPECT_EQ(r.sound[38], 1);
    EXPECT_EQ(r.panel[24], 1);
    r.frames(49 + 20, 0.0, step);  // the wait and 20 lit segments
    r.expectLitBelow(20, "before the midpoint");
    EXPECT_EQ(r.panel[23], 0);
    ASSERT_NE(r.p.frame.value % 31, 0u) << "the midpoint must not fall on an ordinary refresh";
    r.frame(42.0, step);
    r.expectLitBelow(21, "midpoint");
    EXPECT_EQ(r.panel[23], 1);
    EXPECT_EQ(r.panel[56], 10);
    EXPECT_EQ(r.panel[57], 4);
    EXPECT_EQ(r.panel[58], 2);
    for (int i = 1; i <= 21; ++i) {
        r.frame(0.0, step);
        r.expectDarkBelow(i, "second half frame " + std::to_string(i));
    }
    EXPECT_EQ(r.p.monitor.transitionCode, 0);
    EXPECT_EQ(r.panel[23], 1);
    EXPECT_EQ(r.panel[24], 1);
    r.press(9);  // already on the alternate page
    r.frame(0.0, step);
    EXPECT_EQ(r.sound[38], 2);
}

TEST(MonitorPages, InstantModelSwitchesPagesAtOnceWithoutTheBar) {
    MonitorRig r(2);
    r.press(9);
    r.frame();
    EXPECT_EQ(r.sound[38], 1);
    EXPECT_EQ(r.panel[23], 1);
    EXPECT_EQ(r.panel[24], 1);
    EXPECT_EQ(r.panel[22], 0);
    r.press(9);
    r.frame();
    EXPECT_EQ(r.sound[38], 2);  // already there: no click
    r.press(8);
    r.frame();
    EXPECT_EQ(r.sound[38], 1);
    EXPECT_EQ(r.panel[23], 0);
    EXPECT_EQ(r.panel[24], 0);
    r.expectLitBelow(0, "instant model");
}

TEST(MonitorPages, ModelWithoutPagesIgnoresTheKeys) {
    for (int type : {0, 3, -1}) {
        MonitorRig r(type);
        r.press(9);
        r.frame();
        r.press(8);
        r.frame();
        EXPECT_EQ(r.panel[23], 0) << type;
        EXPECT_EQ(r.sound[38], 2) << type;
    }
}

TEST(MonitorPages, ScreenChangeRequestedFromOutsideStartsAfterItsDelay) {
    MonitorRig r(1);
    r.p.monitor.onAlternateKey(false, r.p.frame);  // alternate page, empty bar
    r.p.monitor.requestScreenChange(1, 50, r.p.frame);
    r.frames(50);
    r.expectLitBelow(0, "waiting");
    EXPECT_EQ(r.panel[24], 0);
    r.frames(21);
    r.expectLitBelow(21, "filled");
    EXPECT_EQ(r.panel[23], 0);
    EXPECT_EQ(r.panel[22], 1);
}

TEST(MonitorHalt, ModelWithoutPagesBlinksFromTheBeaconUntilFiftyFramesAfterTheDoors) {
    MonitorRig r(0);
    r.frame(30.0);
    r.p.setBeaconData({55, 0, 0.0f, 77});
    int lit = 0;
    for (int i = 0; i < 10; ++i) {
        r.frame(30.0);
        EXPECT_EQ(r.panel[82], blinkPhase(r.in.time));
        lit += r.panel[82];
    }
    EXPECT_GT(lit, 0);
    r.frame(0.0);
    r.p.doorOpen();
    r.frames(51);
    for (int i = 0; i < 10; ++i) {
        r.frame();
        EXPECT_EQ(r.panel[82], 0);
    }
}

TEST(MonitorHalt, BeaconAtStandstillIsNotDelivered) {
    MonitorRig r(0);
    r.p.setBeaconData({55, 0, 0.0f, 77});
    r.frames(10);
    EXPECT_FALSE(r.p.monitor.haltNotice);
}

// Drives the train 105 m past the halt beacon for one frame, then on past the window.
void passHaltWindow(Rig& r, int value) {
    r.frame(30.0);
    r.p.setBeaconData({55, 0, 0.0f, value});
    const double beacon = r.in.location;
    r.in.location = beacon + 105.0;
    r.frame(0.1);
    r.in.location = beacon + 300.0;
}

TEST(MonitorHalt, InstantModelAlternatesTheValueBetweenTwoPanels) {
    MonitorRig r(2);
    passHaltWindow(r, 77);
    ASSERT_TRUE(r.p.monitor.haltNotice);
    bool seen[2] = {false, false};
    for (int i = 0; i < 10; ++i) {
        r.frame(30.0);
        const int slot = nonNegMod(r.in.time, 800) / 400;
        seen[slot] = true;
        EXPECT_EQ(r.panel[15], slot);
        EXPECT_EQ(r.panel[80], slot == 0 ? 77 : 10000);
        EXPECT_EQ(r.panel[81], slot == 1 ? 77 : 10000);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    r.frame(0.0);
    r.p.doorOpen();
    r.frames(51);
    EXPECT_EQ(r.panel[15], 2);
    EXPECT_EQ(r.panel[80], 10000);
    EXPECT_EQ(r.panel[81], 10000);
    EXPECT_FALSE(r.p.monitor.haltNotice);
}

// The animated model with a cleared screen: the halt notice opens it, shows the value, and
// clears it again once the doors have been open for a while.
TEST(MonitorHalt, AnimatedModelOpensShowsAndRestoresAClearedScreen) {
    MonitorRig r(1);
    r.p.monitor.wipeBar = 0;
    r.frame();
    passHaltWindow(r, 77);
    EXPECT_TRUE(r.p.monitor.haltNotice);
    r.frames(5, 30.0);  // the fill is requested on the fifth frame after the window
    r.expectLitBelow(0, "before the fill");
    for (int i = 1; i <= 21; ++i) {
        r.frame(30.0);
        r.expectLitBelow(i, "halt fill " + std::to_string(i));
        EXPECT_EQ(r.panel[17], 1);
        EXPECT_EQ(r.panel[22], 0);
    }
    EXPECT_TRUE(r.p.monitor.restoreByClearing);
    r.frames(24, 30.0);
    EXPECT_EQ(r.panel[16], 0);
    r.frame(30.0);
    EXPECT_EQ(r.panel[16], 1);
    EXPECT_EQ(r.panel[171], 1);
    EXPECT_EQ(r.panel[80], 77);

    r.frame(0.0);
    r.p.doorOpen();
    r.frames(50);
    EXPECT_EQ(r.panel[80], 77);
    r.frame();  // 50 frames after the opening
    EXPECT_EQ(r.panel[16], 0);
    EXPECT_EQ(r.panel[80], 10000);
    r.frames(10);
    EXPECT_FALSE(r.p.monitor.haltNotice);
    r.expectLitBelow(21, "notice just ended");
    r.frame();
    r.expectDarkBelow(1, "first clear frame");
    r.frames(20);
    r.expectLitBelow(0, "cleared again");
    EXPECT_EQ(r.panel[171], 0);
}

// The notice ends with a fill, so the screen stays full, when it found the screen full or when
// key 8 opened it during the notice. On a full screen key 8 does nothing during the notice.
TEST(MonitorHalt, AnimatedModelRestoresAnOpenScreenByFilling) {
    for (bool fromAlternatePage : {false, true}) {
        const std::string where = fromAlternatePage ? "alternate page" : "full screen";
        MonitorRig r(1);
        if (fromAlternatePage) r.p.monitor.onAlternateKey(false, r.p.frame);
        r.frames(70);  // past the door timer that Initialize armed
        passHaltWindow(r, 77);
        r.frames(10, 30.0);
        EXPECT_EQ(r.panel[23], fromAlternatePage ? 1 : 0) << where;
        r.press(8);
        r.frame(30.0);
        EXPECT_EQ(r.sound[38], fromAlternatePage ? 1 : 2) << where;
        r.frames(70 + 26, 30.0);  // the wait, the wipe and the 25 frames to the value
        r.expectLitBelow(21, where + ", opened");
        EXPECT_EQ(r.panel[17], 1) << where;
        EXPECT_EQ(r.panel[80], 77) << where;

        r.frame(0.0);
        r.p.doorOpen();
        r.frames(60 + 5);
        EXPECT_FALSE(r.p.monitor.haltNotice) << where;
        r.expectLitBelow(21, where + ", after the notice");
        EXPECT_EQ(r.panel[17], 0) << where;
        EXPECT_EQ(r.panel[22], 1) << where;
        EXPECT_EQ(r.panel[23], 0) << where;
    }
}

TEST(MonitorHalt, StoppingInsideTheWindowLogsEveryFrameAndDelaysTheFill) {
    MonitorRig r(1);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "tovrin_monitor_halt_test.log";
    passHaltWindow(r, 5);
    r.p.log.open(1, path.string());
    r.in.location -= 195.0;  // back to 105 m past the beacon, and stay there
    const std::uint32_t first = r.p.frame.value;
    r.frames(20);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string expected;
    for (std::uint32_t f = first; f < first + 20; ++f) expected += std::to_string(f) + "\n";
    EXPECT_EQ(text.str(), expected);
    EXPECT_EQ(r.p.monitor.haltFillFrame, r.p.frame.value + 4);
    std::filesystem::remove(path);
}

TEST(MonitorHalt, InitializeForgetsTheLastHaltBeacon) {
    MonitorRig r(2);
    r.frame(30.0);
    r.p.setBeaconData({55, 0, 0.0f, 5});
    r.p.initialize();
    r.in.location += 105.0;
    r.frame(0.1);
    EXPECT_FALSE(r.p.monitor.haltNotice);
}

TEST(MonitorDoors, RollAwayBrakeHoldsTheLeastNotchWhileTheDoorsCountAsOpen) {
    PluginConfig c = PluginConfig::defaults();
    c.tendoEnabled = 1;
    c.tendoBrake = 3;
    MonitorRig r(0, c);  // the doors were never reported closed
    const struct {
        int handle;
        int command;
    } cases[] = {{0, 3}, {2, 3}, {3, 3}, {5, 5}};
    for (const auto& k : cases) {
        r.p.setBrake(k.handle);
        const HandleCommand cmd = r.frame();
        EXPECT_EQ(cmd.brake, k.command) << k.handle;
        EXPECT_EQ(r.panel[20], 1);
    }
    r.p.setBrake(0);
    r.p.doorClose();  // refreshes the door indications, which the next frame reads
    const HandleCommand cmd = r.frame();
    EXPECT_EQ(cmd.brake, 0);
    EXPECT_EQ(r.panel[20], 0);
    EXPECT_EQ(r.panel[79], 1);
}

TEST(MonitorDoors, RollAwayBrakeStaysOffWhenDisabled) {
    MonitorRig r(0);
    const HandleCommand cmd = r.frame();
    EXPECT_EQ(cmd.brake, 0);
    EXPECT_EQ(r.panel[20], 0);
}

// In the instant model the door timer refreshes the indications, so the roll-away brake
// catches a door opening by itself 50 frames later.
TEST(MonitorDoors, InstantModelRefreshesTheIndicationsOnTheDoorTimer) {
    PluginConfig c = PluginConfig::defaults();
    c.tendoEnabled = 1;
    c.tendoBrake = 2;
    MonitorRig r(2, c);
    r.p.doorClose();
    r.frames(2);
    EXPECT_EQ(r.panel[20], 0);
    r.p.doorOpen();
    r.frames(50);
    EXPECT_EQ(r.panel[79], 1);
    r.frame();
    EXPECT_EQ(r.panel[79], 0);
    const HandleCommand cmd = r.frame();
    EXPECT_EQ(cmd.brake, 2);
    EXPECT_EQ(r.panel[20], 1);
}

TEST(MonitorDoors, DoorsOpenOnTheAlternatePageShowTheirOwnLamp) {
    PluginConfig c = PluginConfig::defaults();
    c.hoanInitialState = 0;
    MonitorRig r(2, c);
    r.p.doorClose();
    r.p.doorOpen();
    r.frames(51);
    EXPECT_EQ(r.panel[25], 1);
    r.frame();
    EXPECT_FALSE(r.p.vehicle.monitorDoorsClosed);
}

}  // namespace

namespace {

// Host values at their extremes through every monitor model: the bar and gauge elements stay
// within their 16 levels and nothing misbehaves on the way (the sanitizer build checks that).
TEST(MonitorHostileValues, ExtremeInputsKeepElementsInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {nan, inf, -inf, 3.4e38f, -3.4e38f, 0.0f};
    const int extremes[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1};
    for (int type : {0, 1, 2}) {
        PluginConfig c = PluginConfig::defaults();
        c.monitorType = type;
        c.monitorDigitalAm = type == 2 ? 1 : 0;
        c.monitorUnitOfDistance = type == 1 ? 1 : 0;
        c.tendoEnabled = 1;
        c.tendoBrake = std::numeric_limits<int>::max();
        Rig r(c);
        r.p.supervisor.activeSystems = kSystemPatternAts;
        r.p.setBrake(std::numeric_limits<int>::min());
        r.p.setPower(std::numeric_limits<int>::max());
        r.frame(30.0);
        for (int beaconType : {2, 3, 53, 55, 70}) {
            for (int v : extremes) r.p.setBeaconData({beaconType, 0, 0.0f, v});
        }
        for (float v : values) {
            r.in.current = v;
            r.in.bcPressure = v;
            r.in.mrPressure = v;
            r.in.location = static_cast<double>(v);
            r.in.time = v == 0.0f ? std::numeric_limits<int>::min() : r.in.time;
            for (int i = 0; i < 40; ++i) {
                r.p.keyDown(8 + i % 2);
                r.p.keyUp(8 + i % 2);
                r.in.speed = v;
                r.in.time = wrapSub(r.in.time, 50);  // time running backwards
                r.p.elapse(r.in, r.panel.data(), r.sound.data());
            }
            for (int i = 106; i <= 123; ++i) {
                EXPECT_GE(r.panel[i], 0) << type << " " << v << " panel " << i;
                EXPECT_LE(r.panel[i], 15) << type << " " << v << " panel " << i;
            }
            for (int i = 185; i <= 191; ++i) {
                EXPECT_GE(r.panel[i], 0) << type << " " << v << " panel " << i;
                EXPECT_LE(r.panel[i], 15) << type << " " << v << " panel " << i;
            }
        }
    }
}

}  // namespace
