#include "run/driver.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace tovrin::sim {
namespace {

// The vigilance device's warning: its lamp (panel 5) lit and its buzzer (sound 20) looping.
// The lamp alone stays lit once the device brakes, when key 2 no longer helps.
constexpr int kVigilanceLamp = 5;
constexpr int kVigilanceBuzzer = 20;
constexpr int kVigilanceKey = 2;
// A driver's reaction to the buzzer, and how long the key is held; the device brakes 5 s
// after its warning starts.
constexpr std::int32_t kReactionMs = 1000;
constexpr std::int32_t kKeyHoldMs = 200;

// The route's speed limits for the automatic driver.
std::vector<LimitStep> routeLimits(const Scenario& scenario) {
    std::vector<LimitStep> out;
    if (!scenario.route) return out;
    for (const route::SpeedLimit& l : scenario.route->limits) out.push_back({l.position, l.kmh});
    return out;
}

}  // namespace

Driver::Driver(const Scenario& scenario, const TrainDynamics& train)
    : actions_(scenario.driver),
      autoDriver_(scenario.autoDriver, train, routeLimits(scenario)),
      autoOn_(scenario.autoDriver.enabled),
      stopAtStations_(scenario.autoDriver.stopAtStations),
      acknowledgeVigilance_(scenario.autoDriver.acknowledgeVigilance),
      done_(scenario.driver.size(), false) {
    for (const StationPlacement& p : scenario.stations) {
        if (p.departureMs)
            departures_.push_back(
                {p.location - p.tolerance, p.location + p.tolerance, *p.departureMs});
    }
    if (scenario.route) {
        for (const route::Station& st : scenario.route->stations) {
            if (!st.departure || !st.playerStops() || st.stops.empty()) continue;
            const route::StopPoint& stop = route::chooseStop(st, scenario.train.cars);
            departures_.push_back({stop.position - stop.backward, stop.position + stop.forward,
                                   std::llround(*st.departure * 1000.0)});
        }
    }
}

bool Driver::waitingToDepart(const Moment& now) const {
    if (now.speed != 0.0) return false;
    return std::any_of(departures_.begin(), departures_.end(), [&](const Departure& d) {
        return now.location >= d.from && now.location <= d.to && now.timeMs < d.timeMs;
    });
}

void Driver::apply(const DriverAction& a, const Moment& now, HostCalls& host, EventLog& log) {
    std::string what;
    auto add = [&](const std::string& s) { what += (what.empty() ? "" : ", ") + s; };
    if (a.reverser) {
        host.setReverser(*a.reverser);
        add("reverser " + std::to_string(*a.reverser));
    }
    if (a.brake) {
        const int notch = *a.brake < 0 ? host.emergencyNotch() : *a.brake;
        host.setBrake(notch);
        add(notch == host.emergencyNotch() ? "brake emergency" : "brake " + std::to_string(notch));
    }
    if (a.power) {
        host.setPower(*a.power);
        add("power " + std::to_string(*a.power));
    }
    if (a.key) {
        host.keyDown(*a.key);
        keyUps_.push_back({*a.key,
                           now.runMs + static_cast<std::int32_t>(std::llround(a.keyHoldS * 1000.0)),
                           now.frame});
        add("key " + std::to_string(*a.key));
    }
    if (a.horn) {
        host.hornBlow(*a.horn);
        add("horn " + std::to_string(*a.horn));
    }
    if (a.autoDriver) {
        autoOn_ = *a.autoDriver;
        add(autoOn_ ? "automatic driver on" : "automatic driver off");
    }
    if (!a.note.empty()) what += " (" + a.note + ")";
    log.add(now, "driver", what);
}

void Driver::answerVigilance(const Moment& now, HostCalls& host, EventLog& log) {
    const bool warning = host.panel()[kVigilanceLamp] != 0 && host.sound()[kVigilanceBuzzer] == 0;
    if (!warning) {
        warningSeenMs_.reset();
        return;
    }
    if (!warningSeenMs_) warningSeenMs_ = now.runMs;
    if (now.runMs - *warningSeenMs_ < kReactionMs) return;
    host.keyDown(kVigilanceKey);
    keyUps_.push_back({kVigilanceKey, now.runMs + kKeyHoldMs, now.frame});
    log.add(now, "driver", "key 2 (automatic driver: vigilance warning acknowledged)");
    // Pressed again only if the warning outlasts the release by another reaction time.
    warningSeenMs_ = now.runMs + kKeyHoldMs;
}

void Driver::betweenFrames(const Moment& now, const Stations& stations, HostCalls& host,
                           EventLog& log) {
    for (auto it = keyUps_.begin(); it != keyUps_.end();) {
        if (now.frame > it->afterFrame && now.runMs >= it->dueRunMs) {
            host.keyUp(it->key);
            log.add(now, "driver", "key " + std::to_string(it->key) + " released");
            it = keyUps_.erase(it);
        } else {
            ++it;
        }
    }
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (done_[i]) continue;
        const DriverAction& a = actions_[i];
        // A point is reached the first time the front stands on it or beyond.
        const bool due = a.atMs ? now.runMs >= *a.atMs : *a.location <= now.location;
        if (!due) continue;
        done_[i] = true;
        apply(a, now, host, log);
    }
    if (autoOn_) {
        if (host.reverser() == 0) host.setReverser(1);
        const std::optional<double> stopPoint =
            stopAtStations_ ? stations.nextStopPoint(now.location) : std::nullopt;
        // Doors shut before the departure time (a station without doors, or closed early)
        // do not let it leave: it keeps the brake on until that time.
        const bool mayLeave = host.doorsClosed() && !waitingToDepart(now);
        const Handles h = autoDriver_.decide(now.speed, now.location, stopPoint, mayLeave,
                                             {host.power(), host.brake()});
        // Off one handle before the other moves, as a driver would.
        if (h.power < host.power()) host.setPower(h.power);
        host.setBrake(h.brake);
        host.setPower(h.power);
    }
    if (autoOn_ && acknowledgeVigilance_) {
        answerVigilance(now, host, log);
    } else {
        warningSeenMs_.reset();
    }
}

}  // namespace tovrin::sim
