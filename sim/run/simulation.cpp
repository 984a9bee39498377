#include "run/simulation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "output/beacon_text.h"
#include "run/alarm_watch.h"
#include "run/driver.h"
#include "run/event_log.h"
#include "run/expectation_probes.h"
#include "run/frame_recorder.h"
#include "run/host_calls.h"
#include "run/intervention_watch.h"
#include "run/lineside.h"
#include "run/stations.h"

namespace tovrin::sim {
namespace {

// Every how many frames the speed is sampled between changes: a long run keeps some tens of
// thousands of samples.
std::uint64_t sampleStride(const RunSettings& run) {
    return std::max<std::uint64_t>(1,
                                   static_cast<std::uint64_t>(run.durationS * run.fps / 20000.0));
}

// The frame loop: moves the train, has each part of the run act in the host's order within
// the frame, and ends the run.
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
          interventions_(sc.train.brakeNotches),
          recorder_(opt.keepSamples, sampleStride(sc.run), sc.output.panel, sc.output.sound),
          probes_(opt, sc.train.brakeNotches + 1) {}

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

    void publish(const Moment& now) const {
        opt_.progress->frames.store(res_.frames, std::memory_order_relaxed);
        opt_.progress->timeMs.store(now.timeMs, std::memory_order_relaxed);
        opt_.progress->location.store(now.location, std::memory_order_relaxed);
    }

    void begin();
    void observe(const Moment& now, const HandleCommand& cmd);
    void finish(const Moment& now);

    const Scenario& sc_;
    SimOptions opt_;
    TrainDynamics train_;
    HostCalls host_;
    Lineside lineside_;
    Stations stations_;
    Driver driver_;
    InterventionWatch interventions_;
    AlarmWatch alarms_;
    FrameRecorder recorder_;
    ExpectationProbes probes_;

    RunResult res_;
    EventLog log_;
    std::uint64_t frame_ = 0;
    std::int32_t timeMs_ = 0;
    HandleCommand command_{};  // of the frame before
};

// The result's description of the run and the route, then the plug-in's start.
void Run::begin() {
    res_.title = sc_.title;
    res_.scenarioPath = sc_.path;
    res_.startMs = sc_.run.startTimeMs;
    res_.startLocation = sc_.start.location;
    res_.brakeNotches = sc_.train.brakeNotches;
    res_.powerNotches = sc_.train.powerNotches;
    res_.lampPanels = sc_.output.panel;
    for (const SignalPlacement& g : sc_.signals) {
        std::string label = "aspect " + std::to_string(g.aspect);
        for (const AspectChange& c : g.changes)
            label += ", " + std::to_string(c.aspect) + formatNumber(" from %g s", c.atMs / 1000.0);
        res_.marks.push_back({"signal", g.location, label, g.aspect});
    }
    for (const BeaconPlacement& b : sc_.beacons)
        res_.marks.push_back(
            {"beacon", b.location, beaconText(b.type, b.signal, b.distance, b.optional)});
    for (const StationPlacement& t : sc_.stations)
        res_.marks.push_back({"station", t.location, t.name});
    host_.start(sc_.start);
    stations_.start(sc_.start.location);
}

void Run::observe(const Moment& now, const HandleCommand& cmd) {
    recorder_.record(now, cmd, host_);
    interventions_.observe(now, cmd, command_, host_);
    alarms_.observe(now, host_.sound(), log_);
    probes_.observe(now, cmd, host_);
    if (opt_.observer != nullptr) {
        opt_.observer->onFrame({frame_, timeMs_, train_.state(), host_.power(), host_.brake(),
                                host_.reverser(), host_.doorsClosed(), cmd, host_.panel().data(),
                                host_.sound().data()});
    }
}

void Run::finish(const Moment& now) {
    interventions_.finish(log_);
    recorder_.finish(now, res_);
    probes_.finish(res_);
    log_.sortByTime();
    res_.endMs = now.timeMs;
    res_.endLocation = now.location;
    log_.add(now, "run", "end: " + res_.endReason);
    res_.stations = stations_.takeResults();
    res_.interventions = interventions_.take();
    res_.alarms = alarms_.take();
    res_.events = log_.take();
}

RunResult Run::run() {
    begin();
    const std::int64_t durationMs = std::llround(sc_.run.durationS * 1000.0);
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
        if (opt_.progress != nullptr && (frame_ & 4095) == 0) publish(now);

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
    if (opt_.progress != nullptr) publish(now);
    return std::move(res_);
}

}  // namespace

RunResult simulate(const Scenario& scenario, const host::PluginLibrary& plugin,
                   const SimOptions& options) {
    Run run(scenario, plugin, options);
    return run.run();
}

}  // namespace tovrin::sim
