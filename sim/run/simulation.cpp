#include "run/simulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "run/driver.h"
#include "run/event_log.h"
#include "run/host_calls.h"
#include "run/lineside.h"
#include "run/reasons.h"
#include "run/stations.h"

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

struct OpenSpan {
    Intervention span;
    std::uint32_t reasons = 0;
};

class Run {
  public:
    Run(const Scenario& sc, const host::PluginLibrary& lib, const SimOptions& opt)
        : sc_(sc),
          opt_(opt),
          train_(sc.train, sc.start),
          host_(lib, sc.train),
          lineside_(sc.beacons, sc.signals),
          stations_(sc.stations),
          driver_(sc, train_),
          lampValue_(sc.output.panel.size(), 0),
          lampStart_(sc.output.panel.size(), 0) {}

    RunResult run();

  private:
    std::int32_t frameTime(std::uint64_t k) const {
        return static_cast<std::int32_t>(
            sc_.run.startTimeMs + std::llround(static_cast<double>(k) * 1000.0 / sc_.run.fps));
    }
    Moment moment() const {
        const TrainState& st = train_.state();
        return {frame_, timeMs_, timeMs_ - sc_.run.startTimeMs, st.location, st.speed};
    }

    void observe(const Moment& now, const HandleCommand& cmd);
    void closeSpan();
    void finish(const Moment& now);

    const Scenario& sc_;
    SimOptions opt_;
    TrainDynamics train_;
    HostCalls host_;
    Lineside lineside_;
    Stations stations_;
    Driver driver_;

    RunResult res_;
    EventLog log_;
    std::uint64_t frame_ = 0;
    std::int32_t timeMs_ = 0;
    HandleCommand command_{};
    std::array<int, 256> previousSound_{};
    std::optional<OpenSpan> span_;
    std::vector<int> lampValue_;
    std::vector<std::int32_t> lampStart_;
    std::uint64_t sampleStride_ = 1;
    std::uint64_t lastSampleFrame_ = 0;
    FrameSample lastSample_{};
};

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

void Run::observe(const Moment& now, const HandleCommand& cmd) {
    const double speed = now.speed;
    if (std::fabs(speed) > res_.topSpeed) {
        res_.topSpeed = std::fabs(speed);
        res_.topSpeedLocation = now.location;
    }
    if (opt_.keepSamples) {
        const FrameSample sample{timeMs_,
                                 now.location,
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
            s.startLocation = now.location;
            s.startSpeed = speed;
        }
        Intervention& s = span_->span;
        // A device that lets go darkens its lamp in the frame whose command it still shaped;
        // that last frame keeps the reasons already found.
        if (reasons != kUnexplained || span_->reasons == 0) span_->reasons |= reasons;
        s.endMs = timeMs_;
        s.endLocation = now.location;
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
            res_.alarms.push_back({a.sound, a.name, 0, timeMs_, now.location});
            it = res_.alarms.end() - 1;
        }
        ++it->starts;
        log_.add(now, "alarm", std::string(a.name) + " (sound " + std::to_string(a.sound) + ")");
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
        opt_.observer->onFrame({frame_, timeMs_, train_.state(), host_.power(), host_.brake(),
                                host_.reverser(), host_.doorsClosed(), cmd, host_.panel().data(),
                                host_.sound().data()});
    }
}

void Run::finish(const Moment& now) {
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
    res_.endLocation = now.location;
    log_.add(now, "run", "end: " + res_.endReason);
    res_.stations = stations_.takeResults();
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
    host_.start(sc_.start);
    stations_.start(sc_.start.location);

    const std::int64_t durationMs = std::llround(sc_.run.durationS * 1000.0);
    sampleStride_ = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(sc_.run.durationS * sc_.run.fps / 20000.0));
    timeMs_ = frameTime(0);
    double previousLocation = train_.state().location;
    Moment now;
    for (frame_ = 0;; ++frame_) {
        timeMs_ = frameTime(frame_);
        if (frame_ > 0) {
            const double dt = (timeMs_ - frameTime(frame_ - 1)) / 1000.0;
            train_.step(dt, command_.brake, command_.power, command_.reverser);
            res_.distance += std::fabs(train_.state().location - previousLocation);
        }
        now = moment();
        // Host order within a frame: beacons passed, doors, the aspect ahead, then Elapse.
        lineside_.beaconsPassed(previousLocation, now.location, frame_ == 0, now, host_, log_);
        stations_.doors(now, host_, log_);
        lineside_.signalAhead(now, host_, log_);
        const HandleCommand cmd = host_.elapse(train_.state(), timeMs_);
        observe(now, cmd);
        command_ = cmd;
        ++res_.frames;

        if (now.runMs >= durationMs) {
            res_.endReason = "time limit reached";
            break;
        }
        if (sc_.run.endLocation && now.location >= *sc_.run.endLocation) {
            res_.endReason = "end location reached";
            break;
        }
        if (sc_.run.endAtLastStop && stations_.lastStationOpenRunMs() >= 0 &&
            now.runMs >= stations_.lastStationOpenRunMs() + 5000) {
            res_.endReason = "stopped at the last station";
            break;
        }
        driver_.betweenFrames(now, stations_, host_, log_);
        previousLocation = now.location;
    }
    finish(now);
    return std::move(res_);
}

}  // namespace

RunResult simulate(const Scenario& scenario, const host::PluginLibrary& plugin,
                   const SimOptions& options) {
    Run run(scenario, plugin, options);
    return run.run();
}

}  // namespace tovrin::sim
