// The cab's switches, push button, constant-speed gesture and traction lamps.
#pragma once

namespace tovrin {

// Key 14: cuts the reverser command while switched on.
struct ReverserCutSwitch {
    bool cutActive = false;
};

// Key 13: holds the brake at a standstill while pressed.
struct StandstillBrakeButton {
    int pressed = 0;
};

struct CabState {
    ReverserCutSwitch reverserCut;
    StandstillBrakeButton standstillButton;
};

}  // namespace tovrin
