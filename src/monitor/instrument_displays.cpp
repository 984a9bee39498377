#include "monitor/instrument_displays.h"

#include <algorithm>
#include <cmath>

#include "common/numeric.h"

namespace tovrin {
namespace {

constexpr int kBlank = 10;
constexpr double kAmpsPerLevel = 62.5;
constexpr double kMeterLimit = 1000.0;
constexpr int kMaxLevel = 15;

bool every(std::uint32_t frame, std::uint32_t n) { return frame % n == 0; }

// A level of 0..15 from any value, NaN included.
std::uint32_t level(double v) {
    return static_cast<std::uint32_t>(std::clamp(toIntSaturating(v), 0, kMaxLevel));
}

void setElement(std::uint32_t& word, int i, std::uint32_t value) {
    const int shift = 4 * i;
    word = (word & ~(15u << shift)) | ((value & 15u) << shift);
}

// Element of a bar gauge: the level inside its 15-level window, full outside it.
std::uint32_t gaugeElement(double x) { return x >= 0.0 && x < 15.0 ? level(x) : 15u; }

// Frame at which a traction lamp follows a current edge: 10 to 100 frames later, spread by
// the frame number so that the three lamps do not switch together.
std::array<std::uint32_t, 3> lampFrames(std::uint32_t f) {
    const std::uint32_t first = f + 10u * ((f % 10u) + 1u);
    const std::uint32_t second = f + 10u * (((2u * f / 35u) % 10u) + 1u);
    const std::uint32_t third = f % 25u > 15u ? f + 10u * (((3u * f / 109u) % 10u) + 1u) : first;
    return {first, second, third};
}

}  // namespace

ThreeDigits ThreeDigits::of(double value) {
    // A train running backwards reads its speed as a magnitude, like the speedometer does;
    // a negative digit would select no artwork at all.
    const double magnitude = std::fabs(value);
    const int n = toIntSaturating(magnitude);
    ThreeDigits d{(n / 100) % 10, (n / 10) % 10, n % 10};
    if (magnitude < 100.0) d.hundreds = kBlank;
    if (magnitude < 10.0) d.tens = kBlank;
    return d;
}

void InstrumentDisplays::updateAmmeterDigits(const VehicleState& v, std::uint32_t frame) {
    if (!every(frame, 20)) return;
    const double c = v.current;
    const ThreeDigits blank{kBlank, kBlank, kBlank};
    if (ampKick || c == 0.0) {
        ampDigitsPos = blank;
        ampDigitsNeg = blank;
        return;
    }
    ThreeDigits d;
    // The magnitude saturates, so even the most negative current has a defined reading.
    const int n = toIntSaturating(c > 0.0 ? c : -c);
    const double magnitude = std::fabs(c);
    d.units = n % 10;
    d.tens = magnitude < 10.0 ? kBlank : (n % 100) / 10;
    d.hundreds = magnitude < 100.0 ? kBlank : n / 100;
    if (c > 0.0) {
        ampDigitsPos = d;
        ampDigitsNeg = blank;
    } else {
        ampDigitsNeg = d;
        ampDigitsPos = blank;
    }
}

void InstrumentDisplays::updateAmmeterBars(const VehicleState& v, std::uint32_t frame,
                                           int digitalAm, std::mt19937& random) {
    const double c = v.current;
    // A current that starts on an even frame kicks the needles for 15 frames, except when the
    // clock's remainder mod 8 is 0, which also picks the element pairs that kick.
    if (v.previousCurrent == 0.0 && c != 0.0 && every(frame, 2)) {
        const int r = v.time % 8;
        if (r != 0) {
            ampKick = true;
            kickMask = r;
            kickEndFrame = FrameCounter{frame}.after(15);
        }
    }
    if (frame == kickEndFrame) ampKick = false;

    if (!every(frame, 20)) return;
    if (c == 0.0) {
        ampBarsNeg = ampBarsPos = ampBarsKick = 0;
        return;
    }
    const double magnitude = std::fabs(c);
    for (int i = 0; i < 6; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        if (digitalAm == 0) {
            const std::uint32_t r = static_cast<std::uint32_t>(random());
            meterValue[idx] = std::min(magnitude + 4.0 * (r % 15u), kMeterLimit);
        } else if (digitalAm == 1) {
            meterValue[idx] = std::min(magnitude, kMeterLimit);
        }
        if (ampKick) {
            ampBarsNeg = 0;
            ampBarsPos = 0;
            if (((kickMask >> (i / 2)) & 1) != 0) {
                const double kicked = 3.0 + std::trunc(meterValue[idx] / kAmpsPerLevel);
                setElement(ampBarsKick, i, level(kicked));
            }
        } else {
            ampBarsKick = 0;
            const std::uint32_t l = level(std::ceil(meterValue[idx] / kAmpsPerLevel));
            if (c > 0.0) {
                ampBarsNeg = 0;
                setElement(ampBarsPos, i, l);
            } else if (c < 0.0) {
                ampBarsPos = 0;
                setElement(ampBarsNeg, i, l);
            }
        }
    }
}

void InstrumentDisplays::updateTractionLamps(const VehicleState& v, std::uint32_t frame) {
    const bool wasOff = v.previousCurrent == 0.0;
    const bool isOff = v.current == 0.0;
    if (wasOff && !isOff) lampOnFrame = lampFrames(frame);
    if (!wasOff && isOff) lampOffFrame = lampFrames(frame);
    if (frame == lampOnFrame[0]) tractionLamps |= 6;
    if (frame == lampOnFrame[1]) tractionLamps |= 2;
    if (frame == lampOnFrame[2]) tractionLamps |= 1;
    if (frame == lampOffFrame[0]) tractionLamps &= 3;
    if (frame == lampOffFrame[1]) tractionLamps &= 6;
    if (frame == lampOffFrame[2]) tractionLamps &= 5;
}

void InstrumentDisplays::updateDirection(const VehicleState& v, std::uint32_t frame) {
    if (!every(frame, 20)) return;
    const double c = v.current;
    directionCode = ampKick ? 0 : c > 0.0 ? 1 : c < 0.0 ? 2 : 0;
}

void InstrumentDisplays::updateMrSwitches(const VehicleState& v, std::uint32_t frame) {
    if (frame == 1) {
        mrSwitches = 0;
        return;
    }
    const double p = v.mrPressure;
    if (p <= 641.0) {
        mrSwitches |= 3;
    } else if (p >= 778.0) {
        mrSwitches = 0;
    }
    if (p <= 645.0) {
        mrSwitches |= 2;
    } else if (p >= 770.0) {
        mrSwitches &= 1;
    }
}

void InstrumentDisplays::refreshDigits(const VehicleState& v, std::uint32_t frame, int periodMs) {
    // A frame time the period cannot divide sensibly (none, backwards, too long) counts as
    // 200 ms, which also keeps the divisor below from being 0.
    int d = v.frameDelta;
    if (d <= 0 || d > periodMs) d = 200;
    if (periodMs != 0 && frame % static_cast<std::uint32_t>(periodMs / d) != 0) return;
    speedDigits = ThreeDigits::of(v.speed);
    bcDigits = ThreeDigits::of(v.bcPressure);
    mrDigits = ThreeDigits::of(v.mrPressure);
}

void InstrumentDisplays::updateGauges(const VehicleState& v, std::uint32_t frame) {
    if (!every(frame, 20)) return;
    const double b = v.bcPressure / 20.0;
    setElement(bcGauge, 0, level(std::clamp(b, 0.0, 15.0)));
    for (int k = 1; k <= 3; ++k) setElement(bcGauge, k, gaugeElement(b - 10.0 * k));
    const double m = v.mrPressure / 20.0;
    for (int k = 0; k <= 2; ++k) setElement(mrGauge, k, gaugeElement(m - 20.0 - 10.0 * k));
}

void InstrumentDisplays::updateNotch(bool protectionOn, const VehicleState& v, bool followHandles,
                                     int brakeOutput, int powerOutput, std::uint32_t frame) {
    const int eb = v.emergencyNotch;
    if (!protectionOn) {
        notchPosition = 0;
    } else if (every(frame, 20)) {
        const int b = followHandles ? v.brakeHandle : brakeOutput;
        const int p = followHandles ? v.powerHandle : powerOutput;
        if (b > 0) {
            notchPosition = wrapSub(eb, b);
        } else if (b == 0) {
            if (p == 0) notchPosition = eb;
            if (p > 0) notchPosition = wrapAdd(eb, p);
        }
    }
    if (every(frame, 30)) atEmergency = brakeOutput == eb ? 1 : 0;
}

}  // namespace tovrin
