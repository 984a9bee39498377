/*
 * Tests for the speed-check ATS. Line gets a rig ready to drive, sends a mode-0 beacon and runs a
 * frame so that system is in charge; tests then send signal beacons through beacon and run frames
 * at set speeds. A beacon sets checkSpeed and the alarm lamp, frames above the check raise a
 * service or emergency demand, and key 3 at the emergency notch releases held demands. The last
 * test starts with the protection off and checks the lamp and bell test after switching it on.
 */
#include <gtest/gtest.h>

#include <climits>

#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// The speed-check ATS in charge (a mode-0 beacon), doors closed, brake released.
struct Line : Rig {
    Line() {
        readyToDrive();
        p.setBeaconData({100, 0, 0.0f, 0});
        frame();
    }
    // signal fills the second beacon field, which picks the check speed in the table test.
    void beacon(int type, int signal, int optional = 0) {
        p.setBeaconData({type, signal, 0.0f, optional});
    }
    SpeedCheckAts& ats() { return p.supervisor.speedCheckAts; }
};

// Every case starts with checkSpeed 60 and the lamp lit. Signal 0 keeps the lamp lit, any other
// signal, out-of-range ones too, puts it out; signal 1 on types 40 and 41, signal 0 on type 40 and
// signals outside 0 to 4 keep the previous speed. No beacon alone raises a demand.
TEST(SpeedCheckAts, CheckSpeedTable) {
    constexpr double kKept = 60.0;
    struct Case {
        int type;
        int signal;
        double checkSpeed;
        int alarmLamp;  // from 1
    };
    const Case cases[] = {
        {40, 0, kKept, 1},  {40, 1, kKept, 0},       {40, 2, 75, 0},          {40, 3, 130, 0},
        {40, 4, 130, 0},    {41, 0, 18, 1},          {41, 1, kKept, 0},       {41, 2, 45, 0},
        {41, 3, 75, 0},     {41, 4, 130, 0},         {42, 0, 0, 1},           {42, 1, 25, 0},
        {42, 2, 45, 0},     {42, 3, 75, 0},          {42, 4, 130, 0},         {40, 5, kKept, 0},
        {41, -1, kKept, 0}, {42, INT_MIN, kKept, 0}, {42, INT_MAX, kKept, 0},
    };
    for (const Case& c : cases) {
        Line r;
        r.ats().checkSpeed = kKept;
        r.p.supervisor.alarmLamp = 1;
        r.beacon(c.type, c.signal);
        EXPECT_DOUBLE_EQ(r.ats().checkSpeed, c.checkSpeed) << c.type << "/" << c.signal;
        EXPECT_EQ(r.p.supervisor.alarmLamp, c.alarmLamp) << c.type << "/" << c.signal;
        EXPECT_FALSE(r.ats().serviceBrake || r.ats().emergencyBrake);
    }
}

// At a 25 km/h check 25.0 passes and 25.01 raises the emergency demand; the frame then commands
// the emergency notch, and the demand stays even at a standstill.
TEST(SpeedCheckAts, TwentyFiveKmhAndBelowBrakeToAStop) {
    Line r;
    r.beacon(42, 1);  // 25 km/h
    r.frame(25.0);
    EXPECT_FALSE(r.ats().emergencyBrake);
    r.frame(25.01);
    EXPECT_TRUE(r.ats().emergencyBrake);
    EXPECT_EQ(r.frame(10.0).brake, r.p.vehicle.emergencyNotch);
    r.frame(0.0);
    EXPECT_TRUE(r.ats().emergencyBrake);  // held until the reset key
    // The reset key acts only at the emergency notch, so the brake is put there first.
    r.p.setBrake(r.p.vehicle.emergencyNotch);
    r.p.keyDown(3);
    EXPECT_FALSE(r.ats().emergencyBrake);
}

// Above 25 km/h an overspeed gives a service demand at notch 8 with panel 12 lit, which clears
// without the reset key once speed is back at the check.
TEST(SpeedCheckAts, AboveTwentyFiveTheServiceBrakeLetsGoByItself) {
    Line r;
    r.beacon(41, 3);  // 75 km/h
    r.frame(75.0);
    EXPECT_FALSE(r.ats().serviceBrake);
    r.frame(75.01);
    EXPECT_TRUE(r.ats().serviceBrake);
    EXPECT_EQ(r.frame(75.01).brake, 8);
    EXPECT_EQ(r.panel[12], 1);
    r.frame(75.0);  // released at exactly the check speed
    EXPECT_FALSE(r.ats().serviceBrake);
}

// While the lamp from type 43 signal 0 is lit, speed neither clears nor raises the service demand;
// the type-60 check at 60 then passes at 60, and 59 raises the emergency demand, not the service
// one.
TEST(SpeedCheckAts, StopAspectSuspendsTheCheckAndArmsTheSpeedCheckBeacon) {
    Line r;
    r.beacon(41, 2);  // 45 km/h
    r.frame(50.0);
    EXPECT_TRUE(r.ats().serviceBrake);
    r.beacon(43, 1);  // not a stop aspect
    EXPECT_EQ(r.p.supervisor.alarmLamp, 0);
    r.beacon(43, 0);
    EXPECT_EQ(r.p.supervisor.alarmLamp, 1);
    r.frame(40.0);
    EXPECT_TRUE(r.ats().serviceBrake);  // not released while the lamp is lit
    r.ats().serviceBrake = false;
    r.frame(60.0);
    EXPECT_FALSE(r.ats().serviceBrake);  // nor raised
    r.beacon(60, 0, 60);
    EXPECT_FALSE(r.ats().emergencyBrake);  // at the limit
    r.beacon(60, 0, 59);
    EXPECT_TRUE(r.ats().emergencyBrake);
    EXPECT_FALSE(r.ats().serviceBrake);
}

// A type-60 check below the current speed sets serviceBrake and serviceHold; slowing keeps both,
// the pattern ATS in charge still brakes at notch 8, and only key 3 clears them.
TEST(SpeedCheckAts, SpeedCheckBeaconServiceDemandWaitsForTheResetKey) {
    Line r;
    r.frame(50.0);
    r.beacon(60, 0, 45);
    EXPECT_TRUE(r.ats().serviceBrake);
    EXPECT_TRUE(r.ats().serviceHold);
    r.frames(3, 20.0);
    EXPECT_TRUE(r.ats().serviceBrake);  // below the check speed, still held
    r.p.supervisor.activeSystems = kSystemPatternAts;
    EXPECT_EQ(r.frame(20.0).brake, 8);  // still honoured by another system
    r.frame(0.0);
    r.p.setBrake(r.p.vehicle.emergencyNotch);
    r.p.keyDown(3);
    EXPECT_FALSE(r.ats().serviceBrake || r.ats().serviceHold);
}

// The first key-12 press moves the switch and the second, after a release, switches on with the
// mode-0 beacon stored earlier.
TEST(SpeedCheckAts, StartUpTestLightsTheBrakeLampFiftyFramesAfterTheSwitch) {
    PluginConfig c = PluginConfig::defaults();
    c.hoanInitialState = 0;
    Rig r(c);
    r.p.setBrake(r.p.vehicle.emergencyNotch);
    r.p.setBeaconData({100, 0, 0.0f, 0});  // stored while the protection is off
    r.p.keyDown(12);
    r.p.keyUp(12);
    r.p.keyDown(12);
    EXPECT_EQ(r.p.supervisor.activeSystems, kSystemSpeedCheckAts);
    // Panel 12 is lit on frames 50 to 54 after switching on, and sound 10 plays once on frame 50
    // only.
    for (int k = 0; k <= 56; ++k) {
        r.frame();
        EXPECT_EQ(r.panel[12], k >= 50 && k < 55 ? 1 : 0) << "frame +" << k;
        EXPECT_EQ(r.sound[10], k == 50 ? kSoundPlayOnce : kSoundUnchanged) << "frame +" << k;
        EXPECT_EQ(r.panel[42], 0);  // the pattern ATS lamp test is not part of it
    }
}

}  // namespace
