// Pattern ATS: braking curves to the target point and to the speed restrictions ahead.
#pragma once

namespace tovrin {

struct PatternAts {
    bool emergencyBrake = false;
    bool serviceBrake = false;
};

}  // namespace tovrin
