// TASC: brakes the train to the stop point announced by the line.
#pragma once

namespace tovrin {

struct Tasc {
    bool isActive = false;
    bool braking = false;
    int notch = 0;  // requested brake notch
};

}  // namespace tovrin
