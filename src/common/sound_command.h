// Sound command values the host understands, and the one-shot sound slot.
#pragma once

namespace tovrin {

inline constexpr int kSoundLoop = 0;         // play looping
inline constexpr int kSoundPlayOnce = 1;     // start once
inline constexpr int kSoundUnchanged = 2;    // leave as it is
inline constexpr int kSoundStop = -10000;    // stop

// A sound command that an event sets and the end of the frame hands to the host once: the
// host sees the command in exactly one frame and "leave unchanged" afterwards. Before its
// first event the slot says "leave unchanged" too, never 0 (which the host would loop).
struct PlayOnceState {
    int state = kSoundUnchanged;   // what the next end of frame hands out
    int output = kSoundUnchanged;  // what the sound array shows

    void play() { state = kSoundPlayOnce; }
    void set(int command) { state = command; }
    void endOfFrame() {
        output = state;
        state = kSoundUnchanged;
    }
};

}  // namespace tovrin
