/*
 * These tests cover the ATC in isolation. Each test builds a fresh Line, sets a signal code, speed
 * or beacon, runs host frames, then reads the panel slots and Atc fields. They check the
 * code-to-limit table and its lamps, the half, full and emergency brake demands, the stop pattern
 * under code 35, and how lamps and demand behave when another system is in charge. Line
 * construction must run first, because it presses key 10 from the pattern ATS so that the ATC
 * alone is in charge.
 */
#include <gtest/gtest.h>

#include <climits>

#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// Turning atcMetroOnly off keeps key 10 from wrapping selection 1 back to the pattern ATS.
PluginConfig atcLine() {
    PluginConfig c = PluginConfig::defaults();
    c.hoanEnableAtc = 1;
    c.atcMetroOnly = 0;
    return c;
}

// The ATC alone in charge in selection 1, doors closed, brake released.
struct Line : Rig {
    Line() : Rig(atcLine()) {
        p.setSignal(30);  // a valid code (90 km/h) to start from
        // The handle sits at the emergency notch while key 10 is pressed, before readyToDrive
        // releases the brake.
        p.setBrake(p.vehicle.emergencyNotch);
        frame();
        p.keyDown(10);  // pattern ATS -> ATC selection 1
        p.keyUp(10);
        readyToDrive();
        frame();
    }
    Atc& atc() { return p.supervisor.atc; }
};

TEST(Atc, CodeTable) {
    struct Case {
        int aspect;
        double limit;
        bool valid;
        int aspectClass;
        int lamp;  // lit limit lamp 0..18, or -1 for none
    };
    // The lit lamp index is the limit divided by 5, so code 19 gives 45 km/h, lamp 9 and
    // panel[209] = 512. Some invalid codes light lamp 0 and others light none. Code 35 is valid
    // with a 35 km/h table value but lights no lamp, because it starts the stop pattern.
    const Case cases[] = {
        {0, 0, false, 0, -1},   {9, 0, false, 0, -1},      {10, 0, true, 1, 0},
        {11, 5, true, 2, 1},    {19, 45, true, 2, 9},      {27, 85, true, 2, 17},
        {28, 90, true, 2, 18},  {33, 90, true, 2, 18},     {34, 0, false, 0, 0},
        {35, 35, true, 1, -1},  {36, 0, false, 0, -1},     {37, 0, false, 0, 0},
        {100, 0, false, 0, 0},  {101, 0, false, 0, -1},    {102, 0, true, 1, 0},
        {103, 15, true, 2, 3},  {104, 25, true, 2, 5},     {105, 45, true, 2, 9},
        {106, 55, true, 2, 11}, {107, 65, true, 2, 13},    {108, 75, true, 2, 15},
        {109, 90, true, 2, 18}, {112, 90, true, 2, 18},    {113, 0, false, 0, 0},
        {-1, 0, false, 0, 0},   {INT_MIN, 0, false, 0, 0}, {INT_MAX, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Atc::codeSpeed(c.aspect), c.limit) << c.aspect;
        Line r;
        r.p.setSignal(c.aspect);
        r.frame();
        // panel[219] is the invalid-code lamp, and panels 222 and 223 split the aspect class into
        // its 2 bit and its 1 bit.
        EXPECT_EQ(r.panel[219], c.valid ? 0 : 1) << c.aspect;
        EXPECT_EQ(r.panel[222], c.aspectClass & 2) << c.aspect;
        EXPECT_EQ(r.panel[223], c.aspectClass & 1) << c.aspect;
        for (int i = 0; i <= 18; ++i) {
            EXPECT_EQ(r.panel[200 + i], i == c.lamp ? 1 << i : 0) << c.aspect << " lamp " << i;
        }
        // Every invalid code demands the emergency brake (3) at once, with no timer.
        EXPECT_EQ(r.atc().brakeDemand, c.valid ? 0 : 3) << c.aspect;
    }
}

TEST(Atc, InvalidCodesDemandTheEmergencyBrake) {
    for (int aspect : {34, 101}) {
        Line r;
        r.p.setSignal(aspect);
        r.frame(20.0);
        EXPECT_EQ(r.atc().brakeDemand, 3);
        // panel[198] is lit for the emergency demand.
        EXPECT_EQ(r.panel[198], 1);
        EXPECT_EQ(r.panel[219], 1);
        EXPECT_EQ(r.panel[200], aspect == 34 ? 1 : 0);
        EXPECT_EQ(r.frame(20.0).brake, r.p.vehicle.emergencyNotch);
    }
}

TEST(Atc, Limit45DemandSequence) {
    Line r;
    r.p.setSignal(19);  // 45 km/h
    r.frame(30.0);
    EXPECT_EQ(r.sound[10], kSoundPlayOnce);  // the bell rang for the new code
    r.frame(46.9);
    EXPECT_EQ(r.atc().brakeDemand, 0);
    // 47.0 is the limit plus 2 km/h. The half brake starts in the very frame of the crossing, and
    // panel[199] shows it.
    r.frame(47.0);  // on the line: half brake at once
    EXPECT_EQ(r.atc().brakeDemand, 1);
    EXPECT_EQ(r.panel[199], 1);
    EXPECT_EQ(r.frame(52.0).brake, 4);  // ATC.HalfBrake
    for (int i = 0; i < 8; ++i) {
        r.frame(52.0);
        EXPECT_EQ(r.atc().brakeDemand, 1) << "still within the second, frame " << i;
    }
    // The demand only escalates if the speed stays above the line for the whole second, which
    // gives demand 2 and brake notch 8.
    r.frame(52.0);  // one second after the crossing
    EXPECT_EQ(r.atc().brakeDemand, 2);
    EXPECT_EQ(r.frame(52.0).brake, 8);

    // Dropping below the line again restarts the one-second timer rather than releasing at once.
    // The demand clears only after a full second below the line.
    r.frame(46.9);  // back below the line: half brake again, a new second
    EXPECT_EQ(r.atc().brakeDemand, 1);
    for (int i = 0; i < 9; ++i) r.frame(40.0);
    EXPECT_EQ(r.atc().brakeDemand, 1);
    r.frame(40.0);
    EXPECT_EQ(r.atc().brakeDemand, 0);
    EXPECT_EQ(r.panel[199], 0);
}

TEST(Atc, HalfBrakeIsKeptWhileTheHandleIsAtTheEmergencyNotch) {
    Line r;
    r.p.setSignal(19);
    r.frame(47.0);
    // The handle at the emergency notch does not clear the half-brake demand, even at 40 km/h,
    // which would otherwise release it.
    r.p.setBrake(r.p.vehicle.emergencyNotch);
    r.frame(40.0);
    r.frames(15, 40.0);
    EXPECT_EQ(r.atc().brakeDemand, 1);
    EXPECT_EQ(r.panel[198], 1);  // both brake lamps at the emergency notch
    EXPECT_EQ(r.panel[199], 1);
}

TEST(Atc, StopPatternFallsWithTheDistanceRun) {
    Line r;
    // With a frame delta of 800 at 18 km/h (5 m/s), each frame runs 4 m.
    r.frame(18.0, 800);
    r.p.setSignal(35);
    r.frame(18.0, 800);
    EXPECT_EQ(r.panel[225], 1);
    EXPECT_EQ(r.panel[222], 0);
    EXPECT_EQ(r.panel[223], 1);
    r.frames(9, 18.0, 800);  // 4 m a frame: 40 m run
    EXPECT_NEAR(r.atc().patternDistance, 39.0, 1e-9);
    // The limit is held in tenths of km/h. panel[197] shows it truncated, so 221.875 shows as 221.
    EXPECT_NEAR(r.atc().patternLimitTenths, 221.875, 1e-9);
    EXPECT_EQ(r.panel[197], 221);
    EXPECT_EQ(r.atc().brakeDemand, 0);
    // A frame delta of 0 keeps the pattern from moving, so only the speed changes between these
    // two checks.
    r.frame(22.2, 0);  // above 22.1875 km/h: no margin in the pattern
    EXPECT_EQ(r.atc().brakeDemand, 3);
    r.frame(22.0, 0);
    EXPECT_EQ(r.atc().brakeDemand, 0);
}

TEST(Atc, StopPatternAtAStandstillCreepsAtSevenAndAHalf) {
    Line r;
    r.p.setSignal(35);
    r.frame(0.0);
    // At a standstill the pattern limit starts at 75 tenths, that is 7.5 km/h, so 7.6 km/h demands
    // the emergency brake.
    EXPECT_EQ(r.panel[197], 75);
    r.frames(5, 7.0);
    EXPECT_EQ(r.panel[197], 75);  // no longer recomputed below 8 km/h
    r.frame(7.6);
    EXPECT_EQ(r.atc().brakeDemand, 3);
    r.p.setSignal(19);
    r.frame(7.0);
    // A non-stop code ends the pattern and clears both panel[197] and panel[225].
    EXPECT_EQ(r.panel[197], 0);
    EXPECT_EQ(r.panel[225], 0);
}

TEST(Atc, LampsOfItsOwnShownOnlyWhileItAloneIsInCharge) {
    for (int active = 0; active <= 5; ++active) {
        Line r;
        r.p.setSignal(34);
        r.p.setBeaconData({7, 0, 0.0f, 1});
        r.atc().patternActive = 1;
        // activeSystems is a bitmask, and each mode lamp shows the bit's own value (2 or 4), not
        // 1.
        r.p.supervisor.activeSystems = active;
        r.frame();
        const int shown = active == 1 ? 1 : 0;
        EXPECT_EQ(r.panel[219], shown) << active;
        EXPECT_EQ(r.panel[224], shown) << active;
        EXPECT_EQ(r.panel[225], shown) << active;
        EXPECT_EQ(r.panel[194], active & 1) << active;
        EXPECT_EQ(r.panel[41], active & 2) << active;
        EXPECT_EQ(r.panel[40], active & 4) << active;
        EXPECT_EQ(r.panel[200], 1) << active;  // the limit lamps are not gated
    }
}

TEST(Atc, LimitLampsHoldTheirBitsInPlace) {
    Line r;
    // -1 sets bits beyond 18 as well. Each lamp slot must still show only its own bit.
    r.atc().limitMask = -1;  // every bit set
    r.atc().invalidCode = 0;
    r.p.supervisor.activeSystems = kSystemPatternAts;  // keep the ATC from recomputing
    r.frame();
    for (int i = 0; i <= 18; ++i) EXPECT_EQ(r.panel[200 + i], 1 << i) << i;
    EXPECT_EQ(r.panel[218], 262144);
    EXPECT_EQ(r.panel[219], 0);
    // panel[220] keeps the rig's sentinel, so the lamp writes stop at slot 219.
    EXPECT_EQ(r.panel[220], test::kSentinel);
}

TEST(Atc, AdvanceWarningLamp) {
    struct Case {
        int type;
        int optional;
        int beaconSignal;
        double speed;
        int lamp;
    };
    const Case cases[] = {
        {7, 1, 0, 30, 1},   {7, 2, 0, 30, 0},   {7, 1, 0, 0, 1},
        {31, 0, 18, 30, 1}, {31, 0, 19, 30, 0}, {31, 0, 25, 30, 0},
        {31, 0, 35, 30, 1}, {31, 0, 36, 30, 1}, {31, 0, 18, 0, 0},
    };
    for (const Case& c : cases) {
        Line r;
        r.p.setSignal(19);
        r.frame(c.speed);
        // The lamp is preset to the opposite of the expected value, so each case proves that the
        // beacon changed it.
        r.atc().advanceLamp = 1 - c.lamp;
        r.p.setBeaconData({c.type, c.beaconSignal, 0.0f, c.optional});
        r.frame(c.speed);
        EXPECT_EQ(r.panel[224], c.lamp)
            << c.type << " signal " << c.beaconSignal << " at " << c.speed;
    }
    Line r;
    r.p.setSignal(35);
    r.frame(30.0);
    r.atc().advanceLamp = 1;
    r.p.setBeaconData({31, 10, 0.0f, 0});
    // Read without a frame: the beacon handler clears the lamp as soon as it is called.
    EXPECT_EQ(r.atc().advanceLamp, 0);  // in the stop pattern it is always cleared
}

TEST(Atc, DemandKeptAcrossAChangeOfSystemUntilTheHandleReleasesIt) {
    Line r;
    r.p.setSignal(19);
    r.frame(47.0);
    EXPECT_EQ(r.atc().brakeDemand, 1);
    r.p.supervisor.activeSystems = kSystemPatternAts;
    // reset() does not clear a pending brake demand.
    r.p.supervisor.atc.reset();
    EXPECT_EQ(r.atc().brakeDemand, 1);
    r.frames(20, 30.0);
    EXPECT_EQ(r.atc().brakeDemand, 1);  // not recomputed while another system is in charge
    r.p.setBrake(8);                    // full service while moving: kept
    EXPECT_EQ(r.atc().brakeDemand, 1);
    // The demand is released only at a standstill with the handle moved to notch 8. Notch 7 at a
    // stand and notch 8 while moving both keep it.
    r.frame(0.0);
    r.p.setBrake(7);
    EXPECT_EQ(r.atc().brakeDemand, 1);
    r.p.setBrake(8);
    EXPECT_EQ(r.atc().brakeDemand, 0);
}

TEST(Atc, EmergencyDemandLeftOverFromAnInvalidCode) {
    Line r;
    r.p.setSignal(34);
    r.frame(50.0);
    EXPECT_EQ(r.atc().brakeDemand, 3);
    r.p.setSignal(19);  // 45 km/h; already over the line, no crossing
    r.frame(50.0);
    EXPECT_EQ(r.atc().brakeDemand, 3);  // between L+2 and L+7
    // The speed already exceeded the 45 km/h limit's line when the code changed, so no half-brake
    // second began.
    r.frame(52.0);
    EXPECT_EQ(r.atc().brakeDemand, 2);  // the timer ran out long ago
}

}  // namespace
