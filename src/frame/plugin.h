// The whole plug-in: one aggregate that owns every device by value, with one operation per
// host call. The exports hold a single instance; tests build their own.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "cab/cab_state.h"
#include "cab/eb_vigilance.h"
#include "common/event_log.h"
#include "common/vehicle_state.h"
#include "effects/cab_sound_effects.h"
#include "frame/host_types.h"
#include "frame/plugin_config.h"
#include "monitor/train_info_monitor.h"
#include "protection/protection_supervisor.h"

namespace tovrin {

class Plugin {
public:
    // Library-load state. The random source is seeded from the calendar clock.
    Plugin();
    // Library-load state with a fixed random seed, for tests and reproducible runs.
    explicit Plugin(std::uint32_t randomSeed);

    // Folder of the library; forms the paths of Ats.ini and debug.log. Empty: no file.
    void setLibraryFolder(const std::string& folder, char separator);

    // Host calls.
    void load();
    void setVehicleSpec(const VehicleSpec& spec);
    void initialize();
    HandleCommand elapse(const VehicleStateIn& in, int* panel, int* sound);
    void setPower(int notch);
    void setBrake(int notch);
    void setReverser(int position);
    void keyDown(int key);
    void keyUp(int key);
    void hornBlow(int type);
    void doorOpen();
    void doorClose();
    void setSignal(int signal);
    void setBeaconData(const BeaconData& beacon);

    // Load's settings step on its own: takes a config read elsewhere (tests give it directly)
    // and makes each device's settings from it.
    void applyConfig(const PluginConfig& c);

    VehicleState vehicle;
    PluginConfig config;  // as read at Load; the devices run on the settings made from it
    HandleCommand handleCommands{};
    FrameCounter frame;
    int keyGuard = 0;
    int panelToggleSwitch = 1;  // panel 21

    CabState cab;
    ToggleSwitch key15Switch;  // panel 7, sound 35
    EventLog log;
    ProtectionSupervisor supervisor;
    TrainInfoMonitor monitor;
    CabSoundEffects sounds;
    EbVigilance vigilance;
    std::mt19937 random;

    std::string configPath;
    std::string logPath;

private:
    void takeVehicleValues(const VehicleStateIn& in);
    void updateMonitorDoorsClosed();
    void endOfFrame();
    MonitorInputs monitorInputs();
};

}  // namespace tovrin
