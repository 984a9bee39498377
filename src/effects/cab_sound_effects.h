// The cab's sound cues that belong to no protection device.
#pragma once

#include "common/sound_command.h"
#include "effects/brake_air_cues.h"
#include "effects/event_sound_cues.h"

namespace tovrin {

// Members in the order the end of frame latches them.
struct CabSoundEffects {
    int key0Loop = kSoundUnchanged;  // sound 6, written directly: loops while key 0 is held
    BrakeAirCues brakeAirCues;
    KeyAndEmergencyCues keyAndEmergencyCues;
    AirNoise airNoise;
    DoorChime doorChime;
    HaltChimes haltChimes;
    TwoStageSounds twoStageSounds;
    CurrentEdgeCues currentEdgeCues;
    LowSpeedCue lowSpeedCue;

    // A run starts: the loops stop and the chimes are disarmed; the brake and air cues and
    // the two-stage device keep their state.
    void onInitialize();
    // Hands every slot's value to its output once and clears the slot.
    void endOfFrame();
};

}  // namespace tovrin
