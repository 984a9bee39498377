#include "run/simulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "run/auto_driver.h"
#include "run/event_log.h"
#include "run/host_calls.h"
#include "run/reasons.h"

namespace tovrin::sim {
namespace {

struct AlarmDef {
    const char* name;
    int sound;
    bool loop;  // a level (0 loop, -10000 stop) rather than a one-shot start
};

constexpr AlarmDef kAlarms[] = {
    {"emergency alarm bell", 0, true},
    {"ATS alarm", 1, true},
    {"ATC bell", 10, false},
    {"vigilance buzzer", 20, true},
    {"emergency-while-moving cue", 26, false},
    {"pattern ATS chime", 41, false},
};

struct StationState {
    bool done = false;
    bool open = false;
    bool standing = false;
    std::int32_t openRunMs = 0;
};

struct OpenSpan {
    Intervention span;
    std::uint32_t reasons = 0;
};

struct PendingKeyUp {
    int key;
    std::int32_t dueRunMs;
    std::uint64_t afterFrame;
};

class Run {
  public:
    Run(const Scenario& sc, const host::PluginLibrary& lib, const SimOptions& opt)
        : sc_(sc),
          opt_(opt),
          train_(sc.train, sc.start),
          host_(lib, sc.train),
          driver_(sc.autoDriver, train_),
          autoOn_(sc.autoDriver.enabled),
          stations_(sc.stations.size()),
          actionDone_(sc.driver.size(), false),
          lampValue_(sc.output.panel.size(), 0),
          lampStart_(sc.output.panel.size(), 0) {}

    RunResult run();

  private:
    std::int32_t frameTime(std::uint64_t k) const {
        return static_cast<std::int32_t>(
            sc_.run.startTimeMs + std::llround(static_cast<double>(k) * 1000.0 / sc_.run.fps));
    }
    std::int32_t runMs() const { return timeMs_ - sc_.run.startTimeMs; }
    double location() const { return train_.state().location; }
    void event(const std::string& kind, const std::string& detail) {
        log_.add(timeMs_, location(), kind, detail);
    }

    void start();
    void deliverBeacons(double from, double to, bool inclusiveFrom);
    void doorEvents();
    void signalAhead();
    void observe(const HandleCommand& cmd);
    void betweenFrames();
    void applyAction(const DriverAction& a);
    void closeSpan();
    void finish();
    std::optional<double> nextStopPoint() const;

    const Scenario& sc_;
    SimOptions opt_;
    TrainDynamics train_;
    HostCalls host_;
    AutoDriver driver_;
    bool autoOn_;

    RunResult res_;
    EventLog log_;
    std::uint64_t frame_ = 0;
    std::int32_t timeMs_ = 0;
    std::vector<StationState> stations_;
    std::size_t firstStation_ = 0;
    std::optional<int> sentAspect_;
    std::vector<bool> actionDone_;
    std::vector<PendingKeyUp> keyUps_;
    HandleCommand command_{};
    std::array<int, 256> previousSound_{};
    std::optional<OpenSpan> span_;
    std::vector<int> lampValue_;
    std::vector<std::int32_t> lampStart_;
    std::optional<std::int32_t> endAtRunMs_;
    std::int32_t lastStationOpenRunMs_ = -1;
    std::uint64_t sampleStride_ = 1;
    std::uint64_t lastSampleFrame_ = 0;
    FrameSample lastSample_{};
};

void Run::start() {
    host_.start(sc_.start);

    res_.stations.resize(sc_.stations.size());
    for (std::size_t i = 0; i < sc_.stations.size(); ++i) {
        const StationPlacement& s = sc_.stations[i];
        StationResult& r = res_.stations[i];
        r.name = s.name;
        r.stopPoint = s.location;
        r.tolerance = s.tolerance;
        r.outcome = "not reached";
        if (s.location + s.window < sc_.start.location) {
            stations_[i].done = true;
            r.outcome = "behind the start";
        }
    }
}

void Run::deliverBeacons(double from, double to, bool inclusiveFrom) {
    if (!(to > from) && !inclusiveFrom) return;
    const auto& bs = sc_.beacons;
    auto it =
        inclusiveFrom
            ? std::lower_bound(bs.begin(), bs.end(), from,
                               [](const BeaconPlacement& b, double x) { return b.location < x; })
            : std::upper_bound(bs.begin(), bs.end(), from,
                               [](double x, const BeaconPlacement& b) { return x < b.location; });
    for (; it != bs.end() && it->location <= to; ++it) {
        host_.setBeaconData(*it);
        char buf[160];
        std::snprintf(buf, sizeof buf, "type %d, signal %d, distance %g, optional %d", it->type,
                      it->signal, static_cast<double>(it->distance), it->optional);
        event("beacon", buf);
    }
}

void Run::doorEvents() {
    const TrainState& st = train_.state();
    const bool standing = st.speed == 0.0;
    for (std::size_t i = firstStation_; i < stations_.size(); ++i) {
        StationState& ss = stations_[i];
        const StationPlacement& station = sc_.stations[i];
        StationResult& r = res_.stations[i];
        if (ss.done) {
            if (i == firstStation_) ++firstStation_;
            continue;
        }
        if (station.location - station.window > st.location) break;  // not reached yet
        if (ss.open) {
            const bool dwellOver = runMs() - ss.openRunMs >= std::llround(station.dwellS * 1000.0);
            const bool departureDue = !station.departureMs || timeMs_ >= *station.departureMs;
            if (dwellOver && departureDue) {
                host_.closeDoors();
                ss.open = false;
                ss.done = true;
                r.closeMs = timeMs_;
                event("doors", "closed at " + station.name);
            }
            break;
        }
        const double error = st.location - station.location;
        if (standing && !ss.standing && std::fabs(error) <= station.window) {
            ss.standing = true;
            r.stopError = error;
            if (std::fabs(error) <= station.tolerance && (host_.doorsClosed() || frame_ == 0)) {
                host_.openDoors();
                ss.open = true;
                ss.openRunMs = runMs();
                r.doorsOpened = true;
                r.openMs = timeMs_;
                r.outcome = "stopped";
                if (frame_ == 0) r.origin = true;
                event("doors",
                      "opened at " + station.name + formatNumber(", stop error %+.2f m", error));
                if (i + 1 == sc_.stations.size() && !r.origin) lastStationOpenRunMs_ = runMs();
            } else {
                r.outcome = "outside tolerance";
                event("station",
                      station.name + formatNumber(": stopped %+.2f m from the stop point", error) +
                          formatNumber(", outside the tolerance of %g m; doors stay shut",
                                       station.tolerance));
            }
            break;
        }
        if (!standing) ss.standing = false;
        if (!standing && st.location > station.location + station.window) {
            ss.done = true;
            if (r.outcome == "not reached") {
                r.outcome = "passed";
                event("station", station.name + ": passed without stopping");
            }
        }
    }
    if (frame_ == 0 && host_.doorsClosed() == false &&
        !std::any_of(stations_.begin(), stations_.end(),
                     [](const StationState& s) { return s.open; })) {
        host_.closeDoors();
    }
}

void Run::signalAhead() {
    const auto& sg = sc_.signals;
    const auto it =
        std::upper_bound(sg.begin(), sg.end(), location(),
                         [](double x, const SignalPlacement& s) { return x < s.location; });
    if (it == sg.end()) return;  // past the last signal: the last aspect stands
    int aspect = it->aspect;
    for (const AspectChange& c : it->changes) {
        if (c.atMs <= runMs()) aspect = c.aspect;
    }
    if (sentAspect_ && *sentAspect_ == aspect) return;
    sentAspect_ = aspect;
    host_.setSignal(aspect);
    event("signal",
          "aspect " + std::to_string(aspect) + formatNumber(" (signal at %g m)", it->location));
}

void Run::closeSpan() {
    if (!span_) return;
    Intervention& s = span_->span;
    s.reasons = reasonNames(span_->reasons);
    std::string why;
    for (const std::string& r : s.reasons) why += (why.empty() ? "" : ", ") + r;
    log_.add(s.startMs, s.startLocation, "intervention",
             s.what + formatNumber(" for %.1f s", (s.endMs - s.startMs) / 1000.0) + ": " + why);
    res_.interventions.push_back(std::move(s));
    span_.reset();
}

void Run::observe(const HandleCommand& cmd) {
    const TrainState& st = train_.state();
    const double speed = st.speed;
    if (std::fabs(speed) > res_.topSpeed) {
        res_.topSpeed = std::fabs(speed);
        res_.topSpeedLocation = st.location;
    }
    if (opt_.keepSamples) {
        const FrameSample sample{timeMs_,
                                 st.location,
                                 static_cast<float>(speed),
                                 static_cast<std::int16_t>(std::clamp(cmd.brake, -32768, 32767)),
                                 static_cast<std::int16_t>(std::clamp(cmd.power, -32768, 32767)),
                                 static_cast<std::int16_t>(host_.brake()),
                                 static_cast<std::int16_t>(host_.power())};
        // Every change of a command or handle, and the speed at a stride that keeps a long
        // run to some tens of thousands of samples.
        const bool changed = res_.samples.empty() || res_.samples.back().brake != sample.brake ||
                             res_.samples.back().power != sample.power ||
                             res_.samples.back().brakeHandle != sample.brakeHandle ||
                             res_.samples.back().powerHandle != sample.powerHandle;
        if (changed || frame_ % sampleStride_ == 0) {
            res_.samples.push_back(sample);
            lastSampleFrame_ = frame_;
        }
        lastSample_ = sample;
    }

    // Interventions: the commands against the handles.
    const char* what = nullptr;
    if (cmd.brake > host_.brake())
        what = "brake";
    else if (cmd.brake < host_.brake())
        what = "brake released";
    else if (cmd.power > host_.power())
        what = "power";
    else if (cmd.power < host_.power()) {
        // Power held off for a frame after a braking frame is the ordinary interlock of the
        // handles, not an intervention.
        const bool interlock = command_.brake != 0 && cmd.power == 0 && host_.doorsClosed();
        if (!interlock) what = "power cut";
    }
    if (what != nullptr) {
        const std::uint32_t reasons = interventionReasons(
            host_.panel().data(), host_.sound().data(), cmd,
            {host_.power(), host_.brake(), sc_.train.brakeNotches, host_.doorsClosed()});
        if (span_ && span_->span.what != what) closeSpan();
        if (!span_) {
            span_.emplace();
            Intervention& s = span_->span;
            s.what = what;
            s.startMs = timeMs_;
            s.startLocation = st.location;
            s.startSpeed = speed;
        }
        Intervention& s = span_->span;
        // A device that lets go darkens its lamp in the frame whose command it still shaped;
        // that last frame keeps the reasons already found.
        if (reasons != kUnexplained || span_->reasons == 0) span_->reasons |= reasons;
        s.endMs = timeMs_;
        s.endLocation = st.location;
        s.endSpeed = speed;
        s.strongestBrake = std::max(s.strongestBrake, cmd.brake);
        ++s.frames;
    } else {
        closeSpan();
    }

    // Alarms that sounded.
    for (const AlarmDef& a : kAlarms) {
        const int v = host_.sound()[static_cast<std::size_t>(a.sound)];
        const int before = previousSound_[static_cast<std::size_t>(a.sound)];
        // A loop starts when it goes from stopped to playing; a one-shot when it is started
        // after a frame in which it was not (a cue restarted every frame counts once).
        const bool started = a.loop ? (v == 0 && before == -10000) : (v == 1 && before != 1);
        if (!started) continue;
        auto it = std::find_if(res_.alarms.begin(), res_.alarms.end(),
                               [&](const AlarmRecord& r) { return r.sound == a.sound; });
        if (it == res_.alarms.end()) {
            res_.alarms.push_back({a.sound, a.name, 0, timeMs_, st.location});
            it = res_.alarms.end() - 1;
        }
        ++it->starts;
        event("alarm", std::string(a.name) + " (sound " + std::to_string(a.sound) + ")");
    }
    previousSound_ = host_.sound();

    // Lamp timeline of the chosen panel entries.
    for (std::size_t i = 0; i < sc_.output.panel.size(); ++i) {
        const int v = host_.panel()[static_cast<std::size_t>(sc_.output.panel[i])];
        if (v == lampValue_[i]) continue;
        if (lampValue_[i] != 0)
            res_.lampSpans.push_back({sc_.output.panel[i], lampValue_[i], lampStart_[i], timeMs_});
        lampValue_[i] = v;
        lampStart_[i] = timeMs_;
    }

    if (opt_.observer != nullptr) {
        opt_.observer->onFrame({frame_, timeMs_, st, host_.power(), host_.brake(), host_.reverser(),
                                host_.doorsClosed(), cmd, host_.panel().data(),
                                host_.sound().data()});
    }
}

std::optional<double> Run::nextStopPoint() const {
    if (!sc_.autoDriver.stopAtStations) return std::nullopt;
    for (std::size_t i = firstStation_; i < stations_.size(); ++i) {
        if (stations_[i].done || stations_[i].open) continue;
        const StationPlacement& s = sc_.stations[i];
        if (s.location + s.tolerance >= location()) return s.location;
    }
    return std::nullopt;
}

void Run::applyAction(const DriverAction& a) {
    std::string what;
    auto add = [&](const std::string& s) { what += (what.empty() ? "" : ", ") + s; };
    if (a.reverser) {
        host_.setReverser(*a.reverser);
        add("reverser " + std::to_string(*a.reverser));
    }
    if (a.brake) {
        const int notch = *a.brake < 0 ? host_.emergencyNotch() : *a.brake;
        host_.setBrake(notch);
        add(notch == host_.emergencyNotch() ? "brake emergency" : "brake " + std::to_string(notch));
    }
    if (a.power) {
        host_.setPower(*a.power);
        add("power " + std::to_string(*a.power));
    }
    if (a.key) {
        host_.keyDown(*a.key);
        keyUps_.push_back({*a.key,
                           runMs() + static_cast<std::int32_t>(std::llround(a.keyHoldS * 1000.0)),
                           frame_});
        add("key " + std::to_string(*a.key));
    }
    if (a.horn) {
        host_.hornBlow(*a.horn);
        add("horn " + std::to_string(*a.horn));
    }
    if (a.autoDriver) {
        autoOn_ = *a.autoDriver;
        add(autoOn_ ? "automatic driver on" : "automatic driver off");
    }
    if (!a.note.empty()) what += " (" + a.note + ")";
    event("driver", what);
}

void Run::betweenFrames() {
    for (auto it = keyUps_.begin(); it != keyUps_.end();) {
        if (frame_ > it->afterFrame && runMs() >= it->dueRunMs) {
            host_.keyUp(it->key);
            event("driver", "key " + std::to_string(it->key) + " released");
            it = keyUps_.erase(it);
        } else {
            ++it;
        }
    }
    const double loc = location();
    for (std::size_t i = 0; i < sc_.driver.size(); ++i) {
        if (actionDone_[i]) continue;
        const DriverAction& a = sc_.driver[i];
        // A point is reached the first time the front stands on it or beyond.
        const bool due = a.atMs ? runMs() >= *a.atMs : *a.location <= loc;
        if (!due) continue;
        actionDone_[i] = true;
        applyAction(a);
    }
    if (autoOn_) {
        if (host_.reverser() == 0) host_.setReverser(1);
        const Handles h = driver_.decide(train_.state().speed, loc, nextStopPoint(),
                                         host_.doorsClosed(), {host_.power(), host_.brake()});
        // Off one handle before the other moves, as a driver would.
        if (h.power < host_.power()) host_.setPower(h.power);
        host_.setBrake(h.brake);
        host_.setPower(h.power);
    }
}

void Run::finish() {
    closeSpan();
    if (opt_.keepSamples && lastSampleFrame_ != frame_) res_.samples.push_back(lastSample_);
    for (std::size_t i = 0; i < sc_.output.panel.size(); ++i) {
        if (lampValue_[i] != 0)
            res_.lampSpans.push_back({sc_.output.panel[i], lampValue_[i], lampStart_[i], timeMs_});
    }
    std::stable_sort(res_.lampSpans.begin(), res_.lampSpans.end(),
                     [](const LampSpan& a, const LampSpan& b) { return a.startMs < b.startMs; });
    log_.sortByTime();
    res_.endMs = timeMs_;
    res_.endLocation = location();
    event("run", "end: " + res_.endReason);
    res_.events = log_.take();
}

RunResult Run::run() {
    res_.title = sc_.title;
    res_.scenarioPath = sc_.path;
    res_.startMs = sc_.run.startTimeMs;
    res_.startLocation = sc_.start.location;
    res_.brakeNotches = sc_.train.brakeNotches;
    res_.powerNotches = sc_.train.powerNotches;
    res_.lampPanels = sc_.output.panel;
    for (const SignalPlacement& g : sc_.signals)
        res_.marks.push_back({"signal", g.location, "signal, aspect " + std::to_string(g.aspect)});
    for (const BeaconPlacement& b : sc_.beacons)
        res_.marks.push_back(
            {"beacon", b.location,
             "beacon type " + std::to_string(b.type) + ", optional " + std::to_string(b.optional)});
    for (const StationPlacement& t : sc_.stations)
        res_.marks.push_back({"station", t.location, t.name});
    start();

    const std::int64_t durationMs = std::llround(sc_.run.durationS * 1000.0);
    sampleStride_ = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(sc_.run.durationS * sc_.run.fps / 20000.0));
    timeMs_ = frameTime(0);
    double previousLocation = location();
    for (frame_ = 0;; ++frame_) {
        timeMs_ = frameTime(frame_);
        if (frame_ > 0) {
            const double dt = (timeMs_ - frameTime(frame_ - 1)) / 1000.0;
            train_.step(dt, command_.brake, command_.power, command_.reverser);
            res_.distance += std::fabs(location() - previousLocation);
        }
        // Host order within a frame: beacons passed, doors, the aspect ahead, then Elapse.
        deliverBeacons(previousLocation, location(), frame_ == 0);
        doorEvents();
        signalAhead();
        const HandleCommand cmd = host_.elapse(train_.state(), timeMs_);
        observe(cmd);
        command_ = cmd;
        ++res_.frames;

        if (runMs() >= durationMs) {
            res_.endReason = "time limit reached";
            break;
        }
        if (sc_.run.endLocation && location() >= *sc_.run.endLocation) {
            res_.endReason = "end location reached";
            break;
        }
        if (sc_.run.endAtLastStop && lastStationOpenRunMs_ >= 0 &&
            runMs() >= lastStationOpenRunMs_ + 5000) {
            res_.endReason = "stopped at the last station";
            break;
        }
        betweenFrames();
        previousLocation = location();
    }
    finish();
    return std::move(res_);
}

}  // namespace

RunResult simulate(const Scenario& scenario, const host::PluginLibrary& plugin,
                   const SimOptions& options) {
    Run run(scenario, plugin, options);
    return run.run();
}

}  // namespace tovrin::sim
