#include "run/auto_driver.h"

#include <algorithm>
#include <cmath>

namespace tovrin::sim {

int AutoDriver::brakeFor(double deceleration) const {
    const int n = train_.settings().brakeNotches;
    for (int b = 1; b <= n; ++b) {
        if (train_.notchDeceleration(b) >= deceleration) return b;
    }
    return n;
}

Handles AutoDriver::decide(double speed, double location, std::optional<double> stopPoint,
                           bool doorsClosed, const Handles& current) const {
    const int fullService = train_.settings().brakeNotches;
    if (!doorsClosed) return {0, fullService};
    const double v = std::fabs(speed);
    double target = settings_.speed;
    if (stopPoint) {
        // Aim a little short so that the last notch change still lands on the point.
        const double left = *stopPoint - location - 0.3;
        if (left <= 0.5) return {0, fullService};
        const double curve = std::sqrt(7.2 * settings_.planDeceleration * left);
        // Deceleration needed from here, on top of the running resistance.
        const double need = v * v / 7.2 / left - train_.resistance(v);
        if (v > 0.0 && (v >= curve - 0.5 || need >= settings_.planDeceleration * 0.9)) {
            return {0, std::max(1, brakeFor(need))};
        }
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
