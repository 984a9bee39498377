// The worked map route (a scenario, a map and its station list) read into the route model:
// sections with their holds, beacons with resolved sections, stations, limits and the start.
#include <gtest/gtest.h>

#include <algorithm>

#include "map_fixture.h"
#include "route/route_reader.h"

namespace tovrin::route {
namespace {

// The scenario file of the worked route; TheMapAloneReadsLikeTheScenario reads the map it names,
// map/main.txt beside it, directly.
const std::string kExample = std::string(TOVRIN_ROUTE_DATA) + "/map/example_m/example.txt";

// Six sections are expected in this order, two of them at 0; heldBy of 0 and 2 matches the indices
// of the two stations the station test finds forcedRed (alpha and the terminal), and every other
// section carries -1.
TEST(MapExample, SectionsAndHoldsAsTheHostBuildsThem) {
    const RouteModel m = readMapRoute(kExample, {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    EXPECT_EQ(m.format, "map 2.02");
    EXPECT_EQ(m.title, "Example M");
    struct Expected {
        double at;
        std::vector<int> aspects;
        int heldBy;
    };
    const Expected expected[] = {
        {0, {0, 4}, -1},         {0, {0, 2, 4}, -1},    {150, {0, 1, 2, 4}, 0},
        {750, {0, 1, 2, 4}, -1}, {1900, {0, 2, 4}, -1}, {2050, {0, 2, 4}, 2},
    };
    // The sizes must agree before expected[i] is indexed, or the loop would read past the array.
    ASSERT_EQ(m.sections.size(), std::size(expected));
    for (std::size_t i = 0; i < m.sections.size(); ++i) {
        EXPECT_EQ(m.sections[i].position, expected[i].at) << "section " << i;
        EXPECT_EQ(m.sections[i].aspects, expected[i].aspects) << "section " << i;
        EXPECT_EQ(m.sections[i].heldBy, expected[i].heldBy) << "section " << i;
        EXPECT_EQ(m.sections[i].kind, SectionKind::IndexBased);
        EXPECT_FALSE(m.sections[i].invisible);
    }
}

// Two beacons name kFirstRedAhead where the others name the resolved section 2 or 3; hostAdded
// stays false for all four, since every beacon comes from the map itself.
TEST(MapExample, BeaconsLimitsAndStart) {
    const RouteModel m = readMapRoute(kExample, {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    struct Expected {
        double at;
        int type, section, data;
    };
    const Expected beacons[] = {{60, 20, kFirstRedAhead, 5},
                                {130, 21, 2, 0},
                                {750, 22, 3, 750},
                                {1800, 23, kFirstRedAhead, 0}};
    ASSERT_EQ(m.beacons.size(), std::size(beacons));
    for (std::size_t i = 0; i < m.beacons.size(); ++i) {
        EXPECT_EQ(m.beacons[i].position, beacons[i].at) << i;
        EXPECT_EQ(m.beacons[i].type, beacons[i].type) << i;
        EXPECT_EQ(m.beacons[i].section, beacons[i].section) << i;
        EXPECT_EQ(m.beacons[i].data, beacons[i].data) << i;
        EXPECT_FALSE(m.beacons[i].hostAdded);
    }
    // The third limit, at 1500, carries no speed: kmh tests false there.
    ASSERT_EQ(m.limits.size(), 3u);
    EXPECT_EQ(m.limits[0].position, 0);
    EXPECT_EQ(m.limits[0].kmh, 60);
    EXPECT_EQ(m.limits[1].position, 1300);
    EXPECT_EQ(m.limits[1].kmh, 45);
    EXPECT_EQ(m.limits[2].position, 1500);
    EXPECT_FALSE(m.limits[2].kmh);

    // 36010 s is 10 h × 3600 + 30 s = 36030 s (alpha's departure) minus its 20 s stop.
    EXPECT_EQ(m.initializeMode, 1);
    ASSERT_TRUE(m.startTime);
    EXPECT_EQ(*m.startTime, 36010.0);  // departure 10:00:30 less the stop time of 20 s
    // planStart with mode 1 and 20 s places the train at station 0's stop at 100, at the same time
    // the model stores as startTime.
    const auto start = planStart(m, 1, 20.0);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->station, 0);
    EXPECT_EQ(start->position, 100);
    EXPECT_EQ(start->time, 36010.0);
    ASSERT_TRUE(m.presenceTime);
    EXPECT_EQ(*m.presenceTime, 36010.0);
    // The scenario's choice and vehicle are told, not hidden.
    const auto said = [&](std::string_view what) {
        return std::any_of(m.notes.begin(), m.notes.end(),
                           [&](const std::string& n) { return n.find(what) != std::string::npos; });
    };
    // The chosen map is noted with '/', while the vehicle path keeps the backslash it is written
    // with.
    EXPECT_TRUE(said("map/main.txt"));
    EXPECT_TRUE(said("vehicle\\train.txt"));
    EXPECT_TRUE(said("15 s"));
}

TEST(MapExample, StationsFromTheListAndThePuts) {
    const RouteModel m = readMapRoute(kExample, {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.stations.size(), 3u);
    const Station& a = m.stations[0];
    const Station& b = m.stations[1];
    const Station& c = m.stations[2];
    EXPECT_EQ(a.key, "alpha");
    EXPECT_EQ(a.name, "Alpha");
    ASSERT_EQ(a.stops.size(), 1u);
    EXPECT_EQ(a.stops[0].position, 100);
    EXPECT_EQ(a.stops[0].backward, 5);
    EXPECT_EQ(a.stops[0].forward, 5);
    EXPECT_EQ(a.doors, DoorSide::Right);
    // Alpha has no arrival, only a departure: 36030 = 10:00:30, and its defaultTime 36000 =
    // 10:00:00.
    EXPECT_FALSE(a.arrival);
    EXPECT_EQ(a.departure, 36030.0);
    EXPECT_EQ(a.stopDuration, 20);
    EXPECT_EQ(a.defaultTime, 36000.0);
    EXPECT_EQ(a.kind, StationKind::Normal);
    EXPECT_EQ(a.stopRule, StopRule::Stop);
    EXPECT_TRUE(a.forcedRed);
    // 15 under the default rule; with holdLeadFromList it becomes 20, alpha's stop duration, as
    // SwitchesForTheUncertainRules shows.
    EXPECT_EQ(a.holdLead, 15);
    EXPECT_EQ(a.start, 0);  // 100 - 200, not below 0
    EXPECT_EQ(a.end, 105);

    // Station b is passed, not stopped at: departure 36100 = 10:01:40, and it is not forcedRed, so
    // no section is held by index 1.
    EXPECT_EQ(b.stopRule, StopRule::Pass);
    EXPECT_EQ(b.departure, 36100.0);
    EXPECT_EQ(b.doors, DoorSide::Left);
    EXPECT_FALSE(b.forcedRed);
    EXPECT_EQ(b.start, 800);
    EXPECT_EQ(b.end, 1003);
    EXPECT_EQ(b.stops[0].backward, 3);

    // The terminal has an arrival (36180 = 10:03:00) and no departure.
    EXPECT_EQ(c.kind, StationKind::Terminal);
    EXPECT_EQ(c.arrival, 36180.0);
    EXPECT_FALSE(c.departure);
    EXPECT_EQ(c.stopDuration, 15);
    EXPECT_EQ(c.start, 1800);
    EXPECT_EQ(c.end, 2002);
    EXPECT_EQ(c.stops[0].backward, 2);
    EXPECT_TRUE(c.forcedRed);
}

// Reading the map file alone gives the same counts; the title stays empty because only the
// scenario gives one.
TEST(MapExample, TheMapAloneReadsLikeTheScenario) {
    const RouteModel viaScenario = readMapRoute(kExample, {});
    const RouteModel direct =
        readMapRoute(std::string(TOVRIN_ROUTE_DATA) + "/map/example_m/map/main.txt", {});
    ASSERT_FALSE(direct.refused()) << diagnosticsText(direct);
    EXPECT_EQ(direct.sections.size(), viaScenario.sections.size());
    EXPECT_EQ(direct.beacons.size(), viaScenario.beacons.size());
    EXPECT_EQ(direct.stations.size(), viaScenario.stations.size());
    EXPECT_TRUE(direct.title.empty());
}

TEST(MapExample, SwitchesForTheUncertainRules) {
    ReadOptions o;
    o.holdLeadFromList = true;
    const RouteModel m = readMapRoute(kExample, o);
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    EXPECT_EQ(m.stations[0].holdLead, 20);  // alpha's stop duration
    // The terminal's stop duration is also 15, so its holdLead is 15 under either rule.
    EXPECT_EQ(m.stations[2].holdLead, 15);
}

}  // namespace
}  // namespace tovrin::route

namespace tovrin::route {
namespace {

// kExample is visible here because reopening the unnamed namespace in the same file reaches the
// same namespace.
TEST(MapDispatch, TheHeaderTellsTheFormat) {
    EXPECT_EQ(readRoute(kExample).format, "map 2.02");
    EXPECT_EQ(readRoute(kExample).stations.size(), 3u);
    EXPECT_EQ(readRoute(std::string(TOVRIN_ROUTE_DATA) + "/example_a.csv").format, "CSV");
    // A byte-order mark, spaces and any case before "BveTs" still make a map file.
    const auto p = std::filesystem::temp_directory_path() /
                   ("tovrin_dispatch_" + std::to_string(::getpid()) + ".txt");
    // Written in binary mode so the byte-order mark and '\n' reach the file exactly as given.
    std::ofstream(p, std::ios::binary) << "\xEF\xBB\xBF  bVETS Map 2.00\n100;\n";
    // Read before the file is removed; the result holds no tie to the file.
    const RouteModel m = readRoute(p.string());
    std::filesystem::remove(p);
    EXPECT_EQ(m.format, "map 2.00");
    // The body loads no station list, so the map reader warns of it once dispatch has picked it.
    EXPECT_NE(findDiagnostic(m, "station-list-missing"), nullptr);
}

}  // namespace
}  // namespace tovrin::route
