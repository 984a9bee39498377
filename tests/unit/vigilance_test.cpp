#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/sound_command.h"
#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

constexpr int kEb = 9;  // emergency notch of the rig's 8-notch brake

// Running with a protection system in charge and the driver's last action at `lastAction`.
struct Running : Rig {
    explicit Running(PluginConfig c = PluginConfig::defaults()) : Rig(c) {
        p.supervisor.activeSystems = kSystemPatternAts;
        readyToDrive();
        frame(40.0);
        lastAction = p.vehicle.time;
        p.setPower(0);  // a sign of attention: the watch starts now
    }
    int sinceAction() const { return p.vehicle.time - lastAction; }
    int lastAction = 0;
};

TEST(Vigilance, WarnsAfterAMinuteAndBrakesFiveSecondsLater) {
    Running r;
    r.frames(599, 40.0);
    EXPECT_EQ(r.sinceAction(), 59900);
    EXPECT_EQ(r.panel[5], 0);
    EXPECT_EQ(r.sound[20], kSoundStop);

    r.frame(40.0);  // 60 s
    EXPECT_EQ(r.panel[5], 1);
    EXPECT_EQ(r.sound[20], kSoundLoop);

    r.frames(49, 40.0);  // 64.9 s: still only the warning
    EXPECT_FALSE(r.p.vigilance.emergencyBrake);
    EXPECT_EQ(r.sound[20], kSoundLoop);

    HandleCommand c = r.frame(40.0);  // 65 s: the demand; the brake follows in the next frame
    EXPECT_TRUE(r.p.vigilance.emergencyBrake);
    EXPECT_EQ(r.sound[20], kSoundStop);
    EXPECT_EQ(r.panel[5], 1);
    EXPECT_EQ(c.brake, 0);
    c = r.frame(40.0);
    EXPECT_EQ(c.brake, kEb);
    EXPECT_EQ(r.sound[0], kSoundLoop);

    // Handles, horn and key 2 no longer help; only the reset key at a standstill with the
    // brake handle at the emergency notch ends it.
    r.p.setPower(1);
    r.p.setBrake(2);
    r.p.hornBlow(0);
    r.p.keyDown(2);
    r.p.keyUp(2);
    r.p.keyDown(3);  // moving: nothing
    r.p.keyUp(3);
    EXPECT_EQ(r.frame(0.0).brake, kEb);
    r.p.setBrake(8);
    r.p.keyDown(3);  // standing, but the handle is not at the emergency notch
    r.p.keyUp(3);
    EXPECT_EQ(r.frame(0.0).brake, kEb);
    r.p.setBrake(kEb);
    r.p.keyDown(3);
    r.p.keyUp(3);
    r.p.setBrake(0);
    c = r.frame(0.0);
    EXPECT_FALSE(r.p.vigilance.emergencyBrake);
    EXPECT_EQ(c.brake, 0);
    EXPECT_EQ(r.panel[5], 0);
    EXPECT_EQ(r.panel[12], 0);
    EXPECT_EQ(r.sound[0], kSoundStop);
}

TEST(Vigilance, AcknowledgeDuringTheWarningRestartsTheMinute) {
    const std::pair<std::string, std::function<void(Plugin&)>> acts[] = {
        {"power handle", [](Plugin& p) { p.setPower(1); }},
        {"brake handle", [](Plugin& p) { p.setBrake(1); }},
        {"key 2 released",
         [](Plugin& p) {
             p.keyDown(2);
             p.keyUp(2);
         }},
        {"horn 0", [](Plugin& p) { p.hornBlow(0); }},
        {"horn 1", [](Plugin& p) { p.hornBlow(1); }},
    };
    for (const auto& [name, act] : acts) {
        SCOPED_TRACE(name);
        Running r;
        r.frames(620, 40.0);  // 2 s into the warning
        ASSERT_TRUE(r.p.vigilance.warning);
        act(r.p);
        EXPECT_EQ(r.p.vigilance.buzzer, kSoundStop);  // at once
        const int acted = r.p.vehicle.time;
        r.frame(40.0);
        EXPECT_EQ(r.panel[5], 0);
        EXPECT_EQ(r.sound[20], kSoundStop);
        r.frames(598, 40.0);  // 59.9 s after the acknowledge: no warning, no brake
        EXPECT_EQ(r.p.vehicle.time - acted, 59900);
        EXPECT_FALSE(r.p.vigilance.warning);
        EXPECT_FALSE(r.p.vigilance.emergencyBrake);
        r.frame(40.0);
        EXPECT_TRUE(r.p.vigilance.warning);
    }
}

TEST(Vigilance, HornTwoIsNoAcknowledge) {
    Running r;
    r.frames(620, 40.0);
    r.p.hornBlow(2);
    EXPECT_EQ(r.p.vigilance.buzzer, kSoundLoop);
    r.frames(30, 40.0);  // 5 s after the warning began
    EXPECT_TRUE(r.p.vigilance.emergencyBrake);
}

TEST(Vigilance, NeverWarnsInTheLowSpeedBandOrWhenSwitchedOff) {
    Running creeping;
    creeping.frames(2000, 5.5);
    EXPECT_FALSE(creeping.p.vigilance.warning);

    PluginConfig off = PluginConfig::defaults();
    off.ebEnabled = 0;
    Running r(off);
    r.frames(2000, 40.0);
    EXPECT_FALSE(r.p.vigilance.warning);
    EXPECT_FALSE(r.p.vigilance.emergencyBrake);
    EXPECT_EQ(r.sound[20], kSoundStop);  // handle movements still acknowledge
}

TEST(Vigilance, AWarningBrakesEvenAfterSlowingBelowFive) {
    Running r;
    r.frames(600, 40.0);
    ASSERT_TRUE(r.p.vigilance.warning);
    r.frames(60, 3.0);
    EXPECT_TRUE(r.p.vigilance.emergencyBrake);
}

}  // namespace
