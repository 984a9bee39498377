#include "run/simulation.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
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
#include "run/signalling.h"
#include "run/stations.h"
#include "run/track.h"

namespace tovrin::sim {
namespace {

// Every how many frames the speed is sampled between changes: a long run keeps some tens of
// thousands of samples.
std::uint64_t sampleStride(const RunSettings& run) {
    return std::max<std::uint64_t>(1,
                                   static_cast<std::uint64_t>(run.durationS * run.fps / 20000.0));
}

// The line of the run, and over a route where it starts.
std::shared_ptr<const Track> trackFor(const Scenario& sc, std::optional<RouteRunStart>& plan) {
    auto track = std::make_shared<Track>(buildTrack(sc));
    plan = planRouteRun(sc, *track);
    return track;
}

RouteMark mark(const std::string& kind, double location, const std::string& label, int aspect = 0) {
    RouteMark m;
    m.kind = kind;
    m.location = location;
    m.label = label;
    m.aspect = aspect;
    return m;
}

// A run over a route starts where and as the host starts it: standing at the start, the brake
// at the emergency notch, or at the highest service notch when the route asks for the device
// on with the service brake.
StartSettings startSettings(const Scenario& sc, const std::optional<RouteRunStart>& plan) {
    StartSettings s = sc.start;
    if (!plan) return s;
    s.location = plan->position;
    s.speed = 0.0;
    s.brake = plan->initializeMode < 0 ? sc.train.brakeNotches : -1;
    return s;
}

// The frame loop: moves the train, has each part of the run act in the host's order within
// the frame, and ends the run.
class Run {
  public:
    Run(const Scenario& sc, const host::PluginLibrary& lib, const SimOptions& opt)
        : sc_(sc),
          opt_(opt),
          track_(trackFor(sc, plan_)),
          start_(startSettings(sc, plan_)),
          firstFrameMs_(plan_ ? static_cast<std::int32_t>(std::llround(plan_->presenceS * 1000.0))
                              : sc.run.startTimeMs),
          train_(sc.train, start_),
          host_(lib, sc.train),
          signalling_(*track_),
          lineside_(*track_),
          stations_(track_->stations),
          driver_(sc, train_),
          interventions_(sc.train.brakeNotches),
          recorder_(opt.keepSamples, sampleStride(sc.run), sc.output.panel, sc.output.sound),
          probes_(opt, sc.train.brakeNotches + 1) {}

    RunResult run();

  private:
    std::int32_t frameTime(std::uint64_t k) const {
        return static_cast<std::int32_t>(
            firstFrameMs_ + std::llround(static_cast<double>(k) * 1000.0 / sc_.run.fps));
    }
    Moment moment() const {
        const TrainState& st = train_.state();
        return {frame_, timeMs_, timeMs_ - firstFrameMs_, st.location, st.speed};
    }

    void publish(const Moment& now) const {
        opt_.progress->frames.store(res_.frames, std::memory_order_relaxed);
        opt_.progress->timeMs.store(now.timeMs, std::memory_order_relaxed);
        opt_.progress->location.store(now.location, std::memory_order_relaxed);
    }

    void begin();
    void setUpMove();
    void step(double from, double to, const Moment& at, bool inclusiveFrom);
    void logNotes(const Moment& at);
    void observe(const Moment& now, const HandleCommand& cmd);
    void finish(const Moment& now);

    const Scenario& sc_;
    SimOptions opt_;
    std::optional<RouteRunStart> plan_;  // set by trackFor
    std::shared_ptr<const Track> track_;
    StartSettings start_;
    std::int32_t firstFrameMs_;
    TrainDynamics train_;
    HostCalls host_;
    Signalling signalling_;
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
    res_.startMs = firstFrameMs_;
    res_.startLocation = start_.location;
    res_.track = track_;
    res_.brakeNotches = sc_.train.brakeNotches;
    res_.powerNotches = sc_.train.powerNotches;
    res_.lampPanels = sc_.output.panel;
    for (const SignalPlacement& g : sc_.signals) {
        std::string label = "aspect " + std::to_string(g.aspect);
        for (const AspectChange& c : g.changes)
            label += ", " + std::to_string(c.aspect) + formatNumber(" from %g s", c.atMs / 1000.0);
        res_.marks.push_back(mark("signal", g.location, label, g.aspect));
    }
    for (const BeaconPlacement& b : sc_.beacons)
        res_.marks.push_back(
            mark("beacon", b.location, beaconText(b.type, b.signal, b.distance, b.optional)));
    for (const StationPlacement& t : sc_.stations)
        res_.marks.push_back(mark("station", t.location, t.name));
    host_.start(start_, plan_ ? std::optional<int>(plan_->initializeMode) : std::nullopt);
    stations_.start(start_.location);
    if (plan_) {
        setUpMove();
    } else {
        signalling_.place(start_.location, firstFrameMs_, 0, true);
        signalling_.takeNotes();
    }
}

// Moves the front from one place to another as a frame does, in the host's order: the front
// axle enters sections, the beacons crossed fire, the rear axle leaves sections (a one-car
// train's before the beacons).
void Run::step(double from, double to, const Moment& at, bool inclusiveFrom) {
    const bool oneCar = sc_.train.cars <= 1;
    signalling_.moveFront(to, at.timeMs, at.runMs);
    if (oneCar) signalling_.moveRear(to, at.timeMs, at.runMs);
    lineside_.beaconsCrossed(from, to, inclusiveFrom, at, signalling_, host_, log_);
    if (!oneCar) signalling_.moveRear(to, at.timeMs, at.runMs);
}

// The host's set-up before the first Elapse of a route run: the front placed at 0, moved a
// car length back and forward again, then to the start in one step, every beacon in between
// delivered. Before the presence time the train occupies nothing and only the end-of-run
// stations hold; from then on its occupancy and every hold apply, after the next full update.
void Run::setUpMove() {
    const std::int64_t clockMs = std::llround(plan_->timeS * 1000.0);
    const bool present = plan_->timeS >= plan_->presenceS;
    Moment at{0, static_cast<std::int32_t>(clockMs),
              static_cast<std::int32_t>(clockMs - firstFrameMs_), 0.0, 0.0};
    signalling_.place(0.0, clockMs, at.runMs, present);
    const double car = sc_.train.carLength;
    const double path[] = {0.0, -car, 0.0, plan_->position};
    for (std::size_t i = 1; i < std::size(path); ++i) {
        at.location = path[i];
        step(path[i - 1], path[i], at, false);
    }
    signalling_.recomputeAll(clockMs, at.runMs);
    logNotes(at);
    // Until the presence time the full updates all see the train absent; the first to see it
    // comes a second after the first frame.
    signalling_.setPresent(true);
    signalling_.restartCadence(firstFrameMs_);
}

void Run::logNotes(const Moment& at) {
    for (std::string& n : signalling_.takeNotes()) log_.add(at, "section", n);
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
        // Host order within a frame: sections entered, beacons crossed, sections left, the
        // full update of the sections once a second, doors, the current section's aspect,
        // then Elapse.
        step(previousLocation, now.location, now, frame_ == 0 && !plan_);
        signalling_.tick(now.timeMs, now.runMs);
        logNotes(now);
        stations_.doors(now, host_, log_);
        lineside_.sendAspect(now, signalling_, host_, log_);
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
