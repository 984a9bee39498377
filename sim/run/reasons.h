// Why the plug-in's commands differ from the driver's handles, read from what the cab shows:
// the panel lamps and sound commands of the frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/host_types.h"

namespace tovrin::sim {

enum Reason : std::uint32_t {
    kNoProtection = 1u << 0,
    kVigilance = 1u << 1,
    kAtcInvalidCode = 1u << 2,
    kAtcStopPattern = 1u << 3,
    kAtcEmergency = 1u << 4,
    kAtcNoSelection = 1u << 5,
    kPatternAtsEmergency = 1u << 6,
    kSpeedCheckAtsEmergency = 1u << 7,
    kPatternAtsService = 1u << 8,
    kSpeedCheckAtsService = 1u << 9,
    kAtcFullService = 1u << 10,
    kAtcHalfBrake = 1u << 11,
    kTasc = 1u << 12,
    kAto = 1u << 13,
    kAtoOrTascBrake = 1u << 14,
    kStandstillButton = 1u << 15,
    kRollAwayBrake = 1u << 16,
    kDoorsOpen = 1u << 17,
    kUnexplained = 1u << 18,
};

struct HandlePositions {
    int power;
    int brake;
    int brakeNotches;  // highest service notch; brakeNotches + 1 is the emergency notch
    bool doorsClosed;
};

// The reasons the outputs give for the commands; kUnexplained when nothing lit explains them.
std::uint32_t interventionReasons(const int* panel, const int* sound, const HandleCommand& command,
                                  const HandlePositions& handles);

// Readable names, in the order of the enumeration.
std::vector<std::string> reasonNames(std::uint32_t reasons);

}  // namespace tovrin::sim
