// The cab key map of docs/cab-keys.md: the output each key shows on, which keys still act
// while another key is held, and the conditions of the TASC cancel key.
#include <gtest/gtest.h>

#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// Standing with the brake at the emergency notch and the reverser neutral, so that every
// key's condition holds; the protection off at start (key 12 still has its two steps), the
// ATC allowed, the monitor without animation.
struct KeyRig : Rig {
    KeyRig() : Rig(config()) {
        p.setBrake(p.vehicle.emergencyNotch);
        frame();
    }
    static PluginConfig config() {
        PluginConfig c = PluginConfig::defaults();
        c.hoanInitialState = 0;
        c.hoanEnableAtc = 1;
        c.monitorType = 2;
        return c;
    }
};

TEST(CabKeyMap, EachKeyShowsOnItsOutputsAndOnlyTheFirstPressOnlyKeysWaitForARelease) {
    struct Case {
        int key;
        bool firstPressOnly;
        void (*prepare)(Plugin&);  // brings the device to where the key shows
        bool (*acted)(const KeyRig&);
    };
    const Case cases[] = {
        {0, false, nullptr, [](const KeyRig& r) { return r.sound[6] == kSoundLoop; }},
        {1, true, nullptr, [](const KeyRig& r) { return r.panel[21] == 0; }},
        {3, false, [](Plugin& p) { p.supervisor.patternAts.emergencyBrake = true; },
         [](const KeyRig& r) { return r.sound[0] == kSoundStop; }},
        {4, false, nullptr, [](const KeyRig& r) { return r.p.supervisor.tasc.cancelled != 0; }},
        {5, false, nullptr, [](const KeyRig& r) { return r.sound[52] == kSoundPlayOnce; }},
        {6, false, [](Plugin& p) { p.sounds.twoStageSounds.stage1On = true; },
         [](const KeyRig& r) { return r.sound[53] == kSoundStop; }},
        {7, false, nullptr, [](const KeyRig& r) { return r.sound[24] == kSoundLoop; }},
        // The run starts on the alternate page: key 8 leaves it, key 9 needs the standard one.
        {8, true, nullptr,
         [](const KeyRig& r) { return r.panel[23] == 0 && r.sound[38] == kSoundPlayOnce; }},
        {9, true, [](Plugin& p) { p.monitor.alternatePage = 0; },
         [](const KeyRig& r) { return r.panel[23] == 1 && r.sound[38] == kSoundPlayOnce; }},
        {10, false, nullptr, [](const KeyRig& r) { return r.sound[13] == kSoundPlayOnce; }},
        {11, true, nullptr,
         [](const KeyRig& r) { return r.panel[0] == 1 && r.sound[2] == kSoundPlayOnce; }},
        {12, true, nullptr, [](const KeyRig& r) { return r.sound[18] == kSoundPlayOnce; }},
        {13, false, nullptr,
         [](const KeyRig& r) { return r.panel[3] == 1 && r.sound[36] == kSoundPlayOnce; }},
        {14, true, nullptr,
         [](const KeyRig& r) { return r.panel[59] == 1 && r.sound[34] == kSoundPlayOnce; }},
        {15, true, nullptr,
         [](const KeyRig& r) { return r.panel[7] == 1 && r.sound[35] == kSoundPlayOnce; }},
    };
    for (const Case& c : cases) {
        // Key 2 acts only on its release, so holding it down is "another key held".
        for (const bool otherHeld : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "key " << c.key << (otherHeld ? ", key 2 held" : ""));
            KeyRig r;
            if (c.prepare != nullptr) c.prepare(r.p);
            r.frame();
            ASSERT_FALSE(c.acted(r));
            if (otherHeld) r.p.keyDown(2);
            r.p.keyDown(c.key);
            r.frame();
            EXPECT_EQ(c.acted(r), !(otherHeld && c.firstPressOnly));
        }
    }
}

TEST(CabKeyMap, TascCancelKeyOnlyAtAStandstillWithTheBrakeAtTheEmergencyNotch) {
    struct Case {
        const char* name;
        double speed;
        int brake;  // -1: the emergency notch
        int reverser;
        bool cancels;
    };
    const Case cases[] = {
        {"standing at EB", 0.0, -1, 0, true},
        {"standing at EB, reverser forward", 0.0, -1, 1, true},
        {"rolling at 0.5 km/h", 0.5, -1, 0, false},
        {"standing on the highest service notch", 0.0, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.p.setBrake(c.brake < 0 ? r.p.vehicle.emergencyNotch : c.brake);
        r.p.setReverser(c.reverser);
        r.frame(c.speed);
        r.p.keyDown(4);
        EXPECT_EQ(r.p.supervisor.tasc.cancelled != 0, c.cancels);
    }
}

}  // namespace
