/*
 * Checks the cab's sound cues: brake-air release cues after handle moves, key and emergency cues,
 * bursts while the brake cylinder fills, the door chime window, the halt chimes from beacons, the
 * two-stage device, and the current and low-speed cues. Each test drives a Rig frame by frame,
 * each frame advancing vehicle.time by 100 ms as the timings here assume. It then reads the sound
 * array that the last frame produced.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/sound_command.h"
#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

constexpr int kEb = 9;  // emergency notch of the rig's 8-notch brake

// Default settings with EB disabled; every Driving rig starts from these unless a test passes its
// own config.
PluginConfig quietConfig() {
    PluginConfig c = PluginConfig::defaults();
    c.ebEnabled = 0;
    return c;
}

struct Driving : Rig {
    explicit Driving(PluginConfig c = quietConfig()) : Rig(c) {
        p.supervisor.activeSystems = kSystemPatternAts;
        readyToDrive();
        frames(10);  // past the release cue that the first frame gives
    }
    // Milliseconds of simulated time since the last mark(); the tests express every expected
    // timing this way.
    int sinceStart() const { return p.vehicle.time - start; }
    void mark() { start = p.vehicle.time; }
    int start = 0;
};

TEST(BrakeAirCues, EmergencyReleaseCueAndNotchFourHold) {
    PluginConfig c = quietConfig();
    c.vehicleLeverDelay = 400;
    c.vehiclePrsDecrease = 1;
    Driving r(c);
    r.p.setBrake(kEb);
    EXPECT_EQ(r.frame().brake, kEb);
    EXPECT_EQ(r.sound[7], kSoundStop);
    r.p.setBrake(8);
    EXPECT_EQ(r.frame().brake, 8);  // the move; the hold acts from the next frame
    r.mark();
    std::vector<int> cueAt;
    while (r.sinceStart() < 1200) {
        const HandleCommand cmd = r.frame();
        if (r.sound[7] == kSoundPlayOnce) cueAt.push_back(r.sinceStart());
        // For 800 ms after the move the command holds notch 4; from the next frame, at 900 ms, it
        // is the requested 8.
        EXPECT_EQ(cmd.brake, r.sinceStart() <= 800 ? 4 : 8) << r.sinceStart();
    }
    // One release cue on output 7, exactly at the 400 ms LeverDelay and never again within the
    // 1200 ms watched.
    EXPECT_EQ(cueAt, std::vector<int>{400});
}

TEST(BrakeAirCues, OneStepReleaseCueAfterTheLastStep) {
    Driving r;
    r.p.setBrake(7);
    r.frames(10);
    r.p.setBrake(5);
    r.frame();
    r.p.setBrake(3);
    r.frame();
    // A cue timed from the step to 5 would land 300 ms after the mark. Only the one at 400 ms,
    // timed from the step to 3, is heard, so each step restarts the wait.
    r.mark();
    std::vector<int> cueAt;
    while (r.sinceStart() < 1500) {
        r.frame();
        if (r.sound[8] == kSoundPlayOnce) cueAt.push_back(r.sinceStart());
    }
    EXPECT_EQ(cueAt, std::vector<int>{400});
}

TEST(BrakeAirCues, FullReleaseIsSilent) {
    Driving r;
    r.p.setBrake(3);
    r.frames(10);
    r.p.setBrake(0);
    // A release to notch 0 plays neither the one-step nor the emergency release cue in any of the
    // next 15 frames.
    for (int i = 0; i < 15; ++i) {
        r.frame();
        EXPECT_NE(r.sound[8], kSoundPlayOnce);
        EXPECT_NE(r.sound[7], kSoundPlayOnce);
    }
}

TEST(KeyAndEmergencyCues, KeySevenAndEmergencyWhileMoving) {
    Driving r;
    // Press and release before one frame at a standstill: that frame sends a stop to loop 24 and
    // plays the release cue on 25.
    r.p.keyDown(7);
    r.p.keyUp(7);
    r.frame();
    EXPECT_EQ(r.sound[24], kSoundStop);
    EXPECT_EQ(r.sound[25], kSoundPlayOnce);

    r.frame(20.0);
    r.p.keyDown(7);  // moving: no loop, and no release cue
    r.frame(20.0);
    EXPECT_EQ(r.sound[24], kSoundStop);
    r.p.keyUp(7);
    r.frame(20.0);
    EXPECT_EQ(r.sound[25], kSoundUnchanged);

    // EB while moving at 30 km/h repeats cue 26 on each of three frames; once stopped, the output
    // is unchanged.
    r.p.setBrake(kEb);
    r.frames(3, 30.0);
    EXPECT_EQ(r.sound[26], kSoundPlayOnce);  // every frame at EB while moving
    r.frame(0.0);
    EXPECT_EQ(r.sound[26], kSoundUnchanged);
}

TEST(AirNoise, RiseNoisesOnlyEveryTenthFrameWhileTheCylinderFills) {
    for (const float step : {1.0f, 0.4f}) {
        SCOPED_TRACE(step);
        Driving r;
        int cues = 0;
        for (int i = 0; i < 400; ++i) {
            r.in.bcPressure += step;
            // The counter is read before the frame that may play the cue, so each cue must belong
            // to a counter value divisible by 10.
            const std::uint32_t frame = r.p.frame.value;
            r.frame();
            const bool cue = r.sound[70] == kSoundPlayOnce || r.sound[71] == kSoundPlayOnce;
            if (cue) {
                ++cues;
                EXPECT_EQ(frame % 10, 0u);
            }
        }
        // A rise of 1.0 per frame produces cues, while 0.4 per frame produces none in 400 frames.
        if (step >= 0.5f) {
            EXPECT_GT(cues, 0);
        } else {
            EXPECT_EQ(cues, 0);
        }
    }
}

// What a vehicle hears before anything happens: the release cue pending since load sounds
// once, and both start sounds of the two-stage device are stopped on every frame.
TEST(CabSoundEffects, FirstFramesAfterLoad) {
    Rig r;
    r.frame();
    EXPECT_EQ(r.sound[8], kSoundPlayOnce);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.sound[50], kSoundStop);
        EXPECT_EQ(r.sound[52], kSoundStop);
        EXPECT_EQ(r.sound[51], kSoundUnchanged);
        EXPECT_EQ(r.sound[53], kSoundUnchanged);
        r.frame();
        EXPECT_EQ(r.sound[8], kSoundUnchanged);
    }
}

TEST(EventCues, KeyZeroLoopsWhileHeld) {
    Driving r;
    r.p.keyDown(0);
    r.frame();
    EXPECT_EQ(r.sound[6], kSoundLoop);
    r.p.keyUp(0);
    r.frame();
    EXPECT_EQ(r.sound[6], kSoundStop);
}

TEST(DoorChime, ChimeWindowAfterTheDoorsClose) {
    const struct {
        const char* name;
        bool beacon;
        int optional;
        double doorAt;
        int from;  // first and last ms after the closing with the chime; from > to: none
        int to;
    } cases[] = {
        {"no beacon", false, 0, 500.0, 700, 1000},
        {"50 m from the beacon", true, 12341500, 1284.0, 700, 1000},
        {"at the beacon, 1500 ms", true, 12341500, 1236.0, 1200, 1500},
        {"at the beacon, no chime", true, 12340000, 1236.0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Driving r;
        if (c.beacon) r.p.setBeaconData({1, 0, 0.0f, c.optional});
        r.in.location = c.doorAt;
        r.frame();
        // Opening and closing before a frame, with the mark taken right after, times the window
        // from the closing.
        r.p.doorOpen();
        r.p.doorClose();
        r.mark();
        while (r.sinceStart() < 2000) {
            r.frame();
            // The window is inclusive at both ends. With from > to it is empty, so the last case
            // expects no chime anywhere in the 2000 ms.
            const bool inWindow = r.sinceStart() >= c.from && r.sinceStart() <= c.to;
            EXPECT_EQ(r.sound[30] == kSoundPlayOnce, inWindow) << r.sinceStart();
        }
    }
}

TEST(DoorChime, AClosingAwayFromTheBeaconReenablesTheChime) {
    Driving r;
    r.p.setBeaconData({1, 0, 0.0f, 12340000});
    // The first closing, far from where the second one happens, must not leave the chime
    // suppressed for the later closing at 1234.
    r.in.location = 3000.0;
    r.frame();
    r.p.doorClose();
    r.frames(10);
    r.in.location = 1234.0;  // back at the beacon's place: the suppression is gone
    r.frame();
    r.p.doorClose();
    bool chimed = false;
    for (int i = 0; i < 12; ++i) {
        r.frame();
        chimed = chimed || r.sound[30] == kSoundPlayOnce;
    }
    EXPECT_TRUE(chimed);
}

TEST(HaltChimes, BeaconChimeAndWindowChimeOnlyWithHaltMode) {
    for (const int haltMode : {1, 0}) {
        SCOPED_TRACE(haltMode);
        PluginConfig c = quietConfig();
        c.monitorHaltMode = haltMode;
        Driving r(c);
        r.p.setBeaconData({55, 0, 0.0f, 3});  // at a standstill: nothing
        r.p.setBeaconData({54, 0, 0.0f, 0});
        r.frame();
        EXPECT_EQ(r.sound[3], kSoundUnchanged);
        EXPECT_EQ(r.sound[5], kSoundUnchanged);

        r.frame(20.0);
        r.p.setBeaconData({55, 0, 0.0f, 3});
        r.p.setBeaconData({54, 0, 0.0f, 0});
        r.frame(20.0);
        // Moving at 20 km/h, beacon 55 plays cue 3 only with HaltMode 1, while beacon 54 plays cue
        // 5 either way.
        EXPECT_EQ(r.sound[3], haltMode == 1 ? kSoundPlayOnce : kSoundUnchanged);
        EXPECT_EQ(r.sound[5], kSoundPlayOnce);  // whatever the setting
        // The beacons arrived before the last frame, which moved the train 20 / 3.6 × 0.1 ≈ 0.56 m
        // in its 100 ms, so the beacon's place lies that far behind.
        const double beaconAt = r.p.vehicle.location - 20.0 / 3.6 * 0.1;
        int windowChimes = 0;
        while (r.p.vehicle.location < beaconAt + 150.0) {
            r.frame(20.0);
            // Cue 4 must fall between 100 m and 110 m past the beacon: once with HaltMode 1, never
            // with 0.
            if (r.sound[4] == kSoundPlayOnce) {
                ++windowChimes;
                EXPECT_GE(r.p.vehicle.location, beaconAt + 100.0);
                EXPECT_LE(r.p.vehicle.location, beaconAt + 110.0);
            }
        }
        EXPECT_EQ(windowChimes, haltMode == 1 ? 1 : 0);
    }
}

TEST(TwoStageSounds, UpAndDownThroughBothStages) {
    Driving r;
    r.p.keyDown(5);
    r.mark();
    // First press: start sound 52 plays once, nothing changes through 2000 ms, then each frame
    // repeats a stop on 52 and the loop on 53.
    r.frame();
    EXPECT_EQ(r.sound[52], kSoundPlayOnce);
    while (r.sinceStart() < 3000) {
        r.frame();
        if (r.sinceStart() <= 2000) {
            EXPECT_EQ(r.sound[52], kSoundUnchanged) << r.sinceStart();
            EXPECT_EQ(r.sound[53], kSoundUnchanged) << r.sinceStart();
        } else {
            EXPECT_EQ(r.sound[52], kSoundStop) << r.sinceStart();
            EXPECT_EQ(r.sound[53], kSoundLoop) << r.sinceStart();
        }
    }

    // The second press restarts the timing for the next stage: 50 plays once with 52 and 53
    // stopped, then after 2000 ms 50 is stopped and 51 loops.
    r.p.keyDown(5);
    r.mark();
    r.frame();
    EXPECT_EQ(r.sound[50], kSoundPlayOnce);
    EXPECT_EQ(r.sound[52], kSoundStop);
    EXPECT_EQ(r.sound[53], kSoundStop);
    while (r.sinceStart() < 2500) {
        r.frame();
        if (r.sinceStart() > 2000) {
            EXPECT_EQ(r.sound[50], kSoundStop);
            EXPECT_EQ(r.sound[51], kSoundLoop);
        }
    }
    r.p.keyDown(5);  // both stages on: nothing
    r.frame();
    EXPECT_EQ(r.sound[50], kSoundStop);

    // Key 6 steps down. Its first press stops 51 and loops 53; its second stops 53 once, after
    // which 53 is left unchanged.
    r.p.keyDown(6);
    r.frame();
    EXPECT_EQ(r.sound[51], kSoundStop);
    EXPECT_EQ(r.sound[53], kSoundLoop);
    r.p.keyDown(6);
    r.frame();
    EXPECT_EQ(r.sound[53], kSoundStop);
    r.frame();
    EXPECT_EQ(r.sound[53], kSoundUnchanged);
}

TEST(EventCues, CurrentEdgesAndLowSpeedBand) {
    Driving r;
    r.in.current = 120.0f;
    r.frame();
    EXPECT_EQ(r.sound[17], kSoundPlayOnce);
    r.frame();
    EXPECT_EQ(r.sound[17], kSoundUnchanged);
    r.in.current = 0.0f;
    // Current at 120 plays cue 17 on the rising edge only; dropping to 0 plays cue 16.
    r.frame();
    EXPECT_EQ(r.sound[16], kSoundPlayOnce);

    const struct {
        double speed;
        int cue;
    } speeds[] = {{4.9, 2}, {5.0, 1}, {5.5, 1}, {6.0, 1}, {6.1, 2}, {-5.5, 1}};
    // Output 9 is 1 for speeds from 5.0 to 6.0 inclusive and 2 outside that band; -5.5 also gives
    // 1.
    for (const auto& s : speeds) {
        r.frame(s.speed);
        EXPECT_EQ(r.sound[9], s.cue) << s.speed;
    }
}

}  // namespace
