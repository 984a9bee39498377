// The monitor's route displays, fed by beacons: station names, the train number with its
// codes, and the distance counter.
#pragma once

#include <array>
#include <cstdint>

namespace tovrin {

// Train number (beacon 2) and the en-route value shown while running (beacon 3).
struct NumberDisplay {
    static constexpr std::uint32_t kAllBlank = 0xAAAA;

    int enRouteValue = 0;
    std::uint32_t numberDigits = 0;  // four 4-bit digits, units in the low nibble
    std::uint32_t numberShown = 0;   // panels 34 to 37, units first
    int enRouteTens = 0;             // panel 87 (not reduced: 123 shows 12)
    int enRouteUnits = 0;            // panel 88
    int codeA = 0;                   // panel 89
    int codeB = 0;                   // panel 90
    int codeC = 0;                   // panel 91
    int codeD = 0;                   // panel 92

    void onBeacon(int type, int value);
    void showEnRoute(bool on);
    // The number is hidden while the ATC alone is in charge.
    void updateBlanking(int activeSystems);
    int shownDigit(int k) const { return static_cast<int>((numberShown >> (4 * k)) & 15u); }
};

// Distance counted from the base of the last beacon 53, down or up with the location.
struct DistanceDisplay {
    int distanceBase = 0;
    int distanceSense = 1;  // 0: falls as the location grows; other: grows with it
    int distanceShown = 0;
    std::array<int, 6> distanceDigits{};  // units first: panel 180 down to panel 175
    int distanceLongFlag = 0;             // panel 181

    void onBeacon(int value);
    // unitOfDistance 1 blanks leading digits; other values show at least four digits.
    void update(double location, std::uint32_t frame, int unitOfDistance);
};

// Station codes from beacon 70, shown in a standing or a running form.
struct StationDisplay {
    int stationCode = 0;
    int nextStationCode = 0;
    int runFromCode = 0;   // panel 83
    int runToCode = 0;     // panel 84
    int standingCode = 0;  // panel 85
    int runningLamp = 0;   // panel 86

    void onBeacon(int value);
    // Standing once the door timer fires; running from the first frame at 5 km/h or more
    // after a door closing, which consumes departurePending.
    void update(std::uint32_t frame, std::uint32_t doorFrame, double speed, bool& departurePending,
                NumberDisplay& number);
};

}  // namespace tovrin
