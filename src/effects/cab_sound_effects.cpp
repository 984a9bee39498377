/*
 * Resets and latches the cab's sound cues that belong to no protection device. onInitialize writes
 * stop straight into outputs so those sounds stop at once, and endOfFrame latches every member in
 * declaration order.
 */
#include "effects/cab_sound_effects.h"

namespace tovrin {

void CabSoundEffects::onInitialize() {
    key0Loop = kSoundStop;
    haltChimes.reset();
    keyAndEmergencyCues.key7ReleaseCue.output = kSoundStop;
    keyAndEmergencyCues.key7Loop = kSoundStop;
    keyAndEmergencyCues.emergencyMovingCue.output = kSoundStop;
    doorChime.reset();
}

void CabSoundEffects::endOfFrame() {
    brakeAirCues.endOfFrame();
    keyAndEmergencyCues.endOfFrame();
    airNoise.endOfFrame();
    doorChime.endOfFrame();
    haltChimes.endOfFrame();
    twoStageSounds.endOfFrame();
    currentEdgeCues.endOfFrame();
    lowSpeedCue.endOfFrame();
}

}  // namespace tovrin
