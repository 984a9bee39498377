/*
 * Turns a beacon's four fields into a sentence, reading the optional value's decimal digits as
 * separate fields in the way each type needs. atcCodeText maps an ATC code to its speed; it also
 * serves type 31 here. Local helpers add units ("m", "km/h") and decode the check speeds of types
 * 40 to 42 and the modes of type 100.
 */
#include "output/beacon_text.h"

#include <cmath>
#include <cstdio>

namespace tovrin::sim {
namespace {

std::string n(long long v) { return std::to_string(v); }

std::string metres(double v) {
    // A positive infinity reads "no end"; every other non-finite value reads "-infinity".
    if (!std::isfinite(v)) return v > 0 ? "no end" : "-infinity";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g m", v);
    return buf;
}

std::string kmh(int v) { return n(v) + " km/h"; }

// Types 40 to 42: the new check speed for an aspect, or what happens instead.
std::string checkSpeed(int type, int signal) {
    // Rows are types 40, 41 and 42, columns aspects 0 to 4. A value of -2 leaves the check speed
    // unchanged and -1 also turns the alarm lamp off. For example, type 41 with aspect 2 gives 45
    // km/h.
    static const int kSpeeds[3][5] = {
        {-2, -1, 75, 130, 130},  // type 40
        {18, -1, 45, 75, 130},   // type 41
        {0, 25, 45, 75, 130},    // type 42
    };
    // An aspect outside 0 to 4 counts as -1. type must be 40 to 42, which only the caller's cases
    // ensure.
    const int v = signal >= 0 && signal <= 4 ? kSpeeds[type - 40][signal] : -1;
    if (v == -2) return "check speed unchanged";
    if (v == -1) return "check speed unchanged, alarm lamp off";
    return "check speed " + kmh(v);
}

std::string mode(int m) {
    switch (m) {
        case 0:
            return "speed-check ATS";
        case 1:
            return "pattern ATS";
        case 2:
            return "ATC selection 1";
        case 3:
            return "ATC selection 2";
        default:
            return "pattern ATS (an undefined mode: no chime)";
    }
}

}  // namespace

std::string atcCodeText(int code) {
    if (code == 10 || code == 102) return "stop";
    if (code == 35) return "stop pattern";
    // Codes 11 to 27 step by 5 km/h: code 16 gives 5 × 6 = 30 km/h.
    if (code >= 11 && code <= 27) return kmh(5 * (code - 10));
    if ((code >= 28 && code <= 33) || (code >= 109 && code <= 112)) return kmh(90);
    static const int kMetro[] = {15, 25, 45, 55, 65, 75};
    // Codes 103 to 108 index the table: 105 gives 45 km/h.
    if (code >= 103 && code <= 108) return kmh(kMetro[code - 103]);
    return "invalid code";
}

std::string beaconText(int type, int signal, double distance, int optional) {
    const std::string t = "type " + n(type) + ": ";
    switch (type) {
        case 1: {
            // The optional value is place × 10000 + delay: 1502500 gives 150 m and 2500 ms; a
            // delay of 0 means no chime.
            const int place = optional / 10000, delay = optional % 10000;
            if (delay == 0) return t + "no door chime for doors closing at " + n(place) + " m";
            return t + "door chime " + n(delay) + " ms after doors closing at " + n(place) + " m";
        }
        case 2:
            if (optional == -1) return t + "train number blanked";
            // Train number = last four digits, B = digits 5–6, C = 7th, D = 8th, A = 9th from the
            // right. For example, 123450042 gives train 42, A 1, B 45, C 3, D 2.
            return t + "train number " + n(optional % 10000) + ", codes A " +
                   n(optional / 100000000 % 10) + ", B " + n(optional / 10000 % 100) + ", C " +
                   n(optional / 1000000 % 10) + ", D " + n(optional / 10000000 % 10);
        case 3:
            return t + "en-route value " + n(optional);
        case 4: {
            // The value is position × 100 + code: 70008 gives code 8 (40 km/h) from 1000 m.
            // Integer division truncates toward zero, so -5 gives position 0 and code -5. Any code
            // of 25 or more reads 120 km/h.
            const int position = optional / 100, code = optional % 100;
            if (code == 0)
                return t + "restrictions released past " + n(position) +
                       " m plus the number of cars (m)";
            if (code < 0) return t + "negative code " + n(code) + ": not a restriction";
            return t + "restriction code " + n(code) + " (" + kmh(code >= 25 ? 120 : 5 * code) +
                   ") from " + n(position + 300) + " m (position " + n(position) + " m)";
        }
        case 5:
            return t + "default speed " + kmh(optional);
        case 7:
            return t + "ATC advance-warning lamp " + (optional == 1 ? "on" : "off");
        case 22:
            if (!std::isfinite(distance)) return t + "no signal at stop ahead, code " + n(optional);
            // The target point lies 20 m short of the signal; a non-finite distance was taken
            // above as no signal ahead.
            return t + "target point " + metres(distance - 20) + " ahead (20 m before the signal " +
                   metres(distance) + " ahead), code " + n(optional) +
                   (optional == -1 ? ": target speed 0" : "");
        case 31:
            // For this type the signal field carries an ATC code rather than an aspect.
            return t + "next signal code " + n(signal) + " (" + atcCodeText(signal) + "), " +
                   metres(distance) + " ahead";
        case 40:
        case 41:
        case 42:
            return t + "aspect " + n(signal) + ": " + checkSpeed(type, signal);
        case 43:
            return t + (signal == 0 ? "stop aspect: protection alarm lamp on"
                                    : "aspect " + n(signal) + ", not at stop: no effect");
        case 53: {
            // Last digit 0 selects the distance mode, otherwise line reading: 15000 gives
            // "distance to 1500 m".
            const int base = optional / 10;
            if (optional % 10 == 0) return t + "distance display: distance to " + n(base) + " m";
            return t + "distance display: line reading " + n(base) + " m at location 0";
        }
        case 54:
            return t + "chime (sound 5) when passed while moving";
        case 55:
            return t + "halt notice value " + n(optional) +
                   " and halt chimes, when passed while moving";
        case 60:
            return t + "speed check at " + kmh(optional);
        case 70:
            // The station code is the hundreds and thousands digits and the next station the last
            // two: 1203 gives station 12, next 3.
            return t + "station code " + n(optional % 10000 / 100) + ", next station " +
                   n(optional % 100);
        case 100:
            return t + "mode " + n(optional) + ": " + mode(optional);
        case 120:
            return t + (optional == 1 ? "the ATO may drive from the next door closing"
                                      : "the ATO stops driving at the next door closing");
        case 200:
            // Stop point = value / 10, stop code = last digit: 1505 gives 150 m and code 5.
            return t + "stop point " + n(optional / 10) + " m, stop code " + n(optional % 10) +
                   ", from the next door closing";
        case 201:
            return t + "stop code " + n(optional % 10) + ", from the next door closing";
        // Every type without a case above, including 6 and any unknown one, ends here.
        default:
            return t + "not read by the plug-in";
    }
}

}  // namespace tovrin::sim
