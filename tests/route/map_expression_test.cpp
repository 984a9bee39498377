// The map language's expressions and variables: values, precedence (with '%' beside '+'),
// strings, functions, rand with the seed, distance statements and what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "map_fixture.h"

namespace tovrin::route {
namespace {

struct ExpressionCase {
    // The fixture's own lines come first and put station a at distance 0, so the statements start
    // from 0.
    const char* statements;  // ends by setting the distance; a beacon is put there
    double distance;         // where the beacon lands (0 when the distance is refused)
    const char* code;        // a diagnostic expected, or ""
    // True when the read must be refused and the named diagnostic must be an Error.
    bool error;
};

TEST(MapExpression, DistancesFromExpressions) {
    // With '%' ranked beside '+' and read left to right: 7 % 4 * 2 is 7 % 8 = 7; 1 + 5 % 3 is 6 %
    // 3 = 0; -7 % 3 + 10 is -1 + 10 = 9; 6 * 5 % 7 is 30 % 7 = 2 under both readings. '1' + 2
    // joins to "12", read back as 12. 0.1 + 0.2 is 0.30000000000000004, which 15 significant
    // digits turn into "0.3", so "10.3" and a number-digits warning.
    const ExpressionCase cases[] = {
        {"1750+25/2;", 1762.5, "", false},
        {"-2*3 + 10;", 4, "", false},
        {"-(2) * -3;", 6, "", false},
        {"2 * (3 + 4);", 14, "", false},
        {"12.;", 12, "", false},
        {".5 + 1;", 1.5, "", false},
        {"1e3;", 1000, "", false},
        // '%' ranks with '+': C would give 6 and 1.
        {"7 % 4 * 2;", 7, "modulo-precedence", false},
        {"1 + 5 % 3;", 0, "modulo-precedence", false},
        {"10 % 4 + 1;", 3, "", false},
        {"-7 % 3 + 10;", 9, "", false},  // the sign of the left operand
        {"6 * 5 % 7;", 2, "", false},    // both readings agree: no warning
        {"'1' + 2;", 12, "", false},     // a string holding a number
        {"'1' + 2.5;", 12.5, "", false},
        // Joined with 15 significant digits, warned where that drops some.
        {"'1' + (0.1 + 0.2);", 10.3, "number-digits", false},
        {"$V = 3; $v * 2;", 6, "", false},  // names are case-insensitive
        {"$unset + 5;", 5, "variable-unset", false},
        {"$d = 150; $d; distance + 600;", 750, "", false},
        {"ABS(-3) + floor(2.7) + ceil(0.2) + sqrt(16) + pow(2, 3);", 18, "", false},
        {"atan2(1, 1) * 4;", std::numbers::pi, "", false},
        {"log(exp(2)) + cos(0) + sin(0);", 3, "", false},
        {"DISTANCE + 5;", 5, "", false},
        {"'a' - 1;", 0, "expression-type", true},
        {"'abc';", 0, "expression-type", true},
        {"1 / 0;", 0, "expression-nonfinite", true},
        {"5 % 0;", 0, "expression-nonfinite", true},
        {"abs('x');", 0, "expression-type", true},
        {"abs(1, 2);", 0, "syntax-error", true},
    };
    // Each case gets a fresh folder, so no file or variable carries over between cases.
    for (const ExpressionCase& c : cases) {
        MapFolder f;
        const RouteModel m =
            readMapRoute(f.map(std::string(c.statements) + "\nBeacon.Put(7, 0, 0);\n"), {});
        SCOPED_TRACE(c.statements);
        // The beacon is still put even when an expression is refused, so exactly one beacon is
        // always expected.
        ASSERT_EQ(m.beacons.size(), 1u) << diagnosticsText(m);
        // A tolerance is used because atan2(1, 1) * 4 and log(exp(2)) are not exact in floating
        // point.
        EXPECT_NEAR(m.beacons[0].position, c.distance, 1e-9);
        EXPECT_EQ(m.refused(), c.error) << diagnosticsText(m);
        // An empty code string means no diagnostic is expected at all.
        if (*c.code) {
            const Diagnostic* d = findDiagnostic(m, c.code);
            ASSERT_NE(d, nullptr) << diagnosticsText(m);
            EXPECT_EQ(d->level == Diagnostic::Level::Error, c.error);
        } else {
            // With no code expected, any stray warning fails the case.
            EXPECT_TRUE(m.diagnostics.empty()) << diagnosticsText(m);
        }
    }
}

// 'ST' + 3 builds "ST3", which finds the list's "st3" regardless of case; 'x' + 2.5 builds "x2.5".
// The stations come out in position order, 100 then 200.
TEST(MapExpression, StringsBuildKeysAndKeepTheirCharacters) {
    MapFolder f;
    const std::string path = f.mapWithList(
        "st3, Three, 10:00:00, 10:00:30\n"
        "x2.5, Odd, 10:02:00, t\n",
        "$k = 'ST' + 3;  # a key is matched without regard to case\n"
        "$odd = 'x' + 2.5; $text = 'a;#//b';\n"
        "100; Station[$k].Put(1, -5, 5); 200; Station[$odd].Put(-1, -5, 5);\n"
        "Beacon.Put(1, -1, 0);\n");
    const RouteModel m = readMapRoute(path, {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.stations.size(), 2u);
    EXPECT_EQ(m.stations[0].name, "Three");
    EXPECT_EQ(m.stations[1].name, "Odd");
    EXPECT_TRUE(m.diagnostics.empty()) << diagnosticsText(m);  // '#', '//', ';' in a string
}

// rand() draws in [0, 1), scaled here by 1000; rand(10) draws a whole number in [0, 10); rand(-4)
// yields 0 with a warning. Seed 1 is read twice to check repeatability.
TEST(MapExpression, RandFollowsTheSeed) {
    MapFolder f;
    const std::string path = f.map(
        "$r = rand(); $n = rand(10);\n"
        "$r * 1000; Beacon.Put(1, 0, 0);\n"
        "2000 + $n; Beacon.Put(2, 0, 0);\n"
        "3000 + rand(-4); Beacon.Put(3, 0, 0);\n");
    std::vector<std::pair<double, double>> draws;
    // The unsigned literals widen to std::uint64_t for each pass.
    for (std::uint64_t seed : {1u, 1u, 2u, 3u, 4u}) {
        ReadOptions o;
        o.seed = seed;
        const RouteModel m = readMapRoute(path, o);
        ASSERT_EQ(m.beacons.size(), 3u);
        const double r = m.beacons[0].position;
        const double n = m.beacons[1].position - 2000;
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 1000);
        EXPECT_EQ(n, std::floor(n));
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 10);
        EXPECT_EQ(m.beacons[2].position, 3000);  // a negative range gives 0
        EXPECT_NE(findDiagnostic(m, "rand-negative"), nullptr);
        // The model records the seed it was read with.
        EXPECT_EQ(m.seed, seed);
        draws.emplace_back(r, n);
    }
    // The same seed gives the same draws; seed 2 must differ from seed 1, while seeds 3 and 4 are
    // only checked for range.
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_NE(draws[0], draws[2]);
}

// Trace: beacon 1 at 1000; the distance goes back to 200 for beacon 2; $blk becomes 601, and $BLK
// names the same variable, so beacon 3 lands at 200 + 601 = 801; beacon 4 at 1000. Sorted by
// position: 200, 801, 1000, 1000.
TEST(MapExpression, VariablesAreOneTableAndDistancesMayGoBack) {
    MapFolder f;
    const std::string path = f.map(
        "$blk = 600;\n"
        "1000; Beacon.Put(1, 0, 0);\n"
        "200; Beacon.Put(2, 0, 0); $blk = $blk + 1;\n"
        "distance + $BLK; Beacon.Put(3, 0, 0);\n"
        "1000; Beacon.Put(4, 0, 0);  // equal distances keep their order\n");
    const RouteModel m = readMapRoute(path, {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.beacons.size(), 4u);
    const double at[] = {200, 801, 1000, 1000};
    const int type[] = {2, 3, 1, 4};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m.beacons[i].position, at[i]) << i;
        EXPECT_EQ(m.beacons[i].type, type[i]) << i;
    }
}

}  // namespace
}  // namespace tovrin::route
