// Reading scenario files: every kind of mistake names the file, the line and the field.
#include "scenario/scenario.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

// One entry of the mistake table: a scenario fragment that must be refused, with where the error
// must point and a piece of text its message must contain.
struct Mistake {
    const char* name;
    const char* text;  // appended to a valid [train] table of three lines
    int line;
    // The dotted path of the offending field, with 1-based indices into arrays of tables such as
    // signal[1]; empty for a syntax error, which has no field.
    const char* field;
    const char* message;
};

// Some entries point at the table's header line and name a field that is absent or in conflict,
// such as driver[1].at for an action with no trigger.
const Mistake kMistakes[] = {
    {"syntax", "[run\nduration = 5\n", 5, "", "not valid TOML"},
    {"missing required field", "[[signal]]\naspect = 3\n", 5, "signal[1].location", "missing"},
    {"wrong type", "[run]\nduration = \"long\"\n", 6, "run.duration", "expected a number"},
    {"out of range", "[[driver]]\nat = 1\npower = 9\n", 7, "driver[1].power", "from 0 to 5"},
    {"unknown field", "[[station]]\nlocation = 100\ndwel = 30\n", 7, "station[1].dwel",
     "unknown field"},
    {"unknown table", "[trian]\ncars = 3\n", 5, "trian", "unknown field"},
    {"single table for a list", "[beacon]\nlocation = 1\ntype = 4\n", 5, "beacon", "[[beacon]]"},
    {"action without a trigger", "[[driver]]\nbrake = 0\n", 5, "driver[1].at", "exactly one"},
    {"action with two triggers", "[[driver]]\nat = 3\nlocation = 40\nbrake = 0\n", 5,
     "driver[1].location", "exactly one"},
    {"action doing nothing", "[[driver]]\nat = 3\n", 5, "driver[1].power", "does nothing"},
    {"bad time of day", "[run]\nstart = \"25:61\"\n", 6, "run.start", "time of day"},
    {"time before the start",
     "[run]\nstart = \"10:00:00\"\n[[driver]]\nat = \"09:59:00\"\nbrake = 0\n", 8, "driver[1].at",
     "before the start"},
    {"brake word", "[start]\nbrake = \"full\"\n", 6, "start.brake", "\"emergency\""},
    {"unknown sub-table", "[train.x]\n", 5, "train.x", "unknown field"},
    {"ats_ini value", "[ats_ini.Hoan]\nEnableATC = 1.5\n", 6, "ats_ini.Hoan.EnableATC",
     "whole number"},
    {"ats_ini not a section", "[ats_ini]\nHoan = 1\n", 6, "ats_ini.Hoan", "expected a table"},
    {"aspect change", "[[signal]]\nlocation = 10\naspect = 1\nchanges = [{ at = 5 }]\n", 8,
     "signal[1].changes[1].aspect", "missing"},
    {"output index", "[output]\npanel = [12, 300]\n", 6, "output.panel", "0 to 255"},
    // Accepted silently once, each a run that could not be what its author meant.
    {"start after midnight", "[run]\nstart = \"25:00:00\"\n", 6, "run.start", "before 24:00:00"},
    {"undocumented brake word", "[start]\nbrake = \"EB\"\n", 6, "start.brake", "\"emergency\""},
    {"window within the tolerance", "[[station]]\nlocation = 100\ntolerance = 5\nwindow = 3\n", 8,
     "station[1].window", "smaller than the tolerance"},
    {"two stations at one place",
     "[[station]]\nlocation = 100\n[[station]]\nname = \"B\"\nlocation = 100\n", 9,
     "station[2].location", "a second station at 100 m as station[1] (line 5)"},
    {"two signals at one place",
     "[[signal]]\nlocation = 50\naspect = 1\n[[signal]]\nlocation = 50\naspect = 2\n", 9,
     "signal[2].location", "a second signal at 50 m"},
    {"end behind the start", "[run]\nend_location = 50\n[start]\nlocation = 100\n", 6,
     "run.end_location", "not ahead of the start"},
    // Expectations.
    {"expectation kind", "[[expect]]\nkind = \"stops\"\n", 6, "expect[1].kind",
     "unknown kind \"stops\"; one of stop, emergency_brake"},
    {"expectation without a kind", "[[expect]]\nstation = \"A\"\n", 5, "expect[1].kind", "missing"},
    {"expected stop at no station",
     "[[station]]\nname = \"A\"\nlocation = 10\n[[expect]]\nkind = \"stop\"\nstation = \"B\"\n", 10,
     "expect[1].station", "no station is named \"B\""},
    {"intervention reason", "[[expect]]\nkind = \"intervention\"\nreason = \"ATS\"\n", 7,
     "expect[1].reason", "unknown reason \"ATS\"; one of \"no protection system in charge\""},
    {"alarm", "[[expect]]\nkind = \"alarm\"\nalarm = 3\n", 7, "expect[1].alarm",
     "\"vigilance buzzer\" (20)"},
    {"field of another kind", "[[expect]]\nkind = \"no_emergency_brake\"\ncount = 2\n", 7,
     "expect[1].count", "unknown field"},
    {"stretch backwards", "[[expect]]\nkind = \"max_speed\"\nvalue = 40\nfrom = 500\nto = 100\n", 9,
     "expect[1].to", "before it begins"},
    {"speed without a value", "[[expect]]\nkind = \"max_speed\"\nfrom = 5\n", 5, "expect[1].value",
     "missing"},
    {"panel at a time and a place",
     "[[expect]]\nkind = \"panel\"\npanel = 12\nvalue = 1\nat = 3\nlocation = 40\n", 5,
     "expect[1].location", "exactly one"},
    {"last stop without stations", "[[expect]]\nkind = \"ends_at_last_stop\"\n", 6,
     "expect[1].kind", "no [[station]]"},
};

// Every entry must throw a ScenarioError; parsing without one records a failure and the loop goes
// on to the next entry.
TEST(ScenarioErrors, EachKindOfMistakeNamesFileLineAndField) {
    for (const Mistake& m : kMistakes) {
        SCOPED_TRACE(m.name);
        try {
            // The file name is only a label here: it must come back in file() and as the start of
            // the message.
            parseScenario(test::scenarioText(m.text), "routes/line.toml");
            ADD_FAILURE() << "accepted";
        } catch (const ScenarioError& e) {
            const std::string what = e.what();
            EXPECT_EQ(e.file(), "routes/line.toml");
            EXPECT_EQ(e.line(), m.line) << what;
            EXPECT_EQ(e.field(), m.field) << what;
            EXPECT_NE(what.find(m.message), std::string::npos) << what;
            // rfind with position 0 holds only when the message begins with "file:line", so the
            // location is checked as a prefix and not just found anywhere.
            EXPECT_EQ(what.rfind("routes/line.toml:" + std::to_string(m.line), 0), 0u) << what;
        }
    }
}

TEST(ScenarioErrors, NotchListMustMatchTheNotchCount) {
    try {
        parseScenario("[train]\npower_notches = 4\npower_acceleration = [1, 2, 3]\n", "t.toml");
        ADD_FAILURE() << "accepted";
    } catch (const ScenarioError& e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_EQ(e.field(), "train.power_acceleration");
        EXPECT_NE(std::string(e.what()).find("3 values but the train has 4 notches"),
                  std::string::npos);
    }
}

TEST(ScenarioErrors, MissingTrainAndMissingFile) {
    EXPECT_THROW(parseScenario("title = \"x\"\n", "t.toml"), ScenarioError);
    try {
        loadScenario("/nonexistent/route.toml");
        ADD_FAILURE();
    } catch (const ScenarioError& e) {
        EXPECT_EQ(e.line(), 0);
        EXPECT_EQ(std::string(e.what()),
                  "/nonexistent/route.toml: cannot open the scenario file: there is no such file");
    }
}

// The first lines of the raw text follow the minimal [train] table and so are read as more of its
// fields.
TEST(ScenarioReading, ReadsEveryTable) {
    const Scenario s = parseScenario(test::scenarioText(R"(
power_acceleration = [1.0, 1.5, 2.0, 2.5, 3.0]
brake_deceleration = 4.0
resistance = [0.02, 0.001, 0.00004]
[run]
start = 08:30:00
duration = 90
fps = 50
[start]
location = 100
brake = "emergency"
reverser = 1
[ats_ini.Hoan]
EnableATC = 1
[ats_ini.ATC]
HalfBrake = "3"
[[signal]]
location = 500
aspect = 4
changes = [{ at = "08:31:00", aspect = 2 }, { at = 10, aspect = 3 }]
[[beacon]]
location = 300
type = 4
optional = 45012
[[beacon]]
location = 200
type = 100
optional = 2
[[station]]
name = "Kita"
location = 900
dwell = 15
departure = "08:33:00"
[[driver]]
location = 150
power = 3
note = "go"
[[driver]]
at = 30
key = 2
hold = 0.5
[auto_driver]
speed = 45
)"),
                                     "s.toml");
    // The start time of day is held in milliseconds from midnight: 08:30:00 gives (8 × 60 + 30) ×
    // 60 × 1000.
    EXPECT_EQ(s.run.startTimeMs, (8 * 60 + 30) * 60 * 1000);
    EXPECT_DOUBLE_EQ(s.run.fps, 50.0);
    EXPECT_EQ(s.train.powerAcceleration.size(), 5u);
    ASSERT_EQ(s.train.brakeDeceleration.size(), 8u);
    EXPECT_DOUBLE_EQ(s.train.brakeDeceleration[3], 2.0);  // notches in proportion to the highest
    EXPECT_DOUBLE_EQ(s.train.resistanceB, 0.001);
    // The word "emergency" is held as brake -1.
    EXPECT_EQ(s.start.brake, -1);
    // The generated ini starts with a FileVersion section, lists the sections by name so ATC comes
    // before Hoan although Hoan is written first, uses CRLF line ends, and writes the string "3"
    // bare.
    EXPECT_EQ(s.atsIni,
              "[FileVersion]\r\nValue=50\r\n[ATC]\r\nHalfBrake=3\r\n[Hoan]\r\nEnableATC=1\r\n");
    ASSERT_EQ(s.signals.size(), 1u);
    ASSERT_EQ(s.signals[0].changes.size(), 2u);
    // Change times are milliseconds after the run's start: "at = 10" gives 10000, and "08:31:00"
    // is 60 s after 08:30:00, so 60000, which sorts it second.
    EXPECT_EQ(s.signals[0].changes[0].atMs, 10000);  // sorted by time
    EXPECT_EQ(s.signals[0].changes[1].atMs, 60000);
    ASSERT_EQ(s.beacons.size(), 2u);
    // The beacon at 200 m is written after the one at 300 m, yet comes first.
    EXPECT_EQ(s.beacons[0].type, 100);  // sorted by location
    EXPECT_EQ(s.stations[0].name, "Kita");
    // A station's departure is a time of day in milliseconds from midnight, unlike the change and
    // driver times, which count from the start.
    EXPECT_EQ(*s.stations[0].departureMs, (8 * 60 + 33) * 60 * 1000);
    ASSERT_EQ(s.driver.size(), 2u);
    EXPECT_EQ(*s.driver[0].location, 150.0);
    EXPECT_EQ(*s.driver[1].atMs, 30000);
    EXPECT_DOUBLE_EQ(s.driver[1].keyHoldS, 0.5);
    // The [auto_driver] table sets only a speed, and the driver is still reported enabled.
    EXPECT_TRUE(s.autoDriver.enabled);
    EXPECT_DOUBLE_EQ(s.autoDriver.speed, 45.0);
}

TEST(ScenarioReading, ReadsExpectationsAndWhichStopsAreExpected) {
    const Scenario s = parseScenario(test::scenarioText(R"(
[run]
start = "23:59:00"
expect_stops = false
[[station]]
name = "Kita"
location = 900
expect_stop = true
[[expect]]
kind = "no_emergency_brake"
from = 100
[[expect]]
kind = "alarm"
alarm = "ATC bell"
count = 2
[[expect]]
kind = "sound"
sound = 30
value = 1
at = "24:00:30"
[[expect]]
kind = "stop"
station = "Kita"
tolerance = 0.5
)"),
                                     "s.toml");
    // A station's own expect_stop stays true while the run-wide expect_stops is false.
    EXPECT_FALSE(s.run.expectStops);
    EXPECT_EQ(s.stations[0].expectStop, true);
    ASSERT_EQ(s.expectations.size(), 4u);
    const Expectation& eb = s.expectations[0];
    EXPECT_EQ(eb.kind, ExpectKind::EmergencyBrake);
    // The no_ form is read as the EmergencyBrake kind with a count of 0.
    EXPECT_EQ(eb.count, 0);  // "no_": never
    EXPECT_EQ(eb.from, 100.0);
    EXPECT_FALSE(eb.to.has_value());
    // An expectation records the line of its [[expect]] header.
    EXPECT_EQ(eb.line, 13);
    // The alarm name "ATC bell" is read as sound number 10.
    EXPECT_EQ(s.expectations[1].alarmSound, 10);
    EXPECT_EQ(s.expectations[1].count, 2);
    // A time of day after midnight, for a run that crosses it: 90 s after the start.
    EXPECT_EQ(s.expectations[2].kind, ExpectKind::Sound);
    // With the start at 23:59:00, "24:00:30" is 90 s later, so 90000 ms.
    EXPECT_EQ(s.expectations[2].atMs, 90000);
    EXPECT_EQ(s.expectations[3].tolerance, 0.5);
}

// A file named in [ats_ini] is looked up beside the scenario file, not in the working directory.
TEST(ScenarioReading, AtsIniFromAFileBesideTheScenario) {
    test::TempDir dir;
    test::writeFile(dir / "Ats.ini", "[Hoan]\r\nEnableATC=1\r\n");
    test::writeFile(dir / "s.toml", test::scenarioText("[ats_ini]\nfile = \"Ats.ini\"\n"));
    // The file's text comes back unchanged, with no FileVersion section added as there is for an
    // ini built from tables.
    EXPECT_EQ(loadScenario((dir / "s.toml").string()).atsIni, "[Hoan]\r\nEnableATC=1\r\n");
    test::writeFile(dir / "t.toml", test::scenarioText("[ats_ini]\nfile = \"none.ini\"\n"));
    // A named ini file that does not exist makes loading the scenario throw.
    EXPECT_THROW(loadScenario((dir / "t.toml").string()), ScenarioError);
}

}  // namespace
}  // namespace tovrin::sim
