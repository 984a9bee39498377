#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "monitor/instrument_displays.h"
#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

PluginConfig ammeterConfig(int digitalAm) {
    PluginConfig c = PluginConfig::defaults();
    c.monitorDigitalAm = digitalAm;
    return c;
}

// Runs until the frame about to run has the given number.
void runUntilFrame(Rig& r, std::uint32_t next) {
    while (r.p.frame.value != next) r.frame();
}

TEST(InstrumentDigits, ThreeDigitsBlankLeadingPlaces) {
    const struct {
        double value;
        int hundreds, tens, units;
    } cases[] = {
        {7.9, 10, 10, 7},
        {105.2, 1, 0, 5},
        {1234.0, 2, 3, 4},
        {42.0, 10, 4, 2},
        {0.0, 10, 10, 0},
        {99.99, 10, 9, 9},
        {100.0, 1, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0},
        {std::numeric_limits<double>::infinity(), 6, 4, 7},  // saturated at INT_MAX
        {-12.3, 10, 1, 2},  // running backwards: the magnitude
        {-7.9, 10, 10, 7},
        {-105.2, 1, 0, 5},
    };
    for (const auto& c : cases) {
        const ThreeDigits d = ThreeDigits::of(c.value);
        EXPECT_EQ(d.hundreds, c.hundreds) << c.value;
        EXPECT_EQ(d.tens, c.tens) << c.value;
        EXPECT_EQ(d.units, c.units) << c.value;
    }
}

TEST(InstrumentDigits, SpeedAndPressuresRefreshAboutTwiceASecond) {
    Rig r;
    r.in.bcPressure = 350.0f;
    r.in.mrPressure = 780.0f;
    r.frames(3);
    // 100 ms frames: every fifth frame.
    std::uint32_t refreshed = 0;
    for (int i = 0; i < 10 && refreshed == 0; ++i) {
        const std::uint32_t f = r.p.frame.value;
        r.frame(105.2);
        if (r.panel[56] == 1) refreshed = f;
    }
    ASSERT_NE(refreshed, 0u);
    EXPECT_EQ(refreshed % 5, 0u);
    EXPECT_EQ(r.panel[57], 0);
    EXPECT_EQ(r.panel[58], 5);
    const int expected[] = {7, 8, 0, 3, 5, 0};  // MR 50..52, then BC 53..55
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.panel[50 + i], expected[i]) << 50 + i;
}

// The digits refresh on frames that are multiples of 500 ms divided by the frame time; a frame
// time of 0 or above 500 ms counts as 200 ms (every 2nd frame), exactly 500 ms as itself.
TEST(InstrumentDigits, RefreshPeriodFollowsTheFrameTime) {
    const struct {
        int stepMs;
        std::uint32_t every;
    } cases[] = {{0, 2}, {501, 2}, {500, 1}, {100, 5}, {33, 15}};
    for (const auto& c : cases) {
        Rig r;
        r.frames(3, 0.0, c.stepMs);
        int shownTens = r.panel[57];
        for (int i = 1; i <= 9; ++i) {
            const std::uint32_t f = r.p.frame.value;
            r.frame(10.0 * i + 0.5, c.stepMs);  // tens digit i
            if (f % c.every == 0) shownTens = i;
            EXPECT_EQ(r.panel[57], shownTens) << c.stepMs << " ms, frame " << f;
        }
    }
}

TEST(Ammeter, DigitsShowTheMagnitudeOnTheBankOfItsSign) {
    const struct {
        float current;
        int pos[3];
        int neg[3];
    } cases[] = {
        {245.6f, {2, 4, 5}, {10, 10, 10}},
        {-8.0f, {10, 10, 10}, {10, 10, 8}},
        {1234.0f, {12, 3, 4}, {10, 10, 10}},
        {-150.0f, {10, 10, 10}, {1, 5, 0}},
        {0.0f, {10, 10, 10}, {10, 10, 10}},
        {-std::numeric_limits<float>::infinity(), {10, 10, 10}, {21474836, 4, 7}},
    };
    for (const auto& c : cases) {
        Rig r(ammeterConfig(1));
        r.in.current = c.current;
        r.frames(40);  // past any start-up kick, and through an update
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.panel[100 + i], c.pos[i]) << c.current << " panel " << 100 + i;
            EXPECT_EQ(r.panel[103 + i], c.neg[i]) << c.current << " panel " << 103 + i;
        }
    }
}

TEST(Ammeter, ExactBarsLightOneLevelPer62AndAHalfAmps) {
    const struct {
        float current;
        int neg;
        int pos;
        int direction;
    } cases[] = {
        {300.0f, 0, 5, 1},   {-300.0f, 5, 0, 2},   {62.5f, 0, 1, 1},
        {1500.0f, 0, 15, 1}, {-2000.0f, 15, 0, 2},
    };
    for (const auto& c : cases) {
        Rig r(ammeterConfig(1));
        r.in.current = c.current;
        r.frames(40);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(r.panel[106 + i], c.neg) << c.current << " element " << i;
            EXPECT_EQ(r.panel[112 + i], c.pos) << c.current << " element " << i;
            EXPECT_EQ(r.panel[118 + i], 0) << c.current << " element " << i;
        }
        for (int i = 31; i <= 33; ++i) EXPECT_EQ(r.panel[i], c.direction) << c.current;
    }
}

TEST(Ammeter, ScatteredBarsReadUpTo56AmpsHighDrawnPerElement) {
    Rig r(ammeterConfig(0));
    r.in.current = 300.0f;
    r.frames(40);
    std::set<int> levels;
    for (int update = 0; update < 5; ++update) {
        r.frames(20);
        for (int i = 0; i < 6; ++i) {
            const int level = r.panel[112 + i];
            EXPECT_TRUE(level == 5 || level == 6) << level;
            levels.insert(level);
        }
    }
    EXPECT_EQ(levels.size(), 2u);  // both readings occur with the fixed seed
}

// The scatter shares its random source with the air noises, so the number and the order of
// the draws are part of the behaviour: one draw per element, element 0 first, and only on a
// 20-frame update with current flowing and the scatter switched on.
TEST(Ammeter, ScatterDrawsOncePerElementOnUpdatesOnly) {
    const struct {
        int digitalAm;
        float current;
        int draws;
    } cases[] = {{0, 300.0f, 6}, {0, -300.0f, 6}, {0, 0.0f, 0}, {1, 300.0f, 0}, {2, 300.0f, 0}};
    for (const auto& c : cases) {
        Rig r(ammeterConfig(c.digitalAm));
        r.in.current = c.current;
        runUntilFrame(r, 79);  // past any start-up kick
        std::mt19937 expected = r.p.random;
        r.frame();  // frame 79: no update
        EXPECT_TRUE(r.p.random == expected) << c.digitalAm << " " << c.current << " frame 79";
        std::mt19937 levels = expected;
        r.frame();  // frame 80: the update
        expected.discard(static_cast<unsigned long long>(c.draws));
        EXPECT_TRUE(r.p.random == expected) << c.digitalAm << " " << c.current << " frame 80";
        if (c.draws == 0) continue;
        const int bank = c.current > 0 ? 112 : 106;
        for (int i = 0; i < 6; ++i) {
            const double reading = 300.0 + 4.0 * static_cast<double>(levels() % 15u);
            EXPECT_EQ(r.panel[bank + i], static_cast<int>(std::ceil(reading / 62.5)))
                << c.current << " element " << i;
        }
    }
}

TEST(Ammeter, OtherSettingsLeaveTheMeterValuesAlone) {
    Rig r(ammeterConfig(2));
    r.in.current = 300.0f;
    r.frames(40);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.panel[112 + i], 0);
}

// A current onset on an even frame with the clock at 5 mod 8 kicks element pairs (0, 1) and
// (4, 5) three levels above the reading, on the kick bank only, and blanks the other readings.
TEST(Ammeter, StartUpKickShowsOnItsOwnBank) {
    Rig r(ammeterConfig(1));
    runUntilFrame(r, 50);
    r.in.time = 8 * 10000 + 5 - 100;  // the next frame's time is 5 mod 8
    r.in.current = 300.0f;
    r.frame();
    EXPECT_TRUE(r.p.monitor.instruments.ampKick);
    r.frames(10);  // through the update at frame 60
    const int kick[] = {7, 7, 0, 0, 7, 7};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.panel[118 + i], kick[i]) << "element " << i;
        EXPECT_EQ(r.panel[106 + i], 0);
        EXPECT_EQ(r.panel[112 + i], 0);
        EXPECT_EQ(r.panel[100 + i], 10);
    }
    for (int i = 31; i <= 33; ++i) EXPECT_EQ(r.panel[i], 0);
    r.frames(20);  // the kick is over by the update at frame 80
    EXPECT_FALSE(r.p.monitor.instruments.ampKick);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.panel[118 + i], 0);
        EXPECT_EQ(r.panel[112 + i], 5);
    }
    EXPECT_EQ(r.panel[100], 3);
}

// The kick lasts from its onset to 15 frames later: an update 14 frames after the onset still
// shows it, one 16 frames after finds it over (the digits included, which are taken first).
TEST(Ammeter, KickShowsOnlyIfAnUpdateFallsWithinItsFifteenFrames) {
    const struct {
        std::uint32_t onset;
        bool kicking;
    } cases[] = {{46, true}, {44, false}};
    for (const auto& c : cases) {
        Rig r(ammeterConfig(1));
        runUntilFrame(r, c.onset);
        r.in.time = 8 * 10000 + 5 - 100;  // the next frame's time is 5 mod 8
        r.in.current = 300.0f;
        runUntilFrame(r, 61);  // through the update at frame 60
        EXPECT_EQ(r.panel[118], c.kicking ? 7 : 0) << c.onset;
        EXPECT_EQ(r.panel[112], c.kicking ? 0 : 5) << c.onset;
        EXPECT_EQ(r.panel[100], c.kicking ? 10 : 3) << c.onset;
        EXPECT_EQ(r.panel[31], c.kicking ? 0 : 1) << c.onset;
    }
}

TEST(Ammeter, NoKickWhenTheClockIsAMultipleOfEightOrTheFrameIsOdd) {
    for (const auto& [frame, time] : {std::pair{50u, 80000}, std::pair{51u, 80005}}) {
        Rig r(ammeterConfig(1));
        runUntilFrame(r, frame);
        r.in.time = time - 100;
        r.in.current = 300.0f;
        r.frame();
        EXPECT_FALSE(r.p.monitor.instruments.ampKick) << frame;
    }
}

// The lamps follow the current with delays taken from the onset frame: for frame 23 the
// third lamp after 10 frames, the second after 20 and the first after 40.
TEST(TractionLamps, LightWithStaggeredDelaysAfterAnOnset) {
    Rig r;
    runUntilFrame(r, 23);
    r.in.current = 100.0f;
    const struct {
        std::uint32_t frame;
        int p28, p29, p30;
    } steps[] = {{32, 0, 0, 0}, {33, 0, 0, 1}, {43, 0, 2, 1}, {62, 0, 2, 1}, {63, 4, 2, 1}};
    for (const auto& s : steps) {
        runUntilFrame(r, s.frame);
        r.frame();
        EXPECT_EQ(r.panel[28], s.p28) << s.frame;
        EXPECT_EQ(r.panel[29], s.p29) << s.frame;
        EXPECT_EQ(r.panel[30], s.p30) << s.frame;
    }
    // Cut-off at frame 70: the lamps go dark 10, 20 and 50 frames later.
    runUntilFrame(r, 70);
    r.in.current = 0.0f;
    runUntilFrame(r, 160);
    EXPECT_EQ(r.panel[28], 0);
    EXPECT_EQ(r.panel[29], 0);
    EXPECT_EQ(r.panel[30], 0);
}

TEST(MrSwitches, SwitchWithHysteresis) {
    Rig r;
    r.frame();
    const struct {
        float pressure;
        int p65, p66;
    } steps[] = {
        {600, 2, 1}, {769, 2, 1}, {770, 0, 1}, {777, 0, 1}, {778, 0, 0}, {700, 0, 0},
        {646, 0, 0}, {645, 2, 0}, {642, 2, 0}, {641, 2, 1}, {775, 0, 1},
    };
    for (const auto& s : steps) {
        r.in.mrPressure = s.pressure;
        r.frame();
        EXPECT_EQ(r.panel[65], s.p65) << s.pressure;
        EXPECT_EQ(r.panel[66], s.p66) << s.pressure;
    }
}

TEST(Gauges, ElementsShowTheirOwnWindowAndFifteenOutsideIt) {
    const struct {
        float bc, mr;
        int bcPanels[4];
        int mrPanels[3];
    } cases[] = {
        {350, 780, {15, 7, 15, 15}, {15, 9, 15}},
        {0, 400, {0, 15, 15, 15}, {0, 15, 15}},
        {-20, 610, {0, 15, 15, 15}, {10, 0, 15}},
        {299, 1000, {14, 4, 15, 15}, {15, 15, 10}},
    };
    for (const auto& c : cases) {
        Rig r;
        r.in.bcPressure = c.bc;
        r.in.mrPressure = c.mr;
        r.frames(20);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.panel[185 + i], c.bcPanels[i]) << c.bc << " " << i;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(r.panel[189 + i], c.mrPanels[i]) << c.mr << " " << i;
    }
}

TEST(NotchIndicator, ShowsHandlesOrCommandsOnOneScale) {
    Rig r;  // 8 service notches: emergency notch 9
    r.p.supervisor.activeSystems = kSystemPatternAts;
    r.readyToDrive();
    const struct {
        int brake, power, position;
    } cases[] = {{9, 0, 0}, {8, 0, 1}, {2, 0, 7}, {0, 0, 9}, {0, 3, 12}};
    for (const auto& c : cases) {
        r.p.setBrake(c.brake);
        r.p.setPower(c.power);
        r.frames(40);
        EXPECT_EQ(r.panel[18], c.position) << c.brake << "/" << c.power;
        EXPECT_EQ(r.panel[19], c.brake == 9 ? 1 : 0);
    }
    r.p.supervisor.activeSystems = 0;
    r.frame();
    EXPECT_EQ(r.panel[18], 0);
}

// The notch position is taken every 20 frames, the emergency indicator every 30: the brake
// put to the emergency notch at frame 61 shows on panel 18 from frame 80 and on 19 from 90.
TEST(NotchIndicator, PositionAndEmergencyIndicatorKeepTheirOwnPeriods) {
    Rig r;  // emergency notch 9
    r.p.supervisor.activeSystems = kSystemPatternAts;
    r.readyToDrive();
    runUntilFrame(r, 61);
    r.p.setBrake(9);
    for (std::uint32_t f = 61; f <= 90; ++f) {
        r.frame();
        EXPECT_EQ(r.panel[18], f >= 80 ? 0 : 9) << f;
        EXPECT_EQ(r.panel[19], f >= 90 ? 1 : 0) << f;
    }
}

}  // namespace
