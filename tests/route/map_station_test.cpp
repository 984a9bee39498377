// Station lists and Station.Put: how rows are cut and read, the columns' quirks, and how
// puts make stations with their doors, tolerances, holds and departure sections.
#include <gtest/gtest.h>

#include "map_fixture.h"

namespace tovrin::route {
namespace {

// Keys are matched without regard to case or to the quotes around them, and a Put may come before
// the Load that lists its key. A bare number is taken as seconds, so 33300 is 9:15:00. P in the
// arrival column makes a pass, and T in the departure column makes a terminal. Both // and # cut a
// row, so the three row loses its times and gets a 15 s stop.
TEST(MapStationList, RowsAreCutAsTheHostCutsThem) {
    MapFolder f;
    f.write("list.csv",
            "BveTs Station List 2.00:utf-8,,,,,,\n"
            "# key, name, arr, dep, stop, default, flag\n"
            "\n"
            "'one', \"One\", 9:12:45, 9:13:15, 3, , 1,,,,\n"  // one-digit hours, 3 s -> 5 s
            "\"two, Two, P, 33300\"\n"                        // a quoted line, seconds
            "three, Three // a comment, 9:20:00\n"            // cut at //: fewer columns
            "four, Four, 9:30:00, T, 25  # comment\n"
            "dup, First, 9:40:00, 9:40:30\n"
            "DUP, Second, 9:41:00, 9:41:30\n"
            ", Nameless, 9:50:00\n");
    const std::string path = f.write("main.txt",
                                     "BveTs Map 2.02\n"
                                     "100; Station['ONE'].Put(1, -4, 6);\n"  // before the load
                                     "Station.Load('LIST.csv');\n"
                                     "300; Station['two'].Put(-1, -3, 3);\n"
                                     "500; Station['three'].Put(1, -3, 3);\n"
                                     "700; Station['dup'].Put(1, -3, 3);\n"
                                     "900; Station['four'].Put(-1, -3, 3);\n");
    const RouteModel m = readMapRoute(path, {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    // Five Puts make five stations, kept in Put order rather than list order; the keyless row is
    // skipped and yields none.
    ASSERT_EQ(m.stations.size(), 5u);

    // For one, the arrival 9:12:45 is 33165 s, the stop column's 3 comes out as 5, and the flag 1
    // sets forcedRed. The tolerances -4 and 6 become distances of 4 back and 6 forward.
    const Station& one = m.stations[0];
    EXPECT_EQ(one.name, "One");
    EXPECT_EQ(one.arrival, 9 * 3600 + 12 * 60 + 45.0);
    EXPECT_EQ(one.stopDuration, 5);
    EXPECT_TRUE(one.forcedRed);
    EXPECT_EQ(one.stops[0].backward, 4);
    EXPECT_EQ(one.stops[0].forward, 6);

    const Station& two = m.stations[1];
    EXPECT_EQ(two.stopRule, StopRule::Pass);
    EXPECT_EQ(two.departure, 33300.0);

    const Station& three = m.stations[2];
    EXPECT_EQ(three.name, "Three");
    EXPECT_FALSE(three.arrival);
    EXPECT_EQ(three.stopDuration, 15);
    EXPECT_FALSE(three.forcedRed);

    // dup and DUP name the same key, so the second row replaces the first.
    EXPECT_EQ(m.stations[3].name, "Second");  // the later row of a key wins
    EXPECT_NE(findDiagnostic(m, "station-key-repeated"), nullptr);
    EXPECT_NE(findDiagnostic(m, "station-row-skipped"), nullptr);

    const Station& four = m.stations[4];
    EXPECT_EQ(four.kind, StationKind::Terminal);
    EXPECT_FALSE(four.departure);
    EXPECT_EQ(four.stopDuration, 25);
    // The train starts at the first station it stops at, at its arrival.
    EXPECT_EQ(m.startTime, 9 * 3600 + 12 * 60 + 45.0);
}

TEST(MapStationList, WhatIsRefused) {
    struct Case {
        const char* list;  // rows after the header
        const char* puts;
        const char* code;
        int line;  // of the diagnostic; 0: not checked
    };
    // A time of two parts, or one holding a non-digit, is refused. A list whose only station is
    // passed leaves the train nowhere to stop, which is refused as well.
    const Case cases[] = {
        {"a, A, 10:30, 10:31:00\n", "100; Station['a'].Put(1, -5, 5);", "time-invalid", 2},
        {"a, A, 10:30:00, 10:31:0x\n", "100; Station['a'].Put(1, -5, 5);", "time-invalid", 2},
        {"a, A, 10:30:00, 10:31:00\n", "100;\n  Station['zz'].Put(1, -5, 5);",
         "station-key-unknown", 4},
        {"a, A, p, 10:31:00\n", "100; Station['a'].Put(1, -5, 5);", "no-stopping-station", 0},
        {"a, A, 10:30:00, 10:31:00\n", "-5; Station['a'].Put(1, -5, 5);", "position-negative", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.puts);
        MapFolder f;
        const RouteModel m = readMapRoute(f.mapWithList(c.list, std::string(c.puts) + "\n"), {});
        const Diagnostic* d = findDiagnostic(m, c.code);
        ASSERT_NE(d, nullptr) << diagnosticsText(m);
        EXPECT_EQ(d->level, Diagnostic::Level::Error);
        if (c.line) {
            EXPECT_EQ(d->place.line, c.line) << diagnosticsText(m);
        }
    }
    MapFolder f;
    const RouteModel none =
        readMapRoute(f.write("main.txt", "BveTs Map 2.02\n100; Section.Begin(0, 4);\n"), {});
    EXPECT_NE(findDiagnostic(none, "station-list-missing"), nullptr);
    EXPECT_EQ(findDiagnostic(none, "no-stopping-station"), nullptr);  // said once
    const RouteModel missing =
        readMapRoute(f.write("main.txt", "BveTs Map 2.02\nStation.Load('nowhere.csv');\n"), {});
    const Diagnostic* d = findDiagnostic(missing, "station-list-missing");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->place.line, 2);
}

// Door sides follow the first argument's sign, so -0.5 is left and 2 is right; 0 gives none, with
// a warning. A second Put of b adds a fourth station with the row's name B and an end of 800, and
// warns. An empty or null tolerance reads as 0.
TEST(MapStationPut, DoorsTolerancesAndRepeats) {
    MapFolder f;
    const RouteModel m = readMapRoute(f.mapWithList("a, A, 10:00:00, 10:00:30\n"
                                                    "b, B, 10:02:00, 10:02:30\n"
                                                    "c, C, 10:04:00, t\n",
                                                    "100; Station['a'].Put(0, 0, 0);\n"
                                                    "400; Station['b'].Put(-0.5, 8, 6);\n"
                                                    "800; Station['b'].Put(2, , null);\n"
                                                    "1000; Station['c'].Put(1, -5, 5);\n"),
                                      {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.stations.size(), 4u);
    EXPECT_EQ(m.stations[0].doors, DoorSide::None);
    EXPECT_EQ(m.stations[1].doors, DoorSide::Left);
    EXPECT_EQ(m.stations[1].stops[0].backward, 8);  // the size counts, not the sign
    EXPECT_EQ(m.stations[2].doors, DoorSide::Right);
    EXPECT_EQ(m.stations[2].stops[0].backward, 0);
    EXPECT_EQ(m.stations[2].end, 800);
    EXPECT_EQ(m.stations[2].name, "B");
    EXPECT_NE(findDiagnostic(m, "station-no-doors"), nullptr);
    EXPECT_NE(findDiagnostic(m, "station-tolerance-zero"), nullptr);
    EXPECT_NE(findDiagnostic(m, "station-put-twice"), nullptr);
}

// Sections are indexed 0 to 5: first the one before any Begin, then the Begins at 0, 100, 800, 950
// and 990. Station a's stop at 100 takes index 2, the Begin written after it at the same distance.
// Station d at 900 takes index 4, at 950. Section 3 at 800, the first after c's stop, is held by
// none. heldBy is the holding station's index, or -1 when no station holds it.
TEST(MapStationPut, DepartureSectionIsTheFirstBeginAtOrAfterTheStop) {
    MapFolder f;
    // a: the Begin at its very stop point; b: none, as c's stop lies before the next Begin;
    // d: the one after it.
    const RouteModel m = readMapRoute(f.mapWithList("a, A, 10:00:00, 10:00:30, 20, , 1\n"
                                                    "b, B, 10:02:00, 10:02:30, 20, , 1\n"
                                                    "c, C, 10:04:00, 10:04:30, 20, , 0\n"
                                                    "d, D, 10:06:00, t, 20, , 1\n",
                                                    "0; Section.Begin(0, 4);\n"
                                                    "100; Station['a'].Put(1, -5, 5);\n"
                                                    "Section.Begin(0, 4);\n"
                                                    "500; Station['b'].Put(1, -5, 5);\n"
                                                    "700; Station['c'].Put(1, -5, 5);\n"
                                                    "800; Section.Begin(0, 4);\n"
                                                    "900; Station['d'].Put(1, -5, 5);\n"
                                                    "950; Section.Begin(0, 4);\n"
                                                    "990; Section.Begin(0, 4);\n"),
                                      {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.sections.size(), 6u);
    const int held[] = {-1, -1, 0, -1, 3, -1};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(m.sections[i].heldBy, held[i]) << i;
    // d is the last station put, and it is a terminal. c has a time in its departure column and
    // stays normal.
    EXPECT_EQ(m.stations[3].kind, StationKind::Terminal);
    EXPECT_EQ(m.stations[2].kind, StationKind::Normal);
}

TEST(MapStationPut, TheLastStationIsATerminalAndPresenceSkipsPasses) {
    MapFolder f;
    const RouteModel m = readMapRoute(f.mapWithList("p, Passed, p, 09:58:00\n"
                                                    "a, A, , 10:00:30, 30\n"
                                                    "z, Z, 10:05:00, 10:05:30\n",
                                                    "50; Station['p'].Put(1, -5, 5);\n"
                                                    "300; Station['a'].Put(1, -5, 5);\n"
                                                    "900; Station['z'].Put(1, -5, 5);\n"),
                                      {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    // z has a departure time in its row, yet as the last station it becomes a terminal and keeps
    // that time.
    EXPECT_EQ(m.stations[2].kind, StationKind::Terminal);
    EXPECT_EQ(m.stations[2].departure, 10 * 3600 + 5 * 60 + 30.0);
    // a has no arrival, so the start is its departure of 10:00:30, which is 36030 s, less its 30 s
    // stop, giving 36000. The passed station p, whose departure is earlier, sets neither the start
    // nor the presence time.
    EXPECT_EQ(m.startTime, 10 * 3600 + 30.0 - 30.0);
    EXPECT_EQ(m.presenceTime, 10 * 3600 + 30.0 - 30.0);
    EXPECT_EQ(m.stations[1].start, 100);
}

// The second list adds to the first. a's row is replaced by the later one, b stays from the first
// list, and a warning says a list was loaded again.
TEST(MapStationList, ASecondListJoinsTheFirst) {
    MapFolder f;
    f.write("s1.csv", "BveTs Station List 2.00\na, Old A, 10:00:00, 10:00:30\nb, B, 10:01:00, t\n");
    f.write("s2.csv", "BveTs Station List 2.00\na, New A, 10:00:00, 10:00:30\n");
    const RouteModel m = readMapRoute(f.write("main.txt",
                                              "BveTs Map 2.02\n"
                                              "Station.Load('s1.csv'); Station.Load('s2.csv');\n"
                                              "100; Station['a'].Put(1, -5, 5);\n"
                                              "500; Station['b'].Put(1, -5, 5);\n"),
                                      {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.stations.size(), 2u);
    EXPECT_EQ(m.stations[0].name, "New A");
    EXPECT_EQ(m.stations[1].name, "B");
    EXPECT_NE(findDiagnostic(m, "station-list-again"), nullptr);
}

}  // namespace
}  // namespace tovrin::route
