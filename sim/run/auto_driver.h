// A simple automatic driver so that a scenario can be short: it holds a speed with the
// power and brake handles and brakes to stop at the next station's stop point.
#pragma once

#include <optional>

#include "run/train_dynamics.h"
#include "scenario/scenario.h"

namespace tovrin::sim {

struct Handles {
    int power = 0;
    int brake = 0;
};

class AutoDriver {
  public:
    AutoDriver(const AutoDriverSettings& settings, const TrainDynamics& train)
        : settings_(settings), train_(train) {}

    // Handles for this moment. stopPoint: the stop point ahead the driver must stop at, if any.
    // doorsClosed: the train may leave. current: the handles as they stand. Remembers whether
    // it is braking for a stop, so that it keeps braking for it until the stand.
    Handles decide(double speed, double location, std::optional<double> stopPoint, bool doorsClosed,
                   const Handles& current);

  private:
    // The lowest service notch whose deceleration reaches the one asked for.
    int brakeFor(double deceleration) const;
    // The notch for the deceleration still needed on an approach: down as soon as a lower
    // notch is enough, up only when the held one is clearly too weak.
    int keepOrChangeNotch(double need, int current) const;

    AutoDriverSettings settings_;
    const TrainDynamics& train_;
    std::optional<double> brakingFor_;  // the stop point of the approach under way
};

}  // namespace tovrin::sim
