/*
 * Reads the frame's panel and sound arrays to explain why the plug-in's command differs from the
 * handles, as a bit set of Reason values, and maps such a set to readable names.
 * interventionReasons tests in the same order as InterventionWatch::observe: a stronger brake,
 * then a weaker brake, then more power, then less power. Only the first branch that applies adds
 * bits. If no condition holds, the result is kUnexplained alone.
 */
#include "run/reasons.h"

namespace tovrin::sim {

std::uint32_t interventionReasons(const int* panel, const int* sound, const HandleCommand& command,
                                  const HandlePositions& h) {
    std::uint32_t r = 0;
    // With brakeNotches 8, a command of brake 9 or more counts as emergency; anything lower takes
    // the service branch.
    const int emergency = h.brakeNotches + 1;
    const bool eb = command.brake >= emergency;
    const bool speedCheckInCharge = panel[40] != 0;
    const bool patternInCharge = panel[41] != 0;
    // atcInCharge gives way to the other two flags, so entry 194 counts only while entries 40 and
    // 41 are both 0.
    const bool atcInCharge = panel[194] != 0 && !speedCheckInCharge && !patternInCharge;
    const bool bellLooping = sound[0] == 0;

    if (command.brake > h.brake) {
        if (eb) {
            if (panel[40] == 0 && panel[41] == 0 && panel[194] == 0) r |= kNoProtection;
            if (panel[5] != 0) r |= kVigilance;
            if (atcInCharge && panel[219] != 0) r |= kAtcInvalidCode;
            if (atcInCharge && panel[225] != 0) r |= kAtcStopPattern;
            // kAtcEmergency is only a fallback that is dropped when the invalid-code or
            // stop-pattern bit is already set, so those two tests must come first.
            if (panel[198] != 0 && (r & (kAtcInvalidCode | kAtcStopPattern)) == 0)
                r |= kAtcEmergency;
            if (panel[194] != 0 && panel[195] == 0 && panel[196] == 0) r |= kAtcNoSelection;
            if (bellLooping && patternInCharge && panel[5] == 0) r |= kPatternAtsEmergency;
            if (bellLooping && speedCheckInCharge && panel[5] == 0) r |= kSpeedCheckAtsEmergency;
        } else {
            if (panel[12] == 1 && patternInCharge) r |= kPatternAtsService;
            if (panel[12] == 1 && speedCheckInCharge) r |= kSpeedCheckAtsService;
            // At or above brakeNotches, entry 199 is reported as full service; below it, as half
            // brake.
            if (panel[199] != 0)
                r |= command.brake >= h.brakeNotches ? kAtcFullService : kAtcHalfBrake;
            if (panel[131] != 0 || panel[132] != 0) r |= kTasc;
            // With the ATO armed the TASC's lamps stay dark and the ATO display shows the
            // brake of either.
            if (panel[140] != 0) r |= kAtoOrTascBrake;
            if (panel[3] != 0) r |= kStandstillButton;
            if (panel[20] != 0) r |= kRollAwayBrake;
        }
    } else if (command.brake < h.brake) {
        if (panel[3] != 0) r |= kStandstillButton;
    } else if (command.power > h.power) {
        if (panel[140] != 0) r |= kAto;
    } else if (command.power < h.power) {
        if (!h.doorsClosed) r |= kDoorsOpen;
        if (panel[3] != 0) r |= kStandstillButton;
    }
    return r == 0 ? kUnexplained : r;
}

std::vector<std::string> reasonNames(std::uint32_t reasons) {
    static const char* const kNames[] = {
        "no protection system in charge",
        "vigilance device",
        "ATC invalid code",
        "ATC stop pattern overspeed",
        "ATC emergency brake",
        "ATC in charge without a selection",
        "pattern ATS emergency brake",
        "speed-check ATS emergency brake",
        "pattern ATS service brake",
        "speed-check ATS service brake",
        "ATC full service brake",
        "ATC half brake",
        "TASC",
        "ATO",
        "ATO or TASC",
        "standstill brake button",
        "roll-away brake",
        "doors open",
        "no lamp explains it",
    };
    std::vector<std::string> out;
    // Bit i names kNames[i], so the table must follow the Reason enumeration's order; bits beyond
    // its 19 entries are ignored.
    for (unsigned i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
        if ((reasons & (1u << i)) != 0) out.emplace_back(kNames[i]);
    }
    return out;
}

}  // namespace tovrin::sim
