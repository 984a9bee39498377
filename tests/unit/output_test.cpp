/*
 * Runs whole frames through a test Rig and holds the panel and sound arrays to the output
 * registry. An entry still equal to kSentinel counts as never written, so registry-listed indices
 * must change and every other index must stay untouched. The tests also fix the first-frame values
 * of some sounds and how a tenths-based pattern limit becomes a panel integer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "frame/output_registry.h"
#include "test_support.h"

using namespace tovrin;
using tovrin::test::kSentinel;
using tovrin::test::Rig;

namespace {

// Every index the vehicle's panel and sound definitions may rely on; nothing else is written.
std::set<int> listed(OutputArray array) {
    // Set form so the checks below can ask for membership directly.
    std::set<int> s;
    for (const OutputEntry& e : outputs(array)) s.insert(e.index);
    return s;
}

TEST(Outputs, UnlistedIndicesAreNeverWritten) {
    PluginConfig c = PluginConfig::defaults();
    c.hoanEnableAtc = 1;
    c.atcMetroOnly = 0;
    Rig r(c);
    const std::set<int> panel = listed(OutputArray::panel);
    const std::set<int> sound = listed(OutputArray::sound);
    auto check = [&](const char* when) {
        for (int i = 0; i < static_cast<int>(r.panel.size()); ++i) {
            if (!panel.contains(i)) {
                EXPECT_EQ(r.panel[i], kSentinel) << "panel " << i << " " << when;
            }
        }
        for (int i = 0; i < static_cast<int>(r.sound.size()); ++i) {
            if (!sound.contains(i)) {
                EXPECT_EQ(r.sound[i], kSentinel) << "sound " << i << " " << when;
            }
        }
    };
    // The first check comes after one frame, so anything written during construction or the first
    // frame is covered too.
    r.frame();
    check("at the start");
    // Every entry is written in every frame, the protection equipment's included.
    for (int i : panel) EXPECT_NE(r.panel[i], kSentinel) << "panel " << i;
    for (int i : sound) EXPECT_NE(r.sound[i], kSentinel) << "sound " << i;

    // A busy stretch: every key, beacons of every type, the ATC with all its lamps.
    r.p.setBrake(r.p.vehicle.emergencyNotch);
    // Presses and releases every key from -1 to 16 while the brake is at the emergency notch.
    for (int k = -1; k <= 16; ++k) {
        r.p.keyDown(k);
        r.p.keyUp(k);
    }
    r.readyToDrive();
    r.p.setSignal(35);
    // Feeds all 203 beacon types from 0 to 202, each with the same data.
    for (int type = 0; type <= 202; ++type) r.p.setBeaconData({type, 1, 100.0f, 123456});
    // Sets every bit of the mask, so every lamp the mask drives is requested.
    r.p.supervisor.atc.limitMask = -1;
    r.p.supervisor.patternAts.testLamp = 1;
    r.frames(30, 40.0);
    check("after a busy stretch");
}

TEST(Outputs, OneShotSoundsLeaveTheSoundUnchangedBeforeTheirFirstEvent) {
    Rig r;
    r.frame();
    for (int i : {10, 13, 18, 19, 41}) EXPECT_EQ(r.sound[i], kSoundUnchanged) << i;
    EXPECT_EQ(r.sound[11], kSoundStop);
    EXPECT_EQ(r.sound[0], kSoundStop);  // stopped by Initialize
}

TEST(Outputs, PatternLimitTruncatedToTenths) {
    Rig r;
    struct Case {
        double tenths;
        int shown;
    };
    for (const Case& c :
         {Case{347.9, 347}, Case{75.0, 75}, Case{1e300, INT_MAX}, Case{-1e300, INT_MIN}}) {
        r.p.supervisor.atc.patternLimitTenths = c.tenths;
        r.frame();
        EXPECT_EQ(r.panel[197], c.shown) << c.tenths;
    }
}

}  // namespace
