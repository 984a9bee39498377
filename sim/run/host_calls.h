// The plug-in's calls as the host makes them during a run, with what the host last told it:
// where the handles stand, whether the doors are shut, and the panel and sound arrays that
// Elapse fills. The other parts of a run call the plug-in through this alone.
#pragma once

#include <array>
#include <cstdint>

#include "plugin_library.h"
#include "run/train_dynamics.h"
#include "scenario/scenario.h"

namespace tovrin::sim {

class HostCalls {
  public:
    HostCalls(const host::PluginLibrary& plugin, const TrainSettings& train)
        : plugin_(plugin), train_(train), emergency_(train.brakeNotches + 1) {}

    // SetVehicleSpec, Initialize with the place the brake handle starts at, then the three
    // handles where the scenario starts them.
    void start(const StartSettings& start);

    // A handle call goes out only when the handle moves.
    void setPower(int notch);
    void setBrake(int notch);
    void setReverser(int position);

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
    void setBeaconData(const BeaconPlacement& b) const {
        plugin_.setBeaconData({b.type, b.signal, b.distance, b.optional});
    }
    void setSignal(int aspect) const { plugin_.setSignal(aspect); }

    // The frame's Elapse with the train's state as the host hands it over; fills panel() and
    // sound().
    HandleCommand elapse(const TrainState& train, std::int32_t timeMs);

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
