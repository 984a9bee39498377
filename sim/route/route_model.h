// A route as the host plays it to a plug-in, whatever file format it was read from: the
// signalling sections with their aspects, the beacons with the section each refers to, the
// stations with their stop points and times, the speed limits and how a run starts. The
// readers of the route formats fill it; the simulator's run plays it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::route {

// Where in which file something was written. line and column count from 1; 0 when unknown.
struct SourcePlace {
    std::string file;
    int line = 0;
    int column = 0;
};

// Something a reader has to tell the author. An error means the route was refused (the
// reader still returns what it read, for --list); a warning means the host tolerates it and
// the reader did what the host does.
struct Diagnostic {
    enum class Level { Warning, Error };
    Level level = Level::Warning;
    std::string code;     // stable short name of the case, e.g. "include-missing"
    SourcePlace place;
    std::string command;  // the command or statement as written, possibly shortened
    std::string message;  // one sentence for the author
};

// "file:line:column: error: message [code] (in: command)".
std::string formatDiagnostic(const Diagnostic& d);

// How a section turns the state of the sections ahead into its aspect.
enum class SectionKind {
    IndexBased,  // aspects[k] while k sections ahead are free (the last for more or all)
    ValueBased,  // the smallest aspect greater than the next section's
};

struct Section {
    double position = 0.0;
    SectionKind kind = SectionKind::IndexBased;
    std::vector<int> aspects;  // as the host stores them (value-based: ascending)
    // A section whose entry does not change the train's current section (a signal without
    // a visible post in the older formats).
    bool invisible = false;
    // Red while the train is in the section before it (the driver's permission aside).
    bool permissive = false;
    int heldBy = -1;  // index of the station whose departure holds it at red, or -1
    SourcePlace place;
};

// The section a beacon refers to for its signal and distance fields.
inline constexpr int kFirstRedAhead = -1;

struct Beacon {
    double position = 0.0;
    int type = 0;
    // Index into RouteModel::sections, or kFirstRedAhead. A reference past the last section
    // is already kFirstRedAhead.
    int section = kFirstRedAhead;
    int data = 0;  // the beacon's optional field
    // Written by the host itself (pattern copies, ATC zone marks), not by a beacon command.
    bool hostAdded = false;
    std::string origin;  // the command that made it, e.g. "Track.Beacon", "Track.Pattern"
    SourcePlace place;
};

enum class StationKind { Normal, Terminal, ChangeEnds, Jump };

// Who stops at a station.
enum class StopRule {
    Stop,        // every train
    Pass,        // every train passes (P, L)
    PlayerPass,  // the player's train passes (B)
    PlayerStop,  // only the player's train stops (S)
    Dummy,       // a dummy station (D): stops with wide tolerances
};

enum class DoorSide { None, Left, Right, Both };

// The train protection a station's stretch asks for (the host adds ATC zone marks for ATC).
enum class StationSystem { Ats, Atc, Other };

struct StopPoint {
    double position = 0.0;
    double backward = 5.0;  // how far short of the point the front may stand (m)
    double forward = 5.0;   // how far past it (m)
    int cars = 0;           // the train length this point is for; 0: any
    SourcePlace place;
};

struct Station {
    std::string name;
    std::string key;        // the map format's station key; empty for the older formats
    double position = 0.0;  // where the station command stands
    // Where the host takes the train to be at this station (its doors can open, its hold
    // tests the train) and where it forgets it. Computed by the reader, per format.
    double start = 0.0;
    double end = 0.0;
    std::optional<double> arrival;    // seconds since midnight of the first day
    std::optional<double> departure;  // seconds since midnight of the first day
    StationKind kind = StationKind::Normal;
    StopRule stopRule = StopRule::Stop;
    DoorSide doors = DoorSide::Both;
    bool forcedRed = false;  // its departure section is held at red
    StationSystem system = StationSystem::Ats;
    double stopDuration = 15.0;  // s
    // Seconds before the departure time at which its departure hold ends (the older formats:
    // 15; the map format: a switch).
    double holdLead = 15.0;
    // The clock a jump to this station sets, when the route gives one (the map format).
    std::optional<double> defaultTime;
    int jumpTarget = -1;  // a jump station's target station index
    std::vector<StopPoint> stops;  // file order
    SourcePlace place;

    bool playerStops() const {
        return stopRule == StopRule::Stop || stopRule == StopRule::PlayerStop ||
               stopRule == StopRule::Dummy;
    }
};

struct SpeedLimit {
    double position = 0.0;
    std::optional<double> kmh;  // none: no limit from here
    SourcePlace place;
};

// A signal post, for the charts and --list: the section it shows.
struct SignalPost {
    double position = 0.0;
    int section = 0;
    std::string what;  // e.g. "Track.Signal 4"
    SourcePlace place;
};

struct RouteModel {
    std::string path;    // the file the author named
    std::string format;  // "CSV", "RW", "map 2.02"
    std::string title;   // the route's comment or title, if it has one
    std::uint64_t seed = 0;  // the seed the reader's random choices were drawn with

    std::vector<Section> sections;    // [0] is the implicit one at 0; ascending by position
    std::vector<Beacon> beacons;      // ascending by position, file order at one point
    std::vector<Station> stations;    // file order
    std::vector<SpeedLimit> limits;   // ascending by position
    std::vector<SignalPost> signals;  // ascending by position
    std::vector<double> buffers;      // buffer stops, ascending

    std::optional<double> startTime;  // seconds since midnight, when the route sets one
    // When the train becomes present (the host calls nothing before), seconds since
    // midnight; none: from the start.
    std::optional<double> presenceTime;
    int initializeMode = 1;    // Initialize's argument: -1 service, 0 emergency, 1 off
    double blockLength = 25.0;  // m; orders beacons crossed in one frame

    std::vector<Diagnostic> diagnostics;  // in the order found
    // What the reader chose that the author should see: the map a scenario's draw took, the
    // vehicle it names, the rule a switch selected. One sentence each.
    std::vector<std::string> notes;

    bool refused() const {
        for (const Diagnostic& d : diagnostics)
            if (d.level == Diagnostic::Level::Error) return true;
        return false;
    }
};

// Whether the plug-in reads beacons of this type (docs/beacons.md lists them).
bool pluginReadsBeacon(int type);

// Warns, in the route's diagnostics, when none of its beacons is of a type the plug-in reads:
// the run then shows the train and the signals, but nothing of the plug-in's devices.
void warnIfNoPluginBeacons(RouteModel& route, const std::string& file);

// The stop point a train of this many cars uses at a station, as the host picks it. The
// station must have at least one stop point.
const StopPoint& chooseStop(const Station& station, int cars);

// How a run over the route starts for a train of this many cars and this length (m).
struct RouteStart {
    int station = -1;        // index of the first station
    double position = 0.0;   // the front's start position
    double time = 0.0;       // seconds since midnight
};
// none when the route has no station to start at.
std::optional<RouteStart> planStart(const RouteModel& route, int cars, double trainLength);

}  // namespace tovrin::route
