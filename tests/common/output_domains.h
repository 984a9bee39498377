// The values each output of the plug-in may take, checked after a frame: the handle commands,
// and every panel and sound index against the output registry (an index outside it must not
// be written). Shared by the fuzzer, the soak test and the hostile-input test.
#pragma once

#include <string>

#include "frame/host_types.h"

namespace tovrin::check {

inline constexpr int kArraySize = 256;     // the arrays the drivers hand to Elapse
inline constexpr int kSentinel = -424242;  // fills them before each frame: "not written"

// What the host has told the plug-in so far, as the driver tracks it. The command domains
// depend on it: the plug-in passes the driver's handles through and commands notches that
// the vehicle spec and the settings define. The spec's notch counts are kept as the plug-in
// takes them: at most 49 brake and 99 power notches, none below 0.
struct HostView {
    VehicleSpec spec{};           // the last one given (zero before any)
    int largestBrakeNotches = 0;  // largest brakeNotches of any spec given so far
    int largestPowerNotches = 0;  // largest powerNotches of any spec given so far
    int brakeHandle = 0;
    int powerHandle = 0;
    int reverser = 0;
    int atcHalfBrake = 0;  // the settings the plug-in runs on (0 before Load)
    int tendoBrake = 0;

    void vehicleSpec(const VehicleSpec& s);
};

// Checks one frame's results; panel and sound are the arrays Elapse wrote, filled with
// kSentinel before the call (null: that array is not checked). Every listed index must have
// been written, with a value in its domain, and no other. Returns an empty string when all
// holds, else one line per violation.
std::string checkFrame(const HostView& view, const HandleCommand& command, const int* panel,
                       const int* sound);

// Whether panel / sound index i is one the plug-in writes.
bool panelIndexListed(int i);
bool soundIndexListed(int i);

}  // namespace tovrin::check
