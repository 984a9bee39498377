// The simulator's train: a point mass moved by the commands the plug-in returns, with brake
// cylinder, main reservoir and motor current models simple enough to follow by hand.
#pragma once

#include "scenario/scenario.h"

namespace tovrin::sim {

struct TrainState {
    double location = 0.0;  // m, the front of the train
    double speed = 0.0;     // km/h, signed: negative runs backwards
    double bcPressure = 0.0;
    double mrPressure = 0.0;
    double sapPressure = 0.0;
    double current = 0.0;  // A, negative while regenerating
    bool compressorOn = false;
};

class TrainDynamics {
  public:
    TrainDynamics(const TrainSettings& settings, const StartSettings& start);

    // Advances dtS seconds under the given commands (brake notch, power notch, reverser).
    void step(double dtS, int brake, int power, int reverser);

    const TrainState& state() const { return s_; }
    // Deceleration (km/h/s) of a brake notch once its cylinder pressure has built up.
    double notchDeceleration(int brake) const;
    // Acceleration (km/h/s) of a power notch at a speed, before resistance.
    double tractionAcceleration(int power, double speed) const;
    double resistance(double speed) const;
    const TrainSettings& settings() const { return settings_; }

  private:
    double bcTarget(int brake) const;

    TrainSettings settings_;
    TrainState s_;
    double decelPerKpa_;
};

}  // namespace tovrin::sim
