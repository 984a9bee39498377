/*
 * Unit tests run the plugin through the Rig harness with the pattern ATS in charge, feed it route
 * beacons and check the panel slots that show a station value, a number with its codes, an
 * en-route value and a distance read-out. Each test builds a RouteRig, sets beacon data, runs
 * frames and sometimes door events in a fixed order, then compares a run of consecutive panel
 * entries through expectPanels.
 */
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// Rig with only the pattern ATS active and one frame already run, so every test starts from that
// settled state.
struct RouteRig : Rig {
    // The unit of distance goes in through withUnit because the base Rig takes its PluginConfig as
    // a constructor argument; 0 is used by every test except the distance table.
    explicit RouteRig(int unitOfDistance = 0) : Rig(withUnit(unitOfDistance)) {
        p.supervisor.activeSystems = kSystemPatternAts;
        frame();
    }
    static PluginConfig withUnit(int unit) {
        PluginConfig c = PluginConfig::defaults();
        c.monitorUnitOfDistance = unit;
        return c;
    }
    // Only the beacon type and the optional value vary here; the second field and the float
    // distance stay at zero.
    void beacon(int type, int optional) { p.setBeaconData({type, 0, 0.0f, optional}); }
    // Checks panels first, first+1 and onward against values in order, and streams where and the
    // index into each failure message so the failing slot is named.
    void expectPanels(int first, std::initializer_list<int> values, const std::string& where) {
        int i = first;
        for (int v : values) {
            EXPECT_EQ(panel[static_cast<std::size_t>(i)], v) << where << ", panel " << i;
            ++i;
        }
    }
};

TEST(StationDisplay, StandingAfterTheDoorsOpenAndRunningAfterTheyClose) {
    // 1234 and 51234 give the same read-out, so only the last four digits show, split as 12 and
    // 34.
    for (int value : {1234, 51234}) {
        RouteRig r;
        r.beacon(70, value);
        r.frame();
        r.expectPanels(83, {0, 0, 0, 0}, "nothing shown until an event");
        r.p.doorOpen();
        // After fifty frames the panels are still blank and the standing value appears on the next
        // frame, so the door timer needs more than fifty frames.
        r.frames(50);
        r.expectPanels(83, {0, 0, 0, 0}, "before the door timer");
        r.frame();
        r.expectPanels(83, {0, 0, 12, 0}, "standing");
        r.p.doorClose();
        // 4.9 km/h keeps the standing view and 5.0 switches to running, so the threshold is
        // inclusive at 5.
        r.frame(4.9);
        r.expectPanels(83, {0, 0, 12, 0}, "below 5 km/h");
        r.frame(5.0);
        r.expectPanels(83, {12, 34, 0, 1}, "running");
    }
}

// Optional 123456789 is read from its low digits: the number panels get 9, 8, 7, 6 and the code
// panels get 1, 45, 3 and 2 from the rest.
TEST(NumberDisplay, BeaconTwoSetsTheNumberAndItsCodes) {
    RouteRig r;
    r.beacon(2, 123456789);
    r.frame();
    r.expectPanels(34, {9, 8, 7, 6}, "number");
    r.expectPanels(89, {1, 45, 3, 2}, "codes");
    r.p.supervisor.activeSystems = kSystemAtc | kSystemPatternAts;  // the ATC standing by
    r.frame();
    r.expectPanels(34, {9, 8, 7, 6}, "ATC standing by");
    r.p.supervisor.activeSystems = kSystemAtc;  // the ATC alone hides the number
    r.frame();
    r.expectPanels(34, {10, 10, 10, 10}, "under the ATC");
    r.expectPanels(89, {1, 45, 3, 2}, "codes under the ATC");

    r.p.supervisor.activeSystems = kSystemPatternAts;
    // Optional -1 puts 10 in every number panel, zeroes the first two code panels and puts 10 in
    // the last two.
    r.beacon(2, -1);
    r.frame();
    r.expectPanels(34, {10, 10, 10, 10}, "blanked by -1");
    r.expectPanels(89, {0, 0, 10, 10}, "codes blanked by -1");
}

// 7 splits into 0 and 7 and 123 into 12 and 3, so the first panel takes everything above the units
// digit.
TEST(NumberDisplay, EnRouteValueShowsWhileRunning) {
    const struct {
        int value;
        int tens, units;
    } cases[] = {{7, 0, 7}, {123, 12, 3}};
    for (const auto& c : cases) {
        RouteRig r;
        r.beacon(3, c.value);
        r.frame();
        r.expectPanels(87, {0, 0}, "before the departure");
        r.p.doorClose();
        r.frame(10.0);
        r.expectPanels(87, {c.tens, c.units}, "running");
        r.frame(0.0);
        r.p.doorOpen();
        // Fifty-one frames after the doors open clear the value again, matching the door timer in
        // the station display.
        r.frames(51);
        r.expectPanels(87, {0, 0}, "standing again");
    }
}

// A 10 in a digit panel is a blank; base 1 at location 1234567 reads 234567, the low six digits
// only.
TEST(DistanceDisplay, CountsFromTheBeaconBase) {
    const struct {
        int beacon;
        double location;
        int unit;
        std::initializer_list<int> digits;  // panels 175 to 180
        int longFlag;
    } cases[] = {
        {123450, 1000, 1, {10, 1, 1, 3, 4, 5}, 1},      {123450, 1000, 0, {10, 1, 1, 3, 4, 5}, 0},
        {123450, 12400, 1, {10, 10, 10, 10, 10, 0}, 0}, {123450, 12400, 0, {10, 10, 0, 0, 0, 0}, 0},
        {123451, 1000, 1, {10, 1, 3, 3, 4, 5}, 1},  // grows with the location
        {123450, 12300, 1, {10, 10, 10, 10, 4, 5}, 0},  {123450, 11345, 1, {10, 10, 1, 0, 0, 0}, 1},
        {1, 1234567, 0, {2, 3, 4, 5, 6, 7}, 0},  // only the last six digits fit
    };
    for (const auto& c : cases) {
        RouteRig r(c.unit);
        r.beacon(53, c.beacon);
        r.in.location = c.location;
        r.frames(20);
        const std::string where = std::to_string(c.beacon) + " at " + std::to_string(c.location) +
                                  " unit " + std::to_string(c.unit);
        r.expectPanels(175, c.digits, where);
        EXPECT_EQ(r.panel[181], c.longFlag) << where;
    }
}

// A base of INT_MAX at location 1e300 still yields six digits, 483647, the low six digits of
// INT_MAX.
TEST(DistanceDisplay, ExtremeBaseAndLocationStayInRange) {
    RouteRig r;
    r.beacon(53, 2147483647);  // the largest base, growing
    r.in.location = 1e300;
    r.frames(20);
    r.expectPanels(175, {4, 8, 3, 6, 4, 7}, "saturated");
}

}  // namespace
