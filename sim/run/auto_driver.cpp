#include "run/auto_driver.h"

#include <algorithm>
#include <cmath>

namespace tovrin::sim {
namespace {

// km/h/s by which the deceleration needed must exceed the held notch's before the handle goes
// to a stronger notch: the brake cylinder fills with a lag, so that just after a notch change
// the need rises a little above what the notch will give once it has built up.
constexpr double kNotchBand = 0.2;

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

Handles AutoDriver::decide(double speed, double location, std::optional<double> stopPoint,
                           bool doorsClosed, const Handles& current) {
    const int fullService = train_.settings().brakeNotches;
    if (!doorsClosed) {
        brakingFor_.reset();
        return {0, fullService};
    }
    const double v = std::fabs(speed);
    double target = settings_.speed;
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
        if (brakingFor_) return {0, keepOrChangeNotch(need, current.power > 0 ? 0 : current.brake)};
        target = std::min(target, curve - 3.0);
        if (target < 8.0) target = std::min(settings_.speed, 8.0);
    }
    if (v < target - 6.0) return {train_.settings().powerNotches, 0};
    // Keep powering up to the target once started, so the notch does not flicker.
    if (v < target - 1.5 || (current.power > 0 && v < target - 0.3))
        return {std::max(1, train_.settings().powerNotches / 2), 0};
    if (v > target + 4.0) return {0, std::max(1, brakeFor(1.5))};
    if (v > target + 1.5) return {0, 1};
    return {0, 0};
}

}  // namespace tovrin::sim
