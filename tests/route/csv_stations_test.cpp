// Stations of CSV and RW routes: arrival and departure codes, doors, systems, stop durations,
// stop points and the one a train uses, departure holds, starts and ends, ATC zones.
#include <gtest/gtest.h>

#include <cmath>

#include "csv_fixture.h"

namespace tovrin::route {
namespace {

RouteModel readCsv(const std::string& body) {
    CsvFolder folder;
    return folder.read("r.csv", "0,Track.AtsP\n" + body);
}

// The middle of three stations, written with these Track.Sta arguments after the name.
Station middleStation(const std::string& args, RouteModel* model = nullptr) {
    // The stations are A at 0 (from kCsvStation), M at 500 with the given arguments and Z at 1000,
    // each with its stop 100 further on. A wrong count yields an empty Station, so the test fails
    // without indexing past the end; model, when given, receives the whole route for its
    // diagnostics.
    const RouteModel m = readCsv(std::string(kCsvStation) + "500,Track.Sta M;" + args +
                                 "\n600,Track.Stop\n1000,Track.Sta Z;10.5\n1100,Track.Stop\n");
    EXPECT_EQ(m.stations.size(), 3u) << args;
    if (model) *model = m;
    return m.stations.size() == 3 ? m.stations[1] : Station{};
}

TEST(CsvStations, ArrivalAndDepartureCodes) {
    struct Case {
        const char* args;
        StopRule rule;
        StationKind kind;
        std::optional<double> arrival, departure;
        const char* code;
    };
    const auto S = StopRule::Stop;
    const auto N = StationKind::Normal;
    // Times are seconds of the day: 10.30 is 10·3600 + 30·60 = 37800, 10.31 is 37860 and 10.40 is
    // 38400. A jump to station 9, past the last of the three, reads as a terminal with no
    // diagnostic. The unreadable '10:30:00' loses only the arrival.
    const Case cases[] = {
        {"10.30;10.31", S, N, 37800, 37860, ""},
        {".;.", S, N, std::nullopt, std::nullopt, ""},
        {"P", StopRule::Pass, N, std::nullopt, std::nullopt, ""},
        {"l", StopRule::Pass, N, std::nullopt, std::nullopt, ""},
        {"B", StopRule::PlayerPass, N, std::nullopt, std::nullopt, ""},
        {"B:10.30", StopRule::PlayerPass, N, 37800, std::nullopt, ""},
        {"S:10.30", StopRule::PlayerStop, N, 37800, std::nullopt, ""},
        {"D", StopRule::Dummy, N, std::nullopt, std::nullopt, ""},
        {";T", S, StationKind::Terminal, std::nullopt, std::nullopt, ""},
        {";=", S, StationKind::Terminal, std::nullopt, std::nullopt, ""},
        {";T:10.40", S, StationKind::Terminal, std::nullopt, 38400, ""},
        {";C", S, StationKind::ChangeEnds, std::nullopt, std::nullopt, "jump-station"},
        {";J:0:10.40", S, StationKind::Jump, std::nullopt, 38400, "jump-station"},
        {";J:9", S, StationKind::Terminal, std::nullopt, std::nullopt, ""},  // past the last
        {"B:;T:", StopRule::PlayerPass, StationKind::Terminal, std::nullopt, std::nullopt, ""},
        {";J:x", S, N, std::nullopt, std::nullopt, "number-invalid"},
        {"10:30:00;10.31", S, N, std::nullopt, 37860, "time-invalid"},
        {"10.30;soon", S, N, 37800, std::nullopt, "time-invalid"},
    };
    for (const Case& c : cases) {
        RouteModel m;
        const Station s = middleStation(c.args, &m);
        EXPECT_EQ(s.stopRule, c.rule) << c.args;
        EXPECT_EQ(s.kind, c.kind) << c.args;
        EXPECT_EQ(s.arrival, c.arrival) << c.args;
        EXPECT_EQ(s.departure, c.departure) << c.args;
        // An empty code means the route must have no diagnostic at all.
        if (*c.code) {
            EXPECT_EQ(countCode(m, c.code), 1) << c.args << diagnosticsText(m);
        } else {
            EXPECT_TRUE(m.diagnostics.empty()) << c.args << diagnosticsText(m);
        }
    }
    // ';J:0' must keep station 0 as the jump target.
    EXPECT_EQ(middleStation(";J:0").jumpTarget, 0);
    // A first station that would change ends is a normal one: nothing to refuse.
    const RouteModel first = readCsv(
        "0,Track.Sta A;;C\n100,Track.Stop\n500,Track.Sta B;10.30\n"
        "600,Track.Stop");
    EXPECT_EQ(first.stations[0].kind, StationKind::Normal);
    EXPECT_TRUE(first.diagnostics.empty()) << diagnosticsText(first);
}

TEST(CsvStations, DoorsSystemsAndStopDurations) {
    struct Case {
        const char* args;
        DoorSide doors;
        StationSystem system;
        double dwell;
        const char* code;
    };
    const auto B = DoorSide::Both;
    const auto Ats = StationSystem::Ats;
    // Doors read as letters, words or signs. The system reads as ATC or 1, as ATS, or as other.
    // The stop duration defaults to 15 and is raised to 5 when below it; only a negative one is
    // kept as written, with a diagnostic.
    const Case cases[] = {
        {";;;L", DoorSide::Left, Ats, 15, ""},
        {";;;-1", DoorSide::Left, Ats, 15, ""},
        {";;;left", DoorSide::Left, Ats, 15, ""},
        {";;;R", DoorSide::Right, Ats, 15, ""},
        {";;;+1", DoorSide::Right, Ats, 15, ""},
        {";;;1", DoorSide::Right, Ats, 15, ""},
        {";;;N", DoorSide::None, Ats, 15, ""},
        {";;;0", DoorSide::None, Ats, 15, ""},
        {";;;Neither", DoorSide::None, Ats, 15, ""},
        {";;;b", B, Ats, 15, ""},
        {";;;", B, Ats, 15, ""},  // missing: both
        {";;;x", B, Ats, 15, "station-bad-doors"},
        {";;;;;ATC", B, StationSystem::Atc, 15, ""},
        {";;;;;1", B, StationSystem::Atc, 15, ""},
        {";;;;;ats", B, Ats, 15, ""},
        {";;;;;2", B, StationSystem::Other, 15, ""},  // the host says nothing
        {";;;;;foo", B, StationSystem::Other, 15, "station-bad-system"},
        {";;;;;;;30", B, Ats, 30, ""},
        {";;;;;;;3", B, Ats, 5, ""},  // below 5: 5
        {";;;;;;;-2", B, Ats, -2, "station-negative-dwell"},
    };
    for (const Case& c : cases) {
        RouteModel m;
        const Station s = middleStation(c.args, &m);
        EXPECT_EQ(s.doors, c.doors) << c.args;
        EXPECT_EQ(s.system, c.system) << c.args;
        EXPECT_EQ(s.stopDuration, c.dwell) << c.args;
        // Only the named code is checked here; unlike the previous test, other diagnostics are not
        // ruled out.
        if (*c.code) {
            EXPECT_EQ(countCode(m, c.code), 1) << c.args << diagnosticsText(m);
        }
    }
    // Track.Station: doors both, 15 s, and ATC unless it says otherwise.
    const RouteModel m = readCsv(
        "0,Track.Station A;;10.30;1\n100,Track.Stop\n"
        "500,Track.Station B;10.40;;;ATS\n600,Track.Stop");
    // Station A is expected to be ATC and forced red with both doors, while B's ATS overrides
    // Track.Station's ATC default.
    EXPECT_EQ(m.stations[0].system, StationSystem::Atc);
    EXPECT_TRUE(m.stations[0].forcedRed);
    EXPECT_EQ(m.stations[0].doors, DoorSide::Both);
    EXPECT_EQ(m.stations[1].system, StationSystem::Ats);
}

TEST(CsvStations, UnnamedStationsAndTheFirstAndLast) {
    const RouteModel m = readCsv(
        "0,Track.Sta ;;T;;R\n100,Track.Stop\n"               // first: made normal
        "500,Track.Sta ;;;;N;1\n600,Track.Stop 0;1;1\n"      // no doors, holds: a dummy
        "1000,Track.Sta Z;10.30;10.31\n1100,Track.Stop\n");  // last: made a terminal
    ASSERT_EQ(m.stations.size(), 3u);
    // Of the two unnamed stations, only the first is given a name, 'Station 1'; the middle one
    // keeps an empty name.
    EXPECT_EQ(m.stations[0].name, "Station 1");
    EXPECT_EQ(m.stations[0].kind, StationKind::Normal);
    EXPECT_EQ(m.stations[1].name, "");
    EXPECT_EQ(m.stations[1].stopRule, StopRule::Dummy);
    EXPECT_EQ(m.stations[1].stops[0].backward, 250.0);
    EXPECT_EQ(m.stations[1].stops[0].forward, 5.0);
    EXPECT_EQ(m.stations[2].kind, StationKind::Terminal);
    CsvFolder folder;
    const RouteModel rw =
        folder.read("r.rw", "[Railway]\n0@Sta(A)\n10@Stop()@AtsP\n500@Station(,,,1)\n600@Stop()");
    // The RW Station(,,,1) gives the same result: a dummy with no doors.
    EXPECT_EQ(rw.stations[1].stopRule, StopRule::Dummy);
    EXPECT_EQ(rw.stations[1].doors, DoorSide::None);
}

TEST(CsvStations, StationsWithoutStopsOrSharingABlock) {
    // Nowhere at 500 has no stop before Early, and Early at 1010 has none before Late at 1020, so
    // the stop at 1100 serves Late. Early's start is infinite and Late's is 1000.
    const RouteModel m = readCsv(std::string(kCsvStation) +
                                 "500,Track.Sta Nowhere\n"
                                 "1010,Track.Sta Early\n1020,Track.Sta Late\n1100,Track.Stop");
    ASSERT_EQ(m.stations.size(), 4u);
    EXPECT_EQ(m.stations[1].stopRule, StopRule::Pass);
    EXPECT_EQ(countCode(m, "station-without-stops"), 2);  // Nowhere and Early
    EXPECT_TRUE(std::isinf(m.stations[2].start));
    EXPECT_EQ(m.stations[3].start, 1000.0);
    EXPECT_EQ(countCode(m, "station-shares-block"), 1);
    // The only station passes, so nothing stops and the route is refused.
    const RouteModel none = readCsv("0,Track.Sta A;P\n100,Track.Stop\n");
    EXPECT_EQ(countCode(none, "no-stopping-station"), 1);
    EXPECT_TRUE(none.refused());
    const RouteModel early = readCsv("50,Track.Stop\n");
    EXPECT_EQ(countCode(early, "stop-without-station"), 1);
}

TEST(CsvStations, DepartureHoldsTheFirstSectionAfterTheFirstStop) {
    struct Case {
        const char* text;
        std::vector<int> heldBy;  // of sections 1 and up
    };
    // Each list gives heldBy for sections 1 onward: -1 for none, otherwise the holding station's
    // index. In the first row the section at 50 lies before the stop at 100 and the one at 200
    // lies after the signal at 150, so only the signal's section is held, by station 0.
    const Case cases[] = {
        {"0,Track.Sta A;;10.30;;;1\n50,Track.Section 0;4\n100,Track.Stop\n"
         "150,Track.Signal 4;;3\n200,Track.Section 0;4",
         {-1, 0, -1}},
        // Not forced red: nothing held.
        {"0,Track.Sta A;;10.30\n100,Track.Stop\n150,Track.Signal 4;;3", {-1}},
        // The next station before any section: nothing held.
        {"0,Track.Sta A;;10.30;;;1\n100,Track.Stop\n120,Track.Sta B;10.40\n130,Track.Stop\n"
         "150,Track.Signal 4;;3",
         {-1}},
        // A stop point for a negative number of cars takes no section until a later one.
        {"0,Track.Sta A;;10.30;;;1\n100,Track.Stop 0;5;5;-1\n150,Track.Section 0;4\n"
         "160,Track.Stop 0;5;5;2\n200,Track.Section 0;4",
         {-1, 0}},
    };
    for (const Case& c : cases) {
        const RouteModel m = readCsv(c.text);
        std::vector<int> held;
        // Section 0 is skipped, so each list starts with the first section the route itself
        // writes.
        for (std::size_t i = 1; i < m.sections.size(); ++i) held.push_back(m.sections[i].heldBy);
        EXPECT_EQ(held, c.heldBy) << c.text;
    }
}

TEST(CsvStations, TheStopPointForTheTrainsLength) {
    const RouteModel m = readCsv(
        "0,Track.Sta A;;10.30\n100,Track.Stop 0;5;5;0\n110,Track.Stop 0;5;5;4\n"
        "120,Track.Stop 0;5;5;6\n130,Track.Stop 0;5;5;8\n");
    struct Case {
        int cars;
        double stop;
    };
    // The stops at 100, 110, 120 and 130 are for 0, 4, 6 and 8 cars. A train takes the first stop
    // whose count is at least its own, so 5 cars go to 120. When none is enough it takes the last,
    // so 10 cars go to 130. Even 1 car skips the 0-car stop.
    const Case cases[] = {{4, 110}, {6, 120}, {5, 120}, {7, 130}, {10, 130}, {1, 110}};
    for (const Case& c : cases) {
        // The train is cars × 20 m long. Its start time is the departure 37800 less the default 15
        // s stop duration.
        const auto start = planStart(m, c.cars, c.cars * 20.0);
        ASSERT_TRUE(start);
        EXPECT_EQ(start->position, c.stop) << c.cars;
        EXPECT_EQ(start->time, 37800 - 15);
    }
    // A buffer stop within the train behind the stop point moves the start.
    const RouteModel buffer = readCsv("0,Track.Sta A;10.30\n40,Track.Buffer\n100,Track.Stop\n");
    // The 80 m train standing at 100 would reach back to 20, past the buffer at 40; the expected
    // 121 is 40 + 80 + 1.
    EXPECT_EQ(planStart(buffer, 4, 80.0)->position, 121.0);
}

TEST(CsvStations, TheTrainIsPresentFromTheFirstStationThatIsNotSkipped) {
    struct Case {
        const char* first;
        double presence;
    };
    // B departs at 10.30 with a stop duration of 20, giving 37800 - 20. A's arrival 9.00 gives
    // 32400, and a departure 9.00 with duration 30 gives 32400 - 30. With no time at A, the
    // expected presence is 0.
    const Case cases[] = {
        {"S:10.00;10.01", 37800 - 20},  // the player-only stop is skipped: B's time
        {"P", 37800 - 20},
        {"B:9.00", 32400},
        {";9.00;;;;;;30", 32400 - 30},
        {"", 0},
    };
    for (const Case& c : cases) {
        const RouteModel m = readCsv(std::string("0,Track.Sta A;") + c.first +
                                     "\n100,Track.Stop\n500,Track.Sta B;;10.30;;;;;;20\n"
                                     "600,Track.Stop\n");
        EXPECT_EQ(m.presenceTime, c.presence) << c.first;
    }
}

TEST(CsvStations, AtcZonesAroundAtcStations) {
    const RouteModel m = readCsv(
        "0,Track.Sta A;;10.30;;;;ATC\n0,Track.Limit 60\n100,Track.Stop\n"
        "500,Track.Limit 80\n"
        "1000,Track.Sta B;10.40;10.41;;;;ATS\n1100,Track.Stop\n"
        "2000,Track.Limit 40\n"
        "3000,Track.Sta C;10.50\n3100,Track.Stop\n");
    // Type -16777215 beacons are collected as zone marks and -16777214 as limits, each as position
    // and data; every host-added beacon must lie in section 0.
    std::vector<std::pair<double, int>> zone;
    std::vector<std::pair<double, int>> limits;
    // In the expected zone list each mark is a pair at one position, with the data counting 0, 1,
    // 2, 3 and returning to 0 at the close.
    for (const Beacon& b : m.beacons) {
        if (b.type == -16777215) zone.emplace_back(b.position, b.data);
        if (b.type == -16777214) limits.emplace_back(b.position, b.data);
        if (b.hostAdded) {
            EXPECT_EQ(b.section, 0);
        }
    }
    // A opens the zone at its start, its end (100 + 5 + one block) and B's start mark the
    // change, B's end closes it; C is ATS and outside.
    EXPECT_EQ(zone,
              (std::vector<std::pair<double, int>>{
                  {0, 0}, {0, 1}, {125, 1}, {125, 2}, {1000, 2}, {1000, 3}, {1125, 3}, {1125, 0}}));
    // Both limit beacons lie at 0: the 60 at 0 carries 60, and the 80 at 500 carries 80 + 4096 ×
    // 500 = 2048080.
    EXPECT_EQ(limits, (std::vector<std::pair<double, int>>{{0, 60}, {0, 80 + 4096 * 500}}));
    // No ATC station, no zone.
    const RouteModel ats = readCsv("0,Track.Sta A;;10.30\n100,Track.Stop\n500,Track.Limit 80");
    // Beyond the zone marks, no beacon at all may be host-added.
    EXPECT_TRUE(std::none_of(ats.beacons.begin(), ats.beacons.end(),
                             [](const Beacon& b) { return b.hostAdded; }));
}

}  // namespace
}  // namespace tovrin::route
