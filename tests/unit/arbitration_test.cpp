/*
 * Checks how the plug-in merges the driver's handles with the demands left by the protection
 * systems, ATO, TASC and cab buttons into the HandleCommand each frame returns, along with the
 * monitor's driverFollow value. Each case sets state on a fresh Driving rig, runs one or more
 * frames at a given speed, and reads the command and the panel and sound arrays. A demand set
 * between frames acts only at the next frame, and power depends on the previous frame's brake, so
 * the order of frames and settings matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// A rig with a protection system in charge, doors closed and the reverser forward, standing
// or moving at the given speed with the brake released.
struct Driving : Rig {
    // A system must be in charge: with activeSystems at 0, the brake is held at 9, as the "nobody
    // in charge" case shows.
    Driving() {
        p.supervisor.activeSystems = kSystemPatternAts;
        readyToDrive();
        frame();  // a frame with the brake released, so the power rule starts clear
    }
};

// The TASC braking with tascNotch while the armed ATO asks for atoNotch.
void tascAndAtoBraking(Plugin& p, int tascNotch, int atoNotch) {
    // ATO enable 1 lets the armed ATO's notch act. With 2, its brake request is ignored and the
    // next frame disarms it.
    p.config.hoanEnableAto = 1;
    p.applyConfig(p.config);
    p.supervisor.ato.armed = true;
    // A negative ATO notch is a brake request, so -3 asks for brake 3.
    p.supervisor.ato.notch = atoNotch;
    p.supervisor.tasc.braking = true;
    p.supervisor.tasc.notch = tascNotch;
}

TEST(Arbitration, BrakePrecedence) {
    struct Case {
        std::string name;
        std::function<void(Plugin&)> setUp;
        double speed;
        int brake;
        int follow;
    };
    // Going by the case names, brake 9 is the emergency brake and 8 full service. follow is the
    // driverFollow value expected after the frame.
    const Case cases[] = {
        {"driver's handle", [](Plugin& p) { p.setBrake(3); }, 30, 3, 1},
        {"vigilance emergency", [](Plugin& p) { p.vigilance.emergencyBrake = true; }, 30, 9, 0},
        {"speed-check emergency", [](Plugin& p) { p.supervisor.speedCheckAts.emergencyBrake = true; }, 30, 9, 0},
        {"pattern emergency", [](Plugin& p) { p.supervisor.patternAts.emergencyBrake = true; }, 30, 9, 0},
        {"ATC emergency demand", [](Plugin& p) { p.supervisor.atc.brakeDemand = 3; }, 30, 9, 0},
        {"nobody in charge", [](Plugin& p) { p.supervisor.activeSystems = 0; }, 30, 9, 0},
        {"ATC in charge without a selection", [](Plugin& p) { p.supervisor.activeSystems = kSystemAtc; }, 30, 9, 0},
        {"ATC in charge with selection 1",
         [](Plugin& p) {
             p.supervisor.activeSystems = kSystemAtc;
             p.supervisor.atc.selection1Lamp = 1;
         },
         30, 0, 1},
        {"handle at EB", [](Plugin& p) { p.setBrake(9); }, 30, 9, 0},
        {"ATC full service", [](Plugin& p) { p.supervisor.atc.brakeDemand = 2; }, 30, 8, 0},
        {"ATC full service beats the pattern ATS service brake",
         [](Plugin& p) {
             p.supervisor.atc.brakeDemand = 2;
             p.supervisor.patternAts.serviceBrake = true;
         },
         30, 8, 0},
        {"pattern service", [](Plugin& p) { p.supervisor.patternAts.serviceBrake = true; }, 30, 8, 0},
        {"speed-check service", [](Plugin& p) { p.supervisor.speedCheckAts.serviceBrake = true; }, 30, 8, 0},
        {"TASC braking",
         [](Plugin& p) {
             p.supervisor.tasc.braking = true;
             p.supervisor.tasc.notch = 3;
         },
         30, 3, 1},
        {"TASC braking below the handle",
         [](Plugin& p) {
             p.supervisor.tasc.braking = true;
             p.supervisor.tasc.notch = 3;
             p.setBrake(4);
         },
         30, 4, 1},
        {"ATO brake while moving",
         [](Plugin& p) {
             p.config.hoanEnableAto = 1;
             p.applyConfig(p.config);
             p.supervisor.ato.armed = true;
             p.supervisor.ato.notch = -2;
         },
         30, 2, 0},
        {"ATO brake at a standstill",
         [](Plugin& p) {
             p.config.hoanEnableAto = 1;
             p.applyConfig(p.config);
             p.supervisor.ato.armed = true;
             p.supervisor.ato.notch = -2;
         },
         0, 0, 1},
        {"ATO brake while the ATO may not run",
         [](Plugin& p) {
             p.config.hoanEnableAto = 2;
             p.applyConfig(p.config);
             p.supervisor.ato.armed = true;
             p.supervisor.ato.notch = -2;
         },
         30, 0, 1},
        // The TASC and the ATO both braking: the stronger request wins, a tie goes to the
        // TASC (the notch both ask for, with the ATO's driver-follow lamp off).
        {"TASC above the ATO's brake",
         [](Plugin& p) { tascAndAtoBraking(p, 3, -2); }, 30, 3, 0},
        {"ATO above the TASC's brake",
         [](Plugin& p) { tascAndAtoBraking(p, 3, -5); }, 30, 5, 0},
        {"TASC and ATO asking the same",
         [](Plugin& p) { tascAndAtoBraking(p, 3, -3); }, 30, 3, 0},
        {"TASC and ATO asking the same, the handle at that notch",
         [](Plugin& p) {
             tascAndAtoBraking(p, 3, -3);
             p.setBrake(3);
         },
         30, 3, 1},
        {"ATC half brake raises notch 3", [](Plugin& p) {
             // The ATC half brake raises a handle below 4 to 4, and leaves a stronger handle such
             // as 5 as it is.
             p.supervisor.atc.brakeDemand = 1;
             p.setBrake(3);
         }, 30, 4, 1},
        {"ATC half brake leaves notch 5", [](Plugin& p) {
             p.supervisor.atc.brakeDemand = 1;
             p.setBrake(5);
         }, 30, 5, 1},
        {"ATC half brake with the log on", [](Plugin& p) {
             p.supervisor.atc.brakeDemand = 1;
             p.log.open(1, "");  // switched on, no file
         }, 30, 4, 0},
    };
    // Each case uses a fresh rig, so no demand or config from an earlier case carries over.
    for (const Case& c : cases) {
        Driving r;
        c.setUp(r.p);
        const HandleCommand cmd = r.frame(c.speed);
        EXPECT_EQ(cmd.brake, c.brake) << c.name;
        EXPECT_EQ(r.p.monitor.driverFollow, c.follow) << c.name;
    }
}

TEST(Arbitration, EmergencySourceLoopsTheBellAndBlinksTheBrakeLamp) {
    Driving r;
    r.p.supervisor.patternAts.emergencyBrake = true;
    // frame's second argument advances the clock in milliseconds from this whole-second start. So
    // 200 and then 400 give 600 ms, and lamp 12 is off at 200 ms and on at 600 ms.
    r.in.time = 36000000;
    r.frame(30.0, 200);  // 200 ms into the second
    EXPECT_EQ(r.sound[0], 0);
    EXPECT_EQ(r.panel[12], 0);
    r.frame(30.0, 400);  // 600 ms
    EXPECT_EQ(r.panel[12], 1);
    // The bell keeps looping after the source clears by other means.
    r.p.supervisor.patternAts.emergencyBrake = false;
    r.frame(30.0);
    EXPECT_EQ(r.sound[0], 0);
}

TEST(Arbitration, ADemandActsFromTheNextFrame) {
    Driving r;
    EXPECT_EQ(r.frame(30.0).brake, 0);
    r.p.supervisor.patternAts.serviceBrake = true;  // as a device would leave it in a frame
    // handleCommands still holds the previous frame's result. The demand is picked up by the next
    // frame, which also lights lamp 12.
    EXPECT_EQ(r.p.handleCommands.brake, 0);
    EXPECT_EQ(r.frame(30.0).brake, 8);
    EXPECT_EQ(r.panel[12], 1);
    r.p.supervisor.patternAts.serviceBrake = false;
    EXPECT_EQ(r.frame(30.0).brake, 0);
}

TEST(Arbitration, PowerRules) {
    Driving r;
    r.p.setPower(4);
    EXPECT_EQ(r.frame(30.0).power, 4);
    // The frame after one with any brake command has no power, even with the brake released.
    r.p.setBrake(2);
    // The brake of 2 appears at once, but power stays 4 because the frame before had no brake.
    // After release, one frame gives power 0 and the next restores 4.
    const HandleCommand braking = r.frame(30.0);
    EXPECT_EQ(braking.brake, 2);
    EXPECT_EQ(braking.power, 4);  // the previous frame's brake was 0
    r.p.setBrake(0);
    EXPECT_EQ(r.frame(30.0).power, 0);
    EXPECT_EQ(r.frame(30.0).power, 4);
    // Doors open: no power and no reverser whatever the handles.
    r.p.doorOpen();
    // At standstill with the doors open, power and reverser are 0 and driverFollow reads 1.
    const HandleCommand open = r.frame(0.0);
    EXPECT_EQ(open.power, 0);
    EXPECT_EQ(open.reverser, 0);
    EXPECT_EQ(r.p.monitor.driverFollow, 1);
}

TEST(Arbitration, AtoPowerAboveTheHandle) {
    Driving r;
    r.p.config.hoanEnableAto = 1;
    r.p.applyConfig(r.p.config);
    r.p.supervisor.ato.armed = true;
    r.p.supervisor.ato.notch = 3;
    r.p.setPower(1);
    // The higher of the ATO notch and the handle is used. ATO 3 over handle 1 gives 3 with follow
    // 0, and handle 4 over ATO 3 gives 4 with follow 1.
    EXPECT_EQ(r.frame(30.0).power, 3);
    EXPECT_EQ(r.p.monitor.driverFollow, 0);
    r.p.setPower(4);
    EXPECT_EQ(r.frame(30.0).power, 4);
    EXPECT_EQ(r.p.monitor.driverFollow, 1);
}

TEST(Arbitration, EnablesClearTheAtoAndTasc) {
    Driving r;
    r.p.config.hoanEnableAto = 2;
    r.p.config.hoanEnableTasc = 0;
    r.p.applyConfig(r.p.config);
    r.p.supervisor.ato.armed = true;
    r.p.supervisor.tasc.isActive = true;
    // One frame is enough for enable 2 to disarm the ATO and for TASC enable 0 to deactivate the
    // TASC.
    r.frame();
    EXPECT_FALSE(r.p.supervisor.ato.armed);
    EXPECT_FALSE(r.p.supervisor.tasc.isActive);
}

TEST(Arbitration, ReverserFollowsTheHandleUnlessCutOrDoorsOpen) {
    Driving r;
    r.p.setReverser(-1);
    EXPECT_EQ(r.frame().reverser, -1);
    // Panel slot 2 shows the reverser out of neutral. The cut forces reverser 0 in the command.
    EXPECT_EQ(r.panel[2], 1);
    r.p.cab.reverserCut.cutActive = true;
    EXPECT_EQ(r.frame().reverser, 0);
    r.p.setReverser(0);
    r.frame();
    EXPECT_EQ(r.panel[2], 0);
}

TEST(Arbitration, StandstillButton) {
    struct Case {
        int handle;
        int brake;
        int power;
    };
    // Handles 0, 1 and 2 become brakes 5, 6 and 7 with no power. Handles 3 and 4 become 4 with
    // power kept at 4, and 9 stays 9.
    const Case cases[] = {{0, 5, 0}, {1, 6, 0}, {2, 7, 0}, {3, 4, 4}, {4, 4, 4}, {9, 9, 4}};
    for (const Case& c : cases) {
        Driving r;
        r.p.setPower(4);
        r.p.setBrake(c.handle);
        r.p.cab.standstillButton.pressed = 1;
        r.frame(0.0);  // power rule sees the previous frame's brake
        // Clearing the stored brake means the power rule sees no earlier brake, so the second
        // frame's power depends on the button and handle alone.
        r.p.handleCommands.brake = 0;
        const HandleCommand cmd = r.frame(0.0);
        EXPECT_EQ(cmd.brake, c.brake) << "handle " << c.handle;
        EXPECT_EQ(cmd.power, c.power) << "handle " << c.handle;
    }
    // Moving: the button does nothing.
    Driving moving;
    moving.p.cab.standstillButton.pressed = 1;
    EXPECT_EQ(moving.frame(10.0).brake, 0);
    // It even overrides the emergency brake held while no system is in charge.
    Driving held;
    held.p.supervisor.activeSystems = 0;
    held.p.cab.standstillButton.pressed = 1;
    // Without a system in charge the brake would be 9, but the button at standstill gives 5 and no
    // power.
    const HandleCommand cmd = held.frame(0.0);
    EXPECT_EQ(cmd.brake, 5);
    EXPECT_EQ(cmd.power, 0);
}

TEST(Arbitration, PrsDecreaseHoldsNotchFourEvenUnderAnEmergencyDemand) {
    Driving r;
    r.p.config.vehiclePrsDecrease = 1;
    r.p.applyConfig(r.p.config);
    r.p.sounds.brakeAirCues.emergencyReleaseHold = true;
    r.p.supervisor.patternAts.emergencyBrake = true;
    // With the decrease setting on and the release hold set, the emergency demand becomes 4 and
    // driverFollow reads 1. With the setting off, the next frame gives 9.
    EXPECT_EQ(r.frame(30.0).brake, 4);
    EXPECT_EQ(r.p.monitor.driverFollow, 1);
    r.p.config.vehiclePrsDecrease = 0;
    r.p.applyConfig(r.p.config);
    EXPECT_EQ(r.frame(30.0).brake, 9);
}

TEST(Arbitration, EmergencyHandleAtAStandstillClearsTheAtcDemand) {
    Driving r;
    r.p.supervisor.atc.brakeDemand = 2;
    r.frame(10.0);
    // setBrake acts on the demand at once, without a frame, judging by the last frame's speed. At
    // 8 after a moving frame the demand stays; at 9 after a standstill frame it is cleared.
    r.p.setBrake(8);  // moving: the demand stays
    EXPECT_EQ(r.p.supervisor.atc.brakeDemand, 2);
    r.frame(0.0);
    r.p.setBrake(9);
    EXPECT_EQ(r.p.supervisor.atc.brakeDemand, 0);
}

}  // namespace
