// The monitor and chime examples, run by tovrin-sim through the built plug-in: their traces
// show, frame by frame, the values that the beacon reference in docs/beacons.md works out.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

using test::readTrace;
using test::runExample;
using test::TempDir;
using test::Trace;

// A trace with its columns looked up by name.
struct TracedRun {
    Trace trace;

    double at(std::size_t row, const std::string& column) const {
        return trace.rows[row][trace.column(column)];
    }
    int panel(std::size_t row, int index) const {
        return static_cast<int>(at(row, "panel_" + std::to_string(index)));
    }
    int sound(std::size_t row, int index) const {
        return static_cast<int>(at(row, "sound_" + std::to_string(index)));
    }
    std::vector<int> panels(std::size_t row, int first, int last) const {
        std::vector<int> v;
        for (int i = first; i <= last; ++i) v.push_back(panel(row, i));
        return v;
    }
    double location(std::size_t row) const { return at(row, "location_m"); }
    bool doorsClosed(std::size_t row) const { return at(row, "doors_closed") != 0.0; }
    std::size_t size() const { return trace.rows.size(); }

    // First row from `from` on that satisfies the test; fails the calling test if none does.
    template <typename Test>
    std::size_t find(std::size_t from, Test test, const std::string& what) const {
        for (std::size_t i = from; i < size(); ++i)
            if (test(i)) return i;
        ADD_FAILURE() << "no row " << what;
        return size();
    }
    // The row in whose frame the front passed the location.
    std::size_t crossing(double where) const {
        return find(
            1, [&](std::size_t i) { return location(i - 1) < where && location(i) >= where; },
            "passing " + std::to_string(where) + " m");
    }
    // The rows in which the sound's value was v.
    std::vector<std::size_t> rowsWith(int soundIndex, int v) const {
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < size(); ++i)
            if (sound(i, soundIndex) == v) rows.push_back(i);
        return rows;
    }
};

TracedRun runTraced(const std::string& name, const TempDir& dir) {
    runExample(name, dir);
    TracedRun run{readTrace(dir / "trace.csv")};
    EXPECT_GT(run.size(), 100u);
    return run;
}

// Panels 175 to 181 for a shown distance n with Monitor.UnitOfDistance 1: leading digits
// blank (10), the long-distance flag from four digits on.
std::vector<int> distancePanels(int n) {
    int count = 1;
    for (int rest = n / 10; rest > 0; rest /= 10) ++count;
    std::vector<int> v(7, 10);
    int rest = n;
    for (int i = 0; i < 6; ++i) {
        if (i < count) v[static_cast<std::size_t>(5 - i)] = rest % 10;
        rest /= 10;
    }
    v[6] = count >= 4 ? 1 : 0;
    return v;
}

TEST(CabExamples, MonitorRouteDisplaysShowTheBeaconValues) {
    TempDir dir;
    const TracedRun r = runTraced("monitor_route_displays", dir);
    const std::size_t end = r.size();

    // Doors: open at Higashi from the first frame, closed, opened and closed at Kita.
    const std::size_t closeHigashi = r.find(
        0, [&](std::size_t i) { return r.doorsClosed(i); }, "with the doors closed at Higashi");
    const std::size_t openKita = r.find(
        closeHigashi, [&](std::size_t i) { return !r.doorsClosed(i); }, "at Kita");
    const std::size_t closeKita = r.find(
        openKita, [&](std::size_t i) { return r.doorsClosed(i); }, "leaving Kita");
    auto departure = [&](std::size_t from) {
        return r.find(
            from, [&](std::size_t i) { return r.at(i, "speed_kmh") >= 5.0; }, "at 5 km/h");
    };
    const std::size_t leaveHigashi = departure(closeHigashi);
    const std::size_t leaveKita = departure(closeKita);
    ASSERT_LT(leaveKita, end);
    ASSERT_GT(r.location(openKita), 1498.0);

    // Type 2, 123451234: number 1234 (units first on panels 34 to 37) with codes A 1, B 45,
    // C 3 and D 2 on panels 89 to 92; -1 at 1600 m blanks them.
    const std::size_t blanked = r.crossing(1600.0);
    for (std::size_t i = 0; i < end; ++i) {
        if (i < blanked) {
            ASSERT_EQ(r.panels(i, 34, 37), (std::vector<int>{4, 3, 2, 1})) << "row " << i;
            ASSERT_EQ(r.panels(i, 89, 92), (std::vector<int>{1, 45, 3, 2})) << "row " << i;
        } else {
            ASSERT_EQ(r.panels(i, 34, 37), (std::vector<int>{10, 10, 10, 10})) << "row " << i;
            ASSERT_EQ(r.panels(i, 89, 92), (std::vector<int>{0, 0, 10, 10})) << "row " << i;
        }
    }

    // Types 70 and 3: panels 83 to 86 (station and next station while running, station while
    // standing, running lamp) and 87, 88 (en-route tens and units while running). Standing
    // starts 50 frames after the doors open; running at the first frame at 5 km/h or more
    // after they close. The beacons at 800 m change the codes only from Kita on.
    struct Phase {
        std::size_t from, to;
        std::vector<int> shown;
    };
    const Phase phases[] = {
        {50, leaveHigashi, {0, 0, 11, 0, 0, 0}},
        {leaveHigashi, openKita + 50, {11, 12, 0, 1, 12, 3}},
        {openKita + 50, leaveKita, {0, 0, 12, 0, 0, 0}},
        {leaveKita, end, {12, 13, 0, 1, 4, 5}},
    };
    for (const Phase& ph : phases) {
        ASSERT_LT(ph.from, ph.to);
        for (std::size_t i = ph.from; i < ph.to; ++i) {
            ASSERT_EQ(r.panels(i, 83, 88), ph.shown) << "row " << i;
        }
    }

    // Type 53: before any beacon the location itself; 15000 at 200 m counts down to 1500 m;
    // 123001 at 1600 m counts up from 12300. The digits follow every 20 frames, so each row
    // shows the value of one of its last 20 frames.
    const std::size_t countDown = r.crossing(200.0);
    auto shown = [&](std::size_t j) {
        // The trace rounds the location to 1 mm: allow the truncation either side of it.
        const double l = r.location(j);
        std::vector<int> metres{static_cast<int>(l), static_cast<int>(l - 0.0005)};
        std::vector<int> values;
        for (int m : metres) {
            if (j < countDown)
                values.push_back(m);
            else if (j < blanked)
                values.push_back(std::max(0, 1500 - m));
            else
                values.push_back(12300 + m);
        }
        return values;
    };
    for (std::size_t i = 20; i < end; ++i) {
        if ((i >= countDown && i < countDown + 20) || (i >= blanked && i < blanked + 20)) continue;
        const std::vector<int> panels = r.panels(i, 175, 181);
        bool matched = false;
        for (std::size_t j = i - 19; j <= i && !matched; ++j)
            for (int n : shown(j)) matched = matched || panels == distancePanels(n);
        ASSERT_TRUE(matched) << "row " << i << " at " << r.location(i) << " m";
    }
    // Standing at Kita the count-down shows what is left to 1500 m (1 m for a front at
    // 1499.5 m); at the end, near 2300 m, the count-up shows five digits (12300 + 2299 =
    // 14599) with the long-distance flag.
    EXPECT_EQ(r.panels(openKita + 20, 175, 181),
              distancePanels(1500 - static_cast<int>(r.location(openKita))));
    EXPECT_EQ(r.panel(end - 1, 175), 10);
    EXPECT_EQ(r.panel(end - 1, 176), 1);
    EXPECT_EQ(r.panel(end - 1, 181), 1);
}

TEST(CabExamples, HaltNoticeChimesAndShowsTheValueBeforeTheStop) {
    TempDir dir;
    const TracedRun r = runTraced("halt_notice", dir);

    // Sound 3 in the frame the beacon (600 m) is passed, sound 5 at the type-54 beacon.
    const std::size_t beacon55 = r.crossing(600.0);
    EXPECT_EQ(r.rowsWith(3, 1), std::vector<std::size_t>{beacon55});
    EXPECT_EQ(r.rowsWith(5, 1), std::vector<std::size_t>{r.crossing(900.0)});

    // The window lies 100 to 110 m past the location the plug-in had when the beacon came,
    // the location of the frame before.
    const double base = r.location(beacon55 - 1);
    auto inWindow = [&](std::size_t i) {
        return r.location(i) >= base + 100.0 && r.location(i) <= base + 110.0;
    };
    const std::size_t windowFirst = r.find(beacon55, inWindow, "in the halt window");
    const std::size_t windowLast =
        r.find(
            windowFirst, [&](std::size_t i) { return !inWindow(i); }, "past the window") -
        1;
    EXPECT_EQ(r.rowsWith(4, 1), std::vector<std::size_t>{windowFirst});

    // Type 1 monitor: the halt page (panel 17) opens 6 frames after the last frame in the
    // window; the value shows on panel 80 (with panels 16 and 171) 25 frames later.
    for (std::size_t i = 0; i <= windowLast + 5; ++i) ASSERT_EQ(r.panel(i, 17), 0) << i;
    EXPECT_EQ(r.panel(windowLast + 6, 17), 1);
    EXPECT_EQ(r.panel(windowLast + 30, 80), 10000);
    EXPECT_EQ(r.panels(windowLast + 31, 16, 17), (std::vector<int>{1, 1}));
    EXPECT_EQ(r.panel(windowLast + 31, 80), 8);
    EXPECT_EQ(r.panel(windowLast + 31, 171), 1);
    EXPECT_EQ(r.panel(windowLast + 31, 81), 10000);  // panel 81 is the type-2 monitor's

    // At Minami the value stays until 50 frames after the doors open; 10 frames later the
    // notice ends and the page closes.
    const std::size_t open = r.find(
        windowLast, [&](std::size_t i) { return !r.doorsClosed(i); }, "at Minami");
    EXPECT_NEAR(r.location(open), 1000.0, 2.0);
    for (std::size_t i = windowLast + 31; i < open + 50; ++i) ASSERT_EQ(r.panel(i, 80), 8) << i;
    EXPECT_EQ(r.panel(open + 50, 80), 10000);
    EXPECT_EQ(r.panel(open + 50, 16), 0);
    EXPECT_EQ(r.panel(open + 60, 17), 1);
    EXPECT_EQ(r.panels(open + 61, 16, 17), (std::vector<int>{0, 0}));
    EXPECT_EQ(r.panel(open + 61, 171), 0);
}

TEST(CabExamples, DoorChimeFollowsTheTypeOneBeacons) {
    TempDir dir;
    const TracedRun r = runTraced("door_chime", dir);

    // Every door closing (doors_closed going from 0 to 1) with the chime rows up to the next.
    std::vector<std::size_t> closings;
    for (std::size_t i = 1; i < r.size(); ++i)
        if (r.doorsClosed(i) && !r.doorsClosed(i - 1)) closings.push_back(i);
    ASSERT_EQ(closings.size(), 4u);  // Origin, Nishi, Minato, Oka

    struct Stop {
        const char* name;
        double location;
        std::optional<int> delayMs;  // none: no chime
    };
    const Stop stops[] = {
        {"Origin", 0.0, 1000},            // no beacon: 1 s
        {"Nishi", 1000.0, std::nullopt},  // 10000000: at 1000 m, delay 0
        {"Minato", 2500.0, 1500},         // 25001500: at 2500 m, 1500 ms
        {"Oka", 3300.0, 1000},            // more than 10 m from 2500 m: 1 s again
    };
    for (std::size_t k = 0; k < 4; ++k) {
        const Stop& s = stops[k];
        SCOPED_TRACE(s.name);
        const std::size_t close = closings[k];
        EXPECT_NEAR(r.location(close), s.location, 2.0);
        const std::size_t next = k + 1 < closings.size() ? closings[k + 1] : r.size();
        // The plug-in's clock at the closing is that of the frame before.
        const double closedAt = r.at(close - 1, "time_ms");
        std::vector<std::size_t> chimes;
        for (std::size_t i = close; i < next; ++i)
            if (r.sound(i, 30) == 1) chimes.push_back(i);
        if (!s.delayMs) {
            EXPECT_TRUE(chimes.empty());
            continue;
        }
        // Sound 30 is 1 on every frame of the last 300 ms up to the due time, 2 otherwise.
        ASSERT_FALSE(chimes.empty());
        EXPECT_EQ(chimes.back() - chimes.front() + 1, chimes.size());
        const double first = r.at(chimes.front(), "time_ms") - closedAt;
        const double last = r.at(chimes.back(), "time_ms") - closedAt;
        EXPECT_GE(first, *s.delayMs - 300);
        EXPECT_LE(first, *s.delayMs - 300 + 17);
        EXPECT_LE(last, *s.delayMs);
        EXPECT_GE(last, *s.delayMs - 17);
    }
}

}  // namespace
}  // namespace tovrin::sim
