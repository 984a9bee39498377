/*
 * Tests for how the supervisor picks the systems in charge, the protection switch start-up, mode
 * beacons, the ATC selection key, the next-stop lamp, the alarm loop and Initialize. Cab builds a
 * rig from initial state, ATC enablement and metro-only settings, sets the emergency notch and
 * runs one frame so keys 10 and 12 are accepted; press sends down then up so each press counts as
 * a first press. The transition table sets activeSystems and atcSelect, fires one event and checks
 * the resulting value, where 2 matches kSystemPatternAts and 4 kSystemSpeedCheckAts as the other
 * tests show.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// Only these three settings vary between tests; every other field keeps its default.
PluginConfig config(int initialState, int enableAtc, int metroOnly) {
    PluginConfig c = PluginConfig::defaults();
    c.hoanInitialState = initialState;
    c.hoanEnableAtc = enableAtc;
    c.atcMetroOnly = metroOnly;
    return c;
}

// Standing with the brake at the emergency notch and the reverser neutral, as keys 10 and 12
// require.
struct Cab : Rig {
    explicit Cab(PluginConfig c) : Rig(c) {
        p.setBrake(p.vehicle.emergencyNotch);
        frame();
    }
    // Down then up brings keyGuard back to zero, so the next press counts as a first press.
    void press(int key) {
        p.keyDown(key);
        p.keyUp(key);
    }
};

TEST(ActiveSystems, TransitionTable) {
    struct Case {
        std::string name;
        PluginConfig config;
        int activeBefore;  // -1: as the start-up left it
        int atcSelectBefore;
        std::function<void(Cab&)> event;
        int active;
    };
    const PluginConfig atcLine = config(1, 1, 0);
    // Each call returns an event sending a type-100 beacon with mode as its optional value.
    auto modeBeacon = [](int mode) {
        return [mode](Cab& c) { c.p.setBeaconData({100, 0, 0.0f, mode}); };
    };
    auto selectKey = [](Cab& c) { c.press(10); };
    auto switchKey = [](Cab& c) { c.press(12); };
    // Writing protectionMode between the two presses sets the mode the second press switches on
    // with, bypassing the beacon's clamping.
    auto switchOn = [](int mode) {
        return [mode](Cab& c) {
            c.press(12);
            c.p.supervisor.protectionMode = mode;
            c.press(12);
        };
    };
    // Mode 0 gives the speed-check ATS, modes 1 and 9 the pattern ATS, modes 2 and 3 the ATC; with
    // metro-only and atcSelect already 1, mode 2 gives the pattern ATS instead.
    const Case cases[] = {
        {"start-up with InitialState 0", config(0, 1, 0), -1, 0, [](Cab&) {}, 0},
        {"start-up with InitialState 1", config(1, 1, 0), -1, 0, [](Cab&) {}, 2},
        {"switch to position 1", config(0, 1, 0), 2, 0, switchKey, 0},
        {"switch on in mode 0", config(0, 1, 0), -1, 0, switchOn(0), 4},
        {"switch on in mode 1", config(0, 1, 0), -1, 0, switchOn(1), 2},
        {"switch on in mode 9", config(0, 1, 0), -1, 0, switchOn(9), 2},
        {"switch on in mode 2", config(0, 1, 0), -1, 0, switchOn(2), 1},
        {"switch on in mode 3", config(0, 1, 0), -1, 0, switchOn(3), 1},
        {"switch on in mode 2, selection 1 already", config(0, 1, 1), -1, 1, switchOn(2), 2},
        {"mode 0 from the ATC", atcLine, 1, 1, modeBeacon(0), 4},
        {"mode 1 from the speed-check ATS", atcLine, 4, 0, modeBeacon(1), 2},
        {"mode 7 from the speed-check ATS", atcLine, 5, 0, modeBeacon(7), 2},
        {"mode 2 from the pattern ATS", atcLine, 2, 0, modeBeacon(2), 3},
        {"mode 3 from the speed-check ATS", atcLine, 4, 0, modeBeacon(3), 5},
        {"mode 2 from the ATC", atcLine, 1, 1, modeBeacon(2), 1},
        {"mode 3 with the ATC standing by", atcLine, 3, 0, modeBeacon(3), 3},
        {"mode 2 with nothing in charge", atcLine, 0, 0, modeBeacon(2), 0},
        {"selection 0 to 1", atcLine, 2, 0, selectKey, 1},
        {"selection 1 to 2", atcLine, 1, 1, selectKey, 1},
        {"selection 2 to 0", atcLine, 1, 2, selectKey, 2},
        {"selection from the speed-check ATS", atcLine, 5, 0, selectKey, 1},
        {"selection with nothing in charge", atcLine, 0, 0, selectKey, 0},
        {"selection without the ATC", config(1, 0, 0), 4, 0, selectKey, 4},
        {"Initialize", atcLine, 3, 0, [](Cab& c) { c.p.initialize(); }, 3},
    };
    // A fresh Cab per case runs its start-up frame before the fields are overwritten, and -1 keeps
    // what start-up chose.
    for (const Case& c : cases) {
        Cab r(c.config);
        if (c.activeBefore >= 0) r.p.supervisor.activeSystems = c.activeBefore;
        r.p.supervisor.atcSelect = c.atcSelectBefore;
        c.event(r);
        EXPECT_EQ(r.p.supervisor.activeSystems, c.active) << c.name;
    }
}

// With the protection off at start, the brake stays at the emergency notch. The first key-12 press
// plays sound 18 once and leaves nothing in charge, so releasing the brake changes nothing; the
// second plays sound 19 and puts the pattern ATS in charge with panel 41 at 2. Each sound lasts
// one frame, and further presses do nothing.
TEST(ProtectionSwitch, StartUpSequenceWithItsSounds) {
    Cab r(config(0, 0, 1));
    EXPECT_EQ(r.sound[18], kSoundUnchanged);  // nothing played yet
    EXPECT_EQ(r.sound[19], kSoundUnchanged);
    EXPECT_EQ(r.frame().brake, r.p.vehicle.emergencyNotch);

    r.press(12);
    r.frame();
    EXPECT_EQ(r.sound[18], kSoundPlayOnce);
    EXPECT_EQ(r.sound[19], kSoundUnchanged);
    EXPECT_EQ(r.p.supervisor.activeSystems, 0);
    r.p.setBrake(0);
    EXPECT_EQ(r.frame().brake, r.p.vehicle.emergencyNotch);  // still held: nothing in charge
    EXPECT_EQ(r.sound[18], kSoundUnchanged);

    r.p.setBrake(r.p.vehicle.emergencyNotch);
    r.press(12);
    r.frame();
    EXPECT_EQ(r.sound[19], kSoundPlayOnce);
    EXPECT_EQ(r.sound[18], kSoundUnchanged);
    EXPECT_EQ(r.p.supervisor.activeSystems, kSystemPatternAts);
    EXPECT_EQ(r.panel[41], 2);
    r.frame();
    EXPECT_EQ(r.sound[19], kSoundUnchanged);

    for (int i = 0; i < 3; ++i) {
        r.press(12);
        r.frame();
        EXPECT_EQ(r.sound[18], kSoundUnchanged);
        EXPECT_EQ(r.sound[19], kSoundUnchanged);
        EXPECT_EQ(r.p.supervisor.activeSystems, kSystemPatternAts);
    }
}

// transitionCode is cleared first so the check shows the second press set it, scheduled 50 frames
// ahead: kFill with the alternate page or a wipe bar of 1, kClear with the third case's wipe bar.
TEST(ProtectionSwitch, SwitchingOnChangesTheMonitorScreenFiftyFramesLater) {
    struct Case {
        int alternatePage;
        std::uint32_t wipeBar;
        int code;
    };
    const Case cases[] = {{1, 0u, TrainInfoMonitor::kFill},
                          {0, 1u, TrainInfoMonitor::kFill},
                          {0, 0x1FFFFEu, TrainInfoMonitor::kClear}};
    for (const Case& c : cases) {
        Cab r(config(0, 0, 1));
        r.press(12);
        r.p.monitor.transitionCode = TrainInfoMonitor::kNoTransition;
        r.p.monitor.alternatePage = c.alternatePage;
        r.p.monitor.wipeBar = c.wipeBar;
        r.press(12);
        EXPECT_EQ(r.p.monitor.transitionCode, c.code) << c.alternatePage << " " << c.wipeBar;
        EXPECT_EQ(r.p.monitor.transitionStartFrame, r.p.frame.value + 50);
    }
}

// With InitialState 1 the run starts with the pattern ATS in charge, and key 12 neither sounds nor
// changes the systems.
TEST(ProtectionSwitch, NoEffectWhenTheRunStartsWithTheProtectionOn) {
    Cab r(config(1, 0, 1));
    r.press(12);
    r.frame();
    EXPECT_EQ(r.sound[18], kSoundUnchanged);
    EXPECT_EQ(r.p.supervisor.activeSystems, kSystemPatternAts);
}

// Metro-only caps the mode at 2 and a disabled ATC caps it at 1, even with metro-only; values
// below the range pass through unchanged, as -5 and INT_MIN show.
TEST(ModeBeacon, ClampedByTheSettings) {
    struct Case {
        int metroOnly;
        int enableAtc;
        int optional;
        int mode;
    };
    const Case cases[] = {
        {1, 1, 3, 2},       {0, 1, 3, 3},
        {1, 1, 2, 2},       {1, 0, 3, 1},
        {0, 0, 2, 1},       {0, 0, 0, 0},
        {0, 1, -5, -5},     {1, 1, INT_MAX, 2},
        {0, 0, INT_MAX, 1}, {1, 1, INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) {
        Rig r(config(1, c.enableAtc, c.metroOnly));
        r.p.setBeaconData({100, 0, 0.0f, c.optional});
        EXPECT_EQ(r.p.supervisor.protectionMode, c.mode)
            << c.optional << " metro " << c.metroOnly << " atc " << c.enableAtc;
    }
}

// With the protection off the beacon is only stored: even while moving nothing takes charge and
// sound 41 stays unchanged.
TEST(ModeBeacon, OnlyStoredWhileTheProtectionIsOff) {
    Rig r(config(0, 1, 0));
    r.frame(40.0);
    r.p.setBeaconData({100, 0, 0.0f, 0});
    r.frame(40.0);
    EXPECT_EQ(r.p.supervisor.protectionMode, 0);
    EXPECT_EQ(r.p.supervisor.activeSystems, 0);
    EXPECT_EQ(r.sound[41], kSoundUnchanged);
}

// The default rig has the protection on, so a mode-0 beacon puts the speed-check ATS in charge on
// the next frame; sound 41 plays once only when that happens while moving, and is unchanged again
// a frame later.
TEST(ModeBeacon, ChimesWhenAnAtsTakesChargeWhileMoving) {
    for (double speed : {40.0, 0.0}) {
        Rig r;
        r.frame(speed);
        r.p.setBeaconData({100, 0, 0.0f, 0});
        r.frame(speed);
        EXPECT_EQ(r.p.supervisor.activeSystems, kSystemSpeedCheckAts);
        EXPECT_EQ(r.sound[41], speed != 0.0 ? kSoundPlayOnce : kSoundUnchanged) << speed;
        r.frame(speed);
        EXPECT_EQ(r.sound[41], kSoundUnchanged);
    }
}

// Panel 13 mirrors atcSelect. The full cycle runs 1, 2, 0 and metro-only skips 2; selections 1 and
// 2 put the ATC in charge with panels 38, 195 or 39, 196 lit, and 0 hands back to the pattern ATS.
TEST(SelectKey, CyclesTheAtcSelectionWithItsLamps) {
    struct Step {
        int atcSelect;
        int active;
        int primary, secondary, sel1, sel2;
    };
    const Step full[] = {
        {1, 1, 1, 0, 1, 0}, {2, 1, 0, 1, 0, 1}, {0, 2, 1, 0, 0, 0}, {1, 1, 1, 0, 1, 0}};
    const Step metro[] = {{1, 1, 1, 0, 1, 0}, {0, 2, 1, 0, 0, 0}, {1, 1, 1, 0, 1, 0}};
    for (int metroOnly : {0, 1}) {
        Cab r(config(1, 1, metroOnly));
        r.p.supervisor.activeSystems = kSystemSpeedCheckAts;  // the cycle never returns to it
        int n = 0;
        for (const Step& s :
             metroOnly ? std::span<const Step>(metro) : std::span<const Step>(full)) {
            r.press(10);
            r.frame();
            const std::string at =
                "metro " + std::to_string(metroOnly) + " step " + std::to_string(n++);
            EXPECT_EQ(r.panel[13], s.atcSelect) << at;
            EXPECT_EQ(r.p.supervisor.activeSystems, s.active) << at;
            EXPECT_EQ(r.panel[38], s.primary) << at;
            EXPECT_EQ(r.panel[39], s.secondary) << at;
            EXPECT_EQ(r.panel[195], s.sel1) << at;
            EXPECT_EQ(r.panel[196], s.sel2) << at;
            EXPECT_EQ(r.sound[13], kSoundPlayOnce) << at;
            // The bell rings when the ATC takes charge, not when it hands back.
            EXPECT_EQ(r.sound[10], s.active == 1 ? kSoundPlayOnce : kSoundUnchanged) << at;
        }
    }
}

// With the ATC disabled key 10 plays the click once, while atcSelect and the systems stay as they
// were.
TEST(SelectKey, WithoutTheAtcOnlyClicks) {
    Cab r(config(1, 0, 0));
    r.press(10);
    r.frame();
    EXPECT_EQ(r.sound[13], kSoundPlayOnce);
    EXPECT_EQ(r.p.supervisor.atcSelect, 0);
    EXPECT_EQ(r.p.supervisor.activeSystems, kSystemPatternAts);
    r.frame();
    EXPECT_EQ(r.sound[13], kSoundUnchanged);
}

// Type 200 with 12341 leaves stop code 1. After closing, panel 141 is off in the first half of
// each second and on in the second, blinks up to 8 km/h inclusive, goes steady above 8 and dark
// when the doors open.
TEST(NextStopLamp, BlinksAfterDepartureUntilEightKmhAndGoesDarkAtTheStop) {
    Rig r;
    r.p.setBeaconData({200, 0, 0.0f, 10 * 1234 + 1});
    EXPECT_EQ(r.p.supervisor.stopCodePending, 1);
    r.p.doorClose();
    r.in.time = 36000000;
    r.frame(0.0, 200);  // first half of the second
    EXPECT_EQ(r.panel[141], 0);
    EXPECT_EQ(r.panel[142], 1);
    r.frame(0.0, 400);  // second half
    EXPECT_EQ(r.panel[141], 1);
    r.frame(8.0, 500);  // 8 km/h is not above 8
    EXPECT_EQ(r.panel[141], 0);
    r.frame(8.5, 100);
    EXPECT_EQ(r.panel[141], 1);
    r.frame(20.0, 500);
    EXPECT_EQ(r.panel[141], 1);  // steady
    EXPECT_FALSE(r.p.supervisor.stopLampBlinking);
    r.p.doorOpen();
    r.frame();
    EXPECT_EQ(r.panel[141], 0);

    r.p.supervisor.activeSystems = 0;
    r.p.setBeaconData({201, 0, 0.0f, 7});
    r.p.doorClose();
    EXPECT_EQ(r.p.supervisor.stopCode, 7);
    r.frame(20.0);
    EXPECT_EQ(r.panel[141], 0);  // nothing in charge: dark
    EXPECT_EQ(r.panel[142], 0);
    r.p.supervisor.activeSystems = kSystemPatternAts;
    r.frame(20.0);
    EXPECT_EQ(r.panel[142], 3);  // code 7, low two bits
}

// A new code while the lamp is lit keeps it lit without blinking; closing again without a new
// beacon turns both panels dark at once.
TEST(NextStopLamp, StaysDarkWithoutAStopBeaconAndLitOnANewCode) {
    Rig r;
    r.p.setBeaconData({201, 0, 0.0f, 2});
    r.p.doorClose();
    r.frames(2, 20.0);
    EXPECT_EQ(r.panel[141], 1);
    r.p.doorOpen();
    r.p.setBeaconData({201, 0, 0.0f, 3});
    r.p.doorClose();  // lamp already lit: stays lit without blinking
    EXPECT_FALSE(r.p.supervisor.stopLampBlinking);
    r.frame(0.0, 250);
    r.frame(0.0, 250);
    EXPECT_EQ(r.panel[141], 1);
    r.p.doorOpen();
    r.p.doorClose();  // no beacon since the last closing: dark at once
    r.frame();
    EXPECT_EQ(r.panel[141], 0);
    EXPECT_EQ(r.panel[142], 0);
}

// Reopening and closing without a new beacon ends the blinking, so the lamp stays dark in both
// half-seconds and after moving off.
TEST(NextStopLamp, DoorsReopenedBeforeDepartureLeaveItDark) {
    Rig r;
    r.p.setBeaconData({201, 0, 0.0f, 2});
    r.p.doorClose();  // blinks until 8 km/h
    r.p.doorOpen();   // reopened at the platform, closed again without a new stop beacon
    r.p.doorClose();
    for (int i = 0; i < 4; ++i) {
        r.frame(0.0, 250);
        EXPECT_EQ(r.panel[141], 0) << i;
    }
    r.frame(20.0);
    EXPECT_EQ(r.panel[141], 0);
}

// Type 43 with signal 0 lights panel 11 and loops sound 1; type 40 with signal 3 puts the lamp out
// and stops the loop.
TEST(AlarmLoop, SoundsWhileTheAlarmLampIsLit) {
    Rig r;
    r.p.supervisor.activeSystems = kSystemSpeedCheckAts;
    r.p.setBeaconData({43, 0, 0.0f, 0});
    r.frame();
    EXPECT_EQ(r.panel[11], 1);
    EXPECT_EQ(r.sound[1], kSoundLoop);
    r.p.setBeaconData({40, 3, 0.0f, 0});
    r.frame();
    EXPECT_EQ(r.panel[11], 0);
    EXPECT_EQ(r.sound[1], kSoundStop);
}

// Initialize stops the bell started by a pattern ATS emergency demand, while the pattern ATS stays
// in charge.
TEST(Initialize, StopsTheBellAndKeepsTheSystemsInCharge) {
    Rig r;
    r.p.supervisor.patternAts.emergencyBrake = true;
    r.frame(30.0);
    EXPECT_EQ(r.sound[0], kSoundLoop);
    r.p.supervisor.patternAts.emergencyBrake = false;
    r.p.initialize();
    r.frame();
    EXPECT_EQ(r.sound[0], kSoundStop);
    EXPECT_EQ(r.p.supervisor.activeSystems, kSystemPatternAts);
}

}  // namespace
