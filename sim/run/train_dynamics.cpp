#include "run/train_dynamics.h"

#include <algorithm>
#include <cmath>

namespace tovrin::sim {
namespace {

// Fraction of the way a first-order lag moves towards its target in dt.
double lagFactor(double dtS, double timeConstantS) {
    return timeConstantS <= 0.0 ? 1.0 : 1.0 - std::exp(-dtS / timeConstantS);
}

}  // namespace

TrainDynamics::TrainDynamics(const TrainSettings& settings, const StartSettings& start)
    : settings_(settings),
      decelPerKpa_(settings.brakeDeceleration.back() / settings.bcFullService) {
    s_.location = start.location;
    s_.speed = start.speed;
    const int brake = start.brake < 0 ? settings.brakeNotches + 1 : start.brake;
    s_.bcPressure = bcTarget(brake);
    s_.sapPressure = s_.bcPressure;
    s_.mrPressure = settings.mrHigh;
}

double TrainDynamics::bcTarget(int brake) const {
    if (brake <= 0) return 0.0;
    if (brake > settings_.brakeNotches) return settings_.emergencyDeceleration / decelPerKpa_;
    return settings_.brakeDeceleration[static_cast<std::size_t>(brake - 1)] / decelPerKpa_;
}

double TrainDynamics::notchDeceleration(int brake) const { return bcTarget(brake) * decelPerKpa_; }

double TrainDynamics::tractionAcceleration(int power, double speed) const {
    if (power <= 0) return 0.0;
    const int notch = std::min(power, settings_.powerNotches);
    const double a = settings_.powerAcceleration[static_cast<std::size_t>(notch - 1)];
    const double v = std::fabs(speed);
    return v <= settings_.balanceSpeed ? a : a * settings_.balanceSpeed / v;
}

double TrainDynamics::resistance(double speed) const {
    const double v = std::fabs(speed);
    return settings_.resistanceA + settings_.resistanceB * v + settings_.resistanceC * v * v;
}

void TrainDynamics::step(double dtS, int brake, int power, int reverser) {
    // Brake cylinder follows the command with a lag; the straight-air pipe carries the
    // command itself.
    const double target = bcTarget(brake);
    const double oldBc = s_.bcPressure;
    s_.bcPressure += (target - oldBc) * lagFactor(dtS, settings_.bcTimeConstant);
    s_.sapPressure = target;

    // Main reservoir: filling the cylinders takes air; the compressor cycles between its
    // cut-in and cut-out pressures.
    s_.mrPressure -= settings_.airUse * std::max(0.0, s_.bcPressure - oldBc);
    if (s_.mrPressure < settings_.mrLow) s_.compressorOn = true;
    if (s_.compressorOn) s_.mrPressure += settings_.compressorRate * dtS;
    if (s_.mrPressure >= settings_.mrHigh) {
        s_.mrPressure = settings_.mrHigh;
        s_.compressorOn = false;
    }

    // Traction only with a direction chosen and no brake commanded.
    const bool powering = power > 0 && reverser != 0 && brake <= 0;
    const double traction =
        powering ? tractionAcceleration(power, s_.speed) * (reverser > 0 ? 1 : -1) : 0.0;
    const double opposing = resistance(s_.speed) + s_.bcPressure * decelPerKpa_;

    const double v0 = s_.speed;
    double v1;
    if (v0 == 0.0) {
        // Standing: the train moves only when traction overcomes brake and resistance.
        const double net = std::fabs(traction) - opposing;
        v1 = net > 0.0 ? std::copysign(net * dtS, traction) : 0.0;
    } else {
        v1 = v0 + (traction - std::copysign(opposing, v0)) * dtS;
        // Brakes and resistance stop the train; they never drive it the other way.
        if ((v0 > 0.0 && v1 < 0.0 && traction >= 0.0) || (v0 < 0.0 && v1 > 0.0 && traction <= 0.0))
            v1 = 0.0;
    }
    s_.location += (v0 + v1) * 0.5 / 3.6 * dtS;
    s_.speed = v1;

    // Motor current: drawn while powering, returned while braking electrically at speed.
    double currentTarget = 0.0;
    if (powering) {
        currentTarget = settings_.currentPerNotch * std::min(power, settings_.powerNotches) *
                        std::min(1.0, settings_.balanceSpeed / std::max(std::fabs(v1), 1e-9));
    } else if (brake > 0 && brake <= settings_.brakeNotches &&
               std::fabs(v1) > settings_.regenMinSpeed) {
        currentTarget = -settings_.regenCurrentPerNotch * brake;
    }
    s_.current += (currentTarget - s_.current) * lagFactor(dtS, settings_.currentTimeConstant);
    if (std::fabs(s_.current) < 0.05 && currentTarget == 0.0) s_.current = 0.0;
}

}  // namespace tovrin::sim
