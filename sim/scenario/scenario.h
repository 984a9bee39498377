// A scenario: the train, its settings, the route (signals, beacons, stations) and what the
// driver does, read from a human-written TOML file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "route/route_model.h"
#include "route/route_random.h"
#include "route/route_reader.h"

namespace tovrin::sim {

// A mistake in a scenario file, with the place it was found.
class ScenarioError : public std::runtime_error {
  public:
    ScenarioError(std::string file, int line, int column, std::string field, std::string what,
                  std::vector<std::string> notes = {});

    const std::string& file() const { return file_; }
    int line() const { return line_; }  // 0 when the mistake has no place (a missing file)
    int column() const { return column_; }
    const std::string& field() const { return field_; }
    // More to tell before the message, one line each (the other errors and the warnings of a
    // refused route file).
    const std::vector<std::string>& notes() const { return notes_; }

  private:
    std::string file_;
    int line_;
    int column_;
    std::string field_;
    std::vector<std::string> notes_;
};

struct RunSettings {
    std::int32_t startTimeMs = 10 * 3600 * 1000;  // time of day of the first frame
    double durationS = 600.0;                     // the run stops after this much time
    std::optional<double> endLocation;            // or when the front passes this point
    bool endAtLastStop = false;                   // or a few seconds after the last doors open
    double fps = 60.0;                            // frames per second of the host
    bool expectStops = true;  // every station is to be stopped at within its tolerance
};

struct TrainSettings {
    int brakeNotches = 8;
    int powerNotches = 5;
    int atsNotch = 1;  // passed to the plug-in as the host does; it does not read them
    int b67Notch = 6;
    int cars = 6;
    double carLength = 20.0;  // m; the front axle is a tenth of it behind the front

    // Acceleration (km/h/s) of each power notch at low speed; index 0 is notch 1.
    std::vector<double> powerAcceleration;
    // Above this speed (km/h) traction falls off as balance / speed (constant power).
    double balanceSpeed = 40.0;
    // Deceleration (km/h/s) of each service notch; index 0 is notch 1.
    std::vector<double> brakeDeceleration;
    double emergencyDeceleration = 4.5;
    // Running resistance in km/h/s: a + b * |v| + c * v^2.
    double resistanceA = 0.03;
    double resistanceB = 0.0;
    double resistanceC = 0.00003;

    double bcFullService = 400.0;        // kPa at the highest service notch
    double bcTimeConstant = 0.6;         // s: brake cylinder pressure lag
    double mrLow = 780.0;                // kPa: compressor starts below this
    double mrHigh = 880.0;               // kPa: and stops at this
    double compressorRate = 6.0;         // kPa/s while the compressor runs
    double airUse = 0.15;                // kPa of main reservoir per kPa of cylinder filling
    double currentPerNotch = 100.0;      // A per power notch
    double regenCurrentPerNotch = 60.0;  // A per service brake notch while regenerating
    double regenMinSpeed = 5.0;          // km/h: no regeneration below
    double currentTimeConstant = 0.3;    // s: motor current lag
};

struct StartSettings {
    double location = 0.0;
    double speed = 0.0;
    int power = 0;
    int brake = -1;  // -1: the emergency notch
    int reverser = 0;
};

struct AspectChange {
    std::int32_t atMs = 0;  // run time (ms after the first frame)
    int aspect = 0;
};

struct SignalPlacement {
    double location = 0.0;
    int aspect = 0;
    std::vector<AspectChange> changes;  // ascending by time
    int line = 0;
};

struct BeaconPlacement {
    double location = 0.0;
    int type = 0;
    int signal = 0;
    float distance = 0.0f;
    int optional = 0;
    int line = 0;
};

struct StationPlacement {
    std::string name;
    double location = 0.0;   // stop point of the train's front
    double tolerance = 2.0;  // m either side within which the doors open
    double dwellS = 20.0;
    std::optional<std::int32_t> departureMs;  // time of day before which doors stay open
    double window = 50.0;            // m either side in which a stand counts as a stop here
    std::optional<bool> expectStop;  // overrides [run] expect_stops for this station
    int line = 0;
};

struct DriverAction {
    std::optional<std::int32_t> atMs;  // run time
    std::optional<double> location;    // or when the front passes this point
    std::optional<int> power;
    std::optional<int> brake;  // -1: the emergency notch
    std::optional<int> reverser;
    std::optional<int> key;
    double keyHoldS = 0.0;  // KeyUp this long after KeyDown (0: next frame)
    std::optional<int> horn;
    std::optional<bool> autoDriver;  // switch the automatic driver on or off
    std::string note;
    int line = 0;
};

struct AutoDriverSettings {
    bool enabled = false;
    double speed = 60.0;  // km/h to hold
    bool stopAtStations = true;
    double planDeceleration = 2.5;     // km/h/s planned for station stops
    bool acknowledgeVigilance = true;  // answers the vigilance device's warning with key 2
};

struct OutputSettings {
    std::vector<int> panel;  // panel indices for the trace and the lamp timeline
    std::vector<int> sound;  // sound indices for the trace
};

// What a scenario states must happen, checked after the run ([[expect]]).
enum class ExpectKind {
    Stop,            // a station stopped at within a tolerance
    EmergencyBrake,  // the plug-in's emergency brake applied (count times, or at least once)
    MaxSpeed,        // the speed at or under a value over a stretch
    Intervention,    // an intervention for a reason (count times, or at least once)
    Alarm,           // an alarm sounded (count times, or at least once)
    Panel,           // a panel entry's value at a moment or a point
    Sound,           // a sound entry's value at a moment or a point
    EndsAtLastStop,  // the run ends standing at the last station with its doors opened
};

struct Expectation {
    ExpectKind kind = ExpectKind::Stop;
    std::string kindName;  // as written ("no_emergency_brake")
    int line = 0;
    int column = 0;
    std::string station;              // Stop
    std::optional<double> tolerance;  // Stop: instead of the station's own
    std::optional<double> from;       // a stretch of the line (m)
    std::optional<double> to;
    std::optional<int> count;          // exactly this often; none: at least once
    double maxSpeed = 0.0;             // MaxSpeed (km/h)
    std::string reason;                // Intervention: a reason's name; empty: any
    int alarmSound = -1;               // Alarm: the alarm's sound index; -1: any alarm
    int index = 0;                     // Panel, Sound: the entry
    int value = 0;                     // and its value
    std::optional<std::int32_t> atMs;  // Panel, Sound: run time, or
    std::optional<double> location;    // the first frame at or past this point
};

// The route file a scenario runs over ([route]), and the stretch of it to run.
struct RouteSettings {
    std::string file;  // as written
    std::string path;  // resolved against the scenario's folder
    std::uint64_t seed = route::kDefaultSeed;
    std::optional<std::string> encoding;  // decode the route's files so instead of guessing
    // Map files, where hosts may differ: a held departure signal clears the stop duration
    // before the departure time instead of 15 s; a beacon's section index counts the sections
    // written after it at its distance too; which of a scenario file's maps to load.
    bool holdLeadFromList = false;
    bool beaconCountsLaterSections = false;
    std::optional<int> mapChoice;
    // Where the run starts: a station of the route (index), or a location; neither: where
    // the host starts (its first stopping station).
    std::optional<int> fromStation;
    std::optional<double> fromLocation;
    int line = 0;
};

struct AtsIniEntry {
    std::string section;
    std::string key;
    std::string value;
};

struct Scenario {
    std::string path;
    std::string title;
    RunSettings run;
    TrainSettings train;
    StartSettings start;
    // Text written as Ats.ini beside the library.
    std::string atsIni;
    // Where that text comes from, for messages about it: the file named by [ats_ini] file, or
    // the scenario itself. For text written from [ats_ini] tables, the scenario's line of
    // each line of the text (0 for a line the simulator added); empty for a file's own text.
    std::string atsIniSource;
    std::vector<std::size_t> atsIniLines;
    std::vector<SignalPlacement> signals;    // ascending by location
    std::vector<BeaconPlacement> beacons;    // ascending by location, file order at one point
    std::vector<StationPlacement> stations;  // ascending by location
    std::vector<DriverAction> driver;        // file order
    AutoDriverSettings autoDriver;
    OutputSettings output;
    std::vector<Expectation> expectations;  // file order
    // The route read from [route] file: its sections, beacons and stations run with the
    // scenario's own signals, beacons and stations. Null without a route.
    std::optional<RouteSettings> routeSettings;
    std::shared_ptr<const route::RouteModel> route;
};

// Reads and checks a scenario file; throws ScenarioError naming the file, line and field.
Scenario loadScenario(const std::string& path);
// The same from text already in memory; path names it in messages and anchors relative paths.
Scenario parseScenario(const std::string& text, const std::string& path);

// The route file settings name, read with them; a route the reader refuses throws
// ScenarioError naming its first error's place, the other diagnostics in its notes.
std::shared_ptr<const route::RouteModel> loadRoute(const RouteSettings& settings);
// How the route of these settings is read.
route::ReadOptions readOptions(const RouteSettings& settings);

// The [train] table of a TOML file (a scenario's, or a file holding only that table).
TrainSettings loadTrainSettings(const std::string& path);

// What `tovrin-sim route` runs: a whole route with the automatic driver.
struct RouteRunRequest {
    RouteSettings route;          // file and path: the route as named on the command line
    std::string trainFile;        // empty: the default train
    std::string atsIniFile;       // empty: the plug-in's defaults
    std::optional<double> speed;  // the automatic driver's; none: the route's highest limit
};

// The scenario of a whole-route run: the train where the host starts it, the automatic driver
// stopping wherever the player stops, the run ending at the last such station, and every stop
// within its tolerance and no emergency brake expected. Throws ScenarioError for a route
// refused or one without a station to start at.
Scenario routeRunScenario(const RouteRunRequest& request);

// "10:00:00" style time of day in milliseconds.
std::string formatTimeOfDay(std::int64_t ms);

}  // namespace tovrin::sim
