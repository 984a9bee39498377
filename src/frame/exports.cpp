// The sixteen entry points the host calls. Each forwards to the one Plugin instance.
#include "frame/host_types.h"
#include "frame/plugin.h"
#include "platform/platform.h"

#if defined(_WIN32)
// exports.def names the exports: without decoration, and nothing else leaves the DLL.
#define TOVRIN_EXPORT
#else
#define TOVRIN_EXPORT __attribute__((visibility("default")))
#endif

namespace {

tovrin::Plugin& plugin() {
    static tovrin::Plugin instance;
    return instance;
}

// Library load: builds the plug-in and forms the paths beside the library before any export
// runs. Unloading the library destroys it.
struct LibraryLoad {
    LibraryLoad() {
        plugin().setLibraryFolder(tovrin::platform::libraryFolder(),
                                  tovrin::platform::pathSeparator());
    }
} const kLibraryLoad;

}  // namespace

using tovrin::BeaconData;
using tovrin::HandleCommand;
using tovrin::VehicleSpec;
using tovrin::VehicleStateIn;

extern "C" {

TOVRIN_EXPORT void TOVRIN_CALL Load() { plugin().load(); }
TOVRIN_EXPORT void TOVRIN_CALL Dispose() {}
TOVRIN_EXPORT int TOVRIN_CALL GetPluginVersion() { return tovrin::kInterfaceVersion; }
TOVRIN_EXPORT void TOVRIN_CALL SetVehicleSpec(VehicleSpec spec) { plugin().setVehicleSpec(spec); }
TOVRIN_EXPORT void TOVRIN_CALL Initialize(int /*start*/) { plugin().initialize(); }
TOVRIN_EXPORT HandleCommand TOVRIN_CALL Elapse(VehicleStateIn state, int* panel, int* sound) {
    return plugin().elapse(state, panel, sound);
}
TOVRIN_EXPORT void TOVRIN_CALL SetPower(int notch) { plugin().setPower(notch); }
TOVRIN_EXPORT void TOVRIN_CALL SetBrake(int notch) { plugin().setBrake(notch); }
TOVRIN_EXPORT void TOVRIN_CALL SetReverser(int position) { plugin().setReverser(position); }
TOVRIN_EXPORT void TOVRIN_CALL KeyDown(int key) { plugin().keyDown(key); }
TOVRIN_EXPORT void TOVRIN_CALL KeyUp(int key) { plugin().keyUp(key); }
TOVRIN_EXPORT void TOVRIN_CALL HornBlow(int type) { plugin().hornBlow(type); }
TOVRIN_EXPORT void TOVRIN_CALL DoorOpen() { plugin().doorOpen(); }
TOVRIN_EXPORT void TOVRIN_CALL DoorClose() { plugin().doorClose(); }
TOVRIN_EXPORT void TOVRIN_CALL SetSignal(int signal) { plugin().setSignal(signal); }
TOVRIN_EXPORT void TOVRIN_CALL SetBeaconData(BeaconData beacon) { plugin().setBeaconData(beacon); }

}  // extern "C"
