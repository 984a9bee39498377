// Scenario files: the map chosen among weighted Route entries by the seed (or by index),
// the title, the vehicle told, and what is refused.
#include <gtest/gtest.h>

#include "map_fixture.h"
#include "route/map/scenario_file.h"

namespace tovrin::route {
namespace {

TEST(MapScenario, TheDrawTakesTheLastEntryStartingAtOrBelowIt) {
    using map::WeightedPath;
    struct Case {
        std::vector<double> weights;
        double r;
        int chosen;  // -1: none
    };
    const Case cases[] = {
        {{1, 3}, 0.0, 0},  {{1, 3}, 0.99, 0},   {{1, 3}, 1.0, 1},
        {{1, 3}, 3.99, 1}, {{1, 0, 1}, 1.0, 2},  // a weight of 0 is never taken
        {{0, 2}, 0.0, 1},  {{0, 0}, 0.0, -1},
    };
    for (const Case& c : cases) {
        std::vector<WeightedPath> entries;
        for (double w : c.weights) entries.push_back({"m.txt", w, {}});
        const auto got = map::chooseWeighted(entries, c.r);
        // An empty result is mapped to -1 so it can be compared with the case's chosen index.
        EXPECT_EQ(got ? static_cast<int>(*got) : -1, c.chosen) << "r " << c.r;
    }
}

// Each map puts station a at its own distance (100, 200, 300), so the station's position shows
// which map was read.
class MapScenarioFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"maps/one.txt", "maps/two.txt", "maps/zero.txt"}) {
            const std::string n(name);
            // The station list sits in maps/, beside the maps that load it as 's.csv'.
            folder.write("maps/s.csv", "BveTs Station List 2.00\na, A, 10:00:00, 10:00:30\n");
            folder.write(n, "BveTs Map 2.02\nStation.Load('s.csv');\n" +
                                std::string(n == "maps/one.txt"   ? "100"
                                            : n == "maps/two.txt" ? "200"
                                                                  : "300") +
                                "; Station['a'].Put(1, -5, 5);\n");
        }
    }
    std::string scenario(const std::string& lines) {
        return folder.write("scenario.txt", "BveTs Scenario 2.00\n" + lines);
    }
    MapFolder folder;
};

// one.txt has weight 1, zero.txt 0, and Two.txt 3 from a second Route line added to the same list,
// with its case and separator changed.
TEST_F(MapScenarioFiles, TheSeedChoosesAmongWeightedMaps) {
    const std::string path = scenario(
        "Title = Two ways ; a comment\n"
        "Route = maps\\one.txt * 1 | maps\\zero.txt*0\n"
        "Route = MAPS/Two.txt*3   # several lines add to one list\n"
        "Vehicle = cars\\a.txt | cars\\b.txt\n");
    int seen[3] = {0, 0, 0};
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        ReadOptions o;
        o.seed = seed;
        const RouteModel m = readMapRoute(path, o);
        ASSERT_FALSE(m.refused()) << diagnosticsText(m);
        EXPECT_EQ(m.title, "Two ways");
        ASSERT_EQ(m.stations.size(), 1u);
        // A position of 100, 200 or 300 divided by 100, less 1, gives the index 0, 1 or 2 into
        // seen.
        ++seen[static_cast<int>(m.stations[0].position / 100) - 1];
        // The same seed always takes the same map.
        EXPECT_EQ(readMapRoute(path, o).stations[0].position, m.stations[0].position);
    }
    EXPECT_GT(seen[0], 0);
    // Over 40 seeds, the weight-3 map must be drawn more often than the weight-1 map, and the
    // weight-0 map never.
    EXPECT_GT(seen[1], seen[0]);
    EXPECT_EQ(seen[2], 0);

    ReadOptions pick;
    // An index chooses an entry directly, even one of weight 0: entry 1 is zero.txt, the second in
    // the list, at 300.
    pick.mapChoice = 1;
    const RouteModel zero = readMapRoute(path, pick);
    ASSERT_FALSE(zero.refused()) << diagnosticsText(zero);
    EXPECT_EQ(zero.stations[0].position, 300);
    std::string notes;
    for (const std::string& n : zero.notes) notes += n + "\n";
    // The note gives the chosen path with '/' and its place among the three entries; both vehicles
    // are noted.
    EXPECT_NE(notes.find("maps/zero.txt (Route entry 1 of 3"), std::string::npos) << notes;
    EXPECT_NE(notes.find("cars\\a.txt"), std::string::npos) << notes;
    EXPECT_NE(notes.find("cars\\b.txt"), std::string::npos) << notes;
}

TEST_F(MapScenarioFiles, WhatIsRefused) {
    struct Case {
        const char* header;
        const char* lines;
        const char* code;
        int line;
    };
    const Case cases[] = {
        {"BveTs Scenario 2.00", "Title = nothing\n", "scenario-no-route", 1},
        {"BveTs Scenario 2.00", "\nRoute = maps\\one.txt*0 | maps\\two.txt*0\n",
         "scenario-bad-weights", 3},
        {"BveTs Scenario 2.00", "Route = maps\\three.txt\n", "map-missing", 2},
        {"BveTs Scenario 2.01", "Route = maps\\one.txt\n", "scenario-version", 1},
        {"BveTs Scenario 2.00:latin-9", "Route = maps\\one.txt\n", "encoding-unknown", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const RouteModel m =
            readMapRoute(folder.write("scenario.txt", std::string(c.header) + "\n" + c.lines), {});
        const Diagnostic* d = findDiagnostic(m, c.code);
        ASSERT_NE(d, nullptr) << diagnosticsText(m);
        EXPECT_EQ(d->level, Diagnostic::Level::Error);
        EXPECT_EQ(d->place.line, c.line);
    }
    ReadOptions pick;
    // An index past the single Route entry finds no route.
    pick.mapChoice = 5;
    EXPECT_NE(findDiagnostic(readMapRoute(scenario("Route = maps\\one.txt\n"), pick),
                             "scenario-no-route"),
              nullptr);
}

}  // namespace
}  // namespace tovrin::route
