/*
 * Checks the cab's state devices on a Driving rig held at a fixed speed: the constant-speed
 * command armed by a power-handle gesture, the reverser cut on key 14, the switches on keys 11 and
 * 15, the standstill button, the first-notch lamp and the traction lamps. run() repeats frames at
 * the rig's stored speed, which tests change between frames through r.speed.
 */
#include <gtest/gtest.h>

#include "common/sound_command.h"
#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// Defaults with EB disabled, used by every Driving rig unless a test passes its own config.
PluginConfig withoutVigilance() {
    PluginConfig c = PluginConfig::defaults();
    c.ebEnabled = 0;
    return c;
}

// A 5-notch train with a protection system in charge, doors closed, reverser forward and
// the brake released, at the given speed.
struct Driving : Rig {
    explicit Driving(double speed = 0.0, PluginConfig c = withoutVigilance())
        : Rig(c), speed(speed) {
        p.supervisor.activeSystems = kSystemPatternAts;
        readyToDrive();
        frame(speed);
    }
    HandleCommand run(int n) { return frames(n, speed); }
    double speed;
};

// Full power to arm, then down to notch 4 and, after `pauseMs` there, to notch 3.
int engageAfterGesture(Driving& r, int pauseFrames) {
    // The value returned is vehicle.time of the last frame run, since notch 3 is only set here and
    // not yet framed.
    r.p.setPower(5);
    r.run(3);
    r.p.setPower(4);
    r.run(pauseFrames);
    r.p.setPower(3);
    return r.p.vehicle.time;
}

TEST(ConstantSpeed, GestureEngagesAfterOnePointOneSecondsOnNotchThree) {
    Driving r(40.0);
    const int atThree = engageAfterGesture(r, 1);
    HandleCommand c{};
    // With a one-frame pause on notch 4, each frame up to 1100 ms after the move to notch 3
    // commands 2, and the next one commands 1.
    while (r.p.vehicle.time - atThree < 1100) {
        c = r.run(1);
        EXPECT_EQ(c.constantSpeed, 2) << r.p.vehicle.time - atThree;
    }
    c = r.run(1);
    EXPECT_EQ(c.constantSpeed, 1);
    EXPECT_EQ(r.panel[1], 0);  // the lamp shows the previous frame's command
    r.run(1);
    EXPECT_EQ(r.panel[1], 1);

    // Moving up to notch 4 switches it off 1.5 s after the last frame on notch 3.
    const int lastOn = r.p.vehicle.time;
    r.p.setPower(4);
    while (r.p.vehicle.time - lastOn < 1500) EXPECT_EQ(r.run(1).constantSpeed, 1);
    EXPECT_EQ(r.run(1).constantSpeed, 2);
}

TEST(ConstantSpeed, PauseOnNotchFourDisarms) {
    Driving r(40.0);
    // Five frames (500 ms) on notch 4 keep the command at 2, whereas the one-frame pause in the
    // previous test engages it.
    engageAfterGesture(r, 5);  // 0.5 s on notch 4
    for (int i = 0; i < 30; ++i) EXPECT_EQ(r.run(1).constantSpeed, 2);
}

TEST(ConstantSpeed, ComingUpFromNotchTwoDisarms) {
    Driving r(40.0);
    r.p.setPower(5);
    r.run(3);
    // Coming down to 2 instead of 4 before notch 3 gives no engagement.
    r.p.setPower(2);
    r.run(2);
    r.p.setPower(3);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(r.run(1).constantSpeed, 2);
}

TEST(ConstantSpeed, BrakeOutputSwitchesItOff) {
    Driving r(40.0);
    engageAfterGesture(r, 1);
    r.run(13);
    ASSERT_EQ(r.p.handleCommands.constantSpeed, 1);
    // Brake notch 2 clears both the command and the armed flag within 1700 ms.
    r.p.setBrake(2);
    const int braked = r.p.vehicle.time;
    while (r.p.vehicle.time - braked < 1700) r.run(1);
    EXPECT_EQ(r.p.handleCommands.constantSpeed, 2);
    EXPECT_FALSE(r.p.cab.constantSpeed.armed);
}

TEST(ReverserCut, KeyFourteenOnlyAtAStandstill) {
    Driving r(30.0);
    r.p.keyDown(14);
    r.p.keyUp(14);
    // At 30 km/h the key changes neither lamp 59 nor cue 34.
    r.run(1);
    EXPECT_EQ(r.panel[59], 0);
    EXPECT_EQ(r.sound[34], kSoundUnchanged);

    r.speed = 0.0;
    r.run(1);
    r.p.keyDown(14);
    r.p.keyDown(14);  // auto-repeat does not toggle again
    r.p.keyUp(14);
    r.run(1);
    EXPECT_EQ(r.panel[59], 1);
    EXPECT_EQ(r.sound[34], kSoundPlayOnce);
    r.run(1);
    EXPECT_EQ(r.sound[34], kSoundUnchanged);
}

TEST(ReverserCut, CoastingWithLittleCurrentGetsANeutralReverser) {
    const struct {
        float current;
        int reverser;
    } cases[] = {{150.0f, 0}, {200.0f, 0}, {250.0f, 1}};
    // Coasting at 40 km/h with the cut on, currents of 150 and 200 give a neutral reverser, while
    // 250 keeps it forward.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        Driving r;
        r.p.keyDown(14);
        r.p.keyUp(14);
        r.speed = 40.0;
        r.in.current = c.current;
        r.run(1);                                  // the cut is decided here ...
        EXPECT_EQ(r.run(1).reverser, c.reverser);  // ... and acts in the next frame
    }
}

TEST(CabSwitches, KeysElevenAndFifteenToggleOnTheFirstPressOnly) {
    Driving r;
    EXPECT_EQ(r.panel[7], 1);  // switched on by the start-up of the protection equipment
    r.p.keyDown(11);
    r.p.keyDown(11);
    r.p.keyDown(15);  // key 11 still held: no toggle
    r.p.keyUp(11);
    r.run(1);
    EXPECT_EQ(r.panel[0], 1);
    EXPECT_EQ(r.sound[2], kSoundPlayOnce);
    EXPECT_EQ(r.panel[7], 1);
    EXPECT_EQ(r.sound[35], kSoundUnchanged);
    r.p.keyDown(15);
    r.p.keyUp(15);
    // A fresh press of 15 toggles lamp 7 off and plays cue 35, while cue 2 is not repeated.
    r.run(1);
    EXPECT_EQ(r.panel[7], 0);
    EXPECT_EQ(r.sound[35], kSoundPlayOnce);
    EXPECT_EQ(r.sound[2], kSoundUnchanged);

    PluginConfig off = withoutVigilance();
    off.hoanInitialState = 0;
    // With InitialState 0 the protection stays off at start, so lamp 7 starts unlit.
    Rig standby(off);
    standby.frame();
    EXPECT_EQ(standby.panel[7], 0);
}

TEST(StandstillButton, LampAndSoundsAnywhereBrakeOnlyAtAStandstill) {
    Driving r(30.0);
    r.p.keyDown(13);
    HandleCommand c = r.run(1);
    EXPECT_EQ(r.panel[3], 1);
    EXPECT_EQ(r.sound[36], kSoundPlayOnce);
    // At 30 km/h the button lights lamp 3 and plays cue 36 without braking; at a standstill the
    // brake command becomes 5 on the second frame.
    EXPECT_EQ(c.brake, 0);
    r.speed = 0.0;
    r.run(1);
    EXPECT_EQ(r.run(1).brake, 5);
    r.p.keyUp(13);
    c = r.run(1);
    EXPECT_EQ(r.panel[3], 0);
    EXPECT_EQ(r.sound[37], kSoundPlayOnce);
    EXPECT_EQ(r.sound[36], kSoundUnchanged);
}

TEST(FirstNotchLamp, LightsAboveThirtyWithNotchOneAndAStillHandle) {
    Driving r(40.0);
    r.p.setBrake(1);
    const int moved = r.p.vehicle.time;
    r.run(3);  // 300 ms: not yet
    EXPECT_EQ(r.panel[8], 0);
    r.run(1);
    EXPECT_EQ(r.p.vehicle.time - moved, 400);
    EXPECT_EQ(r.panel[8], 1);
    // At exactly 30 km/h the lamp goes out, so the speed must be above 30.
    r.speed = 30.0;
    r.run(1);
    EXPECT_EQ(r.panel[8], 0);
}

TEST(TractionLamps, FollowCurrentReverserDoorsAndFullStep) {
    PluginConfig c = withoutVigilance();
    c.kaijiFullStep[2] = 35;  // notch 3
    Driving r(36.0, c);
    r.p.setPower(3);
    r.in.current = 300.0f;
    r.run(2);
    EXPECT_EQ(r.panel[4], 1);
    EXPECT_EQ(r.panel[9], 1);
    EXPECT_EQ(r.panel[10], 0);
    EXPECT_EQ(r.panel[6], 1);
    EXPECT_EQ(r.panel[14], 0);
    r.speed = 35.0;  // not above the setting
    r.in.current = -50.0f;
    r.p.setReverser(-1);
    r.run(1);
    EXPECT_EQ(r.panel[4], 0);
    EXPECT_EQ(r.panel[9], 0);
    EXPECT_EQ(r.panel[10], 1);
    EXPECT_EQ(r.panel[14], 1);
    // A neutral reverser with no active system changes lamp 14 to 2 and clears lamp 6.
    r.p.setReverser(0);
    r.p.supervisor.activeSystems = 0;
    r.run(1);
    EXPECT_EQ(r.panel[14], 2);
    EXPECT_EQ(r.panel[6], 0);
}

}  // namespace
