/*
 * Turns single host events into sound cues. DoorChime schedules a chime from the door-close time,
 * with a delay the last type-1 beacon may change or suppress. HaltChimes chimes once when armed at
 * a halt beacon and again when the location reaches 100 to 110 m past it. TwoStageSounds steps a
 * device up and down, with a 2 s start sound before each stage's loop. CurrentEdgeCues reacts to
 * the motor current leaving or reaching exactly zero. Event handlers only record state; the update
 * methods compare it with the current time or location, and endOfFrame forwards to every cue.
 */
#include "effects/event_sound_cues.h"

#include <cmath>

#include "common/numeric.h"

namespace tovrin {
namespace {

// Delay used after reset, and again whenever the doors close more than kChimeBeaconReach from the
// last type-1 beacon's place.
constexpr int kDefaultChimeDelayMs = 1000;
constexpr double kChimeBeaconReach = 10.0;  // m around the type-1 beacon's location
// Width of the look-ahead window in update: the chime cue is played on each update whose window
// from time to time + 300 ms contains the due time.
constexpr int kChimeWindowMs = 300;
constexpr double kHaltWindowFrom = 100.0;  // m past the halt beacon
// Both ends are inclusive, so the window is 10 m long.
constexpr double kHaltWindowTo = 110.0;
// Length of each start sound before the loop of its stage is switched on.
constexpr int kStageStartMs = 2000;

}  // namespace

// The place is always recorded. A delay of 0 only suppresses the chime, and the previous
// chimeDelayMs stays stored.
void DoorChime::onBeacon(int delayMs, int location) {
    chimeLocation = location;
    if (delayMs == 0) {
        chimeSuppressed = true;
    } else {
        chimeSuppressed = false;
        chimeDelayMs = delayMs;
    }
}

void DoorChime::onDoorClose(double location, int time) {
    // Away from the beacon's place the usual delay applies again, also for later stops.
    if (std::fabs(static_cast<double>(chimeLocation) - location) > kChimeBeaconReach) {
        chimeSuppressed = false;
        chimeDelayMs = kDefaultChimeDelayMs;
    }
    // Example: beacon delay 1500 at place 250, doors close at 255.0 m and time 60000. The distance
    // is 5 m, which is within 10, so the chime is due at 61500.
    chimeDueTime = chimeSuppressed ? kNoChime : wrapAdd(time, chimeDelayMs);
}

void DoorChime::update(int time) {
    // With a due time of 61500, an update at 61300 plays the cue, since 61300 <= 61500 <= 61600.
    // While idle, the due time is kNoChime, which lies in no window for times above it.
    if (time <= chimeDueTime && chimeDueTime <= wrapAdd(time, kChimeWindowMs)) doorChimeCue.play();
    // Once the due time has been reached or passed, the chime goes idle until the next door close.
    if (chimeDueTime <= time) chimeDueTime = kNoChime;
}

void DoorChime::reset() {
    doorChimeCue.set(kSoundStop);
    chimeDueTime = kNoChime;
    chimeDelayMs = kDefaultChimeDelayMs;
    chimeSuppressed = false;
}

// When the settings disable the chimes, nothing plays and the stored location is unchanged. Index
// 1 disarms, so the window chime sounds once per arming.
void HaltChimes::arm(int index, double location) {
    if (!settings.enabled) return;
    if (index == 0) {
        haltBeaconCue.play();
        haltChimeLocation = location;
    } else {
        haltWindowCue.play();
        haltChimeLocation = kDisarmed;
    }
}

void HaltChimes::update(double location) {
    // Example: armed at 1200.0 m, the window chime fires at the first update with a location from
    // 1300 to 1310. While disarmed, the window lies at -9999900 to -9999890 m.
    if (location >= haltChimeLocation + kHaltWindowFrom &&
        location <= haltChimeLocation + kHaltWindowTo) {
        arm(1, location);
    }
}

void HaltChimes::reset() {
    beacon54Cue.set(kSoundStop);
    haltBeaconCue.set(kSoundStop);
    haltWindowCue.set(kSoundStop);
    haltChimeLocation = kDisarmed;
}

void HaltChimes::endOfFrame() {
    beacon54Cue.endOfFrame();
    haltBeaconCue.endOfFrame();
    haltWindowCue.endOfFrame();
}

// Key 5 steps up: from off to stage 1, or from stage 1 to stage 2. Key 6 steps down one stage. Any
// other key, or a key 5 with stage 2 already on, changes nothing.
void TwoStageSounds::onKey(int key, int time) {
    if (key == 5) {
        if (!stage1On) {
            stage1On = true;
            stage1StartCue.play();
            // Example: key 5 at time 10000 gives a stage-1 start sound until 12000.
            stage1Until = wrapAdd(time, kStageStartMs);
        } else if (!stage2On) {
            stage2StartCue.play();
            stage1StartCue.set(kSoundStop);
            stage1Loop.set(kSoundStop);
            stage2Until = wrapAdd(time, kStageStartMs);
            stage2On = true;
        }
    } else if (key == 6) {
        if (stage2On) {
            // Stepping down from stage 2 resumes the stage-1 loop at once, with no start sound.
            // The stage-2 start sound is left for update to stop after its time.
            stage2Loop.set(kSoundStop);
            stage1Loop.set(kSoundLoop);
            stage2On = false;
        } else if (stage1On) {
            stage1Loop.set(kSoundStop);
            stage1On = false;
        }
    }
}

void TwoStageSounds::update(int time) {
    // Once a stage's time has passed, its start sound is stopped on every update, and its loop is
    // set on every update while the stage is on.
    if (stage2Until < time) {
        stage2StartCue.set(kSoundStop);
        if (stage2On) stage2Loop.set(kSoundLoop);
    }
    if (stage1Until < time) {
        stage1StartCue.set(kSoundStop);
        // The check on stage2On keeps the stage-1 loop silent while stage 2 runs, even though
        // stage1On stays true.
        if (stage1On && !stage2On) stage1Loop.set(kSoundLoop);
    }
}

void TwoStageSounds::endOfFrame() {
    stage2StartCue.endOfFrame();
    stage1StartCue.endOfFrame();
    stage2Loop.endOfFrame();
    stage1Loop.endOfFrame();
}

void CurrentEdgeCues::update(double previousCurrent, double current) {
    // The comparisons are exact. A change from 0.0 to 120.5 plays the on cue, a change from -3.0
    // to 0.0 plays the off cue, and a direct change from 5 to -5 plays neither.
    if (previousCurrent == 0.0 && current != 0.0) currentOnCue.play();
    if (previousCurrent != 0.0 && current == 0.0) currentOffCue.play();
}

void CurrentEdgeCues::endOfFrame() {
    currentOnCue.endOfFrame();
    currentOffCue.endOfFrame();
}

}  // namespace tovrin
