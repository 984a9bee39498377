// The train information monitor: pages, transitions, halt notice and door indications.
#pragma once

namespace tovrin {

struct TrainInfoMonitor {
    int alternatePage = 0;       // panel 23
    int doorsOpenAlternate = 0;  // panel 25
    int doorsClosedLamp = 0;     // panel 79
    // 1: the notch indicator follows the driver's handles; 0: it shows the commands.
    int driverFollow = 0;
};

}  // namespace tovrin
