/*
 * Decides when brake and air cues sound from frame-to-frame changes in the brake command and
 * pressures. Each cue is played into a PlayOnceState slot that endOfFrame hands out once.
 */
#include "effects/brake_air_cues.h"

#include "common/numeric.h"

namespace tovrin {
namespace {

// Longest the hold can last if the emergency-release cue never falls due.
constexpr int kHoldLimitMs = 100000;
// How long the hold lasts after the emergency-release cue has sounded.
constexpr int kHoldAfterCueMs = 400;
constexpr double kBcRiseStep = 0.5;  // kPa per frame
constexpr std::uint32_t kNoiseEveryFrames = 10;

}  // namespace

void BrakeAirCues::update(int brakeCommand, int time, int brakeNotches) {
    const int leverDelayMs = settings.leverDelayMs;
    // The emergency command is one past the highest service notch: with 8 notches, 9.
    const int emergency = wrapAdd(brakeNotches, 1);
    brakePrev = brakeNow;
    brakeNow = brakeCommand;
    // A move from emergency straight to the highest service notch schedules the emergency-release
    // cue after the lever delay and starts the hold, limited to 100 s until that cue sounds.
    if (brakePrev == emergency && brakeCommand == brakeNotches) {
        dueTime = wrapAdd(time, leverDelayMs);
        pending = 1;
        emergencyReleaseHold = true;
        holdUntil = wrapAdd(time, kHoldLimitMs);
    } else if (brakeCommand < brakePrev && brakeCommand > 0 && pending != 1) {
        // Every further step restarts the delay, so a quick series of steps gives one cue.
        dueTime = wrapAdd(time, leverDelayMs);
        // A step release replaces no pending emergency cue, because this branch is skipped while
        // pending is 1.
        pending = 0;
    }
    // While the hold runs, a due step cue is held back and stays pending until the hold ends.
    if (dueTime <= time) {
        if (pending == 1) {
            emergencyReleaseCue.play();
            pending = -1;
            // Once the cue has sounded, the hold ends 400 ms later.
            holdUntil = wrapAdd(time, kHoldAfterCueMs);
        } else if (pending == 0 && !emergencyReleaseHold) {
            stepReleaseCue.play();
            pending = -1;
        }
    }
    if (holdUntil <= time && emergencyReleaseHold) emergencyReleaseHold = false;
    // Reaching emergency stops the emergency-release sound, overriding any play set earlier in
    // this frame.
    if (brakeCommand == emergency) emergencyReleaseCue.set(kSoundStop);
}

void BrakeAirCues::endOfFrame() {
    stepReleaseCue.endOfFrame();
    emergencyReleaseCue.endOfFrame();
}

void KeyAndEmergencyCues::onKey7Up(bool standing) {
    key7Loop = kSoundStop;
    // The loop stops either way; the release cue sounds only at a standstill.
    if (standing) key7ReleaseCue.play();
}

void KeyAndEmergencyCues::endOfFrame() {
    key7ReleaseCue.endOfFrame();
    emergencyMovingCue.endOfFrame();
}

void AirNoise::update(double sap, double bc, std::uint32_t frame, std::mt19937& random) {
    sapHistory[0] = sapHistory[1];
    sapHistory[1] = sapHistory[2];
    sapHistory[2] = sap;
    bcHistory[0] = bcHistory[1];
    bcHistory[1] = bcHistory[2];
    bcHistory[2] = bc;
    const bool bcRising =
        bcHistory[1] - bcHistory[0] >= kBcRiseStep && bcHistory[2] - bcHistory[1] >= kBcRiseStep;
    // Every tenth frame while the cylinder has risen at least 0.5 kPa in each of the last two
    // frames, one draw picks cue A with chance 1 in 5, cue B 1 in 5, and otherwise nothing.
    if (bcRising && frame % kNoiseEveryFrames == 0) {
        const std::uint32_t r = random();
        if (r % 5 == 0) bcRiseCueA.play();
        if (r % 5 == 1) bcRiseCueB.play();
    }
    // The settle cue plays when sap fell and then held steady while the cylinder is still rising.
    if (sapHistory[0] > sapHistory[1] && sapHistory[1] == sapHistory[2] && bcRising)
        sapSettleCue.play();
}

void AirNoise::endOfFrame() {
    bcRiseCueA.endOfFrame();
    bcRiseCueB.endOfFrame();
    sapSettleCue.endOfFrame();
}

}  // namespace tovrin
