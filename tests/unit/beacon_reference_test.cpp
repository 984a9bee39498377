// The worked examples of docs/beacons.md, each driven through the host calls with the figures
// the document gives, so that the reference cannot drift from the plug-in.
#include <gtest/gtest.h>

#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

PluginConfig line(void (*change)(PluginConfig&)) {
    PluginConfig c = PluginConfig::defaults();
    c.ebEnabled = 0;
    change(c);
    return c;
}

// A train on a line with the given settings, doors closed and brake released; six cars.
struct Route : Rig {
    explicit Route(PluginConfig c = line([](PluginConfig&) {})) : Rig(c) {
        readyToDrive();
        frame();
    }
    // One frame with the front at the given place and speed.
    HandleCommand at(double location, double speed) {
        in.time += 100;
        in.location = location;
        in.speed = static_cast<float>(speed);
        return p.elapse(in, panel.data(), sound.data());
    }
    void beacon(int type, int optional, int signal = 0, float distance = 0.0f) {
        p.setBeaconData({type, signal, distance, optional});
    }
    void press(int key) {
        p.keyDown(key);
        p.keyUp(key);
    }
    // The conditions of keys 3, 4, 10 and 12: a stand, brake handle at emergency, neutral.
    void standWithEmergencyBrake(double location) {
        at(location, 0.0);
        p.setBrake(p.vehicle.emergencyNotch);
        p.setReverser(0);
    }
    ProtectionSupervisor& s() { return p.supervisor; }
};

TEST(BeaconReference, ModeBeaconsAroundAnAtcSection) {
    Route r(line([](PluginConfig& c) {
        c.hoanEnableAtc = 1;
        c.atcMetroOnly = 1;
    }));
    r.at(0.0, 0.0);
    r.beacon(100, 0);  // the speed-check ATS, passed at a stand: no chime
    r.at(0.0, 0.0);
    EXPECT_EQ(r.panel[40], 4);
    EXPECT_EQ(r.panel[41], 0);
    EXPECT_EQ(r.sound[41], kSoundUnchanged);

    r.at(100.0, 50.0);
    r.beacon(100, 2);  // the ATC stands by; the speed-check ATS stays in charge
    r.at(110.0, 50.0);
    EXPECT_EQ(r.s().activeSystems, kSystemSpeedCheckAts | kSystemAtc);
    EXPECT_EQ(r.panel[194], 1);
    EXPECT_EQ(r.sound[10], kSoundPlayOnce);
    r.standWithEmergencyBrake(300.0);
    r.press(10);
    EXPECT_EQ(r.s().activeSystems, kSystemAtc);

    r.at(900.0, 50.0);
    r.beacon(100, 1);  // back to the pattern ATS at once, with the chime
    r.at(910.0, 50.0);
    EXPECT_EQ(r.panel[41], 2);
    EXPECT_EQ(r.panel[194], 0);
    EXPECT_EQ(r.sound[41], kSoundPlayOnce);

    // A second ATC section: key 10 steps on from selection 1, which metro-only wraps to the
    // pattern ATS; the second press takes the ATC.
    r.beacon(100, 2);
    r.standWithEmergencyBrake(1500.0);
    r.press(10);
    EXPECT_EQ(r.s().activeSystems, kSystemPatternAts);
    r.press(10);
    EXPECT_EQ(r.s().activeSystems, kSystemAtc);
}

TEST(BeaconReference, SpeedRestrictionPositionAndCode) {
    struct Case {
        int optional;  // of a beacon at 1000 m
        double start;  // of the 45 km/h restriction; 0: dropped
    };
    for (const Case& c : {Case{100009, 1300.0}, Case{130009, 0.0}, Case{80009, 1100.0}}) {
        Route r;
        r.at(1000.0, 0.0);
        r.beacon(4, c.optional);
        r.at(1000.4, 80.0);
        const PatternAts& a = r.s().patternAts;
        if (c.start == 0.0) {
            EXPECT_EQ(a.restrictionStarts.size(), 1u) << c.optional;  // the base entry alone
            EXPECT_DOUBLE_EQ(a.listLimit, 100.0);
            continue;
        }
        ASSERT_EQ(a.restrictionStarts.size(), 2u) << c.optional;
        EXPECT_DOUBLE_EQ(a.restrictionStarts[1], c.start);
        EXPECT_EQ(a.restrictionSpeeds[1], 45);
    }

    Route r;
    r.at(1000.0, 0.0);
    r.beacon(4, 100009);
    r.at(1000.0, 80.0);
    EXPECT_NEAR(r.s().patternAts.listLimit, 86.2, 0.05);
    r.at(1150.0, 60.0);
    EXPECT_NEAR(r.s().patternAts.listLimit, 68.7, 0.05);
    r.at(1300.0, 45.0);
    EXPECT_DOUBLE_EQ(r.s().patternAts.listLimit, 45.0);
    r.at(1800.0, 45.0);
    r.beacon(4, 180000);  // release position 1800 + 6 cars
    r.at(1806.0, 45.0);
    EXPECT_DOUBLE_EQ(r.s().patternAts.releasePosition, 1806.0);
    EXPECT_DOUBLE_EQ(r.s().patternAts.listLimit, 45.0);  // not yet past it
    r.at(1806.5, 45.0);
    EXPECT_DOUBLE_EQ(r.s().patternAts.listLimit, 100.0);
}

TEST(BeaconReference, DefaultSpeedNinety) {
    Route r;
    r.p.setSignal(4);
    r.at(0.0, 0.0);
    r.beacon(5, 90);
    r.at(10.0, 92.0);
    const PatternAts& a = r.s().patternAts;
    EXPECT_DOUBLE_EQ(a.listLimit, 90.0);
    EXPECT_DOUBLE_EQ(a.signalSpeed, 100.0);  // until the next aspect change
    EXPECT_FALSE(a.serviceBrake);            // the limit brakes above 95
    r.at(20.0, 95.5);
    EXPECT_TRUE(a.serviceBrake);
    EXPECT_EQ(a.brakeReason, 1);

    Route q;
    q.p.setSignal(4);
    q.beacon(5, 90);
    q.p.setSignal(3);
    q.p.setSignal(4);
    q.at(0.0, 90.0);
    EXPECT_FALSE(q.s().patternAts.serviceBrake);
    q.at(10.0, 90.5);  // the aspect speed has no margin
    EXPECT_TRUE(q.s().patternAts.serviceBrake);
    EXPECT_EQ(q.s().patternAts.brakeReason, 3);
}

TEST(BeaconReference, SpeedCheckBeaconUnderThePatternAts) {
    for (bool stopTargetAhead : {false, true}) {
        Route r;
        r.p.setSignal(4);
        if (stopTargetAhead) r.beacon(22, -1, 0, 1000.0f);  // code -1: target speed 0
        r.at(0.0, 40.0);
        EXPECT_EQ(r.panel[11], stopTargetAhead ? 1 : 0);
        r.beacon(60, 50);  // passed at 40 km/h: nothing
        r.at(10.0, 55.0);
        EXPECT_EQ(r.at(20.0, 55.0).brake, 0);
        r.beacon(60, 50);  // passed at 55 km/h
        const int expected = stopTargetAhead ? r.p.vehicle.emergencyNotch : 8;
        EXPECT_EQ(r.at(30.0, 50.0).brake, expected) << stopTargetAhead;
        EXPECT_EQ(r.at(40.0, 10.0).brake, expected) << "held while the train slows";
        r.standWithEmergencyBrake(50.0);
        r.press(3);
        r.p.setBrake(0);
        EXPECT_EQ(r.at(50.0, 0.0).brake, 0) << "released by the reset key";
    }

    // Over the aspect speed as well: that limit's release ends the demand.
    Route r;
    r.p.setSignal(2);  // 45 km/h
    r.at(0.0, 40.0);
    r.beacon(60, 30);
    EXPECT_EQ(r.at(10.0, 50.0).brake, 8);
    r.at(20.0, 44.0);
    EXPECT_EQ(r.at(30.0, 44.0).brake, 0);
}

TEST(BeaconReference, FixedSpeedCheckBeforeASignalUnderTheSpeedCheckAts) {
    struct Case {
        bool signalAtStop;  // when the train passed the type-43 beacon
        double speed;       // at the type-60 beacon, 25 km/h
        int brake;          // commanded while the train slows to a stand
    };
    for (const Case& c :
         {Case{false, 30.0, 8}, Case{true, 30.0, 9}, Case{false, 25.0, 0}, Case{true, 25.0, 0}}) {
        Route r;
        r.beacon(100, 0);
        r.at(0.0, c.speed);
        r.beacon(43, 0, c.signalAtStop ? 0 : 2);
        r.at(150.0, c.speed);
        EXPECT_EQ(r.panel[11], c.signalAtStop ? 1 : 0);
        r.beacon(60, 25);
        r.at(160.0, c.speed);
        EXPECT_EQ(r.at(170.0, 10.0).brake, c.brake) << c.signalAtStop << " at " << c.speed;
        EXPECT_EQ(r.at(175.0, 0.0).brake, c.brake) << "held to a stand";
        if (c.brake == 0) continue;
        r.standWithEmergencyBrake(175.0);
        r.press(3);
        r.p.setBrake(0);
        EXPECT_EQ(r.at(175.0, 0.0).brake, 0);
    }
}

TEST(BeaconReference, StopAspectBeaconUnderTheAtcKeepsTheAlarmUntilACheckBeacon) {
    Route r(line([](PluginConfig& c) { c.hoanEnableAtc = 1; }));
    r.p.setSignal(22);
    r.standWithEmergencyBrake(0.0);
    r.press(10);  // the ATC alone
    ASSERT_EQ(r.s().activeSystems, kSystemAtc);
    r.beacon(43, 0, 0);
    for (int i = 0; i < 3; ++i) r.at(10.0 * i, 30.0);
    EXPECT_EQ(r.panel[11], 1);
    EXPECT_EQ(r.sound[1], kSoundLoop);
    r.beacon(41, 0, 2);
    r.at(40.0, 30.0);
    EXPECT_EQ(r.panel[11], 0);
    EXPECT_EQ(r.sound[1], kSoundStop);
}

TEST(BeaconReference, StopPointAndStopCode) {
    Route r(line([](PluginConfig& c) { c.hoanEnableTasc = 1; }));
    r.at(0.0, 0.0);
    r.p.doorOpen();
    r.beacon(200, 15001);  // 1500 m, code 1
    r.p.doorClose();
    r.at(0.0, 0.0);
    EXPECT_TRUE(r.s().tasc.isActive);
    EXPECT_EQ(r.s().tasc.stopPoint, 1500);
    EXPECT_EQ(r.panel[142], 1);
    EXPECT_EQ(r.panel[130], 1);

    r.beacon(200, 20001);  // passed after the closing: waits for the next one
    r.at(10.0, 20.0);
    EXPECT_EQ(r.s().tasc.stopPoint, 1500);

    r.at(1500.0, 0.0);
    r.p.doorOpen();
    r.beacon(201, 7);
    r.p.doorClose();
    r.at(1500.0, 0.0);
    EXPECT_EQ(r.panel[142], 3);  // 7 AND 3
    EXPECT_EQ(r.s().tasc.stopPoint, 2000);
}

TEST(BeaconReference, AtoPermissionAndSignalAhead) {
    PluginConfig c = line([](PluginConfig& c) {
        c.hoanEnableAtc = 1;
        c.hoanEnableAto = 1;
    });
    struct Case {
        float distance;  // from the type-31 beacon to the code-19 signal
        double control;  // km/h the ATO regulates to at 60 km/h under code 22
    };
    // The approach distance at 60 km/h: (60² - 45²) / 7.2 / 0.8 + 60 / 3.6 × 5 = 356.8 m; a
    // frame at 60 km/h runs 1.7 m before the comparison.
    for (const Case& k : {Case{0.0f, 58.0}, Case{400.0f, 58.0}, Case{359.0f, 58.0},
                          Case{358.0f, 43.0}, Case{300.0f, 43.0}}) {
        Route r(c);
        r.p.setSignal(22);
        r.standWithEmergencyBrake(0.0);
        r.press(10);
        r.p.doorOpen();
        r.beacon(120, 1);
        r.p.doorClose();
        r.p.setReverser(1);
        r.p.setBrake(0);
        r.at(0.0, 0.0);
        ASSERT_EQ(r.panel[140], 1);
        r.at(10.0, 60.0);  // no type-31 beacon yet: the aspect of the stand, 60 km/h
        EXPECT_DOUBLE_EQ(r.s().ato.controlSpeed, 58.0);
        if (k.distance == 0.0f) continue;
        r.beacon(31, 0, 19, k.distance);
        r.at(20.0, 60.0);
        EXPECT_DOUBLE_EQ(r.s().ato.controlSpeed, k.control) << k.distance;
    }

    Route r(c);
    r.p.setSignal(22);
    r.standWithEmergencyBrake(0.0);
    r.press(10);
    r.beacon(120, 1);
    r.p.doorClose();
    r.at(0.0, 0.0);
    EXPECT_EQ(r.panel[140], 1);
    r.p.doorOpen();
    r.p.doorClose();  // the permission stays in force
    r.at(0.0, 0.0);
    EXPECT_EQ(r.panel[140], 1);
    r.beacon(120, 0);
    r.p.doorOpen();
    r.p.doorClose();
    r.at(0.0, 0.0);
    EXPECT_EQ(r.panel[140], 0);
}

}  // namespace
