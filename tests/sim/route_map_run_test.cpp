// Runs over a map route as the host plays them: the worked map example's SetSignal sequence,
// beacon fields and doors against the stand-in plug-in, and `tovrin-sim route` on its
// scenario file with the default expectations against the real plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "route/route_reader.h"
#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

namespace fs = std::filesystem;

const std::string kExampleDir = std::string(TOVRIN_ROUTE_DATA) + "/map/example_m";

struct Call {
    std::string text;
    int elapseTime = -1;  // of the Elapse that follows this call
    double elapseLocation = 0.0;
};

std::vector<Call> readCalls(const std::vector<std::string>& lines) {
    std::vector<Call> calls;
    for (const std::string& l : lines) calls.push_back({l});
    int time = -1;
    double location = 0.0;
    for (std::size_t i = calls.size(); i-- > 0;) {
        int t = 0;
        double x = 0.0, v = 0.0;
        if (std::sscanf(calls[i].text.c_str(), "Elapse %d %lf %lf", &t, &x, &v) == 3) {
            time = t;
            location = x;
        }
        calls[i].elapseTime = time;
        calls[i].elapseLocation = location;
    }
    return calls;
}

std::vector<Call> callsOf(const std::vector<Call>& calls, const std::string& prefix) {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.text.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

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
    Scenario s = parseScenario(test::scenarioText(kDrive), "route.toml");
    s.route = route;
    const test::FakeRun run = test::runWithFake(s);
    const std::vector<Call> calls = readCalls(run.calls);

    // Present from the start (10:00:10, Alpha's departure less its stop time, is also the
    // presence time), so Alpha's hold already applies in the set-up move: the beacon at 60 m
    // finds section 2 at 150 m as the first red one ahead, and the first SetSignal is 2
    // (section 1 seen as if the train were absent, with section 2 red).
    std::vector<std::string> opening;
    for (const Call& c : calls) {
        opening.push_back(c.text);
        if (c.text.rfind("Elapse", 0) == 0) break;
    }
    ASSERT_GE(opening.size(), 4u);
    EXPECT_EQ(opening[3], "Initialize 1");
    EXPECT_EQ(std::vector<std::string>(opening.end() - 4, opening.end()),
              (std::vector<std::string>{"SetBeaconData 20 0 50 5", "DoorOpen", "SetSignal 2",
                                        "Elapse 36010000 100.000 0.000"}));

    // Then 4 once the hold ends at 10:00:15 (up to a second late), nothing entering section 2
    // (4 again), 2 entering section 3 at 750 m (two sections free ahead of it, Charlie's
    // terminal section red), nothing entering section 4 (2 again).
    const std::vector<Call> sent = callsOf(calls, "SetSignal ");
    std::vector<std::string> values;
    for (const Call& c : sent) values.push_back(c.text.substr(10));
    EXPECT_EQ(values, (std::vector<std::string>{"2", "4", "2"}));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_GE(sent[1].elapseTime, 36015000);
    EXPECT_LE(sent[1].elapseTime, 36016000);
    EXPECT_GE(sent[2].elapseLocation, 752.0);  // the front axle 2 m behind the front
    EXPECT_LT(sent[2].elapseLocation, 753.0);

    // The beacons of the run: type, signal, distance for a front standing on the beacon (the
    // frame's overshoot shortens it), data.
    struct Expected {
        int type, signal;
        double distance;
        int data;
    };
    const Expected expected[] = {{20, 0, 50, 5}, {21, 4, 20, 0}, {22, 2, 0, 750}, {23, 0, 250, 0}};
    const std::vector<Call> beacons = callsOf(calls, "SetBeaconData");
    ASSERT_EQ(beacons.size(), std::size(expected));
    for (std::size_t i = 0; i < beacons.size(); ++i) {
        SCOPED_TRACE(beacons[i].text);
        int type = 0, signal = 0, data = 0;
        double distance = 0;
        ASSERT_EQ(std::sscanf(beacons[i].text.c_str(), "SetBeaconData %d %d %lf %d", &type, &signal,
                              &distance, &data),
                  4);
        EXPECT_EQ(type, expected[i].type);
        EXPECT_EQ(signal, expected[i].signal);
        EXPECT_EQ(data, expected[i].data);
        EXPECT_LE(distance, expected[i].distance);
        EXPECT_GT(distance, expected[i].distance - 1.0);
    }

    // Doors: open in the first frame, closed at Alpha's departure, none at Bravo (passed),
    // opened standing within Charlie's tolerances and never closed there (a terminal).
    const std::vector<Call> opens = callsOf(calls, "DoorOpen");
    const std::vector<Call> closes = callsOf(calls, "DoorClose");
    ASSERT_EQ(opens.size(), 2u);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].elapseTime, 36030000);
    EXPECT_GT(opens[1].elapseLocation, 1998.0);
    EXPECT_LT(opens[1].elapseLocation, 2002.0);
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
