// Loads a plug-in library file by path and calls its sixteen exports with typed records,
// the way the host does. Used by the end-to-end tests and the scenario simulator.
#pragma once

#include <string>

#include "frame/host_types.h"

namespace tovrin::host {

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loads the file (a UTF-8 path, on Windows too) and resolves every export. On failure returns
    // false and leaves the reason in error(); nothing stays loaded.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }

    void load() const { exports_.load(); }
    void dispose() const { exports_.dispose(); }
    int getPluginVersion() const { return exports_.getPluginVersion(); }
    void setVehicleSpec(const VehicleSpec& spec) const { exports_.setVehicleSpec(spec); }
    void initialize(int start) const { exports_.initialize(start); }
    HandleCommand elapse(const VehicleStateIn& state, int* panel, int* sound) const {
        return exports_.elapse(state, panel, sound);
    }
    void setPower(int notch) const { exports_.setPower(notch); }
    void setBrake(int notch) const { exports_.setBrake(notch); }
    void setReverser(int position) const { exports_.setReverser(position); }
    void keyDown(int key) const { exports_.keyDown(key); }
    void keyUp(int key) const { exports_.keyUp(key); }
    void hornBlow(int type) const { exports_.hornBlow(type); }
    void doorOpen() const { exports_.doorOpen(); }
    void doorClose() const { exports_.doorClose(); }
    void setSignal(int signal) const { exports_.setSignal(signal); }
    void setBeaconData(const BeaconData& beacon) const { exports_.setBeaconData(beacon); }

    // Export names, in the host's order.
    static const char* const kExportNames[16];

private:
    struct Exports {
        void(TOVRIN_CALL* load)() = nullptr;
        void(TOVRIN_CALL* dispose)() = nullptr;
        int(TOVRIN_CALL* getPluginVersion)() = nullptr;
        void(TOVRIN_CALL* setVehicleSpec)(VehicleSpec) = nullptr;
        void(TOVRIN_CALL* initialize)(int) = nullptr;
        HandleCommand(TOVRIN_CALL* elapse)(VehicleStateIn, int*, int*) = nullptr;
        void(TOVRIN_CALL* setPower)(int) = nullptr;
        void(TOVRIN_CALL* setBrake)(int) = nullptr;
        void(TOVRIN_CALL* setReverser)(int) = nullptr;
        void(TOVRIN_CALL* keyDown)(int) = nullptr;
        void(TOVRIN_CALL* keyUp)(int) = nullptr;
        void(TOVRIN_CALL* hornBlow)(int) = nullptr;
        void(TOVRIN_CALL* doorOpen)() = nullptr;
        void(TOVRIN_CALL* doorClose)() = nullptr;
        void(TOVRIN_CALL* setSignal)(int) = nullptr;
        void(TOVRIN_CALL* setBeaconData)(BeaconData) = nullptr;
    };

    void* handle_ = nullptr;
    Exports exports_;
    std::string error_;
};

}  // namespace tovrin::host
