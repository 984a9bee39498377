// A stand-in plug-in for the simulator's own tests: it records every call it receives in the
// file named by TOVRIN_FAKE_LOG, passes the driver's handles through, and can be told to
// answer another interface version (TOVRIN_FAKE_VERSION) or to brake like a pattern ATS above
// a speed (TOVRIN_FAKE_BRAKE_ABOVE, km/h).
#include <cstdio>
#include <cstdlib>

#include "frame/host_types.h"

#if defined(_WIN32)
// extern "C" keeps the names unmangled, so the host can look each one up by its plain name.
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using tovrin::BeaconData;
using tovrin::HandleCommand;
using tovrin::VehicleSpec;
using tovrin::VehicleStateIn;

namespace {

// Opened in Load and closed in Dispose; while it is null, note writes nothing.
std::FILE* logFile = nullptr;
// The last handle positions the host sent, given back from Elapse.
int powerHandle = 0;
int brakeHandle = 0;
int reverser = 0;
int brakeNotches = 0;
// Starts false, so reverser and power stay at 0 until the host calls DoorClose.
bool doorsClosed = false;
// A negative value leaves the braking off; Load sets it from TOVRIN_FAKE_BRAKE_ABOVE.
double brakeAbove = -1.0;
// Latched across frames: it turns on above brakeAbove + 5 and off below brakeAbove - 5, and
// between those it keeps its last state.
bool braking = false;

void note(const char* line) {
    if (logFile == nullptr) return;
    std::fputs(line, logFile);
    std::fputc('\n', logFile);
    // Flushes after every line, so the log can be read even if the process stops without calling
    // Dispose.
    std::fflush(logFile);
}

// One call with its arguments, formatted.
template <typename... Args>
void note(const char* format, Args... args) {
    // A line longer than 255 characters is cut off by snprintf, not overflowed.
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    note(line);
}

}  // namespace

FAKE_EXPORT void TOVRIN_CALL Load() {
    // Mode "w" empties any log left over from an earlier run.
    if (const char* path = std::getenv("TOVRIN_FAKE_LOG")) logFile = std::fopen(path, "w");
    if (const char* b = std::getenv("TOVRIN_FAKE_BRAKE_ABOVE")) brakeAbove = std::atof(b);
    note("Load");
}
FAKE_EXPORT void TOVRIN_CALL Dispose() {
    note("Dispose");
    if (logFile != nullptr) std::fclose(logFile);
    logFile = nullptr;
}
FAKE_EXPORT int TOVRIN_CALL GetPluginVersion() {
    note("GetPluginVersion");
    const char* v = std::getenv("TOVRIN_FAKE_VERSION");
    // strtol with base 0 accepts hex, so "0x10000" works. Without the variable, the plug-in
    // answers the host's own version.
    return v != nullptr ? static_cast<int>(std::strtol(v, nullptr, 0)) : tovrin::kInterfaceVersion;
}
FAKE_EXPORT void TOVRIN_CALL SetVehicleSpec(VehicleSpec s) {
    // Kept so Elapse can command full service braking.
    brakeNotches = s.brakeNotches;
    note("SetVehicleSpec %d %d %d", s.brakeNotches, s.powerNotches, s.carCount);
}
FAKE_EXPORT void TOVRIN_CALL Initialize(int mode) { note("Initialize %d", mode); }
FAKE_EXPORT HandleCommand TOVRIN_CALL Elapse(VehicleStateIn s, int* panel, int* sound) {
    // Logs time, location and speed in the fixed format the host tests parse back.
    note("Elapse %d %.3f %.3f", s.time, s.location, static_cast<double>(s.speed));
    if (brakeAbove >= 0.0) {
        // With 40 km/h, braking starts above 45 and releases below 35; the intervention test
        // checks both edges.
        if (s.speed > brakeAbove + 5.0) braking = true;
        if (s.speed < brakeAbove - 5.0) braking = false;
    }
    // The panel and sound values are what the expectation tests assert. Index 255 needs arrays of
    // at least 256 entries.
    panel[41] = 2;  // a pattern ATS in charge
    panel[12] = braking ? 1 : 0;
    panel[255] = 7;
    sound[255] = 7;
    HandleCommand c{};
    // The reverser and power are sent through only with the doors closed, and power is cut while
    // braking.
    c.reverser = doorsClosed ? reverser : 0;
    c.power = doorsClosed && !braking ? powerHandle : 0;
    // While braking, the brake is raised to the full service notch, unless the driver's handle is
    // already at or above it.
    c.brake = braking && brakeHandle < brakeNotches ? brakeNotches : brakeHandle;
    return c;
}
FAKE_EXPORT void TOVRIN_CALL SetPower(int n) {
    powerHandle = n;
    note("SetPower %d", n);
}
FAKE_EXPORT void TOVRIN_CALL SetBrake(int n) {
    brakeHandle = n;
    note("SetBrake %d", n);
}
FAKE_EXPORT void TOVRIN_CALL SetReverser(int n) {
    reverser = n;
    note("SetReverser %d", n);
}
FAKE_EXPORT void TOVRIN_CALL KeyDown(int k) { note("KeyDown %d", k); }
FAKE_EXPORT void TOVRIN_CALL KeyUp(int k) { note("KeyUp %d", k); }
FAKE_EXPORT void TOVRIN_CALL HornBlow(int h) { note("HornBlow %d", h); }
FAKE_EXPORT void TOVRIN_CALL DoorOpen() {
    doorsClosed = false;
    note("DoorOpen");
}
FAKE_EXPORT void TOVRIN_CALL DoorClose() {
    doorsClosed = true;
    note("DoorClose");
}
FAKE_EXPORT void TOVRIN_CALL SetSignal(int a) { note("SetSignal %d", a); }
FAKE_EXPORT void TOVRIN_CALL SetBeaconData(BeaconData b) {
    note("SetBeaconData %d %d %g %d", b.type, b.signal, static_cast<double>(b.distance),
         b.optional);
}
