// The statements a plug-in run needs: sections and their signal indices, beacons with their
// section offsets resolved (both counting rules), signals, speed limits, and the preceding
// and other trains the simulator does not model.
#include <gtest/gtest.h>

#include "map_fixture.h"

namespace tovrin::route {
namespace {

// Two Begins give three sections, and index 1 is the one at 100, so the list already holds one
// section before any Begin; the refused cases below expect just that one to remain.
TEST(MapStatement, SectionsTakeTheirSignalIndicesAsTheHostDoes) {
    MapFolder f;
    // Aspects are whole numbers taken toward zero and null reads as 0: Begin(0, 2.9, null, 4)
    // gives {0, 2, 0, 4}. BeginNew(1, 3, ) keeps its empty last argument as a 0, giving {1, 3, 0},
    // and warns.
    const RouteModel m =
        readMapRoute(f.map("100; Section.Begin(0, 2.9, null, 4);\n"
                           "200; Section.BeginNew(1, 3, );\n"
                           "300; Section.SetSpeedLimit(0, 25, 45, , , );\n"
                           "     Signal.SpeedLimit(0, 25); SpeedLimit.SetSignal(0, 25);\n"),
                     {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.sections.size(), 3u);  // the signal speeds make no section
    EXPECT_EQ(m.sections[1].aspects, (std::vector<int>{0, 2, 0, 4}));
    EXPECT_EQ(m.sections[2].aspects, (std::vector<int>{1, 3, 0}));
    const Diagnostic* d = findDiagnostic(m, "section-trailing-empty");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->place.line, 5);
    EXPECT_EQ(d->place.column, 29);
    // SpeedLimit.SetSignal ends the limit there.
    ASSERT_EQ(m.limits.size(), 1u);
    // Only one limit results, so Section.SetSpeedLimit and Signal.SpeedLimit add neither a limit
    // nor a section; the one limit, at 300, carries no speed.
    EXPECT_EQ(m.limits[0].position, 300);
    EXPECT_FALSE(m.limits[0].kmh);

    struct Refused {
        const char* body;
        const char* code;
    };
    const Refused refused[] = {
        {"Section.Begin(0, -1, 4);", "section-bad-aspect"},
        {"Section.Begin();", "section-without-aspects"},
        {"Section.Begin(0, 'x');", "expression-type"},
        {"-10; Section.Begin(0, 4);", "position-negative"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.body);
        MapFolder g;
        const RouteModel bad = readMapRoute(g.map(r.body), {});
        const Diagnostic* e = findDiagnostic(bad, r.code);
        ASSERT_NE(e, nullptr) << diagnosticsText(bad);
        EXPECT_EQ(e->level, Diagnostic::Level::Error);
        EXPECT_EQ(e->place.line, 4);
        EXPECT_EQ(bad.sections.size(), 1u);
    }
}

// Sections 0 to 3 exist, 0 being the one before any Begin. For the beacons at 150, which stand in
// section 1, offsets 0 and 1 give sections 1 and 2, -2 and -7 both give 2, and -1 and 5 give
// kFirstRedAhead. Beacon 9 at 50 is written last but lies before 100, so it stays in section 0.
TEST(MapStatement, BeaconSectionOffsetsResolveFromTheSectionTheyStandIn) {
    // Sections: 1 at 100, 2 at 200, 3 at 300 (written after the beacons there).
    const char* body =
        "100; Section.Begin(0, 4);\n"
        "150; Beacon.Put(1, 0, 0); Beacon.Put(2, 1, 0); Beacon.Put(3, -1, 0);\n"
        "     Beacon.Put(4, -2, 0); Beacon.Put(5, -7, 0); Beacon.Put(6, 5, 0);\n"
        "200; Section.Begin(0, 4);\n"
        "300; Beacon.Put(7, 0, 0); Section.Begin(0, 4); Beacon.Put(8, 0, 0);\n"
        "50;  Beacon.Put(9, 0, 0);\n";
    // sections[i] is the expected section of the beacon whose type is i + 1; laterSections sets
    // ReadOptions::beaconCountsLaterSections.
    struct Rule {
        bool laterSections;
        int sections[9];
    };
    const Rule rules[] = {
        // Statement order: the beacon at 300 written first stands in section 2.
        {false, {1, 2, kFirstRedAhead, 2, 2, kFirstRedAhead, 2, 3, 0}},
        // Every section at the beacon's distance counts.
        {true, {1, 2, kFirstRedAhead, 2, 2, kFirstRedAhead, 3, 3, 0}},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.laterSections);
        MapFolder f;
        ReadOptions o;
        o.beaconCountsLaterSections = r.laterSections;
        const RouteModel m = readMapRoute(f.map(body), o);
        ASSERT_FALSE(m.refused()) << diagnosticsText(m);
        ASSERT_EQ(m.beacons.size(), 9u);
        // Looking the expectation up by type makes the check independent of the order of
        // m.beacons.
        for (const Beacon& b : m.beacons)
            EXPECT_EQ(b.section, r.sections[b.type - 1]) << "type " << b.type;
        // Warned either way, once: only beacon 7 is written before a section at its distance.
        int before = 0;
        for (const Diagnostic& d : m.diagnostics) {
            if (d.code != "beacon-before-section") continue;
            ++before;
            EXPECT_EQ(d.place.line, 8);
            EXPECT_EQ(d.place.column, 6);
        }
        EXPECT_EQ(before, 1) << diagnosticsText(m);
    }
}

TEST(MapStatement, BeaconValues) {
    MapFolder f;
    const RouteModel m = readMapRoute(
        f.map("10; Beacon.Put(); Beacon.Put(-1, , 2.5); Beacon.Put(3.5, 0, -2147483648);\n"), {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.beacons.size(), 3u);
    EXPECT_EQ(m.beacons[0].type, 0);
    EXPECT_EQ(m.beacons[0].section, 0);
    EXPECT_EQ(m.beacons[1].type, -1);
    EXPECT_EQ(m.beacons[1].data, 2);  // half to even
    EXPECT_EQ(m.beacons[2].type, 4);
    EXPECT_EQ(m.beacons[2].data, -2147483648);
    EXPECT_EQ(m.beacons[2].origin, "Beacon.Put");
    EXPECT_NE(findDiagnostic(m, "beacon-type-internal"), nullptr);
    EXPECT_NE(findDiagnostic(m, "beacon-value-fraction"), nullptr);

    // 2147483648, one above the highest 32-bit int, is refused, although its negative is accepted
    // above. A refused Put leaves no beacon at all.
    const char* refused[][2] = {
        {"Beacon.Put(1, 0, 2147483648);", "beacon-value-range"},
        {"Beacon.Put(1 / 0, 0, 0);", "expression-nonfinite"},
        {"Beacon.Put('a', 0, 0);", "expression-type"},
        {"-1; Beacon.Put(1, 0, 0);", "position-negative"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r[0]);
        MapFolder g;
        const RouteModel bad = readMapRoute(g.map(r[0]), {});
        const Diagnostic* d = findDiagnostic(bad, r[1]);
        ASSERT_NE(d, nullptr) << diagnosticsText(bad);
        EXPECT_EQ(d->level, Diagnostic::Level::Error);
        EXPECT_TRUE(bad.beacons.empty());
    }
}

// Limits come in statement order: 75, then 35, then Begin(0) reading as no limit, then End(50)
// keeping 50 but warning, and finally End() with none.
TEST(MapStatement, SpeedLimitsAndSignals) {
    MapFolder f;
    const RouteModel m =
        readMapRoute(f.map("100; SpeedLimit.Begin(75); Section.Begin(0, 4);\n"
                           "     Signal['s'].Put(0, '0', -3, 0);\n"
                           "200; SpeedLimit.Begin(35); Signal['s'].Put(1, '0', -3, 0);\n"
                           "     Section.Begin(0, 4);\n"
                           "300; SpeedLimit.Begin(0); 400; SpeedLimit.End(50);\n"
                           "500; SpeedLimit.End();\n"),
                     {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.limits.size(), 5u);
    const std::optional<double> kmh[] = {75, 35, std::nullopt, 50, std::nullopt};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(m.limits[i].kmh, kmh[i]) << i;
    EXPECT_NE(findDiagnostic(m, "speedlimit-end-value"), nullptr);
    ASSERT_EQ(m.signals.size(), 2u);
    // The signal at 100 is written after the Begin there and stands in section 1. The one at 200
    // comes before its Begin yet already stands in section 2, unlike a beacon under the default
    // rule above.
    EXPECT_EQ(m.signals[0].section, 1);
    EXPECT_EQ(m.signals[1].section, 2);  // written before the section beginning there
    EXPECT_EQ(m.signals[1].what, "Signal['s']");
}

// PreTrain.Pass refuses the route, and its error is placed at column 6, just after 500; and its
// space. Train.Add with Train[...].Enable is read, and the two are reported by a single
// other-trains diagnostic.
TEST(MapStatement, TrainsTheSimulatorDoesNotModel) {
    MapFolder f;
    const RouteModel pre = readMapRoute(f.map("500; PreTrain.Pass('10:01:00');\n"), {});
    const Diagnostic* d = findDiagnostic(pre, "pretrain-unsupported");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->level, Diagnostic::Level::Error);
    EXPECT_EQ(d->place.line, 4);
    EXPECT_EQ(d->place.column, 6);

    const RouteModel other = readMapRoute(f.map("Train.Add('t', 'x.txt', '0', 1);\n"
                                                "500; Train['t'].Enable('10:00:00');\n"),
                                          {});
    EXPECT_FALSE(other.refused()) << diagnosticsText(other);
    int said = 0;
    // A bool adds 0 or 1, so said counts the other-trains diagnostics.
    for (const Diagnostic& g : other.diagnostics) said += g.code == "other-trains";
    EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace tovrin::route
