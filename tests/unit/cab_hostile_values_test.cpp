/*
 * Feeds the cab devices extreme handle, key, beacon and analogue values, with a clock started just
 * below INT_MAX, and requires that each sampled sound output still holds one of the four sound
 * commands. The second test checks that initialize() turns looping and pending cues into one stop
 * command followed by silence.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "common/numeric.h"
#include "common/sound_command.h"
#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// The cab devices and their sound cues take whatever the host hands in: extreme notch
// counts, keys, beacons and handle values, values that are not numbers and a clock that
// wraps. Nothing may misbehave (the sanitizer build checks for undefined behaviour).
TEST(CabDevices, HostileHostValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const VehicleSpec spec :
         {VehicleSpec{INT_MAX, INT_MIN, 0, 0, 0}, VehicleSpec{INT_MIN, INT_MAX, 0, 0, 0},
          VehicleSpec{-1, 0, 0, 0, -1}}) {
        Rig r(PluginConfig::defaults(), spec);
        r.p.supervisor.activeSystems = kSystemPatternAts;
        r.readyToDrive();
        // Starting 250 ms short of INT_MAX means the first wrapAdd below already carries the clock
        // past the wrap.
        r.in.time = INT_MAX - 250;
        for (const int handle :
             {INT_MIN, INT_MAX, -1, spec.powerNotches, wrapSub(spec.powerNotches, 1)}) {
            r.p.setPower(handle);
            r.p.setBrake(handle);
            r.p.setReverser(handle);
            for (const int key : {INT_MIN, -1, 0, 2, 3, 5, 6, 7, 11, 13, 14, 15, 16, INT_MAX}) {
                r.p.keyDown(key);
                r.p.keyUp(key);
                r.p.hornBlow(key);
            }
            for (const int optional : {INT_MIN, INT_MAX, -1, 0}) {
                for (const int type : {1, 54, 55})
                    r.p.setBeaconData({type, INT_MIN, nan, optional});
            }
            r.p.doorClose();
            for (const float v : {nan, inf, -inf, 5.5f, 40.0f}) {
                r.in.current = v;
                r.in.bcPressure = v;
                r.in.sapPressure = v;
                r.in.location = v;
                r.in.time = wrapAdd(r.in.time, INT_MAX / 2);  // the clock wraps
                r.frame(v, 0);
            }
        }
        for (const int s :
             {r.sound[6], r.sound[7], r.sound[8], r.sound[20], r.sound[30], r.sound[50]}) {
            EXPECT_TRUE(s == kSoundPlayOnce || s == kSoundUnchanged || s == kSoundLoop ||
                        s == kSoundStop);
        }
    }
}

TEST(CabDevices, InitializeStopsTheLoopsAndDisarmsTheChimes) {
    Rig r;
    r.p.keyDown(0);
    r.frame();
    ASSERT_EQ(r.sound[6], kSoundLoop);
    r.p.initialize();
    r.frame();
    // Output 6 looped before initialize(). After it, the next frame sends a stop on each listed
    // output, and the frame after that leaves 3, 4, 5 and 30 unchanged, so the stop is issued only
    // once.
    for (const int i : {3, 4, 5, 6, 24, 30}) EXPECT_EQ(r.sound[i], kSoundStop) << i;
    r.frame();
    for (const int i : {3, 4, 5, 30}) EXPECT_EQ(r.sound[i], kSoundUnchanged) << i;
}

}  // namespace
