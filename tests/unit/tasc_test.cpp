#include "protection/tasc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace tovrin;

namespace {

constexpr int kBrakeNotches = 8;

// A TASC with its inputs, stepped frame by frame as the supervisor does.
struct TascRig {
    TascRig() {
        v.brakeNotches = kBrakeNotches;
        v.emergencyNotch = kBrakeNotches + 1;
        v.doorsClosed = true;
        v.time = 36000000;  // 10:00, an even time
        frame.start();
    }

    // A stop point `ahead` metres in front of the train, taken at a door closing.
    void target(int ahead) {
        tasc.setTarget(static_cast<int>(v.location) + ahead);
        tasc.onDoorClose(v.location);
    }

    // Braking with the given notch at a standstill-free speed, the stop point `ahead` m away.
    void braking(double speed, int notch, int ahead) {
        v.speed = speed;
        target(ahead);
        tasc.braking = true;
        tasc.notch = notch;
    }

    void step(double patternLimitTenths = 0.0, bool atoArmed = false) {
        tasc.step(v, frame, patternLimitTenths, atoArmed);
    }

    // One step with the frame counter at the given value.
    void stepAt(std::uint32_t frameValue, double patternLimitTenths = 0.0) {
        frame.value = frameValue;
        step(patternLimitTenths);
    }

    VehicleState v;
    FrameCounter frame;
    Tasc tasc;
};

}  // namespace

// A whole stop from 60 km/h with a brake that answers each notch with 0.35 km/h/s, reached
// with a lag of about a second: the lag makes the first notches too weak, so the overrun rule
// has to step in before the control settles.
TEST(Tasc, StopFrom60WithLaggingBrake) {
    TascRig r;
    r.v.speed = 60.0;
    r.target(600);
    const int stepMs = 20;
    const double frameRun = 60.0 / 3.6 * stepMs / 1000.0;
    double decel = 0.0;
    double brakingStartedAt = -1.0, firstNotchAt = -1.0, overrunAt = -1.0, overrunSpeed = 0.0;
    int firstNotch = 0;
    for (int i = 0; i < 20000 && r.v.speed > 0.0; ++i) {
        const double left = r.tasc.stopDistance(r.v.location);
        const double speed = r.v.speed;
        r.step();
        if (brakingStartedAt < 0 && r.tasc.braking) brakingStartedAt = left;
        if (firstNotchAt < 0 && r.tasc.notch != 0) {
            firstNotchAt = left;
            firstNotch = r.tasc.notch;
        }
        if (overrunAt < 0 && r.tasc.notch == kBrakeNotches) {
            overrunAt = left;
            overrunSpeed = speed;
        }
        const int applied = r.tasc.braking ? r.tasc.notch : 0;
        decel += (0.35 * applied - decel) * stepMs / 1000.0;
        const double newSpeed = std::max(0.0, speed - decel * stepMs / 1000.0);
        r.v.acceleration = (newSpeed - speed) / stepMs * 1000.0;
        r.v.location += (speed + newSpeed) / 2 / 3.6 * stepMs / 1000.0;
        r.v.speed = newSpeed;
        r.v.time += stepMs;
        r.frame.advance();
    }
    // Braking starts as the stopping distance at 1.5 km/h/s (333.3 m) exceeds the distance.
    EXPECT_LT(brakingStartedAt, 3600 / 7.2 / 1.5);
    EXPECT_GT(brakingStartedAt, 3600 / 7.2 / 1.5 - frameRun);
    // The first notch, 3, comes in the first frame under 217.4 m (2.3 km/h/s at 60 km/h).
    EXPECT_EQ(firstNotch, 3);
    EXPECT_LT(firstNotchAt, 3600 / 7.2 / 2.3);
    EXPECT_GT(firstNotchAt, 3600 / 7.2 / 2.3 - frameRun);
    // The overrun rule asks for the full service brake only under 192.3 m, above 20 km/h.
    ASSERT_GT(overrunAt, 0.0);
    EXPECT_LT(overrunAt, 3600 / 7.2 / 2.6);
    EXPECT_LT(overrunAt, overrunSpeed * overrunSpeed / 7.2 / 2.6);
    EXPECT_GT(overrunSpeed, 20.0);
    // At the stand: close to the point, holding two notches.
    EXPECT_EQ(r.v.speed, 0.0);
    EXPECT_NEAR(r.tasc.stopDistance(r.v.location), 0.0, 5.0);
    r.v.acceleration = 0.0;
    for (int i = 0; i < 200; ++i) {
        r.step();
        r.frame.advance();
    }
    EXPECT_TRUE(r.tasc.braking);
    EXPECT_EQ(r.tasc.notch, 2);
}

// Releasing a notch when the train decelerates more than it needs: below 20 km/h a notch of 1
// goes to 0 only once the distance left exceeds the stopping distance by more than the margin,
// max(15 / 20, 0.5) = 0.75 m; above 20 km/h notches 1 and 2 go straight to 0.
TEST(Tasc, ReleaseFloorAndMargin) {
    struct Case {
        double speed;
        double decel;
        int ahead;
        int notch;
        int expected;
    };
    // At 15 km/h and 1.25 km/h/s the stopping distance is 25 m; at 30 km/h and 2.5 km/h/s, 50 m.
    const Case cases[] = {
        {15.0, 1.25, 26, 1, 0},  // 26 - 0.75 > 25: released to 0
        {15.0, 1.25, 25, 1, 1},  // within the margin: kept
        {15.0, 1.25, 26, 2, 1},  // 2 is at or above the floor 1: one notch less
        {30.0, 2.5, 60, 1, 0},   // floor 3 above 20 km/h
        {30.0, 2.5, 60, 2, 0},  {30.0, 2.5, 60, 3, 2}, {30.0, 2.5, 60, 5, 4},
        {30.0, 2.5, 51, 5, 5},  // margin 30 / 10 = 3 m with more than 3 notches: kept
        {30.0, 2.5, 54, 3, 3},  // margin 30 / 5 = 6 m with 3 notches: kept
    };
    for (const Case& c : cases) {
        TascRig r;
        r.braking(c.speed, c.notch, c.ahead);
        r.v.acceleration = -c.decel;
        r.stepAt(360);  // a multiple of every interval
        EXPECT_EQ(r.tasc.notch, c.expected)
            << c.speed << " km/h, notch " << c.notch << ", " << c.ahead << " m";
    }
}

// Accelerating while braking: one more notch at each evaluation, up to the highest service
// notch; between evaluations the notch stays.
TEST(Tasc, AcceleratingTrainGetsMoreNotches) {
    TascRig r;
    r.braking(15.0, 6, 200);
    r.v.acceleration = 0.5;
    r.stepAt(59);
    EXPECT_EQ(r.tasc.notch, 6);
    r.stepAt(60);
    EXPECT_EQ(r.tasc.notch, 7);
    r.stepAt(120);
    EXPECT_EQ(r.tasc.notch, 8);
    r.stepAt(180);
    EXPECT_EQ(r.tasc.notch, 8);
}

// The evaluation interval follows the clock: 30 or 60 frames at low speed by its parity, 60,
// 90 or 120 above 20 km/h by its remainder of 3. A clock before midnight takes the remainder
// non-negative, so the interval is never 0 (the frame counter's remainder by 0 would trap).
TEST(Tasc, EvaluationIntervalFromTheClock) {
    struct Case {
        double speed;
        int time;
        std::uint32_t interval;
    };
    const Case cases[] = {
        {15.0, 36000000, 30}, {15.0, 36000001, 60}, {15.0, -1, 60},        {15.0, -2, 30},
        {30.0, 36000000, 60}, {30.0, 36000001, 90}, {30.0, 36000002, 120}, {30.0, -1, 120},
        {30.0, -2, 90},       {30.0, -3, 60},
    };
    for (const Case& c : cases) {
        // Accelerating, so that every evaluation adds a notch and shows itself.
        TascRig r;
        r.braking(c.speed, 3, 1000);
        r.v.acceleration = 0.5;
        r.v.time = c.time;
        int evaluations = 0;
        std::uint32_t first = 0;
        for (std::uint32_t f = 1; f <= 360; ++f) {
            const int before = r.tasc.notch;
            r.stepAt(f);
            if (r.tasc.notch != before) {
                ++evaluations;
                if (first == 0) first = f;
            }
        }
        EXPECT_EQ(first, c.interval) << c.speed << " km/h at time " << c.time;
        EXPECT_EQ(evaluations, std::min<int>(360 / c.interval, kBrakeNotches - 3))
            << c.speed << " km/h at time " << c.time;
    }
}

// Under the ATC stop pattern the notch is raised in every frame, evaluated or not, to keep a
// margin below the pattern's limit.
TEST(Tasc, PatternGuard) {
    struct Case {
        double tenths;
        double speed;
        int notch;
        int expected;
    };
    const Case cases[] = {
        {300.0, 26.0, 1, 3},  // 30 km/h pattern: above 25 km/h at least 3 notches
        {300.0, 26.0, 5, 5}, {300.0, 25.0, 1, 1}, {300.0, 27.5, 1, 3},
        {100.0, 7.5, 1, 2},  // not above 100 tenths: the 2-notch rule, above 7 km/h
        {100.0, 7.0, 1, 1},  {75.0, 5.0, 1, 1},  // 7.5 km/h floor of the pattern: no guard
        {0.0, 60.0, 1, 1},
    };
    for (const Case& c : cases) {
        TascRig r;
        r.braking(c.speed, c.notch, 1000);
        r.v.acceleration = -0.5;
        r.stepAt(7, c.tenths);  // not an evaluation frame
        EXPECT_EQ(r.tasc.notch, c.expected) << c.tenths << " tenths at " << c.speed << " km/h";
    }

    // Braking at 26 km/h in a 30 km/h pattern, decelerating more than needed: the evaluations
    // release a notch, the guard puts it back in the same frame.
    TascRig r;
    r.braking(26.0, 3, 1000);
    r.v.acceleration = -1.0;
    for (std::uint32_t f = 1; f <= 400; ++f) {
        r.stepAt(f, 300.0);
        ASSERT_GE(r.tasc.notch, 3) << "frame " << f;
    }
}

TEST(Tasc, CancelKeyHoldsTheNotchAtZeroUntilTheDoorsOpen) {
    TascRig r;
    r.braking(30.0, 4, 100);
    r.stepAt(6);
    EXPECT_EQ(r.tasc.displayMode, 1);
    r.tasc.onCancelKey();
    for (std::uint32_t f = 7; f <= 60; ++f) {
        r.stepAt(f, 300.0);
        ASSERT_EQ(r.tasc.notch, 0);
    }
    // The display is frozen as it was.
    EXPECT_EQ(r.tasc.displayMode, 1);
    EXPECT_EQ(r.tasc.displayUnits, 8);

    r.v.speed = 0.0;
    r.tasc.onDoorOpen(kBrakeNotches);
    r.stepAt(61);
    EXPECT_EQ(r.tasc.cancelled, 0);
    EXPECT_EQ(r.tasc.notch, 2);  // holding at the stand again
}

TEST(Tasc, DoorEvents) {
    // A point just announced 3 m ahead is not taken.
    TascRig idle;
    idle.target(3);
    EXPECT_FALSE(idle.tasc.isActive);
    EXPECT_EQ(idle.tasc.stopDistance(idle.v.location), 0.0);

    TascRig r;
    r.v.location = 1000.0;
    r.target(400);
    EXPECT_TRUE(r.tasc.isActive);
    EXPECT_DOUBLE_EQ(r.tasc.stopDistance(r.v.location), 400.0);

    // A new beacon while the stop is controlled waits for the next door closing.
    r.tasc.setTarget(2500);
    EXPECT_DOUBLE_EQ(r.tasc.stopDistance(r.v.location), 400.0);

    // At the stand the doors open: the higher notch for one frame, then holding again.
    r.v.location = 1400.0;
    r.tasc.braking = true;
    r.tasc.notch = 2;
    r.tasc.onDoorOpen(kBrakeNotches);
    EXPECT_EQ(r.tasc.notch, kBrakeNotches - 1);
    r.step();
    EXPECT_EQ(r.tasc.notch, 2);

    // Closing the doors takes the point announced meanwhile and clears the braking.
    r.tasc.onDoorClose(r.v.location);
    EXPECT_TRUE(r.tasc.isActive);
    EXPECT_FALSE(r.tasc.braking);
    EXPECT_EQ(r.tasc.notch, 0);
    EXPECT_DOUBLE_EQ(r.tasc.stopDistance(r.v.location), 1100.0);

    // Served and no new beacon since: the next door closing ends the control.
    r.v.location = 2500.0;
    r.tasc.onDoorClose(r.v.location);
    EXPECT_FALSE(r.tasc.isActive);
}

TEST(Tasc, DisplayEverySixFrames) {
    TascRig r;
    r.braking(30.0, 3, 1000);
    r.v.acceleration = -0.8;
    r.stepAt(5);
    EXPECT_EQ(r.tasc.displayMode, 0);
    EXPECT_EQ(r.tasc.displayTens, 10);
    r.stepAt(6);
    EXPECT_EQ(r.tasc.displayMode, 1);
    EXPECT_EQ(r.tasc.displayTens, 0);
    EXPECT_EQ(r.tasc.displayUnits, 6);

    r.tasc.notch = 5;
    r.stepAt(12);
    EXPECT_EQ(r.tasc.displayTens, 1);
    EXPECT_EQ(r.tasc.displayUnits, 0);

    // With the ATO driving, the ATO's display shows the request instead.
    r.tasc.step(r.v, FrameCounter{18}, 0.0, true);
    EXPECT_EQ(r.tasc.displayMode, 0);
    EXPECT_EQ(r.tasc.displayUnits, 10);

    // Initialisation blanks the display and forgets the points.
    r.tasc.stopPoint = 5;
    r.tasc.initialize();
    EXPECT_EQ(r.tasc.displayTens, 10);
    EXPECT_EQ(r.tasc.stopPoint, 0);
    EXPECT_EQ(r.tasc.announcedPoint, 0);
}

// Hostile host values give defined results.
TEST(Tasc, HostileValues) {
    TascRig r;
    r.v.brakeNotches = -2147483647 - 1;
    r.braking(30.0, 3, 100);
    r.v.acceleration = 1.0;
    r.tasc.overrunFlag = true;
    r.stepAt(360);  // overrun: the notch count as it is
    r.stepAt(720);  // notch - 4 wraps instead of overflowing
    r.v.speed = std::numeric_limits<double>::quiet_NaN();
    r.v.location = std::numeric_limits<double>::infinity();
    r.v.time = -2147483647 - 1;
    for (std::uint32_t f = 1; f <= 12; ++f) r.stepAt(f);
    SUCCEED();
}
