/*
 * Fuzzes every protection entry point with extreme host values and checks the outputs stay in
 * their ranges. A fixed-seed generator makes each run repeat the same sequence, so a failure can
 * be reproduced by its step number. Each of 4000 steps draws one of six actions. These are a
 * beacon, a signal, a brake/reverser/key change, a door change, or (on draws 4 and 5) a frame with
 * random location, speed and clock step. Only the frame action checks state, so about a third of
 * the steps run the range assertions on the supervisor and on selected panel and sound entries.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>

#include "common/numeric.h"
#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// Extreme host values through every protection entry point: nothing may crash or overflow
// (the sanitizer build checks that), and the outputs keep their documented ranges.
TEST(ProtectionHostileValues, ExtremeBeaconsSignalsSpeedsAndTimes) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const int ints[] = {INT_MIN, INT_MIN + 1, -100, -1, 0, 1, 35, 100, INT_MAX - 1, INT_MAX};
    // Also reused as locations and beacon distances, so NaN, both infinities and huge magnitudes
    // reach every position input.
    const double speeds[] = {0.0, 47.0, -30.0, 1e30, -1e30, kInf, -kInf, std::nan("")};
    // Steps include zero, a large backward jump and both int extremes, so elapsed time can be
    // zero, negative or wrap.
    const int steps[] = {100, 0, -5000, INT_MAX, INT_MIN};
    const int types[] = {1,  2,  3,  4,  5,  7,  22,  31,  40,  41, 42,
                         43, 53, 54, 55, 60, 70, 100, 120, 200, 201};
    PluginConfig c = PluginConfig::defaults();
    c.hoanEnableAtc = 1;
    c.atcMetroOnly = 0;
    c.hoanEnableTasc = 1;
    c.hoanEnableAto = 1;
    Rig r(c);
    std::mt19937 pick(7);
    // Picks an element by taking the generator output modulo the array size, for any of the tables
    // above.
    auto any = [&pick](const auto& values) { return values[pick() % std::size(values)]; };
    r.readyToDrive();
    for (int i = 0; i < 4000; ++i) {
        switch (pick() % 6) {
            case 0:
                r.p.setBeaconData(
                    {any(types), any(ints), static_cast<float>(any(speeds)), any(ints)});
                break;
            case 1:
                r.p.setSignal(any(ints));
                break;
            case 2: {
                // Keys -1 to 16, the same sweep as the output test.
                const int key = static_cast<int>(pick() % 18) - 1;
                // Half the time the brake goes to the emergency notch so notch-gated keys can act;
                // otherwise an arbitrary int notch.
                r.p.setBrake(pick() % 2 ? r.p.vehicle.emergencyNotch : any(ints));
                r.p.setReverser(0);
                r.p.keyDown(key);
                if (pick() % 2) r.p.keyUp(key);
                break;
            }
            case 3:
                // The branch is chosen only for its side effect; the conditional expression's
                // result is discarded.
                pick() % 2 ? r.p.doorOpen() : r.p.doorClose();
                break;
            default: {
                r.in.location = any(speeds);
                r.in.speed = static_cast<float>(any(speeds));
                r.in.time = wrapAdd(r.in.time, any(steps));  // the clock may wrap or run back
                r.p.elapse(r.in, r.panel.data(), r.sound.data());
                const ProtectionSupervisor& s = r.p.supervisor;
                // Uses ASSERT so the first out-of-range step stops the loop and reports i, instead
                // of flooding 4000 failures.
                ASSERT_TRUE(s.activeSystems >= 0 && s.activeSystems <= 5) << i;
                ASSERT_TRUE(s.atcSelect >= 0 && s.atcSelect <= 2) << i;
                ASSERT_TRUE(s.atc.brakeDemand >= 0 && s.atc.brakeDemand <= 3) << i;
                for (int index : {11, 12, 141, 195, 196, 198, 199, 219, 224, 225}) {
                    ASSERT_TRUE(r.panel[index] == 0 || r.panel[index] == 1) << index << " at " << i;
                }
                ASSERT_TRUE(r.panel[142] >= 0 && r.panel[142] <= 3) << i;
                for (int index : {1, 10, 11, 13, 18, 19, 41}) {
                    const int v = r.sound[index];
                    // A one-shot or looped sound may also be stopped, so kSoundStop joins 0, 1 and
                    // 2 as an allowed value.
                    ASSERT_TRUE(v == 0 || v == 1 || v == 2 || v == kSoundStop)
                        << index << " at " << i;
                }
                break;
            }
        }
    }
}

}  // namespace
