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
    // doorsClosed: the train may leave. current: the handles as they stand.
    Handles decide(double speed, double location, std::optional<double> stopPoint, bool doorsClosed,
                   const Handles& current) const;

  private:
    int brakeFor(double deceleration) const;

    AutoDriverSettings settings_;
    const TrainDynamics& train_;
};

}  // namespace tovrin::sim
