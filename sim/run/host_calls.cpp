#include "run/host_calls.h"

namespace tovrin::sim {

void HostCalls::start(const StartSettings& start, std::optional<int> initializeMode) {
    const TrainSettings& t = train_;
    plugin_.setVehicleSpec({t.brakeNotches, t.powerNotches, t.atsNotch, t.b67Notch, t.cars});
    brake_ = start.brake < 0 ? emergency_ : start.brake;
    // The host tells the plug-in where the brake handle starts: 1 on the emergency notch,
    // 0 on a service notch, 2 released.
    plugin_.initialize(initializeMode         ? *initializeMode
                       : brake_ >= emergency_ ? 1
                       : brake_ > 0           ? 0
                                              : 2);
    power_ = start.power;
    reverser_ = start.reverser;
    plugin_.setPower(power_);
    plugin_.setBrake(brake_);
    plugin_.setReverser(reverser_);
}

}  // namespace tovrin::sim
