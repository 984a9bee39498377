#include "run/auto_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovrin::sim {
namespace {

// km/h/s by which the deceleration needed must exceed the held notch's before the handle goes
// to a stronger notch: the brake cylinder fills with a lag, so that just after a notch change
// the need rises a little above what the notch will give once it has built up.
constexpr double kNotchBand = 0.2;

// Under a limit it holds this much less (km/h), so that its overshoot when the power comes
// off and its aim for a lower limit stay at or under the limit itself.
constexpr double kLimitMargin = 2.0;
// And it aims to be down to the lower limit this far (m) before the limit starts.
constexpr double kLimitLead = 5.0;

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

double underLimit(const std::optional<double>& kmh) {
    if (!kmh) return kNoLimit;
    return std::max(*kmh - kLimitMargin, std::min(*kmh, 1.0));
}

}  // namespace

int AutoDriver::brakeFor(double deceleration) const {
    const int n = train_.settings().brakeNotches;
    for (int b = 1; b <= n; ++b) {
        if (train_.notchDeceleration(b) >= deceleration) return b;
    }
    return n;
}

int AutoDriver::keepOrChangeNotch(double need, int current) const {
    const int cur = std::clamp(current, 0, train_.settings().brakeNotches);
    const int wanted = need <= 0.0 ? 0 : brakeFor(need);
    // A lower notch that is enough: the train braking harder than needed makes the need fall,
    // so the handle only comes back, one notch after the other, as a driver eases the brake.
    if (wanted < cur) return wanted;
    const double held = cur == 0 ? 0.0 : train_.notchDeceleration(cur);
    if (wanted > cur && need > held + kNotchBand) return wanted;
    return cur;
}

double AutoDriver::holdSpeed(double location) const {
    // The limit in force at the front: the last one at or behind it.
    const auto it = std::upper_bound(limits_.begin(), limits_.end(), location,
                                     [](double x, const LimitStep& l) { return x < l.position; });
    const double limit = it == limits_.begin() ? kNoLimit : underLimit(std::prev(it)->kmh);
    return std::min(settings_.speed, limit);
}

AutoDriver::LimitAhead AutoDriver::limitsAhead(double v, double location) const {
    LimitAhead out;
    const double a = settings_.planDeceleration;
    auto it = std::upper_bound(limits_.begin(), limits_.end(), location,
                               [](double x, const LimitStep& l) { return x < l.position; });
    for (; it != limits_.end(); ++it) {
        // Further on than a stop from this speed needs: nothing to do yet.
        const double left = it->position - location - kLimitLead;
        if (left > v * v / (7.2 * a) + 200.0) break;
        if (!it->kmh) continue;  // the end of a limit asks nothing
        const double aim = std::min(underLimit(it->kmh), settings_.speed);
        const double curve = std::sqrt(aim * aim + 7.2 * a * std::max(left, 0.0));
        out.cap = std::min(out.cap, curve - 3.0);
        if (v <= aim) continue;
        // At the lead point already: the full brake only when over the limit itself; within
        // the margin it coasts on, and holding the speed under the limit takes over past it.
        const double need = left > 0.1     ? (v * v - aim * aim) / 7.2 / left - train_.resistance(v)
                            : v > *it->kmh ? 99.0
                                           : 0.0;
        const bool due = brakingForLimit_ == it->position || v >= curve - 1.5 || need >= a * 0.9;
        if (due && (!out.brakeFor || need > out.need)) {
            out.need = need;
            out.brakeFor = it->position;
        }
    }
    return out;
}

Handles AutoDriver::decide(double speed, double location, std::optional<double> stopPoint,
                           bool doorsClosed, const Handles& current) {
    const int fullService = train_.settings().brakeNotches;
    if (!doorsClosed) {
        brakingFor_.reset();
        brakingForLimit_.reset();
        return {0, fullService};
    }
    const double v = std::fabs(speed);
    const int heldBrake = current.power > 0 ? 0 : current.brake;
    double target = holdSpeed(location);
    const LimitAhead ahead = limitsAhead(v, location);
    brakingForLimit_ = ahead.brakeFor;
    target = std::min(target, ahead.cap);
    const int limitBrake = ahead.brakeFor ? keepOrChangeNotch(ahead.need, heldBrake) : 0;
    if (stopPoint != brakingFor_) brakingFor_.reset();
    if (stopPoint) {
        // Aim a little short: the highest service notch from 0.4 m before the point stops the
        // crawl at the end of the approach just short of it.
        const double left = *stopPoint - location - 0.1;
        if (left <= 0.3) return {0, fullService};
        const double curve = std::sqrt(7.2 * settings_.planDeceleration * left);
        // Deceleration needed from here, on top of the running resistance.
        const double need = v * v / 7.2 / left - train_.resistance(v);
        if (brakingFor_ && v == 0.0) {
            // Stood short of the point: start again from the stand.
            brakingFor_.reset();
        } else if (!brakingFor_ && v > 0.0 &&
                   (v >= curve - 1.5 || need >= settings_.planDeceleration * 0.9)) {
            brakingFor_ = stopPoint;
        }
        // Once braking for the stop it stays on the brake (or coasts) to the stand.
        if (brakingFor_) return {0, std::max(keepOrChangeNotch(need, heldBrake), limitBrake)};
        target = std::min(target, curve - 3.0);
        if (target < 8.0) target = std::min(settings_.speed, 8.0);
    }
    // Down to a lower limit ahead on the brake, as to a stop.
    if (ahead.brakeFor) return {0, limitBrake};
    if (v < target - 6.0) return {train_.settings().powerNotches, 0};
    // Keep powering up to the target once started, so the notch does not flicker.
    if (v < target - 1.5 || (current.power > 0 && v < target - 0.3))
        return {std::max(1, train_.settings().powerNotches / 2), 0};
    if (v > target + 4.0) return {0, std::max(1, brakeFor(1.5))};
    if (v > target + 1.5) return {0, 1};
    return {0, 0};
}

}  // namespace tovrin::sim
