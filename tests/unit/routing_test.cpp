/*
 * Unit tests for key handling, beacon decoding, signal and door events, each driven through a Rig
 * that runs frames of the plugin. Key tests start from Standing, which sets the brake to the
 * emergency notch and runs one frame; KeyConditions builds its own rig per case to vary speed,
 * brake, reverser and the monitor's transition flag. keyGuard counts presses since the last
 * release: a first-press key acts only when it is zero, while a repeating key acts on every press.
 * Beacon tests call setBeaconData and read supervisor fields, running frames only where speed
 * matters.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/numeric.h"
#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// Takes a captureless lambda, which converts to the function pointer, and applies it to a copy of
// the defaults.
PluginConfig configWith(void (*change)(PluginConfig&)) {
    PluginConfig c = PluginConfig::defaults();
    change(c);
    return c;
}

// Standing, brake at the emergency notch, reverser neutral: every key condition holds.
struct Standing : Rig {
    explicit Standing(PluginConfig c = PluginConfig::defaults()) : Rig(c) {
        p.setBrake(p.vehicle.emergencyNotch);
        frame();
    }
};

// The switch starts at 1: the first press toggles it to 0, the two repeats only raise keyGuard,
// and only a press after a release toggles it back to 1.
TEST(KeyGuard, FirstPressOnlyKeysIgnoreAutoRepeatAndPressesWhileAnotherKeyIsHeld) {
    Standing r;
    r.p.keyDown(1);
    r.p.keyDown(1);  // auto-repeat
    r.p.keyDown(1);
    EXPECT_EQ(r.p.panelToggleSwitch, 0);
    r.p.keyUp(1);
    r.p.keyDown(1);
    r.p.keyUp(1);
    EXPECT_EQ(r.p.panelToggleSwitch, 1);

    r.p.keyDown(0);  // held, no release before the next press
    r.p.keyDown(1);
    // With key 0 still held the next press takes keyGuard to 2 and is ignored, since first-press
    // keys need keyGuard at zero.
    EXPECT_EQ(r.p.keyGuard, 2);
    EXPECT_EQ(r.p.panelToggleSwitch, 1);
    r.p.keyUp(7);  // any release re-arms
    EXPECT_EQ(r.p.keyGuard, 0);
    r.p.keyDown(1);
    EXPECT_EQ(r.p.panelToggleSwitch, 0);
    // The frame copies the switch to panel 21, which reads 0 after the last toggle.
    r.frame();
    EXPECT_EQ(r.panel[21], 0);
}

// With metro-only off, four presses without a release step atcSelect 1, 2, 0, 1, and keyGuard
// still counts all four.
TEST(KeyGuard, RepeatingKeysActOnEveryPress) {
    Standing r(configWith([](PluginConfig& c) {
        c.hoanEnableAtc = 1;
        c.atcMetroOnly = 0;
    }));
    for (int expected : {1, 2, 0, 1}) {
        r.p.keyDown(10);  // auto-repeat steps the selection again
        EXPECT_EQ(r.p.supervisor.atcSelect, expected);
    }
    EXPECT_EQ(r.p.keyGuard, 4);
}

// Out-of-range codes, INT_MIN and INT_MAX included, raise keyGuard and are undone by the matching
// release, but toggle nothing.
TEST(KeyGuard, KeysOutOfRangeOnlyCount) {
    Standing r;
    for (int key : {16, -1, INT_MIN, INT_MAX}) {
        r.p.keyDown(key);
        EXPECT_EQ(r.p.keyGuard, 1) << key;
        EXPECT_EQ(r.p.panelToggleSwitch, 1);
        r.p.keyUp(key);
        EXPECT_EQ(r.p.keyGuard, 0);
    }
}

// Each case checks its own sign of acting: key 3 clears the brake lamp, key 10 sets the selection
// click to play once, key 12 moves the protection switch.
TEST(KeyConditions, EachKeyActsOnlyWhenItsConditionsHold) {
    struct Case {
        const char* name;
        int key;
        double speed;
        bool brakeAtEb;
        int reverser;
        int transitionBusy;
        bool acts;
    };
    const Case cases[] = {
        {"reset key at a standstill at EB", 3, 0.0, true, 0, 0, true},
        {"reset key while moving", 3, 0.5, true, 0, 0, false},
        {"reset key below EB", 3, 0.0, false, 0, 0, false},
        {"reset key with the reverser forward", 3, 0.0, true, 1, 0, true},
        {"selection key", 10, 0.0, true, 0, 0, true},
        {"selection key with the reverser forward", 10, 0.0, true, 1, 0, false},
        {"selection key while moving", 10, 1.0, true, 0, 0, false},
        {"selection key below EB", 10, 0.0, false, 0, 0, false},
        {"protection switch", 12, 0.0, true, 0, 0, true},
        {"protection switch with the reverser forward", 12, 0.0, true, 1, 0, false},
        {"protection switch while the monitor changes page", 12, 0.0, true, 0, 1, false},
        {"protection switch while moving", 12, 2.0, true, 0, 0, false},
        {"protection switch below EB", 12, 0.0, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        Rig r(configWith([](PluginConfig& cfg) {
            cfg.hoanInitialState = 0;
            cfg.hoanEnableAtc = 1;
        }));
        // 8 serves as a notch below the emergency notch for the below-EB cases.
        r.p.setBrake(c.brakeAtEb ? r.p.vehicle.emergencyNotch : 8);
        r.p.setReverser(c.reverser);
        r.frame(c.speed);
        r.p.monitor.transitionBusy = c.transitionBusy;
        // Forcing the lamp on lets the reset key's effect show as the lamp going to 0.
        r.p.supervisor.brakeLamp = 1;
        const int switchBefore = r.p.supervisor.protectionSwitch.position;
        r.p.keyDown(c.key);
        bool acted = false;
        if (c.key == 3) acted = r.p.supervisor.brakeLamp == 0;
        if (c.key == 10) acted = r.p.supervisor.selectClick.state == kSoundPlayOnce;
        if (c.key == 12) acted = r.p.supervisor.protectionSwitch.position != switchBefore;
        EXPECT_EQ(acted, c.acts) << c.name;
        // Whether the key acted or not, each press counts once in keyGuard.
        EXPECT_EQ(r.p.keyGuard, 1) << c.name;
    }
}

// With these three demands set the bell loops; key 3 clears all three at once, and the next frame
// turns panel 12 off and stops sound 0.
TEST(ResetKey, ReleasesTheAtsDemandsAndSilencesTheBell) {
    Standing r;
    ProtectionSupervisor& s = r.p.supervisor;
    s.patternAts.emergencyBrake = true;
    s.speedCheckAts.serviceBrake = true;
    s.speedCheckAts.serviceHold = true;
    r.frame();
    EXPECT_EQ(r.sound[0], kSoundLoop);
    r.p.keyDown(3);
    EXPECT_FALSE(s.patternAts.emergencyBrake);
    EXPECT_FALSE(s.speedCheckAts.serviceBrake);
    EXPECT_FALSE(s.speedCheckAts.serviceHold);
    r.frame();
    EXPECT_EQ(r.panel[12], 0);
    EXPECT_EQ(r.sound[0], kSoundStop);
}

// splitDecimal truncates toward zero, so the remainder keeps the input's sign: -250 by 100 gives
// -2 and -50, and INT_MIN gives -21474836 and -48.
TEST(BeaconDecoding, OptionalValuesSplitWithTruncatingDivision) {
    EXPECT_EQ(splitDecimal(25001500, 10000).remainder, 1500);
    EXPECT_EQ(splitDecimal(25001500, 10000).quotient, 2500);
    EXPECT_EQ(splitDecimal(-250, 100).quotient, -2);
    EXPECT_EQ(splitDecimal(-250, 100).remainder, -50);
    EXPECT_EQ(splitDecimal(INT_MIN, 100).quotient, -21474836);
    EXPECT_EQ(splitDecimal(INT_MIN, 100).remainder, -48);

    struct Case {
        int optional;
        int code;
        int position;
    };
    // Type 4 stores the last two digits as a pending code and the rest as its position: 123456
    // gives code 56 at 1234, and -250 splits into -50 at -2.
    for (const Case& c : {Case{123456, 56, 1234}, Case{-250, -50, -2}, Case{7, 7, 0}}) {
        Rig r;
        r.p.setBeaconData({4, 0, 0.0f, c.optional});
        const PatternAts& pa = r.p.supervisor.patternAts;
        ASSERT_EQ(pa.pendingCodes.size(), 1u);
        EXPECT_EQ(pa.pendingCodes[0], c.code) << c.optional;
        EXPECT_EQ(pa.pendingPositions[0], c.position) << c.optional;
        EXPECT_TRUE(pa.pendingFlag);
    }

    Rig r;
    // Type 200 keeps the truncated remainder by ten, so -37 gives -7; type 201 gives 7 for 7.
    r.p.setBeaconData({200, 0, 0.0f, -37});
    EXPECT_EQ(r.p.supervisor.stopCodePending, -7);
    r.p.setBeaconData({201, 0, 0.0f, 7});
    EXPECT_EQ(r.p.supervisor.stopCodePending, 7);
}

TEST(BeaconDecoding, TypesOutOfTheTableAreOnlyLogged) {
    // Types outside the handled set, including the neighbours 6 and 202 and both int extremes,
    // leave every checked supervisor field unchanged.
    for (int type : {0, -1, 6, 99, 202, INT_MIN, INT_MAX}) {
        Rig r;
        // A full copy of the supervisor is kept so the fields can be compared after the call.
        const ProtectionSupervisor before = r.p.supervisor;
        r.p.setBeaconData({type, 0, 100.0f, 1});
        const ProtectionSupervisor& s = r.p.supervisor;
        EXPECT_EQ(s.protectionMode, before.protectionMode) << type;
        EXPECT_EQ(s.stopCodePending, before.stopCodePending) << type;
        EXPECT_EQ(s.alarmLamp, before.alarmLamp) << type;
        EXPECT_EQ(s.patternAts.pendingCodes.size(), 0u) << type;
        EXPECT_DOUBLE_EQ(s.patternAts.distanceToTarget, before.patternAts.distanceToTarget) << type;
    }
}

// At 50 km/h a type-60 check at 40 raises a service demand: values with 4 set reach only the
// speed-check ATS, values with 2 set and 4 clear reach the pattern ATS, and 1 alone reaches
// neither.
TEST(BeaconDecoding, SpeedCheckBeaconReachesOnlyTheSystemsInCharge) {
    struct Case {
        int active;
        bool speedCheck;
        bool pattern;
    };
    for (const Case& c : {Case{1, false, false}, Case{2, false, true}, Case{3, false, true},
                          Case{4, true, false}, Case{5, true, false}}) {
        Rig r;
        r.p.supervisor.activeSystems = c.active;
        r.frame(50.0);
        r.p.setBeaconData({60, 0, 0.0f, 40});
        EXPECT_EQ(r.p.supervisor.speedCheckAts.serviceBrake, c.speedCheck) << c.active;
        EXPECT_EQ(r.p.supervisor.patternAts.serviceBrake, c.pattern) << c.active;
    }
}

// Two beacons in a row shift the codes, so the first becomes previousCode and the second
// latestCode.
TEST(BeaconDecoding, TargetBeaconTakesTheDistanceThenTheCode) {
    Rig r;
    r.p.setSignal(2);
    r.p.setBeaconData({22, 0, 520.5f, 3});
    r.p.setBeaconData({22, 0, 300.0f, 4});
    const PatternAts& pa = r.p.supervisor.patternAts;
    EXPECT_DOUBLE_EQ(pa.distanceToTarget, 280.0);
    EXPECT_EQ(pa.previousCode, 3);
    EXPECT_EQ(pa.latestCode, 4);
    EXPECT_DOUBLE_EQ(pa.targetSpeed, 0.0);  // previous code 3, aspect 2
}

// With the pattern ATS in charge the ATC records aspect 19 but sets no limit mask and leaves its
// bell unchanged; with only the ATC in charge the same aspect sets 45 km/h and rings once.
TEST(Signal, TheAtcTakesTheCodeOnlyWhileItAloneIsInCharge) {
    Rig r;  // the pattern ATS in charge
    r.p.setSignal(19);
    EXPECT_EQ(r.p.supervisor.atc.signalAspect, 19);
    EXPECT_EQ(r.p.supervisor.atc.limitMask, 0);
    EXPECT_EQ(r.p.supervisor.atc.bellState.state, kSoundUnchanged);
    EXPECT_EQ(r.p.supervisor.patternAts.aspect, 19);

    r.p.supervisor.activeSystems = kSystemAtc;
    r.p.setSignal(19);
    EXPECT_DOUBLE_EQ(r.p.supervisor.atc.currentLimit, 45.0);
    EXPECT_EQ(r.p.supervisor.atc.bellState.state, kSoundPlayOnce);
}

// Only a speed of exactly 0 lets the ATO take the aspect's speed; 0.5 and -0.5 both leave it at 0.
TEST(Signal, TheAtoTakesTheAspectSpeedOnlyAtAStandstill) {
    for (double speed : {0.0, 0.5, -0.5}) {
        Rig r;
        r.frame(speed);
        r.p.setSignal(22);  // 60 km/h
        EXPECT_DOUBLE_EQ(r.p.supervisor.ato.announcedSpeed, speed == 0.0 ? 60.0 : 0.0) << speed;
    }
}

// Closing the doors moves the pending code from the type-201 beacon into stopCode.
TEST(Doors, OpeningAndClosingSetTheDoorStateAndReachTheSupervisor) {
    Rig r;
    r.p.setBeaconData({201, 0, 0.0f, 2});
    r.p.doorClose();
    EXPECT_TRUE(r.p.vehicle.doorsClosed);
    EXPECT_EQ(r.p.supervisor.stopCode, 2);
    r.p.doorOpen();
    EXPECT_FALSE(r.p.vehicle.doorsClosed);
}

}  // namespace
