#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

PluginConfig stopControlConfig() {
    PluginConfig c = PluginConfig::defaults();
    c.hoanEnableAtc = 1;
    c.hoanEnableAto = 1;
    c.hoanEnableTasc = 1;
    c.ebEnabled = 0;  // no vigilance alarms during the long runs
    return c;
}

// A rig whose train answers the commands: 0.5 km/h/s per power notch, 0.45 km/h/s per
// brake notch reached with a lag of about a second, 20 ms frames.
struct Train : Rig {
    Train() : Rig(stopControlConfig()) {}

    HandleCommand run() {
        const HandleCommand c = frame(speed, kStepMs);
        const double wanted = c.brake > 0 ? -0.45 * std::min(c.brake, 8) : 0.5 * c.power;
        accel += (wanted - accel) * kStepMs / 1000.0;
        speed = std::max(0.0, speed + accel * kStepMs / 1000.0);
        if (speed == 0.0) accel = std::min(accel, 0.0);
        return c;
    }

    void beacon(int type, int optional, int signal = 0, float distance = 0.0f) {
        p.setBeaconData(BeaconData{type, signal, distance, optional});
    }

    double location() const { return in.location; }

    static constexpr int kStepMs = 20;
    double speed = 0.0;
    double accel = 0.0;
};

}  // namespace

// The pattern ATS in charge, the driver accelerates to 60 km/h and lets go: the TASC brakes
// the train to the stop point of the beacon 200 passed before departure and holds it there.
TEST(StopControl, TascStopsTheTrainUnderThePatternAts) {
    Train t;
    ASSERT_EQ(t.p.supervisor.activeSystems, kSystemPatternAts);
    const int stopPoint = 900;
    t.beacon(200, stopPoint * 10 + 1);
    t.readyToDrive();
    t.frame();
    EXPECT_EQ(t.panel[130], 1);
    EXPECT_EQ(t.panel[131], 0);

    t.p.setPower(3);
    while (t.speed < 60.0) t.run();
    t.p.setPower(0);

    int maxBrake = 0;
    bool sawRequest = false;
    for (int i = 0; i < 20000 && t.speed > 0.0; ++i) {
        const HandleCommand c = t.run();
        maxBrake = std::max(maxBrake, c.brake);
        if (t.panel[131] == 1 && t.panel[133] == 1) sawRequest = true;
    }
    EXPECT_EQ(t.speed, 0.0);
    EXPECT_NEAR(t.location(), stopPoint, 3.0);
    EXPECT_TRUE(sawRequest);
    EXPECT_GE(maxBrake, 3);
    EXPECT_LE(maxBrake, 8);

    // At the stand: two notches, shown as 4 on the TASC display.
    const HandleCommand held = t.frames(12, 0.0, Train::kStepMs);
    EXPECT_EQ(held.brake, 2);
    EXPECT_EQ(t.panel[130], 1);
    EXPECT_EQ(t.panel[131], 1);
    EXPECT_EQ(t.panel[132], 1);
    EXPECT_EQ(t.panel[133], 1);
    EXPECT_EQ(t.panel[134], 0);
    EXPECT_EQ(t.panel[135], 4);

    // The doors open: the higher notch for one frame, then two again.
    t.p.doorOpen();
    EXPECT_EQ(t.frame(0.0, Train::kStepMs).brake, 7);
    EXPECT_EQ(t.frame(0.0, Train::kStepMs).brake, 2);

    // Closing the doors without a new stop beacon ends the control at the point served.
    t.p.doorClose();
    EXPECT_EQ(t.frame(0.0, Train::kStepMs).brake, 0);
    EXPECT_EQ(t.panel[130], 0);
    EXPECT_EQ(t.panel[131], 0);
}

// Key 4 at a standstill with the brake at the emergency notch cancels the control until the
// doors open.
TEST(StopControl, CancelKey) {
    Train t;
    t.beacon(200, 300 * 10);
    t.readyToDrive();
    t.p.setPower(3);
    while (t.speed < 40.0) t.run();
    t.p.setPower(0);
    while (t.speed > 0.0) t.run();
    EXPECT_EQ(t.frames(6, 0.0, Train::kStepMs).brake, 2);

    t.p.setBrake(9);
    t.p.keyDown(4);
    t.p.keyUp(4);
    t.p.setBrake(0);
    t.frame(0.0, Train::kStepMs);
    EXPECT_EQ(t.frame(0.0, Train::kStepMs).brake, 0);
    EXPECT_EQ(t.p.supervisor.tasc.notch, 0);

    t.p.doorOpen();
    t.frame(0.0, Train::kStepMs);
    EXPECT_EQ(t.p.supervisor.tasc.cancelled, 0);
}

// Hoan.EnableTASC other than 1: the control is never active.
TEST(StopControl, TascDisabled) {
    PluginConfig c = stopControlConfig();
    c.hoanEnableTasc = 0;
    Rig r(c);
    r.p.setBeaconData(BeaconData{200, 0, 0.0f, 5000});
    r.readyToDrive();
    r.frame();
    EXPECT_FALSE(r.p.supervisor.tasc.isActive);
    EXPECT_EQ(r.panel[130], 0);
}

// Under the ATC alone, the ATO drives from the door closing to the stop point, where the TASC
// takes over the braking: the driver touches nothing after releasing the brake.
TEST(StopControl, AtoDrivesAndTascStopsUnderTheAtc) {
    Train t;
    t.beacon(100, 2);  // the line asks for the ATC
    t.p.setBrake(9);
    t.p.keyDown(10);  // the driver completes the change-over to ATC selection 1
    t.p.keyUp(10);
    ASSERT_EQ(t.p.supervisor.activeSystems, kSystemAtc);
    t.p.setSignal(22);  // 60 km/h
    const int stopPoint = 2000;
    t.beacon(120, 1);
    t.beacon(200, stopPoint * 10 + 1);
    t.readyToDrive();
    t.frames(12, 0.0, Train::kStepMs);
    EXPECT_EQ(t.panel[140], 1);
    EXPECT_EQ(t.panel[130], 0);  // the ATO's lamp instead of the TASC's

    int maxPower = 0;
    double maxSpeed = 0.0;
    bool shownPower = false;
    for (int i = 0; i < 60000 && !(t.speed == 0.0 && t.location() > 100.0); ++i) {
        const HandleCommand c = t.run();
        maxPower = std::max(maxPower, c.power);
        maxSpeed = std::max(maxSpeed, t.speed);
        if (t.panel[143] == 1) shownPower = true;
    }
    EXPECT_GE(maxPower, 1);
    EXPECT_LE(maxPower, 5);
    EXPECT_TRUE(shownPower);
    EXPECT_GT(maxSpeed, 50.0);
    EXPECT_LT(maxSpeed, 62.0);  // below the ATC's line, no ATC brake
    EXPECT_NEAR(t.location(), stopPoint, 3.0);
    const HandleCommand held = t.frames(12, 0.0, Train::kStepMs);
    EXPECT_EQ(held.brake, 2);
    EXPECT_EQ(held.power, 0);
    // The ATO's display shows the TASC's request while the ATO asks for nothing.
    EXPECT_EQ(t.panel[143], 2);
    EXPECT_EQ(t.panel[144], 0);
    EXPECT_EQ(t.panel[145], 4);
}

// Within 1 m of a code-1 stop point, nearly stopped and still decelerating, the next-stop
// lamp blinks again.
TEST(StopControl, NextStopLampBlinksAtTheStopPoint) {
    struct Case {
        int stopCode;
        double speed;
        double accel;
        double location;
        int time;
        int lamp;
    };
    const Case cases[] = {
        {1, 0.5, -1.0, 999.5, 36000600, 1},   // second half of the second: lit
        {1, 0.5, -1.0, 1000.5, 36000100, 0},  // first half: dark
        {1, 0.5, -1.0, 998.9, 36000600, 7},   // more than 1 m short: untouched
        {1, 1.0, -1.0, 999.5, 36000600, 7},   // not below 1 km/h
        {1, 0.5, 0.0, 999.5, 36000600, 7},    // not decelerating
        {2, 0.5, -1.0, 999.5, 36000600, 7},   // another stop code
    };
    for (const Case& c : cases) {
        ProtectionSupervisor s;
        s.activeSystems = kSystemPatternAts;
        s.onStopBeacon(200, 1000 * 10 + c.stopCode);
        s.onDoorClose(0.0);
        ASSERT_TRUE(s.tasc.isActive);
        s.stopLampBlinking = false;
        s.stopLamp = 7;
        VehicleState v;
        v.speed = c.speed;
        v.acceleration = c.accel;
        v.location = c.location;
        v.time = c.time;
        v.brakeNotches = 8;
        s.update(v, FrameCounter{1});
        EXPECT_EQ(s.stopLamp, c.lamp) << c.stopCode << " " << c.speed << " " << c.location;
    }
}

// Beacon 201 gives only a stop code; Initialize forgets the stop points and disarms the ATO.
TEST(StopControl, StopBeaconsAndInitialisation) {
    ProtectionSupervisor s;
    s.onStopBeacon(201, 5007);
    s.onDoorClose(0.0);
    EXPECT_FALSE(s.tasc.isActive);
    EXPECT_EQ(s.stopCode, 7);

    s.onStopBeacon(200, -5002);  // a point behind the train
    s.onDoorClose(0.0);
    EXPECT_FALSE(s.tasc.isActive);
    EXPECT_EQ(s.stopCode, -2);

    s.ato.onPermitBeacon(1);
    s.onStopBeacon(200, 5001);
    s.onDoorClose(0.0);
    EXPECT_TRUE(s.tasc.isActive);
    EXPECT_TRUE(s.ato.armed);
    EXPECT_DOUBLE_EQ(s.tasc.stopDistance(0.0), 500.0);
    s.onInitialize();
    EXPECT_FALSE(s.ato.armed);
    EXPECT_EQ(s.tasc.announcedPoint, 0);
    EXPECT_EQ(s.tasc.stopPoint, 0);
}
