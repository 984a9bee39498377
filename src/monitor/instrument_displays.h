// The monitor's instruments: speed and pressure digits, ammeter digits and bars, traction
// and direction indicators, main-reservoir switches, bar gauges and the notch indicator.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "common/vehicle_state.h"

namespace tovrin {

// Three digits of a value's magnitude, 10 = blank: hundreds blank below 100, tens too below 10.
struct ThreeDigits {
    int hundreds = 0;
    int tens = 0;
    int units = 0;

    static ThreeDigits of(double value);
};

// Element i of a word of packed 4-bit levels.
inline int packedElement(std::uint32_t word, int i) {
    return static_cast<int>((word >> (4 * i)) & 15u);
}

struct InstrumentDisplays {
    ThreeDigits speedDigits;   // panels 56, 57, 58
    ThreeDigits bcDigits;      // panels 53, 54, 55
    ThreeDigits mrDigits;      // panels 50, 51, 52
    ThreeDigits ampDigitsPos;  // panels 100, 101, 102 (hundreds not reduced: 1234 A shows 12)
    ThreeDigits ampDigitsNeg;  // panels 103, 104, 105

    std::uint32_t ampBarsNeg = 0;   // panels 106 to 111, six packed levels
    std::uint32_t ampBarsPos = 0;   // panels 112 to 117
    std::uint32_t ampBarsKick = 0;  // panels 118 to 123
    bool ampKick = false;
    std::uint32_t kickEndFrame = 0;
    int kickMask = 0;  // bit k: element pair (2k, 2k+1) kicks
    std::array<double, 6> meterValue{};

    int directionCode = 0;  // panels 31 to 33: 1 positive, 2 negative, 0 none or kicking
    int tractionLamps = 0;  // panels 28 to 30, masked bits 4, 2, 1
    std::array<std::uint32_t, 3> lampOnFrame{};
    std::array<std::uint32_t, 3> lampOffFrame{};
    int mrSwitches = 0;  // panels 65, 66, masked bits 2, 1

    std::uint32_t bcGauge = 0;  // panels 185 to 188, four packed levels
    std::uint32_t mrGauge = 0;  // panels 189 to 191, three packed levels

    int notchPosition = 0;  // panel 18: 0 emergency .. EB neutral .. EB + p power notch p
    int atEmergency = 0;    // panel 19

    void updateAmmeterDigits(const VehicleState& v, std::uint32_t frame);
    // digitalAm: 0 scatter drawn from the random source, 1 exact, other: values kept.
    void updateAmmeterBars(const VehicleState& v, std::uint32_t frame, int digitalAm,
                           std::mt19937& random);
    void updateTractionLamps(const VehicleState& v, std::uint32_t frame);
    void updateDirection(const VehicleState& v, std::uint32_t frame);
    void updateMrSwitches(const VehicleState& v, std::uint32_t frame);
    // Speed, BC and MR digits about every periodMs; a period of 0 refreshes at once.
    void refreshDigits(const VehicleState& v, std::uint32_t frame, int periodMs);
    void updateGauges(const VehicleState& v, std::uint32_t frame);
    // followHandles: show the driver's handles rather than the commands.
    void updateNotch(bool protectionOn, const VehicleState& v, bool followHandles, int brakeOutput,
                     int powerOutput, std::uint32_t frame);
};

}  // namespace tovrin
