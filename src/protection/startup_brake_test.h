// The brake-lamp step of an ATS start-up test, shared by both ATS devices.
#pragma once

#include <cstdint>

#include "common/sound_command.h"
#include "common/vehicle_state.h"

namespace tovrin {

// Frames of the test after the protection is switched on: the brake lamp lights with the
// bell at the first, and goes back to what it showed before at the second.
inline constexpr std::uint32_t kBrakeTestStartFrames = 50;
inline constexpr std::uint32_t kBrakeTestEndFrames = 55;

// Lights the brake lamp and rings the bell in the frame the test starts, and restores the
// lamp in the frame it ends; each deadline is disarmed once it has fired.
inline void stepStartupBrakeTest(const FrameCounter& frame, std::uint32_t& testStartFrame,
                                 std::uint32_t& testEndFrame, int& savedBrakeLamp,
                                 int& brakeLamp, PlayOnceState& bell) {
    if (frame.reached(testStartFrame)) {
        savedBrakeLamp = brakeLamp;
        brakeLamp = 1;
        bell.play();
        testStartFrame = 0;
    } else if (frame.reached(testEndFrame)) {
        brakeLamp = savedBrakeLamp;
        testEndFrame = 0;
    }
}

}  // namespace tovrin
