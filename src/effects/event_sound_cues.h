// Sound cues that answer single events: the chime after the doors close, the halt-beacon
// chimes, the two-stage device on keys 5 and 6, the motor-current edges and the low-speed band.
#pragma once

#include "common/sound_command.h"

namespace tovrin {

// Chime after the doors close: 1 s later, or as the last type-1 beacon says near its place.
struct DoorChime {
    PlayOnceState doorChimeCue;  // sound 30
    int chimeDelayMs = 0;
    bool chimeSuppressed = false;
    int chimeLocation = 0;  // m
    int chimeDueTime = 0;   // ms, kNoChime when idle

    static constexpr int kNoChime = -100;

    void onBeacon(int delayMs, int location);
    void onDoorClose(double location, int time);
    void update(int time);
    void reset();
    void endOfFrame() { doorChimeCue.endOfFrame(); }
};

// Chimes of the halt beacons: one as the type-55 beacon passes, one 100 m further on.
struct HaltChimes {
    // Made once at Load.
    struct Settings {
        bool enabled = true;  // Monitor.HaltMode nonzero
    };
    Settings settings;
    PlayOnceState beacon54Cue;    // sound 5
    PlayOnceState haltBeaconCue;  // sound 3
    PlayOnceState haltWindowCue;  // sound 4
    double haltChimeLocation = 0.0;

    static constexpr double kDisarmed = -10000000.0;

    void onBeacon54() { beacon54Cue.play(); }
    // index 0: the halt beacon itself; index 1: the halt window 100 m past it.
    void arm(int index, double location);
    void update(double location);
    void reset();
    void endOfFrame();
};

// A device with two running stages: key 5 steps up, key 6 steps down; each stage has a
// start sound of 2 s followed by its running loop.
struct TwoStageSounds {
    PlayOnceState stage2StartCue;  // sound 50
    PlayOnceState stage1StartCue;  // sound 52
    PlayOnceState stage2Loop;      // sound 51
    PlayOnceState stage1Loop;      // sound 53
    int stage2Until = 0;           // ms
    int stage1Until = 0;           // ms
    bool stage1On = false;
    bool stage2On = false;

    void onKey(int key, int time);
    void update(int time);
    void endOfFrame();
};

struct CurrentEdgeCues {
    PlayOnceState currentOnCue;   // sound 17
    PlayOnceState currentOffCue;  // sound 16

    void update(double previousCurrent, double current);
    void endOfFrame();
};

struct LowSpeedCue {
    PlayOnceState lowSpeedCue;  // sound 9

    void trigger() { lowSpeedCue.play(); }
    void endOfFrame() { lowSpeedCue.endOfFrame(); }
};

}  // namespace tovrin
