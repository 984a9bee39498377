/*
 * Splits beacon values into the route panels: the train number with its codes, the en-route value,
 * the distance counter and the station codes. Each onBeacon only stores or splits a value. The
 * update methods derive the shown panels from it each frame, and StationDisplay::update switches
 * the number's en-route digits off at the door timer and on at departure.
 */
#include "monitor/route_displays.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/numeric.h"

namespace tovrin {
namespace {

constexpr int kBlank = 10;

// Decimal digit k of v (units = 0); negative values give negative digits.
int digit(int v, int k) {
    // Truncating division keeps the sign, so digit(-123, 0) is -3, and a value with no digit k
    // gives 0.
    for (int i = 0; i < k; ++i) v /= 10;
    return v % 10;
}

}  // namespace

void NumberDisplay::onBeacon(int type, int value) {
    if (type == 3) {
        enRouteValue = value;
        return;
    }
    if (type != 2) return;
    if (value == -1) {
        numberDigits = kAllBlank;
        codeA = 0;
        codeB = 0;
        codeD = kBlank;
        codeC = kBlank;
        return;
    }
    // Packs digits 0 to 3 into nibbles, units lowest: 1234 gives 0x4321.
    std::uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
        word |= static_cast<std::uint32_t>(digit(value, k)) << (4 * k);
    }
    numberDigits = word;
    // For 123456789: codeA is digit 8 = 1, codeB is 12345 % 100 = 45, codeD is digit 7 = 2, codeC
    // is digit 6 = 3.
    codeA = digit(value, 8);
    codeB = (value / 10000) % 100;
    codeD = digit(value, 7);
    codeC = digit(value, 6);
}

void NumberDisplay::showEnRoute(bool on) {
    enRouteTens = on ? enRouteValue / 10 : 0;
    enRouteUnits = on ? enRouteValue % 10 : 0;
}

void NumberDisplay::updateBlanking(int activeSystems) {
    numberShown = activeSystems == 1 ? kAllBlank : numberDigits;
}

void DistanceDisplay::onBeacon(int value) {
    // Beacon value 12340 gives base 1234 and sense 0, so the shown distance falls as the location
    // grows.
    distanceBase = value / 10;
    distanceSense = value % 10;
}

void DistanceDisplay::update(double location, std::uint32_t frame, int unitOfDistance) {
    // Wide arithmetic: a base and a location near the int limits must not overflow.
    const std::int64_t l = toIntSaturating(location);
    const std::int64_t d = distanceSense == 0 ? distanceBase - l : distanceBase + l;
    distanceShown =
        static_cast<int>(std::clamp<std::int64_t>(d, 0, std::numeric_limits<int>::max()));

    // The distance follows every frame, but its digits are rebuilt only on every twentieth frame.
    if (frame % 20 != 0) return;
    const int n = distanceShown;
    int count = 1;
    // count is the number of decimal digits, at least 1: 0 gives 1, 12345 gives 5.
    for (int rest = n / 10; rest > 0; rest /= 10) ++count;
    const bool blankLeading = unitOfDistance == 1;
    distanceLongFlag = blankLeading && count >= 4 ? 1 : 0;
    for (int i = 0; i < 6; ++i) {
        // For 42, blanking gives 2, 4 and four blanks; without it 2, 4, 0, 0 and two blanks.
        const bool shown = i < count || (!blankLeading && i < 4);
        distanceDigits[static_cast<std::size_t>(i)] = shown ? digit(n, i) : kBlank;
    }
}

void StationDisplay::onBeacon(int value) {
    // Value 1234 gives station 12 and next station 34; digits above the fourth are dropped.
    stationCode = (value % 10000) / 100;
    nextStationCode = value % 100;
}

void StationDisplay::update(std::uint32_t frame, std::uint32_t doorFrame, double speed,
                            bool& departurePending, NumberDisplay& number) {
    // Compared for equality, so the standing form is set on the single frame the door timer names.
    if (frame == doorFrame) {
        runFromCode = 0;
        runToCode = 0;
        runningLamp = 0;
        standingCode = stationCode;
        number.showEnRoute(false);
    }
    if (speed >= 5.0 && departurePending) {
        runFromCode = stationCode;
        runToCode = nextStationCode;
        runningLamp = 1;
        standingCode = 0;
        departurePending = false;
        number.showEnRoute(true);
    }
}

}  // namespace tovrin
