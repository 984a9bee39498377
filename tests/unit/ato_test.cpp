#include "protection/ato.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

using namespace tovrin;

namespace {

constexpr int kBrakeNotches = 8;
constexpr int kPowerNotches = 5;

// An armed ATO under a 45 km/h ATC limit, doors closed, the announced point far away.
struct AtoRig {
    AtoRig() {
        v.brakeNotches = kBrakeNotches;
        v.emergencyNotch = kBrakeNotches + 1;
        v.powerNotches = kPowerNotches;
        v.doorsClosed = true;
        v.time = 36000000;  // an even time
        frame.start();
        ato.onPermitBeacon(1);
        ato.onDoorClose();
        ato.onSignalBeacon(20, 5000.0, 50.0);
    }

    void update() { ato.update(v, frame, atcLimit, patternLimitTenths, tascBraking, tascNotch); }
    void updateAt(std::uint32_t frameValue) {
        frame.value = frameValue;
        update();
    }

    VehicleState v;
    FrameCounter frame;
    Ato ato;
    double atcLimit = 45.0;
    double patternLimitTenths = 0.0;
    bool tascBraking = false;
    int tascNotch = 0;
};

}  // namespace

// Standing with the brake released and 43 km/h to go for: every evaluation adds a power notch,
// up to the power notch count, with 60 or 90 frames between evaluations by the clock's parity.
TEST(Ato, StartingStepsUpToThePowerNotchCount) {
    AtoRig r;
    r.v.time = 36000001;  // odd: the first interval is 90 frames
    int evaluations = 0;
    for (std::uint32_t f = 1; f <= 900; ++f) {
        const int before = r.ato.notch;
        const int interval = f == 1 ? 90 : r.ato.evalInterval;
        const int time = r.v.time;
        r.updateAt(f);
        EXPECT_EQ(r.ato.controlSpeed, 43.0);
        if (f % static_cast<std::uint32_t>(interval) == 0) {
            // An evaluation: one notch more until the count, and 60 or 90 frames by parity.
            ++evaluations;
            EXPECT_EQ(r.ato.notch, std::min(before + 1, kPowerNotches)) << "frame " << f;
            EXPECT_EQ(r.ato.evalInterval, time % 2 == 0 ? 60 : 90) << "frame " << f;
        } else {
            ASSERT_EQ(r.ato.notch, before) << "frame " << f;
        }
        r.v.time += 25;  // alternates the parity every frame
    }
    EXPECT_GT(evaluations, kPowerNotches);
    EXPECT_EQ(r.ato.notch, kPowerNotches);
}

// One evaluation (or a frame between evaluations) with the control speed at 43 km/h: the
// notch it leaves and the interval to the next evaluation (150 frames after a rule that waits
// long or an evaluation that leaves the notch at 0, else 60 for an even clock).
TEST(Ato, SpeedBands) {
    struct Case {
        const char* name;
        double speed;
        double accel;
        int notch;
        double distance;
        bool evaluate;
        int expected;
        int interval;
    };
    const Case cases[] = {
        {"far below: power", 20.0, 0.0, 2, 5000.0, true, 3, 60},
        {"far below, decelerating hard: ease by 4", 20.0, -1.5, -4, 5000.0, true, 0, 150},
        {"far below, decelerating, light brake: power", 20.0, -1.5, -2, 5000.0, true, -1, 60},
        {"far below between evaluations", 20.0, 0.0, 2, 5000.0, false, 2, 60},
        {"below, accelerating fast: brake by 1", 33.0, 2.5, 2, 5000.0, true, 1, 150},
        {"below, decelerating: ease by 4", 33.0, -1.5, -3, 5000.0, true, 0, 150},
        {"below, decelerating, light brake: nothing", 33.0, -1.5, -2, 5000.0, true, -2, 60},
        {"below, coasting: power", 33.0, 0.0, 2, 5000.0, true, 3, 150},
        {"below, accelerating: nothing", 33.0, 1.0, 2, 5000.0, true, 2, 60},
        {"just below, accelerating fast: brake by 2", 40.0, 1.5, 1, 5000.0, true, -1, 150},
        {"just below, accelerating: brake by 1", 40.0, 0.5, 1, 5000.0, true, 0, 150},
        {"just below, decelerating hard: ease by 3", 40.0, -1.5, -5, 5000.0, true, -2, 150},
        {"just below, decelerating: power", 40.0, -0.7, 0, 5000.0, true, 1, 150},
        {"just below, steady: notch 0", 40.0, -0.2, 3, 5000.0, true, 0, 150},
        {"above, heavy brake: first eased to 4", 48.0, -1.0, -6, 5000.0, true, -4, 60},
        {"above, heavy brake between evaluations", 48.0, -1.0, -6, 5000.0, false, -6, 60},
        {"10 km/h above, heavy brake: kept", 53.0, -1.0, -6, 5000.0, true, -6, 60},
    };
    for (const Case& c : cases) {
        AtoRig r;
        r.v.speed = c.speed;
        r.v.acceleration = c.accel;
        r.ato.notch = c.notch;
        r.ato.announcedDistance = c.distance;
        r.ato.evalInterval = 60;
        r.updateAt(c.evaluate ? 120 : 121);
        EXPECT_EQ(r.ato.controlSpeed, 43.0) << c.name;
        EXPECT_EQ(r.ato.notch, c.expected) << c.name;
        EXPECT_EQ(r.ato.evalInterval, c.interval) << c.name;
    }
}

// At or above the control speed with the announced point close: brake in steps of 1 or 2 (by
// the clock) when the point is within the pattern's braking distance, else ease off.
TEST(Ato, ApproachToTheAnnouncedPoint) {
    struct Case {
        const char* name;
        int time;
        int notch;
        double distance;
        bool evaluate;
        int expected;
    };
    // At 50 km/h towards a 45 km/h signal (control 43): braking distance at 2 km/h/s plus
    // 5 s is 114.6 m; at 1.1 km/h/s plus 5 s, 151.6 m.
    const Case cases[] = {
        {"within 114.6 m: power cut", 36000000, 2, 100.0, true, 0},
        {"within 114.6 m: brake by 1, even clock", 36000000, -1, 100.0, true, -2},
        {"within 114.6 m: brake by 2, odd clock", 36000001, -1, 100.0, true, -3},
        {"within 114.6 m between evaluations", 36000000, -1, 100.0, false, -1},
        {"within 151.6 m: power cut in any frame", 36000000, 2, 130.0, false, 0},
        {"within 151.6 m: ease by 1", 36000000, -3, 130.0, true, -2},
        {"within 151.6 m: ease by 2", 36000001, -3, 130.0, true, -1},
        {"within 151.6 m: ease stops at 0", 36000001, -1, 130.0, true, 0},
        {"beyond: nothing", 36000000, 2, 160.0, true, 2},
    };
    for (const Case& c : cases) {
        AtoRig r;
        r.ato.onSignalBeacon(19, c.distance, 45.0);
        r.v.speed = 50.0;
        r.v.time = c.time;
        r.v.acceleration = -1.0;
        r.ato.notch = c.notch;
        r.ato.evalInterval = 60;
        r.updateAt(c.evaluate ? 120 : 121);
        EXPECT_EQ(r.ato.controlSpeed, 43.0) << c.name;
        EXPECT_EQ(r.ato.notch, c.expected) << c.name;
    }
}

// The control speed follows the ATC limit until the announced point comes within the braking
// distance to the signal's speed at 0.8 km/h/s plus 5 s of running (495.7 m at 60 km/h
// towards 35 km/h).
TEST(Ato, ControlSpeedFromTheLimitOrTheSignal) {
    for (const auto& [distance, control] :
         std::vector<std::pair<double, double>>{{496.0, 88.0}, {495.0, 33.0}}) {
        AtoRig r;
        r.atcLimit = 90.0;
        r.v.speed = 60.0;
        r.ato.onSignalBeacon(17, distance, 35.0);
        r.update();
        EXPECT_EQ(r.ato.controlSpeed, control) << distance;
    }
    // At a standstill the minimum of 30 m holds.
    AtoRig r;
    r.ato.onSignalBeacon(17, 31.0, 0.0);
    r.update();
    EXPECT_EQ(r.ato.controlSpeed, 43.0);
    r.ato.announcedDistance = 29.0;
    r.update();
    EXPECT_EQ(r.ato.controlSpeed, -2.0);
    // A signal change at a standstill replaces the speed, not the distance.
    r.ato.onSignal(25.0);
    r.update();
    EXPECT_EQ(r.ato.controlSpeed, 23.0);
    EXPECT_EQ(r.ato.announcedDistance, 29.0);
}

TEST(Ato, AnnouncedDistanceCountsDownWithTheDistanceRun) {
    AtoRig r;
    r.ato.onSignalBeacon(20, 1000.0, 50.0);
    r.v.speed = 36.0;
    r.v.frameDelta = 1000;
    r.update();
    EXPECT_DOUBLE_EQ(r.ato.announcedDistance, 990.0);
    r.v.doorsClosed = false;  // also while the doors are open
    r.update();
    EXPECT_DOUBLE_EQ(r.ato.announcedDistance, 980.0);
}

// Towards the start of an ATC stop pattern (signal 35) above 30 km/h, a notch of 0 is turned
// into 2 or 3 brake notches at once, without waiting for the evaluation.
TEST(Ato, StopPatternApproach) {
    struct Case {
        int time;
        double accel;
        int notch;
        int expected;
    };
    const Case cases[] = {
        {36000000, -1.0, 0, -2},  {36000001, -1.0, 0, -3},
        {36000000, -1.6, 0, 0},    // already decelerating enough
        {36000000, -1.0, -2, -2},  // a notch waits for its evaluation
        {36000000, -1.0, 3, 3},    // so does a power notch
    };
    for (const Case& c : cases) {
        AtoRig r;
        r.ato.onSignalBeacon(35, 5000.0, 35.0);
        r.v.speed = 40.0;
        r.v.time = c.time;
        r.v.acceleration = c.accel;
        r.ato.notch = c.notch;
        r.ato.evalInterval = 60;
        r.updateAt(121);
        EXPECT_EQ(r.ato.notch, c.expected) << c.time << " " << c.accel << " " << c.notch;
    }
    // Not towards a stop pattern: nothing between evaluations.
    AtoRig r;
    r.ato.onSignalBeacon(34, 5000.0, 0.0);
    r.v.speed = 40.0;
    r.v.acceleration = -1.0;
    r.ato.evalInterval = 60;
    r.updateAt(121);
    EXPECT_EQ(r.ato.notch, 0);
}

TEST(Ato, Display) {
    struct Case {
        int notch;
        int tascNotch;
        int mode;
        int tens;
        int units;
    };
    const Case cases[] = {
        {-3, 0, 2, 0, 6},  // a brake request shows twice the notch
        {-5, 0, 2, 1, 0},  {4, 0, 1, 0, 4}, {0, 3, 2, 0, 6},  // the TASC's request
        {0, 0, 0, 10, 10},
    };
    for (const Case& c : cases) {
        AtoRig r;
        r.v.speed = 43.0;  // at the control speed, far from the point: the notch stays
        r.tascNotch = c.tascNotch;
        r.ato.notch = c.notch;
        r.ato.evalInterval = 60;
        r.updateAt(5);
        EXPECT_EQ(r.ato.displayMode, 0) << "only every 6 frames";
        r.updateAt(6);
        EXPECT_EQ(r.ato.notch, c.notch);
        EXPECT_EQ(r.ato.displayMode, c.mode) << c.notch << " " << c.tascNotch;
        EXPECT_EQ(r.ato.displayTens, c.tens) << c.notch << " " << c.tascNotch;
        EXPECT_EQ(r.ato.displayUnits, c.units) << c.notch << " " << c.tascNotch;
    }
}

// With the doors open the display is blank in every frame and the notch is left as it was,
// until a standstill with the brake applied clears it.
TEST(Ato, DoorsOpenAndHoldingRules) {
    AtoRig r;
    r.ato.notch = -3;
    r.updateAt(6);
    EXPECT_EQ(r.ato.displayMode, 2);
    r.v.doorsClosed = false;
    r.v.speed = 0.0;
    r.updateAt(7);
    EXPECT_EQ(r.ato.displayMode, 0);
    EXPECT_EQ(r.ato.displayTens, 10);
    EXPECT_EQ(r.ato.notch, -3);
    r.v.previousBrakeOutput = 4;
    r.updateAt(8);
    EXPECT_EQ(r.ato.notch, 0);

    // While the TASC brakes or the ATC stop pattern runs, power is cut, brake is kept.
    for (int which = 0; which < 2; ++which) {
        for (const auto& [notch, expected] : std::vector<std::pair<int, int>>{{3, 0}, {-2, -2}}) {
            AtoRig h;
            h.v.speed = 43.0;
            h.tascBraking = which == 0;
            h.patternLimitTenths = which == 1 ? 75.0 : 0.0;
            h.ato.notch = notch;
            h.ato.evalInterval = 60;
            h.updateAt(121);
            EXPECT_EQ(h.ato.notch, expected) << which << " " << notch;
        }
    }
}

TEST(Ato, ArmingAndInitialisation) {
    AtoRig r;
    EXPECT_TRUE(r.ato.armed);
    r.ato.onPermitBeacon(2);
    r.ato.onDoorClose();
    EXPECT_FALSE(r.ato.armed);

    // Not armed: the notch is 0 and the display keeps what it showed.
    r.ato.notch = 3;
    r.ato.displayMode = 1;
    r.ato.displayUnits = 3;
    r.updateAt(6);
    EXPECT_EQ(r.ato.notch, 0);
    EXPECT_EQ(r.ato.displayMode, 1);
    EXPECT_EQ(r.ato.evalInterval, 0);

    r.ato.onPermitBeacon(1);
    r.ato.onDoorClose();
    EXPECT_TRUE(r.ato.armed);
    r.ato.initialize();
    EXPECT_FALSE(r.ato.armed);
    EXPECT_FALSE(r.ato.permitted);
    EXPECT_EQ(r.ato.displayMode, 0);
    EXPECT_EQ(r.ato.displayUnits, 10);
    r.ato.onDoorClose();
    EXPECT_FALSE(r.ato.armed);
}

// A clock before midnight gives a negative time: its parity is taken non-negative, so an odd
// time gives the 90-frame interval and the 2-notch brake step, as a positive odd time does.
TEST(Ato, NegativeClockParity) {
    AtoRig first;
    first.v.time = -1;
    first.updateAt(1);
    EXPECT_EQ(first.ato.evalInterval, 90);

    AtoRig r;
    r.ato.onSignalBeacon(19, 100.0, 45.0);
    r.v.speed = 50.0;
    r.v.time = -1;
    r.v.acceleration = -1.0;
    r.ato.notch = -1;
    r.ato.evalInterval = 60;
    r.updateAt(120);
    EXPECT_EQ(r.ato.notch, -3);
    EXPECT_EQ(r.ato.evalInterval, 90);
}

// Hostile notch counts and host values give defined results.
TEST(Ato, HostileValues) {
    for (const int count : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0}) {
        AtoRig r;
        r.v.brakeNotches = count;
        r.v.powerNotches = count;
        r.ato.notch = count;
        r.v.acceleration = 2.5;
        r.ato.evalInterval = 60;
        r.v.speed = 33.0;
        r.updateAt(120);  // a brake step
        r.v.speed = 0.0;
        r.v.acceleration = 0.0;
        r.updateAt(180);  // a power step
        r.ato.notch = std::numeric_limits<int>::min();
        r.updateAt(186);  // the display of the most negative notch
        EXPECT_EQ(r.ato.displayMode, 2);
        EXPECT_LE(r.ato.displayUnits, 9);
        r.v.speed = std::numeric_limits<double>::quiet_NaN();
        r.v.time = std::numeric_limits<int>::min();
        r.v.frameDelta = std::numeric_limits<int>::max();
        for (std::uint32_t f = 1; f <= 200; ++f) r.updateAt(f);
    }
}
