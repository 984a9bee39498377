// Brake and air sounds of the cab: the release cues with the hold after an emergency
// release, the key-7 and emergency-while-moving cues, and the random brake-cylinder noises.
#pragma once

#include <cstdint>
#include <random>

#include "common/sound_command.h"

namespace tovrin {

// Air sounds of a brake release: one cue after the command has settled.
struct BrakeAirCues {
    // Made once at Load. The delay is 0 to 2000 ms, the range rule of Vehicle.LeverDelay:
    // the hold after an emergency release lasts it plus 400 ms.
    struct Settings {
        int leverDelayMs = 400;
        bool prsDecrease = false;  // Vehicle.PrsDecrease nonzero: the hold commands notch 4
    };
    Settings settings;
    PlayOnceState stepReleaseCue;       // sound 8
    PlayOnceState emergencyReleaseCue;  // sound 7
    int dueTime = 0;                    // ms: the pending cue sounds
    int pending = 0;                    // 1 emergency release, 0 step release, -1 none
    int holdUntil = 0;                  // ms: the hold ends
    int brakeNow = 0;
    int brakePrev = 0;
    // Set after a release from the emergency notch to the highest service notch; the
    // arbitration then holds the brake at notch 4 while the pressure decreases.
    bool emergencyReleaseHold = false;

    void update(int brakeCommand, int time, int brakeNotches);
    void endOfFrame();
};

struct KeyAndEmergencyCues {
    PlayOnceState key7ReleaseCue;      // sound 25
    PlayOnceState emergencyMovingCue;  // sound 26
    int key7Loop = kSoundUnchanged;    // sound 24, written directly

    void onKey7Down() { key7Loop = kSoundLoop; }
    void onKey7Up(bool standing);
    void onEmergencyMoving() { emergencyMovingCue.play(); }
    void endOfFrame();
};

// Noises of the brake cylinder filling, drawn at random from the plug-in's shared source.
struct AirNoise {
    PlayOnceState bcRiseCueA;    // sound 70
    PlayOnceState bcRiseCueB;    // sound 71
    PlayOnceState sapSettleCue;  // sound 72
    double sapHistory[3] = {};   // oldest first, this frame last
    double bcHistory[3] = {};

    void update(double sap, double bc, std::uint32_t frame, std::mt19937& random);
    void endOfFrame();
};

}  // namespace tovrin
