// Runs over a map route as the host plays them: the worked map example's SetSignal sequence,
// beacon fields and doors against the stand-in plug-in, and `tovrin-sim route` on its
// scenario file with the default expectations against the real plug-in.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "route/route_reader.h"
#include "route_run_support.h"
#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

namespace fs = std::filesystem;
using test::aspectsSent;
using test::beaconsOf;
using test::Call;
using test::callsOf;
using test::expectDoorsClosedOnceAndOpenedAt;
using test::expectRunBeacons;
using test::opening;
using test::readCalls;
using test::routeScenario;

const std::string kExampleDir = std::string(TOVRIN_ROUTE_DATA) + "/map/example_m";

const char* const kDrive = R"(
[run]
duration = 300
[auto_driver]
enabled = true
speed = 60
)";

TEST(RouteMapRun, ExampleMAsTheHostPlaysIt) {
    auto route =
        std::make_shared<route::RouteModel>(route::readRoute(kExampleDir + "/example.txt"));
    ASSERT_FALSE(route->refused());
    const test::FakeRun run = test::runWithFake(routeScenario(route, kDrive));
    const std::vector<Call> calls = readCalls(run.calls);

    // Present from the start (10:00:10, Alpha's departure less its stop time, is also the
    // presence time), so Alpha's hold already applies in the set-up move: the beacon at 60 m
    // finds section 2 at 150 m as the first red one ahead, and the first SetSignal is 2
    // (section 1 seen as if the train were absent, with section 2 red).
    const std::vector<std::string> first = opening(calls);
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[3], "Initialize 1");
    EXPECT_EQ(std::vector<std::string>(first.end() - 4, first.end()),
              (std::vector<std::string>{"SetBeaconData 20 0 50 5", "DoorOpen", "SetSignal 2",
                                        "Elapse 36010000 100.000 0.000"}));

    // Then 4 once the hold ends at 10:00:15 (up to a second late), nothing entering section 2
    // (4 again), 2 entering section 3 at 750 m (two sections free ahead of it, Charlie's
    // terminal section red), nothing entering section 4 (2 again).
    EXPECT_EQ(aspectsSent(calls), (std::vector<int>{2, 4, 2}));
    const std::vector<Call> sent = callsOf(calls, "SetSignal ");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_GE(sent[1].elapseTime, 36015000);
    EXPECT_LE(sent[1].elapseTime, 36016000);
    EXPECT_GE(sent[2].elapseLocation, 752.0);  // the front axle 2 m behind the front
    EXPECT_LT(sent[2].elapseLocation, 753.0);

    // The beacons of the run: type, signal, distance for a front standing on the beacon, data.
    expectRunBeacons(beaconsOf(calls),
                     {{20, 0, 50, 5}, {21, 4, 20, 0}, {22, 2, 0, 750}, {23, 0, 250, 0}});

    // Doors: open in the first frame, closed at Alpha's departure, none at Bravo (passed),
    // opened standing within Charlie's tolerances and never closed there (a terminal).
    expectDoorsClosedOnceAndOpenedAt(calls, 36030000, 1998.0, 2002.0);
    ASSERT_EQ(run.result.stations.size(), 3u);
    EXPECT_EQ(run.result.stations[1].outcome, "passed");
    EXPECT_EQ(run.result.stations[2].outcome, "stopped");
}

// tovrin-sim route on the scenario file: the map it names is read and run whole, with every
// station stopped at within its tolerances and no emergency brake expected.
TEST(RouteMapRun, TheWholeRouteCommandChecksAMapRoute) {
    test::TempDir dir;
    const auto run = [&](const std::string& route) {
        const int status = test::runProgram(
            std::string(TOVRIN_SIM_EXE) + " route " + route + " --plugin " + TOVRIN_PLUGIN_PATH,
            dir / "out", dir / "err");
        return std::make_pair(status, test::readFile(dir / "out") + test::readFile(dir / "err"));
    };
    const auto [status, out] = run(kExampleDir + "/example.txt");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Map " + kExampleDir + "/map/main.txt"), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(
        out,
        std::regex("passed  every station: stop at Charlie \\(2000\\.0 m\\) within -2/\\+2 m")))
        << out;
    EXPECT_NE(out.find("passed  the whole line: no emergency brake by the plug-in"),
              std::string::npos)
        << out;

    // The same map with tolerances no stop meets at Charlie fails with status 3.
    fs::create_directories(dir / "map");
    fs::copy_file(kExampleDir + "/map/stations.csv", dir / "map" / "stations.csv");
    std::string map = test::readFile(kExampleDir + "/map/main.txt");
    const std::string put = "Station['charlie'].Put(-1, -2, 2);";
    ASSERT_NE(map.find(put), std::string::npos);
    map.replace(map.find(put), put.size(), "Station['charlie'].Put(-1, -0.001, 0.001);");
    test::writeFile(dir / "map" / "main.txt", map);
    const auto [tightStatus, tight] = run((dir / "map" / "main.txt").string());
    EXPECT_EQ(tightStatus, 3) << tight;
    EXPECT_NE(tight.find("FAILED  every station: stop at Charlie"), std::string::npos) << tight;
}

}  // namespace
}  // namespace tovrin::sim
