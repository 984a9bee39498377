// Route files in the simulator: a scenario's [route] table with its stretch and its mistakes,
// a refused route with every diagnostic, `tovrin-sim route --list`, whole-route runs with the
// default expectations against the real plug-in, the automatic driver's wait for a departure
// time, and the route in the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "scenario/scenario.h"
#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runProgram;
using test::TempDir;
using test::writeFile;

// Two stations 1400 m apart under a 60 km/h limit that drops to 40 for a stretch; the
// departure signal of each is held (forcedRed 1) until its departure time draws near.
const char* const kLine = R"(Route.Comment Kita to Minami
Route.StartTime 10.0000
With Track
0, .Section 0;2;4, .Limit 60
0, .Sta Kita;;10.0030;0;B;1;0;;20
100, .Stop 1;5;5;0
150, .Signal 4;;-3;-1
300, .Beacon 3;-1;0;1234
700, .Limit 40
1000, .Limit 60
1400, .Sta Minami;10.0300;10.0330;0;B;1;0;;20
1500, .Stop 1;5;5;0
1560, .Signal 3;;-3;-1
)";

// tovrin-sim route ARGS against a plug-in.
std::string routeCommand(const std::string& args, const std::string& plugin = TOVRIN_PLUGIN_PATH) {
    // Appends --plugin after ARGS, so every invocation, --list and refused ones included, names a
    // plug-in; TOVRIN_SIM_EXE and TOVRIN_PLUGIN_PATH are macros supplied from outside this file.
    return std::string(TOVRIN_SIM_EXE) + " route " + args + " --plugin " + plugin;
}

// Parses a scenario whose [route] file is given relative to the scenario, and checks that the path
// is resolved, that the seed reaches both the settings and the parsed route, and that the stretch
// sets the run's end.
TEST(ScenarioRoute, ReadsTheRouteItNamesWithTheStretchAndTheTrainLength) {
    TempDir dir;
    // The route sits in a subdirectory so that resolving "routes/line.csv" against the scenario's
    // directory is actually exercised.
    fs::create_directories(dir / "routes");
    writeFile(dir / "routes" / "line.csv", kLine);
    const Scenario s = parseScenario(R"(
[route]
file = "routes/line.csv"
seed = 7
from = "Kita"
to = "Minami"
[train]
cars = 4
car_length = 18
[[expect]]
kind = "stop"
station = "Minami"
)",
                                     (dir / "line.toml").string());
    // ASSERT rather than EXPECT because the checks below dereference both optionals.
    ASSERT_TRUE(s.route);
    ASSERT_TRUE(s.routeSettings);
    EXPECT_EQ(fs::path(s.routeSettings->path), dir / "routes" / "line.csv");
    EXPECT_EQ(s.routeSettings->seed, 7u);
    EXPECT_EQ(s.route->seed, 7u);
    ASSERT_EQ(s.route->stations.size(), 2u);
    // A station name in from is stored as the station's index (Kita is the first of the two, so
    // 0), and fromLocation stays empty; the by-location parse below shows the reverse.
    EXPECT_EQ(s.routeSettings->fromStation, 0);
    EXPECT_FALSE(s.routeSettings->fromLocation);
    // The run ends once the train leaves Minami: its stop point, forward tolerance and 1 m.
    EXPECT_EQ(s.run.endLocation, 1506.0);
    EXPECT_DOUBLE_EQ(s.train.carLength, 18.0);
    ASSERT_EQ(s.expectations.size(), 1u);
    EXPECT_EQ(s.expectations[0].station, "Minami");

    // With numbers in from and to, the stretch is given in metres. The end location is then to
    // itself (1200), not derived from a stop point as it is for a named station.
    const Scenario byLocation =
        parseScenario("[route]\nfile = \"routes/line.csv\"\nfrom = 300\nto = 1200\n[train]\n",
                      (dir / "line.toml").string());
    EXPECT_EQ(byLocation.routeSettings->fromLocation, 300.0);
    EXPECT_FALSE(byLocation.routeSettings->fromStation);
    EXPECT_EQ(byLocation.run.endLocation, 1200.0);
}

// Each case must be refused, and the error text must match exactly: the scenario path, then
// line:column of the offending value, then the field and the reason.
TEST(ScenarioRoute, MistakesInTheRouteTableNameTheirPlace) {
    TempDir dir;
    writeFile(dir / "line.csv", kLine);
    struct Case {
        const char* text;
        const char* message;  // what the error says after the scenario's file name
    };
    const Case cases[] = {
        {"[train]\n[route]\nfile = \"line.csv\"\nfrom = \"Nowhere\"\n",
         ":4:8: field 'route.from': the route has no station named \"Nowhere\""},
        {"[train]\n[route]\nfile = \"line.csv\"\nfrom = \"Kita\"\nto = 50\n",
         ":5:6: field 'route.to': the stretch ends (50 m) before it begins (100 m)"},
        {"[train]\n[route]\nfile = \"line.csv\"\nto = true\n",
         ":4:6: field 'route.to': expected a location (m) or the name of a station of the "
         "route, found true"},
        {"[train]\n[route]\nseed = 3\n",
         ":2:1: field 'route.file': missing: the route file (relative to the scenario)"},
        {"[train]\n[run]\nend_location = 900\n[route]\nfile = \"line.csv\"\nto = 1200\n",
         ":6:6: field 'route.to': [run] end_location ends the run already; give one of them"},
        {"[train]\n[route]\nfile = \"line.csv\"\n[[expect]]\nkind = \"stop\"\nstation = "
         "\"Nishi\"\n",
         ":6:11: field 'expect[1].station': no station is named \"Nishi\""},
        {"[train]\n[start]\nlocation = 300\n[route]\nfile = \"line.csv\"\n",
         ":3:12: field 'start.location': a run over a route starts as the host starts it, at the "
         "route's first station and time; give [route] from to start elsewhere"},
        {"[train]\n[route]\nfile = \"line.csv\"\nhold_lead = \"soon\"\n",
         ":4:13: field 'route.hold_lead': \"fixed\" or \"stop-time\""},
        {"[train]\n[run]\nstart = \"09:00:00\"\n[route]\nfile = \"line.csv\"\n",
         ":3:9: field 'run.start': a run over a route starts as the host starts it, at the "
         "route's first station and time; give [route] from to start elsewhere"},
    };
    // The same path is handed to the parser and used as the expected prefix of every message.
    const std::string path = (dir / "s.toml").string();
    for (const Case& c : cases) {
        try {
            parseScenario(c.text, path);
            // ADD_FAILURE rather than FAIL, so one accepted case does not stop the remaining cases
            // from being checked.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScenarioError& e) {
            // Streaming the case text makes a mismatch show which scenario produced it.
            EXPECT_EQ(std::string(e.what()), path + c.message) << c.text;
        }
    }
}

// Two errors and two warnings (an unknown command; no beacon the plug-in reads): the first
// error is the message, the rest go before it.
const char* const kRefused = R"(With Track
0, .Section 0;2;4
0, .Bogus 1
0, .Sta Kita;;10.0030;0;B;0;0;;20
100, .Stop 1
200, .Section 0;x;4
300, .Beacon -5;-1;0;0
)";

// A route with errors makes parseScenario throw. The error's place is in the route file, and every
// other diagnostic travels with it as a note.
TEST(ScenarioRoute, ARefusedRouteRefusesTheScenarioWithEveryDiagnostic) {
    TempDir dir;
    writeFile(dir / "bad.csv", kRefused);
    const std::string route = (dir / "bad.csv").string();
    try {
        // The scenario itself is valid; the refusal comes from reading the route it names.
        parseScenario("[train]\n[route]\nfile = \"bad.csv\"\n", (dir / "s.toml").string());
        FAIL() << "the refused route was accepted";
    } catch (const ScenarioError& e) {
        EXPECT_EQ(e.file(), route);
        EXPECT_EQ(e.line(), 6);
        EXPECT_GT(e.column(), 0);
        EXPECT_NE(std::string(e.what()).find("[section-bad-aspect]"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("the route has 2 errors"), std::string::npos);
        // Three notes: the line-3 warning, the line-7 error, and the plug-in beacon warning, which
        // carries no line of its own and comes last.
        ASSERT_EQ(e.notes().size(), 3u);
        EXPECT_NE(e.notes()[0].find(route + ":3:"), std::string::npos) << e.notes()[0];
        EXPECT_NE(e.notes()[0].find("warning:"), std::string::npos);
        EXPECT_NE(e.notes()[1].find(route + ":7:"), std::string::npos) << e.notes()[1];
        EXPECT_NE(e.notes()[1].find("[beacon-negative-type]"), std::string::npos);
        EXPECT_NE(e.notes()[2].find("[no-plugin-beacons]"), std::string::npos);
    }

    // The program prints all of them, the refusal last, and runs nothing.
    writeFile(dir / "s.toml", "[train]\n[route]\nfile = \"bad.csv\"\n");
    // Status 2 means refused. The scenario names a report, so the check at the end can prove that
    // nothing was run or written.
    EXPECT_EQ(runProgram(test::simCommand((dir / "s.toml").string() + " --report " +
                                          (dir / "r.html").string()),
                         dir / "out", dir / "err"),
              2);
    const std::string err = readFile(dir / "err");
    const std::size_t warning = err.find(route + ":3:");
    const std::size_t second = err.find(route + ":7:");
    // Only the refusal is prefixed with the program's name, which tells it apart from the notes
    // printed before it.
    const std::size_t refusal = err.find("tovrin-sim: " + route + ":6:");
    EXPECT_NE(warning, std::string::npos) << err;
    EXPECT_NE(second, std::string::npos) << err;
    EXPECT_NE(refusal, std::string::npos) << err;
    // Comparing find positions checks the order of the notes and the refusal in stderr, not just
    // their presence.
    EXPECT_LT(warning, refusal);
    EXPECT_LT(second, refusal);
    // No report file exists, so the refusal happened before any run began.
    EXPECT_FALSE(fs::exists(dir / "r.html"));

    // The shortcut refuses it the same way; --list shows what was read, with status 2.
    EXPECT_EQ(runProgram(routeCommand(route), dir / "out", dir / "err"), 2);
    EXPECT_NE(readFile(dir / "err").find("[section-bad-aspect]"), std::string::npos);
    // --list also exits 2 for a refused route, but it still prints what was read, with the
    // diagnostic counts, on stdout.
    EXPECT_EQ(runProgram(routeCommand(route + " --list"), dir / "out", dir / "err"), 2);
    EXPECT_NE(readFile(dir / "out").find("Diagnostics (2 errors, 2 warnings):"), std::string::npos)
        << readFile(dir / "out");
}

// Three stations. Each case names a stretch, and only the stations after its start and within it
// get a stop expectation.
TEST(ScenarioRoute, ARunCoversTheStretchItNamesAndExpectsTheStopsOnIt) {
    TempDir dir;
    writeFile(dir / "line.csv", R"(Route.StartTime 10.0000
With Track
0, .Section 0;2;4, .Limit 60
0, .Sta Kita;;10.0030;0;B;0;0;;20
100, .Stop 1;5;5;0
300, .Beacon 3;-1;0;1234
1400, .Sta Naka;10.0300;10.0330;0;B;0;0;;20
1500, .Stop 1;5;5;0
2400, .Sta Minami;10.0600;10.0630;0;B;0;0;;20
2500, .Stop 1;5;5;0
)");
    struct Case {
        const char* stretch;
        const char* ended;
        const char* stopped;      // the one station expected
        const char* notExpected;  // a station left out of the expectations
    };
    // The first case ends at Naka by reaching the stretch's end location. The second has no `to`,
    // so end_at_last_stop ends it at Minami; its [run] header closes the [route] table before
    // [train].
    const Case cases[] = {
        {"from = \"Kita\"\nto = \"Naka\"\n", "end location reached", "Naka", "Minami"},
        {"from = \"Naka\"\n[run]\nend_at_last_stop = true\n", "stopped at the last station",
         "Minami", "Kita"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stretch);
        // The stretch text is spliced into the [route] table; [train] and [auto_driver] follow so
        // the automatic driver runs the train.
        writeFile(dir / "s.toml", std::string("[route]\nfile = \"line.csv\"\n") + c.stretch +
                                      "[train]\n[auto_driver]\n");
        // Both streams are printed on failure, because a failing run can report on either one.
        ASSERT_EQ(runProgram(test::simCommand((dir / "s.toml").string(), TOVRIN_PLUGIN_PATH),
                             dir / "out", dir / "err"),
                  0)
            << readFile(dir / "out") << readFile(dir / "err");
        const std::string out = readFile(dir / "out");
        EXPECT_NE(out.find(c.ended), std::string::npos) << out;
        // Exactly one expectation, the stop at the stretch's last station, so "1 passed, 0 failed"
        // directly precedes it.
        EXPECT_NE(out.find("Expectations: 1 passed, 0 failed\n  passed  every station: stop at " +
                           std::string(c.stopped)),
                  std::string::npos)
            << out;
        // The left-out station must not appear anywhere in the output as a stop expectation.
        EXPECT_EQ(out.find(std::string("stop at ") + c.notExpected), std::string::npos) << out;
    }
}

// --list prints the route as read, without running it. The seed and train come from the command
// line.
TEST(RouteCommand, ListPrintsWhatWasRead) {
    TempDir dir;
    writeFile(dir / "line.csv", std::string(kLine) + "900, .Pattern 0;45\n");
    // Only the borrowed train's cars matter here: the listed Title comes from Route.Comment. The
    // length is 3 cars × 15 m = 45 m.
    writeFile(dir / "train.toml", "title = \"borrowed\"\n[train]\ncars = 3\ncar_length = 15\n");
    ASSERT_EQ(runProgram(routeCommand((dir / "line.csv").string() + " --list --seed 9 --train " +
                                      (dir / "train.toml").string()),
                         dir / "out", dir / "err"),
              0)
        << readFile(dir / "err");
    const std::string out = readFile(dir / "out");
    const char* const expected[] = {
        "Title:      Kita to Minami\n",
        "Seed:       9\n",
        "Start:      Kita, front at 100 m, 10:00:00 (3 cars, 45 m)\n",
        "Present:    from 10:00:10\n",
        "Sections (4):\n",
        "    2       150 m  value  aspects 0, 1, 2, 4, held by Kita  (line 7)\n",
        "    3      1560 m  value  aspects 0, 2, 4, held by Minami  (line 13)\n",
        "       150 m  Track.Signal 4: shows section 2  (line 7)\n",
        "       300 m  type 3: en-route value 1234; fields from section 2 at 150 m  (line 8)\n",
        // The host's own beacons, with what they carry.
        "         0 m  type -16777213: the host's copy of a temporary speed pattern, 45 km/h from "
        "900 m (not read by the plug-in); fields from section 0 at 0 m; added by the host",
        "       900 m  type -16777201: the host's temporary speed pattern, 45 km/h (not read by "
        "the "
        "plug-in); fields from the first section at stop ahead  (line 14)\n",
        "  Minami at 1400 m: arrival 10:03:00, departure 10:03:30, stop 20 s, terminal, every "
        "train stops, doors both sides, ATS, departure signal held at red  (line 11)\n",
        "      stop 1500 m (-5/+5 m), any length, used by this train  (line 12)\n",
        "       700 m  40 km/h  (line 9)\n",
        "Diagnostics (0 errors, 0 warnings):\n",
    };
    // Each line is only searched for as a substring, so the listing's order is not checked here.
    for (const char* line : expected) EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // The seed used is reported on stderr, not stdout.
    EXPECT_NE(readFile(dir / "err").find("read with seed 9"), std::string::npos);

    // A file that cannot be read lists only why, not an empty route.
    const std::string missing = (dir / "missing.csv").string();
    // An unreadable file gives status 2. stdout is checked exactly: a header, the single
    // file-unreadable error, and the refusal, with no empty station or section lists.
    ASSERT_EQ(runProgram(routeCommand(missing + " --list"), dir / "out", dir / "err"), 2);
    EXPECT_EQ(readFile(dir / "out"),
              "Route:      " + missing + " (CSV)\n\nDiagnostics (1 errors, 0 warnings):\n  " +
                  missing + ": error: cannot read '" + missing +
                  "': there is no such file [file-unreadable]\nThe route is refused: a run over "
                  "it would not be what the host does.\n");
}

// A map-format scenario from the route data directory. The listing shows the format version and
// notes on choices the reader made.
TEST(RouteCommand, AMapScenarioIsListedWithWhatTheReaderChose) {
    TempDir dir;
    const std::string scenario = std::string(TOVRIN_ROUTE_DATA) + "/map/example_m/example.txt";
    ASSERT_EQ(runProgram(routeCommand(scenario + " --list"), dir / "out", dir / "err"), 0)
        << readFile(dir / "err");
    const std::string out = readFile(dir / "out");
    EXPECT_NE(out.find("(map 2.02)\n"), std::string::npos) << out;
    // The regex allows any run of padding spaces after "Note:" and requires the map file name on
    // the same line.
    EXPECT_TRUE(std::regex_search(out, std::regex("\nNote: +Map [^\n]*main\\.txt")));
    EXPECT_NE(out.find("Note:       The scenario names the vehicle"), std::string::npos) << out;
    EXPECT_NE(out.find("Held departure signals clear 15 s"), std::string::npos) << out;

    // The choices where hosts may differ reach the reader from the command line.
    ASSERT_EQ(runProgram(routeCommand(scenario + " --list --hold-lead stop-time"), dir / "out",
                         dir / "err"),
              0);
    EXPECT_NE(readFile(dir / "out").find("the station's stop duration before its departure"),
              std::string::npos);
    // Asking for a map entry the scenario does not offer is refused with status 2; the reason is
    // printed on stdout as part of the listing.
    EXPECT_EQ(runProgram(routeCommand(scenario + " --list --map 1"), dir / "out", dir / "err"), 2);
    EXPECT_NE(readFile(dir / "out").find("map entry 1 was asked for"), std::string::npos);
    // An unknown --hold-lead value is an argument error. It goes to stderr and also gives status
    // 2.
    EXPECT_EQ(runProgram(routeCommand(scenario + " --hold-lead later"), dir / "out", dir / "err"),
              2);
    EXPECT_NE(readFile(dir / "err").find("--hold-lead is fixed or stop-time"), std::string::npos);
}

// Each bundled example, one per route format (CSV, .rw, map), is run whole and must stop at its
// last station within that stop's own tolerances.
TEST(RouteCommand, TheWorkedExamplesOfEveryFormatPassTheirDefaultExpectations) {
    const std::string data = TOVRIN_ROUTE_DATA;
    struct Case {
        std::string route;
        const char* lastStop;
    };
    const Case cases[] = {
        {data + "/example_a.csv", "stop at Bravo (1500.0 m) within -3/+2 m"},
        {data + "/example_b.rw", "stop at Dover (1350.0 m) within -3/+2 m"},
        {data + "/map/example_m/example.txt", "stop at Charlie (2000.0 m) within -2/+2 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        TempDir dir;
        ASSERT_EQ(runProgram(routeCommand(c.route), dir / "out", dir / "err"), 0)
            << readFile(dir / "out") << readFile(dir / "err");
        const std::string out = readFile(dir / "out");
        EXPECT_NE(out.find("stopped at the last station"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("passed  every station: ") + c.lastStop), std::string::npos)
            << out;
    }
    // --list writes no outputs: asking for one is a mistake.
    TempDir dir;
    // --list runs nothing, so asking it for an output such as a report is refused with status 2.
    EXPECT_EQ(
        runProgram(routeCommand(cases[0].route + " --list --report " + (dir / "r.html").string()),
                   dir / "out", dir / "err"),
        2);
    EXPECT_NE(readFile(dir / "err").find("--list runs nothing"), std::string::npos);
}

// A whole-route run: its status and what it printed.
struct RouteRun {
    int status;
    std::string out;
    std::string err;
};

// Writes the route text to line.csv in DIR and runs the route command on it. Repeated calls with
// one DIR overwrite line.csv, out and err.
RouteRun runRoute(const TempDir& dir, const std::string& route, const std::string& args = "") {
    writeFile(dir / "line.csv", route);
    RouteRun r;
    // ARGS go after the route path and before the --plugin that routeCommand appends.
    r.status = runProgram(routeCommand((dir / "line.csv").string() + " " + args), dir / "out",
                          dir / "err");
    r.out = readFile(dir / "out");
    r.err = readFile(dir / "err");
    return r;
}

// kLine run whole with only a report requested. Without --seed the route is read with seed 1,
// which stderr reports.
TEST(RouteCommand, ASoundRoutePassesItsDefaultExpectations) {
    TempDir dir;
    const RouteRun r = runRoute(dir, kLine, "--report " + (dir / "r.html").string());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("stopped at the last station"), std::string::npos) << r.out;
    // The regex escapes the parentheses, the dot and the plus so that they match literally.
    EXPECT_TRUE(std::regex_search(
        r.out,
        std::regex("passed  every station: stop at Minami \\(1500\\.0 m\\) within -5/\\+5 m")))
        << r.out;
    EXPECT_NE(r.out.find("passed  the whole line: no emergency brake by the plug-in: none"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("read with seed 1"), std::string::npos);
}

// Failed expectations give status 3, unlike the status 2 of a refusal.
TEST(RouteCommand, AStopOutOfReachOrAnEmergencyBrakeFailsWithStatusThree) {
    struct Case {
        const char* what;
        std::string from, to;  // a change to kLine
        const char* failed;    // the failed expectation's line
        std::string args;
    };
    // Each case rewrites one line of kLine and names the expectation that must fail as a result.
    const Case cases[] = {
        // Tolerances no stand of the driver meets.
        {"tolerance", "1500, .Stop 1;5;5;0", "1500, .Stop 1;0.001;0.001;0",
         "FAILED  every station: stop at Minami", ""},
        // The speed-check ATS in charge from the start, and a check beacon reading the first
        // red section ahead (Minami's departure signal): check speed 0, the emergency brake.
        {"beacon", "300, .Beacon 3;-1;0;1234", "0, .Beacon 100;0;0;0\n400, .Beacon 42;0;-1;0",
         "FAILED  the whole line: no emergency brake by the plug-in: 1 time", "--ats-ini "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string route = kLine;
        // c.from must occur in kLine verbatim; otherwise find returns npos and replace throws
        // std::out_of_range.
        route.replace(route.find(c.from), c.from.size(), c.to);
        // Ats.ini is written in every case, with CRLF line endings, but only the case with
        // --ats-ini passes it on.
        writeFile(dir / "Ats.ini", "[FileVersion]\r\nValue=50\r\n[Hoan]\r\nInitialState=1\r\n");
        // The trailing space in "--ats-ini " separates the option from the path appended here.
        const std::string args = c.args.empty() ? "" : c.args + (dir / "Ats.ini").string();
        const RouteRun r = runRoute(dir, route, args);
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_NE(r.out.find(c.failed), std::string::npos) << r.out;
    }
}

TEST(RouteCommand, TheAutomaticDriverWaitsForTheDepartureTimeWhereNoDoorsClose) {
    TempDir dir;
    // Kita has no doors (N) and departs at 10:01:00: the train is present from 10:00:40
    // (departure less the stop duration) and must stand until 10:01:00.
    std::string route = kLine;
    // The text must match kLine's Kita line exactly for the replace below to find it.
    const std::string kita = "0, .Sta Kita;;10.0030;0;B;1;0;;20";
    route.replace(route.find(kita), kita.size(), "0, .Sta Kita;;10.0100;0;N;0;0;;20");
    const RouteRun r = runRoute(dir, route, "--trace " + (dir / "t.csv").string());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const test::Trace t = test::readTrace(dir / "t.csv");
    // Column indices are looked up by header name, so the test does not depend on the trace's
    // column order.
    const std::size_t time = t.column("time_ms"), speed = t.column("speed_kmh");
    ASSERT_FALSE(t.rows.empty());
    // 10:00:40 is 36,040,000 ms. The first row must come no more than a second later, so the trace
    // starts when the train becomes present.
    EXPECT_LE(t.rows.front()[time], 36041000.0);
    // Stays -1 if the train never moves, which then fails the lower bound below.
    double firstMoving = -1;
    for (const auto& row : t.rows) {
        if (row[speed] > 0.0) {
            firstMoving = row[time];
            break;
        }
    }
    // 10:01:00 is 36,060,000 ms. The train must not move before it and must move within two
    // seconds after.
    EXPECT_GE(firstMoving, 36060000.0);
    EXPECT_LT(firstMoving, 36062000.0);
}

TEST(RouteCommand, TheReportDrawsTheRouteAlongTheLine) {
    // The DOM is only checked after rendering, so the test is skipped where no Chromium is
    // available.
    if (!test::haveChromium()) GTEST_SKIP() << "no chromium";
    TempDir dir;
    const RouteRun r = runRoute(dir, kLine, "--report " + (dir / "r.html").string());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string dom = test::domOf(dir / "r.html", dir);
    // Every section with its aspects, the held ones outlined; the stations' stop zones; the
    // limits as a step line.
    EXPECT_NE(dom.find("id=\"section-chart\""), std::string::npos);
    for (const char* section :
         {"data-section=\"0\" data-aspects=\"0 4\"", "data-section=\"1\" data-aspects=\"0 2 4\"",
          "data-section=\"2\" data-aspects=\"0 1 2 4\"",
          "data-section=\"3\" data-aspects=\"0 2 4\""})
        EXPECT_NE(dom.find(section), std::string::npos) << section;
    EXPECT_NE(dom.find("section 2 from 150 m, value-based, aspects 0 1 2 4, held by Kita"),
              std::string::npos);
    // What SetSignal passed along the way: clear, held at Kita, cleared, then Minami's held
    // departure signal ahead (section 2 shows 1), and clear again at Minami's departure.
    std::string sent;
    // Captures the aspect of each sent-aspect element in document order.
    const std::regex aspect("class=\"sent-aspect\" data-aspect=\"(\\d+)\"");
    for (std::sregex_iterator it(dom.begin(), dom.end(), aspect), end; it != end; ++it)
        sent += (sent.empty() ? "" : " ") + (*it)[1].str();
    EXPECT_EQ(sent, "4 2 4 1 4");
    EXPECT_NE(dom.find("class=\"route-station\""), std::string::npos);
    EXPECT_NE(dom.find("Minami, stop point 1500 m (-5 / +5 m)"), std::string::npos);
    std::smatch m;
    // The limit step line is a single path; its d attribute holds the drawing commands.
    ASSERT_TRUE(std::regex_search(dom, m, std::regex("class=\"route-limit\" d=\"([^\"]*)\"")));
    // 60, 40 and 60 km/h again: three steps, the last up to the end of the line.
    const std::string steps = m[1];
    // Each step starts with a moveto 'M': 60 km/h from 0 m, 40 from 700 m, 60 from 1000 m, so 3 in
    // all.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 'M'), 3) << steps;
    EXPECT_NE(dom.find("the route's speed limits: 0 m 60 km/h; 700 m 40 km/h; 1000 m 60 km/h"),
              std::string::npos);
}

}  // namespace
}  // namespace tovrin::sim
