// The plug-in's calls as the host makes them in a run, with what the host last told it (the
// handles, the doors) and got back (the panel and sound arrays). Parts of a run call it here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "plugin_library.h"
#include "run/train_dynamics.h"
#include "scenario/scenario.h"

namespace tovrin::sim {

// The calls of every frame are defined in the class, so that they inline into the frame loop.
class HostCalls {
  public:
    HostCalls(const host::PluginLibrary& plugin, const TrainSettings& train)
        : plugin_(plugin), train_(train), emergency_(train.brakeNotches + 1) {}

    // SetVehicleSpec, Initialize with the place the brake handle starts at (or with the
    // route's mode for a run over a route, as the host passes it), then the three handles
    // where the run starts them.
    void start(const StartSettings& start, std::optional<int> initializeMode = std::nullopt);

    // A handle call goes out only when the handle moves.
    void setPower(int notch) {
        if (notch == power_) return;
        power_ = notch;
        plugin_.setPower(notch);
    }
    void setBrake(int notch) {
        if (notch == brake_) return;
        brake_ = notch;
        plugin_.setBrake(notch);
    }
    void setReverser(int position) {
        if (position == reverser_) return;
        reverser_ = position;
        plugin_.setReverser(position);
    }

    void openDoors() {
        plugin_.doorOpen();
        doorsClosed_ = false;
    }
    void closeDoors() {
        plugin_.doorClose();
        doorsClosed_ = true;
    }

    void keyDown(int key) const { plugin_.keyDown(key); }
    void keyUp(int key) const { plugin_.keyUp(key); }
    void hornBlow(int horn) const { plugin_.hornBlow(horn); }
    void setBeaconData(int type, int signal, float distance, int optional) const {
        plugin_.setBeaconData({type, signal, distance, optional});
    }
    void setSignal(int aspect) const { plugin_.setSignal(aspect); }

    // The frame's Elapse with the train's state as the host hands it over; fills panel() and
    // sound(). The host hands over the equalising reservoir and brake pipe pressures too; the
    // plug-in does not read them.
    HandleCommand elapse(const TrainState& st, std::int32_t timeMs) {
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

    int power() const { return power_; }
    int brake() const { return brake_; }
    int reverser() const { return reverser_; }
    bool doorsClosed() const { return doorsClosed_; }
    // The brake notch beyond the highest service notch.
    int emergencyNotch() const { return emergency_; }
    // As the last Elapse left them.
    const std::array<int, 256>& panel() const { return panel_; }
    const std::array<int, 256>& sound() const { return sound_; }

  private:
    const host::PluginLibrary& plugin_;
    const TrainSettings& train_;
    int emergency_;
    int power_ = 0;
    int brake_ = 0;
    int reverser_ = 0;
    bool doorsClosed_ = false;
    std::array<int, 256> panel_{};
    std::array<int, 256> sound_{};
};

}  // namespace tovrin::sim
