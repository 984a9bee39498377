// What a simulated run produced: the figures of the summary, the events, and the samples
// the report draws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::sim {

struct Track;

// One frame as the charts need it.
struct FrameSample {
    std::int32_t timeMs;
    double location;
    float speed;
    std::int16_t brake;  // commands returned by Elapse
    std::int16_t power;
    std::int16_t brakeHandle;  // the driver's handles
    std::int16_t powerHandle;
    std::int16_t limit;  // the ATC limit the cab shows (0.1 km/h), -1 while none is shown
};

struct EventRecord {
    std::int32_t timeMs;
    double location;
    std::string kind;  // beacon, signal, section, doors, driver, station, brake, alarm, run
    std::string detail;
};

// A span of consecutive frames in which the plug-in's commands differed from the driver's
// handles, with the reasons that the panel and sound outputs showed.
struct Intervention {
    std::string what;  // "brake", "brake released", "power", "power cut"
    std::int32_t startMs = 0;
    std::int32_t endMs = 0;  // time of the last frame of the span
    double startLocation = 0.0;
    double endLocation = 0.0;
    double startSpeed = 0.0;
    double endSpeed = 0.0;
    int strongestBrake = 0;
    std::uint64_t frames = 0;
    std::vector<std::string> reasons;
    int count = 1;  // spans merged into this one: short ones of one kind and reasons in a row
};

struct StationResult {
    std::string name;
    double stopPoint = 0.0;
    // A [[station]]'s symmetric tolerance; for a route station the larger of its two.
    double tolerance = 0.0;
    // How far short of the stop point and past it the front may stand (a route's stop point
    // has one of each).
    double backward = 0.0;
    double forward = 0.0;
    bool fromRoute = false;
    bool playerStops = true;          // false at a station the player's train passes
    std::optional<double> stopError;  // front minus stop point at the stop (m)
    bool doorsOpened = false;
    bool origin = false;  // the run started here with the doors open
    std::optional<std::int32_t> openMs;
    std::optional<std::int32_t> closeMs;
    std::string outcome;  // "stopped", "outside tolerance", "passed", "not reached"

    bool withinTolerance(double error) const { return error >= -backward && error <= forward; }
};

struct AlarmRecord {
    int sound = 0;
    std::string name;
    int starts = 0;
    std::int32_t firstMs = 0;
    double firstLocation = 0.0;
};

// Something placed on the route, for the charts.
struct RouteMark {
    std::string kind;  // signal, beacon, station, limit
    double location = 0.0;
    std::string label;
    int aspect = 0;                              // a signal's aspect index at the start
    std::optional<double> speed = std::nullopt;  // a limit's km/h from here on; none: no limit
};

// A panel entry holding one value from startMs to endMs (0 included: a digit can show 0).
struct LampSpan {
    int panel = 0;
    int value = 0;
    std::int32_t startMs = 0;
    std::int32_t endMs = 0;
};

// A sound entry playing: looping (0) from startMs until stopped, or started once (1) in
// every frame from startMs to endMs.
struct SoundSpan {
    int sound = 0;
    bool loop = false;
    std::int32_t startMs = 0;
    std::int32_t endMs = 0;
};

// The plug-in's emergency brake applied while the driver's handle was below the emergency
// notch: the first frame of each such application.
struct EmergencyBrakeRecord {
    std::int32_t timeMs = 0;
    double location = 0.0;
    double speed = 0.0;
};

// What the expectations asked to be measured (see SimOptions), in the order asked.
struct ProbeReading {
    bool reached = false;  // the run came to that time or point
    int value = 0;
    std::int32_t timeMs = 0;
    double location = 0.0;
};

struct StretchSpeed {
    bool entered = false;  // a frame was within the stretch
    double topSpeed = 0.0;
    std::int32_t timeMs = 0;  // where the top speed was reached
    double location = 0.0;
};

struct RunResult {
    std::string title;
    std::string scenarioPath;
    std::int32_t startMs = 0;
    std::int32_t endMs = 0;
    std::uint64_t frames = 0;
    double startLocation = 0.0;
    double endLocation = 0.0;
    double distance = 0.0;  // metres run, either way
    double topSpeed = 0.0;
    double topSpeedLocation = 0.0;
    std::string endReason;
    int brakeNotches = 0;
    int powerNotches = 0;
    std::vector<StationResult> stations;
    std::vector<Intervention> interventions;
    std::vector<AlarmRecord> alarms;  // sounds that started at least once
    std::vector<EventRecord> events;
    std::vector<FrameSample> samples;  // empty unless asked for
    std::vector<LampSpan> lampSpans;
    std::vector<int> lampPanels;  // the panel indices of the timeline, in order
    std::vector<SoundSpan> soundSpans;
    std::vector<int> soundIndices;  // the sound indices of the timeline, in order
    std::vector<RouteMark> marks;
    // The line the run played (sections with their positions and aspects, beacons,
    // stations: run/track.h), for the report to draw.
    std::shared_ptr<const Track> track;
    std::vector<EmergencyBrakeRecord> emergencyBrakes;
    std::vector<ProbeReading> probeReadings;  // one per SimOptions::probes
    std::vector<StretchSpeed> stretchSpeeds;  // one per SimOptions::speedStretches
};

}  // namespace tovrin::sim
