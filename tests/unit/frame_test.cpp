#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "common/numeric.h"
#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

TEST(FrameCounter, StartsAtOneAndWrapsPastZero) {
    FrameCounter f;
    EXPECT_EQ(f.value, 0u);
    f.start();
    EXPECT_EQ(f.value, 1u);
    EXPECT_EQ(f.after(5), 6u);
    f.value = 4294967295u;
    EXPECT_EQ(f.after(1), 1u);  // the frame after the wrap is 1, never 0
    EXPECT_EQ(f.after(3), 3u);
    f.advance();
    EXPECT_EQ(f.value, 1u);
}

TEST(FrameCounter, ElapseAdvancesItFromOne) {
    Rig r;
    EXPECT_EQ(r.p.frame.value, 1u);
    r.frame();
    EXPECT_EQ(r.p.frame.value, 2u);
    r.p.frame.value = 4294967295u;
    r.frame();
    EXPECT_EQ(r.p.frame.value, 1u);
}

TEST(VehicleValues, TakenFromTheHostWithDerivedValues) {
    Rig r;
    r.p.setBrake(r.p.vehicle.emergencyNotch);  // so the first frame's brake command is known
    r.in.time = 1000;
    r.in.location = 12.5;
    r.in.speed = 36.0f;
    r.in.current = 250.0f;
    r.in.bcPressure = 120.0f;
    r.in.mrPressure = 780.0f;
    r.p.elapse(r.in, nullptr, nullptr);
    const VehicleState& v = r.p.vehicle;
    EXPECT_EQ(v.frameDelta, 1000);  // the first frame counts from 0
    EXPECT_DOUBLE_EQ(v.acceleration, 36.0);
    EXPECT_DOUBLE_EQ(v.location, 12.5);
    EXPECT_DOUBLE_EQ(v.current, 250.0);
    EXPECT_DOUBLE_EQ(v.bcPressure, 120.0);
    EXPECT_DOUBLE_EQ(v.mrPressure, 780.0);

    r.p.setPower(3);
    r.in.time = 1500;
    r.in.speed = 37.0f;
    r.in.current = 300.0f;
    r.p.elapse(r.in, nullptr, nullptr);
    EXPECT_EQ(v.frameDelta, 500);
    EXPECT_DOUBLE_EQ(v.acceleration, 2.0);
    EXPECT_DOUBLE_EQ(v.previousCurrent, 250.0);
    EXPECT_EQ(v.previousPowerHandle, 3);  // SetPower came before the frame began
    EXPECT_EQ(v.previousBrakeOutput, r.p.vehicle.emergencyNotch);
}

TEST(VehicleValues, AFrameWithoutElapsedTimeKeepsTheLastAcceleration) {
    Rig r;
    r.in.time = 1000;
    r.in.speed = 10.0f;
    r.p.elapse(r.in, nullptr, nullptr);
    r.in.speed = 20.0f;  // same time again
    r.p.elapse(r.in, nullptr, nullptr);
    EXPECT_EQ(r.p.vehicle.frameDelta, 0);
    EXPECT_DOUBLE_EQ(r.p.vehicle.acceleration, 10.0);
    r.in.time = 900;  // time running backwards
    r.in.speed = 19.0f;
    r.p.elapse(r.in, nullptr, nullptr);
    EXPECT_EQ(r.p.vehicle.frameDelta, -100);
    EXPECT_DOUBLE_EQ(r.p.vehicle.acceleration, 10.0);
}

TEST(VehicleValues, InitializeRestartsFromAStandstill) {
    Rig r;
    r.frame(50.0);
    r.p.initialize();
    EXPECT_EQ(r.p.vehicle.speed, 0.0);
    r.frame(1.0, 1000);
    EXPECT_DOUBLE_EQ(r.p.vehicle.acceleration, 1.0);
}

TEST(Numeric, HostValuesConvertWithoutUndefinedBehaviour) {
    EXPECT_EQ(toIntSaturating(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(toIntSaturating(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(toIntSaturating(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(toIntSaturating(std::numeric_limits<double>::infinity()),
              std::numeric_limits<int>::max());
    EXPECT_EQ(toIntSaturating(-7.9), -7);
    EXPECT_EQ(wrapAdd(std::numeric_limits<int>::max(), 1), std::numeric_limits<int>::min());
    EXPECT_EQ(wrapSub(std::numeric_limits<int>::min(), 1), std::numeric_limits<int>::max());
    EXPECT_EQ(nonNegMod(-7, 3), 2);
    EXPECT_EQ(nonNegMod(std::numeric_limits<int>::min(), 2), 0);
    EXPECT_EQ(blinkPhase(36000499), 0);
    EXPECT_EQ(blinkPhase(36000500), 1);
    EXPECT_EQ(blinkPhase(-100), 1);
}

TEST(VehicleSpecCall, StoresNotchesAndResetsTheKeyGuard) {
    Rig r;
    r.p.keyDown(5);
    r.p.setVehicleSpec({7, 4, 99, -99, 10});
    EXPECT_EQ(r.p.keyGuard, 0);
    EXPECT_EQ(r.p.vehicle.brakeNotches, 7);
    EXPECT_EQ(r.p.vehicle.emergencyNotch, 8);
    EXPECT_EQ(r.p.vehicle.powerNotches, 4);
    EXPECT_EQ(r.p.vehicle.carCount, 10);
    EXPECT_EQ(r.p.supervisor.protectionMode, 1);
}

// Counts below 0, or beyond the 49 brake and 99 power notches that the displays can show, are
// taken at the nearest bound; every count in between is taken as it is.
TEST(VehicleSpecCall, NotchCountsNoVehicleHasAreTakenAtTheNearestBound) {
    struct Row {
        VehicleSpec spec;
        int brakeNotches;
        int powerNotches;
    };
    const Row rows[] = {
        {{7, 4, 0, 0, 10}, 7, 4},
        {{0, 0, 0, 0, 10}, 0, 0},
        {{49, 99, 0, 0, 10}, 49, 99},
        {{50, 100, 0, 0, 10}, 49, 99},
        {{-1, -1, 0, 0, 10}, 0, 0},
        {{486543457, -1, 0, 0, 3}, 49, 0},
        {{INT_MIN, INT_MAX, 0, 0, 10}, 0, 99},
        {{INT_MAX, INT_MIN, 0, 0, 10}, 49, 0},
    };
    for (const Row& row : rows) {
        Rig r;
        r.p.setVehicleSpec(row.spec);
        EXPECT_EQ(r.p.vehicle.brakeNotches, row.brakeNotches) << row.spec.brakeNotches;
        EXPECT_EQ(r.p.vehicle.emergencyNotch, row.brakeNotches + 1) << row.spec.brakeNotches;
        EXPECT_EQ(r.p.vehicle.powerNotches, row.powerNotches) << row.spec.powerNotches;
    }
}

// A rig whose TASC controls a stop point 30 m ahead of the train, with the pattern ATS in
// charge: at 40 km/h the TASC starts braking at once and its overrun rule asks for the full
// service brake.
Rig overrunningTasc(VehicleSpec spec) {
    PluginConfig c = PluginConfig::defaults();
    c.hoanEnableTasc = 1;
    c.ebEnabled = 0;
    Rig r(c, spec);
    r.p.setBeaconData({200, 0, 0.0f, 30 * 10 + 1});
    r.readyToDrive();
    r.frames(6, 40.0, 20);
    return r;
}

// A brake notch count in the hundreds of millions: the TASC's full service request was that
// count, its display showed digits of twice it (97308691 and 4) and the brake command went
// with it. Now the request is the 49 notches the vehicle is taken to have.
TEST(VehicleSpecCall, AHugeBrakeNotchCountKeepsTheTascDisplayInTwoDigits) {
    Rig r = overrunningTasc({486543457, -1, 0, 0, 3});
    ASSERT_TRUE(r.p.supervisor.tasc.braking);
    EXPECT_EQ(r.p.supervisor.tasc.notch, 49);
    EXPECT_EQ(r.frame(40.0, 20).brake, 49);
    EXPECT_EQ(r.panel[133], 1);
    EXPECT_EQ(r.panel[134], 9);
    EXPECT_EQ(r.panel[135], 8);
}

// The most negative brake notch count: at the door opening the TASC asked for that count less
// one, which wrapped round to INT_MAX, and the brake command followed. Now the count is 0 and
// the request (-1) asks for no brake, so the command is the driver's handle.
TEST(VehicleSpecCall, TheMostNegativeBrakeNotchCountAsksForNoBrakeAtTheDoorOpening) {
    Rig r = overrunningTasc({INT_MIN, INT_MAX, 0, 0, 6});
    r.frames(3, 0.0, 20);  // at the stand the TASC holds two notches
    ASSERT_EQ(r.frame(0.0, 20).brake, 2);
    r.p.doorOpen();
    EXPECT_EQ(r.p.supervisor.tasc.notch, -1);
    EXPECT_EQ(r.frame(0.0, 20).brake, 0);
}

}  // namespace
