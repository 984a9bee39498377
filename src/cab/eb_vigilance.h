// EB vigilance device: warns a driver who has not touched the controls for a minute and
// brakes if the warning goes unanswered.
#pragma once

namespace tovrin {

struct EbVigilance {
    bool emergencyBrake = false;
};

}  // namespace tovrin
