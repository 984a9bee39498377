// Speed-check ATS: check speeds set by beacons, with a continuous check and a stop check.
#pragma once

namespace tovrin {

struct SpeedCheckAts {
    bool emergencyBrake = false;
    bool serviceBrake = false;
};

}  // namespace tovrin
