// A simple automatic driver so that a scenario can be short: it holds a speed with the
// power and brake handles, keeps to the route's speed limits and brakes to stop at the next
// station's stop point.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "run/train_dynamics.h"
#include "scenario/scenario.h"

namespace tovrin::sim {

struct Handles {
    int power = 0;
    int brake = 0;
};

// A speed limit from a point on, in km/h; none: no limit from there.
struct LimitStep {
    double position = 0.0;
    std::optional<double> kmh;
};

class AutoDriver {
  public:
    // limits: ascending by position (a route's); none before the first.
    AutoDriver(const AutoDriverSettings& settings, const TrainDynamics& train,
               std::vector<LimitStep> limits = {})
        : settings_(settings), train_(train), limits_(std::move(limits)) {}

    // Handles for this moment. stopPoint: the stop point ahead the driver must stop at, if any.
    // doorsClosed: the train may leave. current: the handles as they stand. Remembers whether
    // it is braking for a stop or a lower limit, so that it keeps braking until the stand or
    // until it is down to the limit.
    Handles decide(double speed, double location, std::optional<double> stopPoint, bool doorsClosed,
                   const Handles& current);

    // The speed it holds at a location: its own, or less where a limit is lower.
    double holdSpeed(double location) const;

  private:
    // The lowest service notch whose deceleration reaches the one asked for.
    int brakeFor(double deceleration) const;
    // The notch for the deceleration still needed on an approach: down as soon as a lower
    // notch is enough, up only when the held one is clearly too weak.
    int keepOrChangeNotch(double need, int current) const;

    // What the lower limits ahead ask of the train at this speed and location.
    struct LimitAhead {
        double cap = std::numeric_limits<double>::infinity();  // the highest speed now
        double need = 0.0;               // deceleration needed for the most demanding one
        std::optional<double> brakeFor;  // its position, when braking for it is due
    };
    LimitAhead limitsAhead(double v, double location) const;

    AutoDriverSettings settings_;
    const TrainDynamics& train_;
    std::vector<LimitStep> limits_;
    std::optional<double> brakingFor_;       // the stop point of the approach under way
    std::optional<double> brakingForLimit_;  // the limit braked down to, by its position
};

}  // namespace tovrin::sim
