// The cab's switches, push button, constant-speed gesture and traction lamps.
#pragma once

#include "common/sound_command.h"
#include "common/vehicle_state.h"

namespace tovrin {

// A two-position switch worked by a cab key, with a click on every change.
struct ToggleSwitch {
    int state = 0;
    PlayOnceState click;

    void press() {
        state = 1 - state;
        click.play();
    }
};

// Key 14: cuts the reverser command while switched on and the train is braking or coasting
// with little current.
struct ReverserCutSwitch : ToggleSwitch {
    bool cutActive = false;

    void update(const VehicleState& v);
};

// Key 13: holds the brake at a standstill while pressed.
struct StandstillBrakeButton {
    int pressed = 0;  // panel 3
    PlayOnceState pressSound;
    PlayOnceState releaseSound;

    void down() {
        pressed = 1;
        pressSound.play();
    }
    void up() {
        pressed = 0;
        releaseSound.play();
    }
};

// Constant speed, set by a gesture of the power handle: full power above 15 km/h arms it,
// coming back through the next notch down to the one below sets it 1.1 s later.
struct ConstantSpeedControl {
    bool armed = false;
    int keepOnUntil = 0;  // ms
    int engageAt = 0;     // ms
    int lamp = 0;         // panel 1: the command of the previous frame

    // After SetPower has stored the new handle.
    void onPowerHandle(const VehicleState& v);
    // Writes the constant-speed command returned in this frame.
    void update(const VehicleState& v, int& constantSpeed);
};

// Lights above 30 km/h while the brake output has stayed on notch 1 with the handle still.
struct FirstNotchLamp {
    int quietUntil = 0;  // ms: last brake handle movement + 300
    int lamp = 0;        // panel 8

    void onBrakeHandle(int time);
    void update(const VehicleState& v);
};

struct TractionLamps {
    // Made once at Load: any speed works, a negative one lights the lamp at a standstill.
    struct Settings {
        int fullStep[6] = {0, 0, 0, 0, 0, 0};  // Kaiji.FullStep1..6, km/h per power notch
    };
    Settings settings;
    int fullStepLamp = 0;  // panel 4
    int doorLamp = 0;      // panel 6
    int poweringLamp = 0;  // panel 9
    int regenLamp = 0;     // panel 10
    int reverserLamp = 0;  // panel 14

    void update(const VehicleState& v, bool noSystemActive);
};

struct CabState {
    ToggleSwitch key11Switch;       // panel 0, sound 2
    ReverserCutSwitch reverserCut;  // key 14: panel 59, sound 34
    StandstillBrakeButton standstillButton;
    ConstantSpeedControl constantSpeed;
    FirstNotchLamp firstNotchLamp;
    TractionLamps tractionLamps;

    // Moves the one-shot sounds of the switches and the button to their outputs.
    void endOfFrame();
};

}  // namespace tovrin
