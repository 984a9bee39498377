// The two worked example routes (tests/route/data): what the reader extracts from each, table
// by table.
#include <gtest/gtest.h>

#include "csv_fixture.h"

namespace tovrin::route {
namespace {

// One expected section, compared field by field in expectSections.
struct SectionRow {
    double position;
    SectionKind kind;
    std::vector<int> aspects;
    int heldBy;
};

// Fields stop, backward and forward describe the station's single stop point, and dwell is
// compared with stopDuration.
struct StationRow {
    const char* name;
    double position, start;
    std::optional<double> arrival, departure;
    StationKind kind;
    DoorSide doors;
    double stop, backward, forward, dwell;
};

struct BeaconRow {
    double position;
    int type, section, data;
};

constexpr auto I = SectionKind::IndexBased;
constexpr auto V = SectionKind::ValueBased;

// Both the count and the order must match, and no section in either example may be invisible.
void expectSections(const RouteModel& m, const std::vector<SectionRow>& rows) {
    ASSERT_EQ(m.sections.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Section& s = m.sections[i];
        EXPECT_EQ(s.position, rows[i].position) << i;
        EXPECT_EQ(s.kind, rows[i].kind) << i;
        EXPECT_EQ(s.aspects, rows[i].aspects) << i;
        EXPECT_EQ(s.heldBy, rows[i].heldBy) << i;
        EXPECT_FALSE(s.invisible) << i;
    }
}

// Besides each row, every example station must be forced red, use the ATS system, have a hold lead
// of 15 and have exactly one stop point.
void expectStations(const RouteModel& m, const std::vector<StationRow>& rows) {
    ASSERT_EQ(m.stations.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Station& s = m.stations[i];
        const StationRow& r = rows[i];
        EXPECT_EQ(s.name, r.name);
        EXPECT_EQ(s.position, r.position) << r.name;
        EXPECT_EQ(s.start, r.start) << r.name;
        EXPECT_EQ(s.arrival, r.arrival) << r.name;
        EXPECT_EQ(s.departure, r.departure) << r.name;
        EXPECT_EQ(s.kind, r.kind) << r.name;
        EXPECT_EQ(s.doors, r.doors) << r.name;
        EXPECT_EQ(s.stopDuration, r.dwell) << r.name;
        EXPECT_TRUE(s.forcedRed) << r.name;
        EXPECT_EQ(s.system, StationSystem::Ats) << r.name;
        EXPECT_EQ(s.holdLead, 15.0) << r.name;
        ASSERT_EQ(s.stops.size(), 1u) << r.name;
        EXPECT_EQ(s.stops[0].position, r.stop) << r.name;
        EXPECT_EQ(s.stops[0].backward, r.backward) << r.name;
        EXPECT_EQ(s.stops[0].forward, r.forward) << r.name;
        // The end is one block past the stop point's forward tolerance.
        EXPECT_EQ(s.end, r.stop + r.forward + 25.0) << r.name;
    }
}

// Beacons are compared in model order, which the reader sorts by position.
void expectBeacons(const RouteModel& m, const std::vector<BeaconRow>& rows) {
    ASSERT_EQ(m.beacons.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Beacon& b = m.beacons[i];
        EXPECT_EQ(b.position, rows[i].position) << i;
        EXPECT_EQ(b.type, rows[i].type) << i;
        EXPECT_EQ(b.section, rows[i].section) << i;
        EXPECT_EQ(b.data, rows[i].data) << i;
    }
}

// Pairs of position and km/h, where nullopt is a point where the limit ends.
std::vector<std::pair<double, std::optional<double>>> limits(const RouteModel& m) {
    std::vector<std::pair<double, std::optional<double>>> out;
    for (const SpeedLimit& l : m.limits) out.emplace_back(l.position, l.kmh);
    return out;
}

// The start time of 36000 s is 10:00. Station starts fall on 25 m block boundaries, so Bravo at
// 1300 starts at 1300.
TEST(CsvExamples, ExampleA) {
    const RouteModel m = readCsvRwRoute(TOVRIN_ROUTE_DATA "/example_a.csv", {});
    EXPECT_EQ(m.format, "CSV");
    EXPECT_EQ(m.title, "Example A - two stations");
    EXPECT_EQ(m.startTime, 36000.0);
    EXPECT_EQ(m.initializeMode, -1);
    EXPECT_EQ(m.presenceTime, 36010.0);  // Alpha's departure less its 20 s dwell
    EXPECT_EQ(m.blockLength, 25.0);
    expectSections(m, {{0, I, {0, 4}, -1},
                       {0, I, {0, 2, 4}, -1},
                       {150, V, {0, 1, 2, 4}, 0},
                       {700, V, {0, 1, 2, 4}, -1},
                       {1250, I, {0, 1, 2, 4}, -1},
                       {1560, V, {0, 2, 4}, 1}});
    expectStations(m, {{"Alpha", 0, 0, std::nullopt, 36030.0, StationKind::Normal, DoorSide::Right,
                        100, 5, 5, 20},
                       {"Bravo", 1300, 1300, 36120.0, 36150.0, StationKind::Terminal,
                        DoorSide::Left, 1500, 3, 2, 15}});
    EXPECT_EQ(limits(m), (std::vector<std::pair<double, std::optional<double>>>{
                             {0, 60.0}, {900, 45.0}, {1600, std::nullopt}}));
    // Only this beacon is host-added; its data comes from the route's temporary pattern rather
    // than from a written beacon.
    expectBeacons(m, {{0, -16777213, 0, 3686445},  // the host's packed copy of the pattern
                      {60, 4, 1, 90045},
                      {130, 22, 2, 0},
                      {680, 31, 3, 0},
                      {900, -16777201, kFirstRedAhead, 45},
                      {1200, 200, 3, 15001},
                      {1450, 22, kFirstRedAhead, 0}});
    EXPECT_TRUE(m.beacons[0].hostAdded);
    // The third signal stands at 1560 and opens section 5, the last in the table.
    ASSERT_EQ(m.signals.size(), 3u);
    EXPECT_EQ(m.signals[2].position, 1560.0);
    EXPECT_EQ(m.signals[2].section, 5);
    // The first line's commas end its comment: the host reads two unknown commands there.
    ASSERT_EQ(m.diagnostics.size(), 2u) << diagnosticsText(m);
    EXPECT_EQ(m.diagnostics[0].code, "unknown-command");
    EXPECT_EQ(m.diagnostics[0].place.line, 1);
    EXPECT_EQ(m.diagnostics[0].place.column, 28);
    EXPECT_EQ(m.diagnostics[0].command, "five signals");
    EXPECT_FALSE(m.refused());
}

// RW takes the text above the first section header as the title. With no start time and no Change,
// the initialize mode is 1. The presence time of 30000 equals Central's arrival here.
TEST(CsvExamples, ExampleB) {
    const RouteModel m = readCsvRwRoute(TOVRIN_ROUTE_DATA "/example_b.rw", {});
    EXPECT_EQ(m.format, "RW");
    EXPECT_EQ(m.title,
              "Example B: a short line in the RW format.\n"
              "Everything above the first section header is the route description.");
    EXPECT_EQ(m.startTime, std::nullopt);
    EXPECT_EQ(m.initializeMode, 1);
    EXPECT_EQ(m.presenceTime, 30000.0);
    expectSections(m, {{0, I, {0, 4}, -1},
                       {0, V, {0, 2, 4}, -1},
                       {150, V, {0, 2, 4}, 0},
                       {650, V, {0, 1, 2, 4}, -1},
                       {1100, V, {0, 2, 4}, -1},
                       {1380, V, {0, 2, 3, 4}, 1}});
    // Central stands at 40 and starts at 25, the block boundary below it (40 / 25 = 1.6 gives
    // block 1). Dover at 1150 starts on a boundary.
    expectStations(m, {{"Central", 40, 25, 30000.0, 30040.0, StationKind::Normal, DoorSide::Both,
                        120, 5, 5, 25},
                       {"Dover", 1150, 1150, 30150.0, std::nullopt, StationKind::Terminal,
                        DoorSide::Left, 1350, 3, 2, 15}});
    EXPECT_EQ(limits(m), (std::vector<std::pair<double, std::optional<double>>>{{620, 45.0}}));
    expectBeacons(m, {{120, 31, 2, 0},
                      {600, 22, 3, 0},
                      {1050, 4, 3, 125030},
                      {1120, -16777212, kFirstRedAhead, 45},
                      {1200, 200, 4, 13502}});
    EXPECT_TRUE(m.diagnostics.empty()) << diagnosticsText(m);
    // The run starts at Central's stop point at its arrival time.
    const auto start = planStart(m, 4, 80.0);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->station, 0);
    EXPECT_EQ(start->position, 120.0);
    EXPECT_EQ(start->time, 30000.0);
}

}  // namespace
}  // namespace tovrin::route
