// The cab's sound cues that belong to no protection device.
#pragma once

namespace tovrin {

// Brake-release air sounds; also holds the brake at notch 4 after an emergency release.
struct BrakeAirCues {
    bool emergencyReleaseHold = false;
};

struct CabSoundEffects {
    BrakeAirCues brakeAirCues;
};

}  // namespace tovrin
