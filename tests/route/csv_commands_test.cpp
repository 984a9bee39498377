// The commands of CSV and RW routes into the route model: sections and signals, beacons and
// their section references, speed patterns, options and their passes, the sort by position.
#include <gtest/gtest.h>

#include "csv_fixture.h"

namespace tovrin::route {
namespace {

// A CSV route of one stopping station and the body.
RouteModel readCsv(const std::string& body, const ReadOptions& options = {}) {
    // Each call builds a new CsvFolder and puts the station text ahead of the body, so every CSV
    // case starts with one station before its own commands.
    CsvFolder folder;
    return folder.read("r.csv", std::string(kCsvStation) + body, options);
}

// The RW form writes commands as position@Command(arguments) under a [Railway] header; this prefix
// gives the route its station at 0 and a stop at 10.
RouteModel readRw(const std::string& body) {
    CsvFolder folder;
    return folder.read("r.rw", "[Railway]\n0@Sta(A,,10.0030)\n10@Stop()\n" + body);
}

// Signal types are read as the host corrects them. -6 reads as 6 and -1 as 1, each with one
// warning. 0 reads as -2. An unknown 9 reads as -4 with a warning, and a non-number falls back to
// the default type. The signal is invisible when its third argument is missing or 0.
TEST(CsvCommands, SignalTypesAsTheHostCorrectsThem) {
    struct Case {
        const char* args;
        bool rw;
        std::vector<int> aspects;
        bool invisible;
        int warnings;
    };
    const Case cases[] = {
        {"2;;3", false, {0, 2}, false, 0},
        {"-2;;3", false, {0, 4}, false, 0},
        {";;3", false, {0, 4}, false, 0},  // the default type
        {"3;;3", false, {0, 2, 4}, false, 0},
        {"-3;;3", false, {0, 2, 4}, false, 0},
        {"4;;3", false, {0, 1, 2, 4}, false, 0},
        {"-4;;3", false, {0, 2, 3, 4}, false, 0},
        {"5;;3", false, {0, 1, 2, 3, 4}, false, 0},
        {"-5;;3", false, {0, 2, 3, 4, 5}, false, 0},
        {"6;;3", false, {0, 1, 2, 3, 4, 5}, false, 0},
        {"1;;3", false, {0, 2, 3}, false, 0},
        {"0;;3", false, {0, 4}, false, 0},  // 0 is -2
        {"0,,3", true, {0, 4}, false, 0},
        {"-6;;3", false, {0, 1, 2, 3, 4, 5}, false, 1},
        {"-1;;3", false, {0, 2, 3}, false, 1},
        {"9;;3", false, {0, 2, 3, 4}, false, 1},  // unknown: -4
        {"x;;3", false, {0, 4}, false, 1},
        {"4", false, {0, 1, 2, 4}, true, 0},  // no post beside the track
        {"4;;0", false, {0, 1, 2, 4}, true, 0},
    };
    // The same arguments run through both formats: 100@Signal(...) for RW and 100,Track.Sig ...
    // for CSV.
    for (const Case& c : cases) {
        const RouteModel m = c.rw ? readRw(std::string("100@Signal(") + c.args + ")")
                                  : readCsv(std::string("100,Track.Sig ") + c.args);
        // The route holds two sections: the one before the signal, and section 1, which the signal
        // opens and which its entry in signals refers to.
        ASSERT_EQ(m.sections.size(), 2u) << c.args << diagnosticsText(m);
        EXPECT_EQ(m.sections[1].kind, SectionKind::ValueBased) << c.args;
        EXPECT_EQ(m.sections[1].aspects, c.aspects) << c.args;
        EXPECT_EQ(m.sections[1].invisible, c.invisible) << c.args;
        EXPECT_EQ(countCode(m, "signal-type-unsupported"), c.warnings) << c.args;
        ASSERT_EQ(m.signals.size(), 1u);
        EXPECT_EQ(m.signals[0].section, 1);
    }
}

// Track.Section keeps the aspects in written order as an index-based section. SectionBehavior 1 or
// the SectionS form makes the section value-based with the aspects sorted ascending. An aspect
// that is empty, negative or not a number is stored as -1, and it refuses the route with exactly
// one error.
TEST(CsvCommands, SectionAspectsAndTheirBehaviour) {
    struct Case {
        const char* text;
        SectionKind kind;
        std::vector<int> aspects;
        const char* error;
    };
    // These shorthands keep each case on one line.
    constexpr auto I = SectionKind::IndexBased;
    constexpr auto V = SectionKind::ValueBased;
    const Case cases[] = {
        {"100,Track.Section 4;0;2", I, {4, 0, 2}, ""},
        {"Options.SectionBehavior 1\n100,Track.Section 4;0;2", V, {0, 2, 4}, ""},
        // The setting is read before any Track command, wherever it stands.
        {"100,Track.Section 4;0;2\nOptions.SectionBehavior 1", V, {0, 2, 4}, ""},
        {"100,Track.SectionS 4;0;2", V, {0, 2, 4}, ""},
        {"100,Track.Section 0;2;4.Signal 3", I, {0, 2, 4}, ""},  // a comma missing
        {"100,Track.Section 0;;4", I, {0, -1, 4}, "section-bad-aspect"},
        {"100,Track.Section 0;-2", I, {0, -1}, "section-bad-aspect"},
        {"100,Track.Section 0;x", I, {0, -1}, "section-bad-aspect"},
        {"100,Track.Section", I, {}, "section-without-aspects"},
    };
    for (const Case& c : cases) {
        const RouteModel m = readCsv(c.text);
        ASSERT_EQ(m.sections.size(), 2u) << c.text;
        EXPECT_EQ(m.sections[1].kind, c.kind) << c.text;
        EXPECT_EQ(m.sections[1].aspects, c.aspects) << c.text;
        // An empty error string marks a case that must read without refusing the route.
        if (*c.error) {
            EXPECT_EQ(countCode(m, c.error), 1) << c.text << diagnosticsText(m);
            EXPECT_TRUE(m.refused());
        } else {
            EXPECT_FALSE(m.refused()) << c.text << diagnosticsText(m);
        }
    }
    // SectionP marks the section permissive and draws one warning for it.
    const RouteModel p = readCsv("100,Track.SectionP 0;4");
    EXPECT_TRUE(p.sections[1].permissive);
    EXPECT_EQ(countCode(p, "permissive-section"), 1);
}

TEST(CsvCommands, BeaconsReferToSectionsFromWhereTheyStand) {
    struct Case {
        const char* command;
        int type, section, data;
        const char* warning;
    };
    // Written at 150, where section 1 is the current one; sections 2 and 3 lie ahead.
    const Case cases[] = {
        {"Track.Beacon 31;0;0;7", 31, 1, 7, ""},
        {"Track.Beacon 31;0;2;7", 31, 3, 7, ""},
        {"Track.Beacon 31;0;3", 31, kFirstRedAhead, 0, ""},  // past the last: first red
        {"Track.Beacon 31;0;-1", 31, kFirstRedAhead, 0, ""},
        {"Track.Beacon 31;0;-5", 31, 2, 0, "beacon-bad-section"},
        {"Track.Beacon", 0, 1, 0, ""},
        {"Track.Beacon 1;0;0;x", 1, 1, 0, "number-invalid"},
        {"Track.Transponder 2;0;-1", 2, 2, -1, ""},  // data is the switch
        {"Track.Tr 4;1;0", 4, 3, 0, ""},
        {"Track.Tr -3;-1", -3, 2, 0, "beacon-bad-section"},
        {"Track.AtsSn", 0, 2, 0, ""},
        {"Track.AtsP", 3, 2, 0, ""},
    };
    // The beacon stands at 150, between the sections opened at 100 and 200, and the signal at 300
    // adds section 3.
    for (const Case& c : cases) {
        const RouteModel m = readCsv(std::string("100,Track.Section 0;4\n150,") + c.command +
                                     "\n200,Track.Section 0;4\n300,Track.Signal 4;;3");
        ASSERT_EQ(m.beacons.size(), 1u) << c.command << diagnosticsText(m);
        const Beacon& b = m.beacons[0];
        EXPECT_EQ(b.position, 150.0) << c.command;
        EXPECT_EQ(b.type, c.type) << c.command;
        EXPECT_EQ(b.section, c.section) << c.command;
        EXPECT_EQ(b.data, c.data) << c.command;
        if (*c.warning) {
            EXPECT_EQ(countCode(m, c.warning), 1) << c.command << diagnosticsText(m);
        }
        EXPECT_FALSE(m.refused()) << c.command << diagnosticsText(m);
    }
    // A negative beacon type is dropped with one warning rather than stored.
    const RouteModel negative = readCsv("150,Track.Beacon -4;0;0;1");
    EXPECT_TRUE(negative.beacons.empty());
    EXPECT_EQ(countCode(negative, "beacon-negative-type"), 1);
}

TEST(CsvCommands, SpeedPatternsAsTheHostSendsThem) {
    struct Case {
        const char* text;
        int type, data;
    };
    const Case cases[] = {
        {"500,Track.Pattern 1;42.5", -16777212, 43},  // halves round up
        {"500,Track.PLimit 2.5", -16777212, 3},
        {"500,Track.PLimit 0", -16777212, 2147483647},  // no restriction
        {"500,Track.PLimit 0.4", -16777212, 0},
        {"Options.UnitOfSpeed 3.6\n500,Track.PLimit 12.5", -16777212, 45},
        {"500,Track.Pattern 0;80", -16777201, 80},
    };
    for (const Case& c : cases) {
        const RouteModel m = readCsv(c.text);
        // The beacon is found by position because the route can hold other beacons, such as the
        // host-added copy at 0.
        const auto b = std::find_if(m.beacons.begin(), m.beacons.end(),
                                    [](const Beacon& x) { return x.position == 500.0; });
        ASSERT_NE(b, m.beacons.end()) << c.text;
        EXPECT_EQ(b->type, c.type) << c.text;
        EXPECT_EQ(b->data, c.data) << c.text;
        EXPECT_EQ(b->section, kFirstRedAhead) << c.text;
    }
    // A temporary pattern far out: its packed copy is built as 32 unsigned bits.
    const RouteModel far = readCsv("600000,Track.Pattern 0;5000");
    ASSERT_EQ(far.beacons.front().type, -16777213);
    EXPECT_EQ(far.beacons.front().position, 0.0);
    EXPECT_EQ(far.beacons.front().section, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(far.beacons.front().data), 4095u + 4096u * 600000u);
    EXPECT_LT(far.beacons.front().data, 0);
}

// With UnitOfSpeed 2, a limit of 30 becomes 60 km/h and 0 means no limit (nullopt). A limit of -5
// is dropped with one number-invalid warning, which leaves two limits.
TEST(CsvCommands, LimitsUseTheUnitOfSpeed) {
    const RouteModel m =
        readCsv("Options.UnitOfSpeed 2\n100,Track.Limit 30\n200,Track.Limit 0\n300,Track.Limit -5");
    ASSERT_EQ(m.limits.size(), 2u);
    EXPECT_EQ(m.limits[0].kmh, 60.0);
    EXPECT_EQ(m.limits[1].kmh, std::nullopt);
    EXPECT_EQ(countCode(m, "number-invalid"), 1);
}

// With factors 1000;10 the last part of a position takes the last factor. So 7 gives 70, 1:5 gives
// 1×1000 + 5×10 = 1050, and the stop's backward 0:2 gives 20, while a forward of -1 falls back to
// 5.
TEST(CsvCommands, UnitsApplyToTheWholeRouteAndTheLastWins) {
    // Written after the positions they scale, and twice: the last one counts.
    const RouteModel m = readCsv(
        "1:5,Track.Beacon 1\n7,Track.Beacon 2\n"
        "Options.UnitOfLength 3\nOptions.UnitOfLength 1000;10\n"
        "1:0,Track.Stop 0;0:2;-1\n");
    EXPECT_EQ(routeBeacons(m), (std::vector<std::string>{"2@70", "1@1050"}));
    const StopPoint& stop = m.stations[0].stops.back();
    EXPECT_EQ(stop.position, 1000.0);
    EXPECT_EQ(stop.backward, 20.0);
    EXPECT_EQ(stop.forward, 5.0);  // 0 or less: 5
    // Per factor: an empty one (not the last) is 0, an invalid first one 1.
    EXPECT_EQ(routeBeacons(readCsv("Options.UnitOfLength ;1\n2:3,Track.Beacon 1")),
              (std::vector<std::string>{"1@3"}));
    // An invalid first factor counts as 1, so 2:3 gives 2×1 + 3×5 = 17. In the line above, an
    // empty first factor of 0 gives 2×0 + 3×1 = 3.
    EXPECT_EQ(routeBeacons(readCsv("Options.UnitOfLength x;5\n2:3,Track.Beacon 1")),
              (std::vector<std::string>{"1@17"}));
}

// Beacons sort by position, and beacons at one position keep their written order. A command
// without a position stays at the last one, and a negative position is refused with one warning,
// leaving 1000 in force.
TEST(CsvCommands, ExpressionsAreSortedByPositionStably) {
    const RouteModel m = readCsv(
        "1000,Track.Beacon 1\n2000,Track.Beacon 2\n1000,Track.Beacon 3\n"
        "Track.Beacon 4\n"       // still at 1000
        "-5,Track.Beacon 5\n");  // a negative position: the previous one stays
    EXPECT_EQ(routeBeacons(m),
              (std::vector<std::string>{"1@1000", "3@1000", "4@1000", "5@1000", "2@2000"}));
    EXPECT_EQ(countCode(m, "position-negative"), 1);
    // Track commands before any position stand at 0.
    CsvFolder folder;
    // Here the beacon comes before the station text, ahead of any position.
    const RouteModel first = folder.read("f.csv", std::string("Track.Beacon 7\n") + kCsvStation);
    EXPECT_EQ(routeBeacons(first), (std::vector<std::string>{"7@0"}));
}

// Command words match regardless of case. A leading dot takes its prefix from the last WITH, and
// .TR and .StopPos are read as aliases, which adds a second stop. A StartTime of 9.3000 reads as
// 9:30, which is 34200 s.
TEST(CsvCommands, WithAndCaseAndAliases) {
    const RouteModel m = readCsv(
        "WITH track\n100,.beacon 1, .TR 2, .StopPos 0;1;1;4\n"
        "With Route\n.StartTime 9.3000\n");
    EXPECT_EQ(routeBeacons(m), (std::vector<std::string>{"1@100", "2@100"}));
    EXPECT_EQ(m.stations[0].stops.size(), 2u);
    EXPECT_EQ(m.startTime, 9.5 * 3600);
}

// StartTime keeps the first valid value: 8.1 gives 28860 s, and the invalid 8:10:00 warns and lets
// 9 (32400 s) through. Change keeps the last value, and an out-of-range 2 gives 0 with a warning.
// Commands for other trains, reversal, player paths and station XML each draw their own code. The
// last case lists commands that are accepted without any diagnostic.
TEST(CsvCommands, RouteSettings) {
    struct Case {
        const char* text;
        std::optional<double> start;
        int mode;
        const char* code;
    };
    const Case cases[] = {
        {"", std::nullopt, 1, ""},                                         // no Change: 1
        {"Route.StartTime 8.1\nRoute.StartTime 9", 8 * 3600 + 60, 1, ""},  // the first wins
        {"Route.StartTime 8:10:00\nRoute.StartTime 9", 9 * 3600, 1, "time-invalid"},
        {"Route.Change 0\nRoute.Change -1", std::nullopt, -1, ""},  // the last wins
        {"Route.Change 2", std::nullopt, 0, "number-invalid"},
        {"Route.RunInterval 300", std::nullopt, 1, "other-trains"},
        {"Train.Interval 300", std::nullopt, 1, "other-trains"},
        {"100,Track.PreTrain 10", std::nullopt, 1, "other-trains"},
        {"Options.ReverseDirection 1", std::nullopt, 1, "reverse-direction"},
        {"100,Track.PlayerPath 1", std::nullopt, 1, "other-player-path"},
        {"100,Track.StationXML a.xml", std::nullopt, 1, "station-xml"},
        {"Route.Foo 1", std::nullopt, 1, "unknown-command"},
        {"Bogus.Foo 1", std::nullopt, 1, "unknown-command"},
        {"100,Track.Rail 1;2, Track.Curve 300, Structure.Rail(0) a.x, Route.Gauge 1067, "
         "Signal(3).Load sig, Texture.Background(0) b.png, Cycle.Ground(0) 1;2",
         std::nullopt, 1, ""},
    };
    for (const Case& c : cases) {
        // The AtsP beacon at 5 keeps no-plugin-beacons out of the diagnostics, so cases without a
        // code can expect empty text.
        const RouteModel m = readCsv(std::string("5,Track.AtsP\n") + c.text);
        EXPECT_EQ(m.startTime, c.start) << c.text;
        EXPECT_EQ(m.initializeMode, c.mode) << c.text;
        const std::string all = diagnosticsText(m);
        // When a case names a code, that code must appear exactly once; otherwise the diagnostics
        // must be empty.
        if (*c.code) {
            EXPECT_EQ(countCode(m, c.code), 1) << c.text << all;
        } else {
            EXPECT_EQ(all, "") << c.text;
        }
    }
}

// BlockLength is scaled like a position, so 50 × 2 gives 100 m, and the station at 1990 lands at
// 3980. A block length of 0 is rejected with a warning.
TEST(CsvCommands, BlockLengthPlacesStationsAndIsALength) {
    const RouteModel m = readCsv(
        "Options.UnitOfLength 1000;2\nOptions.BlockLength 50\n"
        "1990,Track.Sta B\n2000,Track.Stop\n");
    EXPECT_EQ(m.blockLength, 100.0);
    // 3980 / 100 + 0.001 stays in block 39; the end is a block past the stop's tolerance.
    EXPECT_EQ(m.stations[1].start, 3900.0);
    EXPECT_EQ(m.stations[1].end, 4000.0 + 5.0 + 100.0);
    const RouteModel edge = readCsv("Options.BlockLength 1000\n999.5,Track.Sta B\n1100,Track.Stop");
    // For this case, 999.5 / 1000 + 0.001 = 1.0005 puts the station in block 1.
    EXPECT_EQ(edge.stations[1].start, 1000.0);  // within 0.1 % before a boundary: the next block
    EXPECT_EQ(countCode(readCsv("Options.BlockLength 0"), "number-invalid"), 1);
}

// Rain beacons (type 21) appear only with rainBeacons set. Each lands at the start of its block,
// holding the last value written there. 110 and 120 share the block from 100, and 40 is kept. 160
// repeats 40 and adds nothing, and 180 starts the block from 175 with 0.
TEST(CsvCommands, RainBeaconsOnlyWhenAsked) {
    const std::string body =
        "110,Track.Rain 30\n120,Track.Rain 40\n160,Track.Rain 40\n180,Track.Rain 0\n";
    EXPECT_TRUE(routeBeacons(readCsv(body)).empty());
    ReadOptions options;
    options.rainBeacons = true;
    const RouteModel m = readCsv(body, options);
    std::vector<std::pair<double, int>> rain;
    for (const Beacon& b : m.beacons)
        if (b.type == 21) rain.emplace_back(b.position, b.data);
    EXPECT_EQ(rain, (std::vector<std::pair<double, int>>{{100, 40}, {175, 0}}));
}

// Type 9 alone draws the warning, and adding an AtsP beacon (type 3) clears it.
TEST(CsvCommands, RoutesWithoutThePluginsBeaconsDrawAWarning) {
    EXPECT_EQ(countCode(readCsv("100,Track.Beacon 9"), "no-plugin-beacons"), 1);
    EXPECT_EQ(countCode(readCsv("100,Track.Beacon 9\n200,Track.AtsP"), "no-plugin-beacons"), 0);
}

}  // namespace
}  // namespace tovrin::route
