// A short drive through the built plug-in: copies the library beside its own Ats.ini in a
// temporary folder, loads it like a host, and prints the handle commands of every frame.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <algorithm>
#include <unistd.h>

#include "plugin_library.h"

namespace fs = std::filesystem;

// The library comes from the first argument or a build-time default, and is copied into a fresh
// folder so it sits beside the Ats.ini written there.
int main(int argc, char** argv) {
    const fs::path source = argc > 1 ? fs::path(argv[1]) : fs::path(TOVRIN_DEFAULT_PLUGIN);
    // The process id in the folder name keeps concurrent runs from sharing one folder.
    const fs::path dir = fs::temp_directory_path() / ("tovrin-demo-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path lib = dir / source.filename();
    fs::copy_file(source, lib, fs::copy_options::overwrite_existing);
    std::ofstream(dir / "Ats.ini") << "[FileVersion]\nValue=50\n[Hoan]\nInitialState=1\n";

    tovrin::host::PluginLibrary plugin;
    // Every early exit removes the temporary folder before returning 1.
    if (!plugin.open(lib.string())) {
        std::fprintf(stderr, "tovrin-demo: %s\n", plugin.error().c_str());
        fs::remove_all(dir);
        return 1;
    }
    plugin.load();
    if (plugin.getPluginVersion() != tovrin::kInterfaceVersion) {
        std::fprintf(stderr, "tovrin-demo: %s is not a plug-in of interface 0x20000\n",
                     source.c_str());
        fs::remove_all(dir);
        return 1;
    }
    // Brake at notch 8, reverser forward and doors closed leave the train standing until frame 5
    // releases the brake.
    plugin.setVehicleSpec({8, 5, 0, 0, 6});
    plugin.initialize(0);
    plugin.setBrake(8);
    plugin.setReverser(1);
    plugin.doorClose();

    int panel[256] = {};
    int sound[256] = {};
    double speed = 0.0;
    double location = 0.0;
    std::printf("frame  time_ms  speed_kmh  brake  power  reverser  const_speed\n");
    for (int frame = 0; frame < 60; ++frame) {
        const int time = 36000000 + frame * 100;
        // Each frame is 100 ms, so the brake is released at 0.5 s, power 4 runs from frame 6 to
        // 39, and brake 4 is applied from frame 42.
        if (frame == 5) plugin.setBrake(0);
        if (frame == 6) plugin.setPower(4);
        if (frame == 40) plugin.setPower(0);
        if (frame == 42) plugin.setBrake(4);
        const tovrin::VehicleStateIn state{location, static_cast<float>(speed), time, 0, 800, 0, 0, 0, 0};
        const tovrin::HandleCommand cmd = plugin.elapse(state, panel, sound);
        std::printf("%5d  %7d  %9.1f  %5d  %5d  %8d  %11d\n", frame, time, speed, cmd.brake,
                    cmd.power, cmd.reverser, cmd.constantSpeed);
        // A crude train: 0.75 km/h/s per power notch, 1 km/h/s per brake notch.
        const double accel = 0.75 * cmd.power - 1.0 * cmd.brake;
        // Speed never goes negative; if the commands follow the handles, power 4 gives 3 km/h/s,
        // i.e. 0.3 km/h per frame.
        speed = std::max(0.0, speed + accel * 0.1);
        // Location advances with the speed just updated, not the speed sent in this frame.
        location += speed / 3.6 * 0.1;
    }
    // The plugin is disposed before the library is closed, then the folder is removed.
    plugin.dispose();
    plugin.close();
    fs::remove_all(dir);
    return 0;
}
