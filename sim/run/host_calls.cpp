#include "run/host_calls.h"

namespace tovrin::sim {

void HostCalls::start(const StartSettings& start) {
    const TrainSettings& t = train_;
    plugin_.setVehicleSpec({t.brakeNotches, t.powerNotches, t.atsNotch, t.b67Notch, t.cars});
    brake_ = start.brake < 0 ? emergency_ : start.brake;
    // The host tells the plug-in where the brake handle starts: 1 on the emergency notch,
    // 0 on a service notch, 2 released.
    plugin_.initialize(brake_ >= emergency_ ? 1 : brake_ > 0 ? 0 : 2);
    power_ = start.power;
    reverser_ = start.reverser;
    plugin_.setPower(power_);
    plugin_.setBrake(brake_);
    plugin_.setReverser(reverser_);
}

void HostCalls::setPower(int notch) {
    if (notch == power_) return;
    power_ = notch;
    plugin_.setPower(notch);
}

void HostCalls::setBrake(int notch) {
    if (notch == brake_) return;
    brake_ = notch;
    plugin_.setBrake(notch);
}

void HostCalls::setReverser(int position) {
    if (position == reverser_) return;
    reverser_ = position;
    plugin_.setReverser(position);
}

HandleCommand HostCalls::elapse(const TrainState& st, std::int32_t timeMs) {
    // The host hands over the equalising reservoir and brake pipe pressures too; the plug-in
    // does not read them.
    const VehicleStateIn in{st.location,
                            static_cast<float>(st.speed),
                            timeMs,
                            static_cast<float>(st.bcPressure),
                            static_cast<float>(st.mrPressure),
                            490.0f,
                            490.0f,
                            static_cast<float>(st.sapPressure),
                            static_cast<float>(st.current)};
    return plugin_.elapse(in, panel_.data(), sound_.data());
}

}  // namespace tovrin::sim
