#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "test_support.h"

using namespace tovrin;
using tovrin::test::kSentinel;
using tovrin::test::Rig;

namespace {

// Every index the vehicle's panel and sound definitions may rely on; nothing else is written.
std::set<int> listedPanel() {
    std::set<int> s;
    auto range = [&s](int a, int b) {
        for (int i = a; i <= b; ++i) s.insert(i);
    };
    range(0, 25);
    range(28, 43);
    range(50, 59);
    range(65, 66);
    range(79, 92);
    range(100, 123);
    range(130, 135);
    range(140, 145);
    range(150, 172);
    range(175, 181);
    range(185, 191);
    range(194, 219);
    range(222, 225);
    return s;
}

const std::set<int> kListedSound = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                    13, 16, 17, 18, 19, 20, 24, 25, 26, 30, 34, 35,
                                    36, 37, 38, 41, 50, 51, 52, 53, 70, 71, 72};

// Rows of the protection equipment, written in every frame.
const int kProtectionPanel[] = {11,  12,  13,  38,  39,  40,  41,  42,  43,  141, 142, 194, 195,
                                196, 197, 198, 199, 200, 209, 218, 219, 222, 223, 224, 225};
const int kProtectionSound[] = {0, 1, 10, 11, 13, 18, 19, 41};

TEST(Outputs, UnlistedIndicesAreNeverWritten) {
    PluginConfig c = PluginConfig::defaults();
    c.hoanEnableAtc = 1;
    c.atcMetroOnly = 0;
    Rig r(c);
    const std::set<int> panel = listedPanel();
    auto check = [&](const char* when) {
        for (int i = 0; i < static_cast<int>(r.panel.size()); ++i) {
            if (!panel.contains(i)) {
                EXPECT_EQ(r.panel[i], kSentinel) << "panel " << i << " " << when;
            }
        }
        for (int i = 0; i < static_cast<int>(r.sound.size()); ++i) {
            if (!kListedSound.contains(i)) {
                EXPECT_EQ(r.sound[i], kSentinel) << "sound " << i << " " << when;
            }
        }
    };
    r.frame();
    check("at the start");
    for (int i : kProtectionPanel) EXPECT_NE(r.panel[i], kSentinel) << "panel " << i;
    for (int i : kProtectionSound) EXPECT_NE(r.sound[i], kSentinel) << "sound " << i;

    // A busy stretch: every key, beacons of every type, the ATC with all its lamps.
    r.p.setBrake(r.p.vehicle.emergencyNotch);
    for (int k = -1; k <= 16; ++k) {
        r.p.keyDown(k);
        r.p.keyUp(k);
    }
    r.readyToDrive();
    r.p.setSignal(35);
    for (int type = 0; type <= 202; ++type) r.p.setBeaconData({type, 1, 100.0f, 123456});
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
