// The simulator's train model against figures worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "run/train_dynamics.h"

namespace tovrin::sim {
namespace {

// Notch n gives n km/h/s of power, or n × 0.5 km/h/s of brake. With no running resistance and no
// brake cylinder lag, the results can be worked out by hand.
TrainSettings plainTrain() {
    TrainSettings t;
    t.brakeNotches = 8;
    t.powerNotches = 4;
    t.powerAcceleration = {1.0, 2.0, 3.0, 4.0};
    t.brakeDeceleration = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0};
    t.emergencyDeceleration = 5.0;
    t.balanceSpeed = 40.0;
    t.resistanceA = 0.0;
    t.resistanceB = 0.0;
    t.resistanceC = 0.0;
    t.bcTimeConstant = 0.0;
    return t;
}

// Runs until the train stands or maxS passes; returns the seconds taken.
double runUntilStanding(TrainDynamics& d, int brake, double maxS = 600.0) {
    // Uses 10 ms steps with power 0 and the reverser forward. The loop stops only when speed is
    // exactly 0.0, so the model must set the speed to zero at a stand. The time it returns is
    // therefore a multiple of the step.
    double t = 0.0;
    while (d.state().speed != 0.0 && t < maxS) {
        d.step(0.01, brake, 0, 1);
        t += 0.01;
    }
    return t;
}

TEST(TrainDynamics, AcceleratesByNotchAndFallsOffAboveBalanceSpeed) {
    TrainDynamics d(plainTrain(), StartSettings{0.0, 0.0, 0, 0, 1});
    // 500 steps of 0.02 s is 10 s. At notch 3, 3 km/h/s for 10 s gives 30 km/h.
    for (int i = 0; i < 500; ++i) d.step(0.02, 0, 3, 1);  // 10 s at 3 km/h/s
    EXPECT_NEAR(d.state().speed, 30.0, 1e-6);
    // The average speed of 15 km/h is 4.17 m/s, which over 10 s gives 41.67 m.
    EXPECT_NEAR(d.state().location, 0.5 * 30.0 / 3.6 * 10.0, 1e-6);
    // Above the 40 km/h balance speed, acceleration falls as balance speed over speed: notch 4 at
    // 80 km/h gives 4 × 40 / 80 = 2.
    EXPECT_DOUBLE_EQ(d.tractionAcceleration(4, 80.0), 2.0);  // 4 x 40 / 80
    EXPECT_GT(d.state().current, 0.0);
}

TEST(TrainDynamics, ReverserAndBrakeDecideTraction) {
    TrainDynamics back(plainTrain(), StartSettings{0.0, 0.0, 0, 0, -1});
    // Reverser -1 makes the speed negative: 1 s at notch 2 gives -2 km/h.
    back.step(1.0, 0, 2, -1);
    EXPECT_NEAR(back.state().speed, -2.0, 1e-9);
    TrainDynamics neutral(plainTrain(), StartSettings{});
    // With the reverser at 0, notch 4 gives no movement.
    neutral.step(1.0, 0, 4, 0);
    EXPECT_EQ(neutral.state().speed, 0.0);
    TrainDynamics braked(plainTrain(), StartSettings{});
    braked.step(1.0, 1, 4, 1);  // any brake cuts traction
    EXPECT_EQ(braked.state().speed, 0.0);
}

TEST(TrainDynamics, BrakingDistanceFollowsTheNotchDeceleration) {
    // From 60 km/h at 4 km/h/s: 60^2 / 7.2 / 4 = 125 m in 15 s, and the train stays stopped.
    TrainDynamics d(plainTrain(), StartSettings{0.0, 60.0, 0, 8, 1});
    // 60 km/h at 4 km/h/s takes 15 s. The 0.02 s tolerance allows for two 10 ms steps.
    EXPECT_NEAR(runUntilStanding(d, 8), 15.0, 0.02);
    EXPECT_NEAR(d.state().location, 125.0, 0.2);
    EXPECT_EQ(d.state().speed, 0.0);
    // Braking while standing must not push the train backwards.
    d.step(1.0, 8, 0, 1);
    EXPECT_EQ(d.state().speed, 0.0);
    EXPECT_DOUBLE_EQ(d.notchDeceleration(9), 5.0);  // the emergency notch
    EXPECT_DOUBLE_EQ(d.notchDeceleration(4), 2.0);
}

TEST(TrainDynamics, BrakeCylinderLagsTheCommand) {
    TrainSettings t = plainTrain();
    t.bcTimeConstant = 1.0;
    TrainDynamics d(t, StartSettings{0.0, 0.0, 0, 0, 0});
    for (int i = 0; i < 100; ++i) d.step(0.01, 8, 0, 0);
    // With a 1 s time constant, after 100 steps of 0.01 s the cylinder reaches about 63% of full
    // service. sapPressure, by contrast, goes straight to the target.
    EXPECT_NEAR(d.state().bcPressure, t.bcFullService * (1.0 - std::exp(-1.0)), 0.5);
    EXPECT_DOUBLE_EQ(d.state().sapPressure, t.bcFullService);
}

TEST(TrainDynamics, ResistanceSlowsACoastingTrainToAStand) {
    TrainSettings t = plainTrain();
    t.resistanceA = 0.5;
    TrainDynamics d(t, StartSettings{0.0, 10.0, 0, 0, 1});
    // Resistance A alone removes a constant 0.5 km/h/s, so 10 km/h falls to a stand in 20 s.
    EXPECT_NEAR(runUntilStanding(d, 0), 20.0, 0.02);
    EXPECT_EQ(d.state().speed, 0.0);
}

TEST(TrainDynamics, CompressorCyclesBetweenItsPressures) {
    TrainSettings t = plainTrain();
    t.bcTimeConstant = 0.5;
    // airUse takes air from the main reservoir with each brake application, so repeated
    // applications pull it down to mrLow, where the compressor starts.
    t.airUse = 0.3;
    t.mrLow = 780;
    t.mrHigh = 880;
    t.compressorRate = 10.0;
    TrainDynamics d(t, StartSettings{0.0, 0.0, 0, 0, 0});
    // Apply and release the brake until the reservoir falls below the cut-in pressure.
    int cycles = 0;
    // Each cycle is 3 s applied and 3 s released. The limit of 100 cycles ends the loop if the
    // compressor never starts.
    while (!d.state().compressorOn && cycles < 100) {
        for (int i = 0; i < 300; ++i) d.step(0.01, 8, 0, 0);
        for (int i = 0; i < 300; ++i) d.step(0.01, 0, 0, 0);
        ++cycles;
    }
    ASSERT_TRUE(d.state().compressorOn);
    EXPECT_LT(d.state().mrPressure, 880.0);
    // The compressor runs for at most 20 s. It must stop exactly at mrHigh, with the pressure held
    // at 880.
    for (int i = 0; i < 2000 && d.state().compressorOn; ++i) d.step(0.01, 0, 0, 0);
    EXPECT_FALSE(d.state().compressorOn);
    EXPECT_DOUBLE_EQ(d.state().mrPressure, 880.0);
}

TEST(TrainDynamics, RegeneratesWhileBrakingAtSpeedOnly) {
    TrainSettings t = plainTrain();
    // A time constant of 0 makes the current jump straight to its target within one step.
    t.currentTimeConstant = 0.0;
    TrainDynamics d(t, StartSettings{0.0, 50.0, 0, 3, 1});
    d.step(0.1, 3, 0, 1);
    // At 50 km/h, brake notch 3 regenerates a negative current of three times
    // regenCurrentPerNotch.
    EXPECT_DOUBLE_EQ(d.state().current, -3 * t.regenCurrentPerNotch);
    d.step(0.1, 9, 0, 1);  // the emergency brake is air only
    EXPECT_EQ(d.state().current, 0.0);
}

}  // namespace
}  // namespace tovrin::sim
