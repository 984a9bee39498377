// The automatic driver on a route: it is down to a lower speed limit where the limit starts,
// holds the lower of its speed and the limit, and takes its speed again after the limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "run/auto_driver.h"
#include "run/train_dynamics.h"
#include "scenario/scenario.h"
#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

// The driver's handles applied straight to the model train, at 60 frames a second, as the
// plug-in would pass them on when it does not intervene.
struct Drive {
    std::vector<double> location;
    std::vector<double> speed;

    double topSpeedBetween(double from, double to) const {
        double top = 0.0;
        for (std::size_t i = 0; i < location.size(); ++i)
            if (location[i] >= from && location[i] <= to) top = std::max(top, speed[i]);
        return top;
    }
    double lowSpeedBetween(double from, double to) const {
        double low = 1e9;
        for (std::size_t i = 0; i < location.size(); ++i)
            if (location[i] >= from && location[i] <= to) low = std::min(low, speed[i]);
        return low;
    }
    // The speed of the first frame at or past a point.
    double speedAt(double x) const {
        for (std::size_t i = 0; i < location.size(); ++i)
            if (location[i] >= x) return speed[i];
        return -1.0;
    }
};

Drive drive(const Scenario& s, const std::vector<LimitStep>& limits, double until) {
    TrainDynamics train(s.train, s.start);
    AutoDriver driver(s.autoDriver, train, limits);
    Handles h{0, 0};
    Drive d;
    for (int frame = 0; frame < 60 * 1200 && train.state().location < until; ++frame) {
        h = driver.decide(train.state().speed, train.state().location, std::nullopt, true, h);
        train.step(1.0 / 60.0, h.brake, h.power, 1);
        d.location.push_back(train.state().location);
        d.speed.push_back(train.state().speed);
    }
    return d;
}

TEST(RouteAutoDriver, IsDownToALowerLimitWhereItStartsAndHoldsIt) {
    const Scenario s = parseScenario(R"(
[train]
brake_notches = 8
power_notches = 5
power_acceleration = 3.0
brake_deceleration = 4.0
[auto_driver]
speed = 90
)",
                                     "limits.toml");
    // A cases' table: the limit in force before, the lower one and its stretch.
    struct Case {
        std::optional<double> before;
        double lower;
        double from, to;
    };
    const Case cases[] = {
        {std::nullopt, 40.0, 1500.0, 2200.0},  // from the driver's own 90 km/h
        {70.0, 25.0, 1800.0, 2300.0},          // from one limit to a much lower one
        {80.0, 60.0, 1200.0, 2000.0},          // a small step down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lower);
        const std::vector<LimitStep> limits = {
            {0.0, c.before}, {c.from, c.lower}, {c.to, std::nullopt}};
        const Drive d = drive(s, limits, c.to + 1500.0);
        const double cruise = std::min(90.0, c.before.value_or(90.0));
        // Up to its speed, under the limit before, ahead of the braking.
        EXPECT_LE(d.topSpeedBetween(0.0, c.from), cruise);
        EXPECT_GT(d.speedAt(c.from - 600.0), cruise - 5.0);
        // At or under the lower limit where it starts and all through it, and not crawling.
        EXPECT_LE(d.speedAt(c.from), c.lower);
        EXPECT_LE(d.topSpeedBetween(c.from, c.to), c.lower);
        EXPECT_GT(d.lowSpeedBetween(c.from + 100.0, c.to), c.lower - 6.0);
        // Its own speed again after the limit.
        EXPECT_GT(d.topSpeedBetween(c.to, c.to + 1500.0), 85.0);
    }
}

TEST(RouteAutoDriver, KeepsUnderALimitThatStartsWhereItIsAlready) {
    const Scenario s =
        parseScenario(test::scenarioText("[auto_driver]\nspeed = 100\n"), "limit_at_start.toml");
    const Drive d = drive(s, {{0.0, 45.0}, {3000.0, 30.0}}, 4000.0);
    EXPECT_LE(d.topSpeedBetween(0.0, 3000.0), 45.0);
    EXPECT_GT(d.speedAt(2000.0), 40.0);
    EXPECT_LE(d.topSpeedBetween(3000.0, 4000.0), 30.0);
}

}  // namespace
}  // namespace tovrin::sim
