#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// The pattern ATS in charge (the default start-up), doors closed and the brake released.
struct Line : Rig {
    Line() {
        readyToDrive();
        frame();
    }
    // One frame with the train at the given place and speed.
    HandleCommand at(double location, double speed, int stepMs = 100) {
        in.time += stepMs;
        in.location = location;
        in.speed = static_cast<float>(speed);
        return p.elapse(in, panel.data(), sound.data());
    }
    void beacon(int type, int optional, float distance = 0.0f) {
        p.setBeaconData({type, 0, distance, optional});
    }
    PatternAts& ats() { return p.supervisor.patternAts; }
};

TEST(PatternAts, RestrictionApproachedAlongItsCurve) {
    Line r;
    r.at(1000.0, 0.0);
    r.beacon(4, 1000 * 100 + 9);  // 45 km/h, starting 300 m past 1000 m
    r.at(1000.0, 80.0);
    EXPECT_NEAR(r.ats().listLimit, std::sqrt(45.0 * 45.0 + 18.0 * 300.0), 1e-9);  // 86.2
    EXPECT_EQ(r.panel[43], 0);

    r.at(1000.0, 88.0);  // above the curve: alarm and chime, no brake yet
    EXPECT_EQ(r.panel[43], 1);
    EXPECT_EQ(r.sound[41], kSoundPlayOnce);
    EXPECT_FALSE(r.ats().serviceBrake);
    r.at(1000.0, 91.0);
    EXPECT_EQ(r.sound[41], kSoundUnchanged);  // one chime per rise of the alarm
    EXPECT_FALSE(r.ats().serviceBrake);

    r.at(1000.0, 91.3);  // more than 5 km/h above the curve
    EXPECT_TRUE(r.ats().serviceBrake);
    EXPECT_EQ(r.ats().brakeReason, 1);
    EXPECT_EQ(r.at(1010.0, 90.0).brake, 8);  // the next frame brakes
    EXPECT_EQ(r.panel[12], 1);

    r.at(1200.0, 60.0);  // the limit falls along the curve: 61.8, release only below 56.8
    EXPECT_NEAR(r.ats().listLimit, std::sqrt(45.0 * 45.0 + 18.0 * 100.0), 1e-9);
    EXPECT_TRUE(r.ats().serviceBrake);
    r.at(1250.0, 48.0);  // limit 54.1: more than 5 below it
    EXPECT_FALSE(r.ats().serviceBrake);
    EXPECT_EQ(r.panel[12], 0);
    EXPECT_EQ(r.at(1260.0, 48.0).brake, 0);

    r.at(1350.0, 45.0);  // start passed: held at 45
    EXPECT_DOUBLE_EQ(r.ats().listLimit, 45.0);
    EXPECT_EQ(r.panel[43], 0);
    r.at(1360.0, 45.5);
    EXPECT_EQ(r.panel[43], 1);
}

TEST(PatternAts, RegistrationOfRestrictionBeacons) {
    Line r;
    r.at(500.0, 0.0);
    r.beacon(4, 600 * 100 + 5);   // reference ahead of the train: dropped
    r.beacon(4, 400 * 100 + 30);  // codes above 24 give 120 km/h
    r.beacon(4, 450 * 100 + 24);
    r.beacon(4, 480 * 100 + 0);  // code 0: only the release position
    r.at(500.0, 0.0);
    const PatternAts& a = r.ats();
    ASSERT_EQ(a.restrictionSpeeds.size(), 3u);
    EXPECT_EQ(a.restrictionSpeeds[1], 120);
    EXPECT_DOUBLE_EQ(a.restrictionStarts[1], 700.0);
    EXPECT_EQ(a.restrictionSpeeds[2], 120);
    EXPECT_DOUBLE_EQ(a.releasePosition, 486.0);  // plus the car count, in metres
    EXPECT_TRUE(a.pendingCodes.empty());
    EXPECT_FALSE(a.pendingFlag);
}

TEST(PatternAts, PassedRestrictionsHoldTheOneWhoseStartLiesFurthestOn) {
    struct Restriction {
        int start;  // m, behind the train at 1000 m
        int speed;  // km/h
    };
    struct Case {
        std::vector<Restriction> inOrderOfRegistration;
        double limit;
    };
    const Case cases[] = {
        {{{800, 40}, {600, 60}}, 40},             // registered later but behind: no override
        {{{600, 60}, {800, 40}}, 40},             //
        {{{800, 40}, {900, 20}}, 20},             //
        {{{900, 20}, {800, 40}, {950, 60}}, 60},  // even when that raises the limit
    };
    for (const Case& c : cases) {
        Line r;
        r.at(1000.0, 0.0);
        for (const Restriction& x : c.inOrderOfRegistration) {
            r.beacon(4, (x.start - 300) * 100 + x.speed / 5);
            r.at(1000.0, 0.0);
        }
        EXPECT_DOUBLE_EQ(r.ats().listLimit, c.limit) << c.inOrderOfRegistration.size();
    }
}

TEST(PatternAts, BeaconsWaitingAtInitializeRegisterWithTheNextOne) {
    Line r;
    r.at(1000.0, 0.0);
    r.beacon(4, 500 * 100 + 8);
    r.p.initialize();
    r.at(1000.0, 0.0);
    EXPECT_EQ(r.ats().restrictionStarts.size(), 1u);  // the reset dropped the flag, not the beacon
    r.beacon(4, 600 * 100 + 9);
    r.at(1000.0, 0.0);
    ASSERT_EQ(r.ats().restrictionSpeeds.size(), 3u);
    EXPECT_EQ(r.ats().restrictionSpeeds[1], 40);
    EXPECT_EQ(r.ats().restrictionSpeeds[2], 45);
}

TEST(PatternAts, RestrictionsRetiredPastTheReleasePosition) {
    Line r;
    r.at(300.0, 0.0);
    r.beacon(4, 100 * 100 + 6);  // starts at 400, 500 and 600 m
    r.beacon(4, 200 * 100 + 7);
    r.beacon(4, 300 * 100 + 8);
    r.at(300.0, 0.0);
    r.at(700.0, 0.0);
    r.beacon(4, 700 * 100 + 0);  // release at 706 m
    r.at(706.0, 0.0);
    EXPECT_EQ(r.ats().restrictionStarts.size(), 4u);  // not yet beyond it
    r.at(707.0, 0.0);
    // The first entry goes on each pass, bounded by the shrinking count: two in this frame.
    EXPECT_EQ(r.ats().restrictionStarts.size(), 2u);
    EXPECT_DOUBLE_EQ(r.ats().restrictionStarts[1], 600.0);
    r.at(708.0, 0.0);
    EXPECT_EQ(r.ats().restrictionStarts.size(), 1u);
    EXPECT_DOUBLE_EQ(r.ats().listLimit, 100.0);
}

TEST(PatternAts, ListLimitFollowsTheDefaultSpeedWithoutRestrictions) {
    Line r;
    r.beacon(5, 80);
    EXPECT_DOUBLE_EQ(r.ats().listLimit, 100.0);  // not before the next check
    r.at(10.0, 85.0);
    EXPECT_DOUBLE_EQ(r.ats().listLimit, 80.0);
    EXPECT_EQ(r.panel[43], 0);  // at the default speed there is no list alarm
    EXPECT_FALSE(r.ats().serviceBrake);
    r.at(10.0, 85.1);
    EXPECT_TRUE(r.ats().serviceBrake);
    EXPECT_EQ(r.ats().brakeReason, 1);
}

TEST(PatternAts, TargetSpeedByTheLastTwoCodesAndTheAspect) {
    struct Case {
        int previousCode;
        int latestCode;
        int aspect;
        double target;
    };
    const Case cases[] = {
        {3, 3, 2, 0},    {3, 3, 4, 45},  {3, 3, 5, 100}, {3, 3, 6, 100}, {3, 3, 7, 100},
        {3, 4, 4, 45},   {3, 4, 5, 75},  {3, 4, 6, 100}, {3, 5, 4, 25},  {3, 5, 5, 45},
        {3, 5, 6, 75},   {-4, 5, 1, 0},  {-4, 5, 2, 25}, {-4, 5, 4, 45}, {-4, 5, 5, 75},
        {-4, 5, 3, 100}, {4, 9, 2, 0},   {4, 9, 3, 25},  {4, 9, 4, 45},  {4, 9, 5, 100},
        {4, 3, 3, 45},   {5, 4, 1, 0},   {5, 4, 2, 45},  {5, 4, 3, 75},  {5, 4, 4, 100},
        {5, 6, 0, 100},  {7, 3, 2, 100}, {3, -1, 9, 0},  {12, -1, 0, 0},
    };
    for (const Case& c : cases) {
        Line r;
        r.p.setSignal(c.aspect);
        r.beacon(22, c.previousCode, 1000.0f);
        r.beacon(22, c.latestCode, 1000.0f);
        EXPECT_DOUBLE_EQ(r.ats().targetSpeed, c.target)
            << c.previousCode << " then " << c.latestCode << " at aspect " << c.aspect;
    }
}

TEST(PatternAts, AspectSpeeds) {
    const double expected[] = {0, 25, 45, 75, 100, 100};
    for (int aspect = 0; aspect <= 5; ++aspect) {
        Line r;
        r.p.setSignal(aspect);
        EXPECT_DOUBLE_EQ(r.ats().signalSpeed, expected[aspect]) << aspect;
    }
    Line r;
    r.p.setSignal(-3);
    EXPECT_DOUBLE_EQ(r.ats().signalSpeed, 100.0);
}

TEST(PatternAts, AspectSpeedBrakesWithoutMarginAndReleasesBelowIt) {
    Line r;
    r.p.setSignal(3);
    r.at(0.0, 75.0);
    EXPECT_FALSE(r.ats().serviceBrake);
    r.at(0.0, 76.0);
    EXPECT_TRUE(r.ats().serviceBrake);
    EXPECT_EQ(r.ats().brakeReason, 3);
    r.at(0.0, 75.0);
    EXPECT_TRUE(r.ats().serviceBrake);
    r.at(0.0, 74.9);
    EXPECT_FALSE(r.ats().serviceBrake);
}

TEST(PatternAts, PatternToTheTargetPoint) {
    Line r;
    r.p.setSignal(2);
    r.beacon(22, 3, 520.0f);
    r.beacon(22, 3, 520.0f);  // stop at the point 500 m ahead
    EXPECT_DOUBLE_EQ(r.ats().targetSpeed, 0.0);
    r.at(0.0, 40.0, 0);
    EXPECT_NEAR(r.ats().patternSpeed, std::sqrt(18.0 * 500.0), 1e-9);  // 94.9
    EXPECT_EQ(r.panel[11], 1);                                         // the target is a stop
    EXPECT_EQ(r.sound[1], kSoundLoop);
    // 460 m on, at 40 km/h: the curve is down to 26.8, more than 5 below the speed.
    r.at(0.0, 40.0, static_cast<int>(460.0 / 40.0 * 3600.0));
    EXPECT_NEAR(r.ats().distanceToTarget, 40.0, 1e-6);
    EXPECT_TRUE(r.ats().serviceBrake);
    EXPECT_EQ(r.ats().brakeReason, 2);
    EXPECT_EQ(r.panel[43], 1);
    r.at(0.0, 20.0, 0);  // more than 5 below the curve
    EXPECT_FALSE(r.ats().serviceBrake);
}

TEST(PatternAts, SpeedCheckBeaconDemandsUntilTheResetKey) {
    for (int alarmLamp : {0, 1}) {
        Line r;
        r.p.supervisor.alarmLamp = alarmLamp;
        r.at(0.0, 40.0);
        r.p.supervisor.alarmLamp = alarmLamp;  // as the frame check left it
        r.beacon(60, 40);
        EXPECT_FALSE(r.ats().serviceBrake || r.ats().emergencyBrake);  // not above the limit
        r.beacon(60, 39);
        EXPECT_EQ(r.ats().emergencyBrake, alarmLamp == 1);
        EXPECT_EQ(r.ats().serviceBrake, alarmLamp == 0);
        r.at(0.0, 10.0);
        r.at(0.0, 10.0);
        EXPECT_TRUE(r.ats().serviceBrake || r.ats().emergencyBrake) << "no rule releases it";
        r.at(0.0, 0.0);
        r.p.setBrake(r.p.vehicle.emergencyNotch);
        r.p.keyDown(3);
        EXPECT_FALSE(r.ats().serviceBrake || r.ats().emergencyBrake);
    }
}

TEST(PatternAts, DemandOutlivesAChangeOfSystem) {
    Line r;
    r.p.setSignal(1);
    r.at(0.0, 30.0);
    EXPECT_TRUE(r.ats().serviceBrake);
    r.p.supervisor.activeSystems = kSystemSpeedCheckAts;
    r.at(0.0, 10.0);
    EXPECT_TRUE(r.ats().serviceBrake);  // no rule runs while it is not in charge
    EXPECT_EQ(r.at(0.0, 10.0).brake, 8);
}

TEST(PatternAts, NoChimeAtAStandstill) {
    Line r;
    r.beacon(22, 3, 21.0f);
    r.beacon(22, -1, 21.0f);  // a stop 1 m ahead
    r.at(0.0, 0.0);
    EXPECT_EQ(r.panel[43], 1);
    EXPECT_EQ(r.sound[41], kSoundUnchanged);
    r.at(0.0, 1.0);
    EXPECT_EQ(r.sound[41], kSoundUnchanged);  // the alarm did not rise again
}

TEST(PatternAts, StartUpTestLampTiming) {
    PluginConfig c = PluginConfig::defaults();
    c.hoanInitialState = 0;
    Rig r(c);
    r.p.setBrake(r.p.vehicle.emergencyNotch);
    r.p.keyDown(12);
    r.p.keyUp(12);
    r.p.keyDown(12);
    const std::uint32_t n = r.p.frame.value;  // the next frame runs with this count
    for (std::uint32_t k = 0; k <= 56; ++k) {
        // Lit before the test: saved and restored. Put out during it: overwritten.
        if (k == 20) r.p.supervisor.brakeLamp = 1;
        if (k == 52) r.p.supervisor.brakeLamp = 0;
        r.frame();
        const int lamp = k >= 2 && k < 7 ? 1 : 0;
        const int brakeLamp = k < 20 || (k >= 52 && k < 55) ? 0 : 1;
        EXPECT_EQ(r.panel[42], lamp) << "frame +" << k;
        EXPECT_EQ(r.panel[12], brakeLamp) << "frame +" << k;
        EXPECT_EQ(r.sound[10], k == 50 ? kSoundPlayOnce : kSoundUnchanged) << "frame +" << k;
    }
    EXPECT_EQ(n + 57, r.p.frame.value);
}

}  // namespace
