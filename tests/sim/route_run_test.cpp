// Runs over a route as the host plays them, against the stand-in plug-in: the two worked
// example routes (the SetSignal sequence, the beacons' fields from their sections, set-up
// ones included, and the doors), a beacon crossed backward, and [[signal]]s as sections.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "route/route_model.h"
#include "route/route_reader.h"
#include "route_run_support.h"
#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

using route::SectionKind;
using test::aspectsSent;
using test::BeaconCall;
using test::beaconsOf;
using test::Call;
using test::callsOf;
using test::expectDoorsClosedOnceAndOpenedAt;
using test::expectRunBeacons;
using test::opening;
using test::readCalls;
using test::routeScenario;
using test::runWithFake;
using test::scenarioText;

route::Section section(double position, SectionKind kind, std::vector<int> aspects,
                       int heldBy = -1) {
    route::Section s;
    s.position = position;
    s.kind = kind;
    s.aspects = std::move(aspects);
    s.heldBy = heldBy;
    return s;
}

route::Beacon beacon(double position, int type, int section, int data, bool host = false) {
    route::Beacon b;
    b.position = position;
    b.type = type;
    b.section = section;
    b.data = data;
    b.hostAdded = host;
    return b;
}

// A worked example route of tests/route/data, read as tovrin-sim reads it.
std::shared_ptr<route::RouteModel> readExample(const std::string& name) {
    auto r = std::make_shared<route::RouteModel>(
        route::readRoute(std::string(TOVRIN_ROUTE_DATA) + "/" + name));
    for (const route::Diagnostic& d : r->diagnostics)
        EXPECT_EQ(d.level, route::Diagnostic::Level::Warning) << route::formatDiagnostic(d);
    return r;
}

const char* const kDriveToTheEnd = R"(
[run]
duration = 240
[auto_driver]
enabled = true
speed = 60
)";

TEST(RouteRun, ExampleAAsTheHostPlaysIt) {
    const test::FakeRun run =
        runWithFake(routeScenario(readExample("example_a.csv"), kDriveToTheEnd));
    const std::vector<Call> calls = readCalls(run.calls);

    // Nothing reaches the plug-in before the presence time, 10:00:10, but the load calls and
    // the set-up move's beacons; the doors open in the first frame.
    EXPECT_EQ(opening(calls),
              (std::vector<std::string>{"Load", "GetPluginVersion", "SetVehicleSpec 8 5 6",
                                        "Initialize -1", "SetPower 0", "SetBrake 8",
                                        "SetReverser 0", "SetBeaconData -16777213 4 0 3686445",
                                        "SetBeaconData 4 4 -100 90045", "DoorOpen", "SetSignal 4",
                                        "Elapse 36010000 100.000 0.000"}));

    // 4 with the sections last computed with the train absent; 2 at the next full update,
    // Alpha's hold applied; 4 at its end (10:00:15, up to a second late); 2 past the signal
    // at 700; 1 into the section at 1250; 4 once Bravo's hold ends at 10:02:15 with the
    // train at its stop point.
    EXPECT_EQ(aspectsSent(calls), (std::vector<int>{4, 2, 4, 2, 1, 4}));
    const std::vector<Call> sent = callsOf(calls, "SetSignal ");
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[1].elapseTime, 36011000);
    EXPECT_GE(sent[2].elapseTime, 36015000);
    EXPECT_LE(sent[2].elapseTime, 36016000);
    EXPECT_GE(sent[3].elapseLocation, 702.0);  // the front axle 2 m behind the front
    EXPECT_LT(sent[3].elapseLocation, 703.0);
    EXPECT_GE(sent[4].elapseLocation, 1252.0);
    EXPECT_LT(sent[4].elapseLocation, 1253.0);
    EXPECT_GE(sent[5].elapseTime, 36135000);
    EXPECT_GT(sent[5].elapseLocation, 1497.0);

    // The set-up's two are above; then, in the run:
    const std::vector<BeaconCall> beacons = beaconsOf(calls);
    ASSERT_GE(beacons.size(), 2u);
    expectRunBeacons(std::vector<BeaconCall>(beacons.begin() + 2, beacons.end()),
                     {{22, 4, 20, 0},
                      {31, 2, 20, 0},
                      {-16777201, 0, 660, 45},
                      {200, 2, -500, 15001},
                      {22, 0, 110, 0}});

    // Doors: closed at Alpha's departure, opened at Bravo within (1497, 1502), left open there.
    expectDoorsClosedOnceAndOpenedAt(calls, 36030000, 1497.0, 1502.0);
    ASSERT_EQ(run.result.stations.size(), 2u);
    EXPECT_EQ(run.result.stations[1].outcome, "stopped");
    EXPECT_FALSE(run.result.stations[1].closeMs.has_value());
}

TEST(RouteRun, ExampleBAsTheHostPlaysIt) {
    const test::FakeRun run =
        runWithFake(routeScenario(readExample("example_b.rw"), kDriveToTheEnd));
    const std::vector<Call> calls = readCalls(run.calls);

    // Present from the start (08:20:00): Central's hold applies in the set-up already.
    EXPECT_EQ(opening(calls),
              (std::vector<std::string>{"Load", "GetPluginVersion", "SetVehicleSpec 8 5 6",
                                        "Initialize 1", "SetPower 0", "SetBrake 9", "SetReverser 0",
                                        "SetBeaconData 31 0 30 0", "DoorOpen", "SetSignal 2",
                                        "Elapse 30000000 120.000 0.000"}));

    EXPECT_EQ(aspectsSent(calls), (std::vector<int>{2, 4, 2}));
    const std::vector<Call> sent = callsOf(calls, "SetSignal ");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_GE(sent[1].elapseTime, 30025000);
    EXPECT_LE(sent[1].elapseTime, 30026000);
    EXPECT_GE(sent[2].elapseLocation, 1102.0);
    EXPECT_LT(sent[2].elapseLocation, 1103.0);

    const std::vector<BeaconCall> beacons = beaconsOf(calls);
    ASSERT_GE(beacons.size(), 1u);
    expectRunBeacons(
        std::vector<BeaconCall>(beacons.begin() + 1, beacons.end()),
        {{22, 4, 50, 0}, {4, 4, -400, 125030}, {-16777212, 0, 260, 45}, {200, 2, -100, 13502}});

    expectDoorsClosedOnceAndOpenedAt(calls, 30040000, 1347.0, 1352.0);
}

// A route beacon crossed backward fires again, with its fields from its section; one that
// refers to the first red section ahead when there is none gets signal 0 and an infinite
// distance.
TEST(RouteRun, BeaconsCrossedBackwardAndNoRedSectionAhead) {
    auto r = std::make_shared<route::RouteModel>();
    r->sections = {section(0, SectionKind::IndexBased, {0, 4}),
                   section(0, SectionKind::IndexBased, {0, 2, 4}),
                   section(300, SectionKind::ValueBased, {0, 2, 4})};
    r->beacons = {beacon(50, 9, route::kFirstRedAhead, 1), beacon(90, 7, 2, 5)};
    r->startTime = 10 * 3600;
    r->initializeMode = 0;
    Scenario s = routeScenario(r, R"(
[run]
duration = 30
[[driver]]
at = 0
reverser = -1
brake = 0
power = 5
[[driver]]
at = 5
power = 0
brake = 8
[[driver]]
at = 12
reverser = 1
brake = 0
power = 5
)");
    s.routeSettings = RouteSettings{};
    s.routeSettings->fromLocation = 100;
    const test::FakeRun run = runWithFake(s);
    const std::vector<Call> calls = readCalls(run.calls);
    const std::vector<BeaconCall> b = beaconsOf(calls);
    ASSERT_GE(b.size(), 4u) << ::testing::PrintToString(run.calls);
    // The set-up move: both, the first with nothing red ahead.
    EXPECT_EQ(b[0].type, 9);
    EXPECT_EQ(b[0].signal, 0);
    EXPECT_TRUE(std::isinf(b[0].distance) && b[0].distance > 0);
    EXPECT_EQ(b[1].type, 7);
    EXPECT_EQ(b[1].distance, 200.0);
    // Backward past 90 m: the front is just short of it, so the section is a little further.
    EXPECT_EQ(b[2].type, 7);
    EXPECT_EQ(b[2].signal, 4);
    EXPECT_LT(b[2].location, 90.0);
    EXPECT_GT(b[2].distance, 210.0);
    EXPECT_LT(b[2].distance, 211.0);
    // Forward past it again.
    EXPECT_EQ(b[3].type, 7);
    EXPECT_GE(b[3].location, 90.0);
    EXPECT_LE(b[3].distance, 210.0);
    EXPECT_EQ(opening(calls)[3], "Initialize 0");
}

route::Station routeStation(const std::string& name, double stop, route::StopRule rule) {
    route::Station s;
    s.name = name;
    s.position = stop - 50;
    s.start = stop - 50;
    s.end = stop + 30;
    s.stopRule = rule;
    s.stops = {{stop, 5, 5, 0, {}}};
    return s;
}

// Stations of a route: the automatic driver stops where the player's train stops and passes
// a pass station (reported so, no doors there); a run can start at a later station, at its
// arrival time.
TEST(RouteRun, StationsStoppedAtPassedAndStartedFrom) {
    auto r = std::make_shared<route::RouteModel>();
    r->sections = {section(0, SectionKind::IndexBased, {0, 4})};
    r->stations = {routeStation("Ost", 100, route::StopRule::Stop),
                   routeStation("Mitte", 400, route::StopRule::Pass),
                   routeStation("West", 800, route::StopRule::Stop)};
    r->stations[0].departure = 10 * 3600 + 20;
    r->stations[0].stopDuration = 10;
    r->stations[2].arrival = 10 * 3600 + 120;
    r->stations[2].kind = route::StationKind::Terminal;
    r->presenceTime = 10 * 3600 + 10;
    const char* const drive = R"(
[run]
duration = 150
[auto_driver]
enabled = true
speed = 50
)";
    const test::FakeRun run = runWithFake(routeScenario(r, drive));
    ASSERT_EQ(run.result.stations.size(), 3u);
    EXPECT_EQ(run.result.stations[0].outcome, "stopped");
    EXPECT_TRUE(run.result.stations[0].origin);
    EXPECT_EQ(run.result.stations[1].outcome, "passed");
    EXPECT_FALSE(run.result.stations[1].playerStops);
    EXPECT_EQ(run.result.stations[2].outcome, "stopped");
    const std::vector<Call> calls = readCalls(run.calls);
    const std::vector<Call> opens = callsOf(calls, "DoorOpen");
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_GT(opens[1].elapseLocation, 795.0);
    EXPECT_EQ(callsOf(calls, "DoorClose").size(), 1u);

    Scenario later = routeScenario(r, drive);
    later.routeSettings = RouteSettings{};
    later.routeSettings->fromStation = 2;
    const std::vector<Call> fromWest = readCalls(runWithFake(later).calls);
    EXPECT_EQ(opening(fromWest).back(), "Elapse 36120000 800.000 0.000");
    EXPECT_EQ(callsOf(fromWest, "DoorOpen").size(), 1u);
}

// A buffer stop within the train's length behind the first stop point: the host starts the
// train a metre clear of it, and the stop point moves too, so the doors open there.
TEST(RouteRun, AStartOffABufferStopMovesTheStopPointWithIt) {
    auto r = std::make_shared<route::RouteModel>();
    r->sections = {section(0, SectionKind::IndexBased, {0, 4})};
    r->stations = {routeStation("Ost", 100, route::StopRule::Stop),
                   routeStation("West", 800, route::StopRule::Stop)};
    r->buffers = {50};
    r->startTime = 10 * 3600;
    const std::vector<std::string> first = opening(readCalls(
        runWithFake(routeScenario(r, "[run]\nduration = 1\n")).calls));  // six cars of 20 m
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[first.size() - 3], "DoorOpen");
    EXPECT_EQ(first.back(), "Elapse 36000000 171.000 0.000");
}

// A [[signal]] starts a section showing its aspect: SetSignal sends the aspect of the last
// signal the front axle has passed (the implicit section's 4 before the first), no longer the
// aspect of the next one ahead.
TEST(RouteRun, ScenarioSignalsAreSectionsTheTrainEnters) {
    const Scenario s = parseScenario(scenarioText(R"(
[run]
duration = 20
[start]
speed = 36
power = 1
brake = 0
reverser = 1
[[signal]]
location = 50
aspect = 2
[[signal]]
location = 100
aspect = 0
[[signal]]
location = 150
aspect = 0
[[beacon]]
location = 120
type = 4
signal = 3
distance = 30
)"),
                                     "signals.toml");
    const std::vector<Call> calls = readCalls(runWithFake(s).calls);
    EXPECT_EQ(aspectsSent(calls), (std::vector<int>{4, 2, 0}));
    const std::vector<Call> sent = callsOf(calls, "SetSignal ");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_GE(sent[1].elapseLocation, 52.0);
    EXPECT_LT(sent[1].elapseLocation, 53.0);
    EXPECT_GE(sent[2].elapseLocation, 102.0);
    // A [[beacon]] keeps its written fields.
    EXPECT_EQ(callsOf(calls, "SetBeaconData").at(0).text, "SetBeaconData 4 3 30 0");
}

}  // namespace
}  // namespace tovrin::sim
