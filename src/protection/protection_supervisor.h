// The owner of the train-protection and driver-assistance devices: decides which of them are
// in charge and holds the alarm outputs they share.
#pragma once

#include "protection/atc.h"
#include "protection/ato.h"
#include "protection/pattern_ats.h"
#include "protection/speed_check_ats.h"
#include "protection/tasc.h"

namespace tovrin {

// Bits of activeSystems.
inline constexpr int kSystemAtc = 1;
inline constexpr int kSystemPatternAts = 2;
inline constexpr int kSystemSpeedCheckAts = 4;

struct ProtectionSupervisor {
    int protectionMode = 1;
    int activeSystems = 0;
    int brakeLamp = 0;  // panel 12
    int alarmBell = 0;  // sound 0

    Atc atc;
    PatternAts patternAts;
    SpeedCheckAts speedCheckAts;
    Tasc tasc;
    Ato ato;
};

}  // namespace tovrin
