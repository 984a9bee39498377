/*
 * Lists every panel and sound index the plug-in writes, each with an owning device, a domain of
 * allowed values, a display kind, a short and a long description, and, for some entries, a further
 * number. The constexpr helpers build the domains: a list of up to four values, an inclusive
 * range, a default-constructed domain, or one bit of a word spread across consecutive entries.
 * Both tables must be strictly ascending by index, which a static_assert checks at compile time.
 * That order is what lets findOutput binary-search them. OutputDomain::contains tests a value
 * against an entry's domain, using the entry's own index for bit groups.
 */
#include "frame/output_registry.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

namespace tovrin {
namespace {

// Builds a list domain. Values are stored in argument order, and count ends equal to the number of
// arguments.
constexpr OutputDomain values(std::initializer_list<int> v) {
    OutputDomain d;
    d.kind = OutputDomain::Kind::values;
    // Each value goes into slot count, and count is advanced afterwards. Example: values(0, 1, 2)
    // fills slots 0 to 2 and leaves count at 3.
    for (int x : v) d.values[static_cast<std::size_t>(d.count++)] = x;
    return d;
}
// The fixed-arity overloads forward to the list form, so the table can write values(0, 1) without
// braces.
constexpr OutputDomain values(int a, int b) { return values({a, b}); }
constexpr OutputDomain values(int a, int b, int c) { return values({a, b, c}); }
constexpr OutputDomain values(int a, int b, int c, int d) { return values({a, b, c, d}); }
constexpr OutputDomain values(int a) { return values({a}); }

// Both bounds are inclusive in contains. Example: range(0, 15) accepts 0 and 15 but rejects 16 and
// -1.
constexpr OutputDomain range(int low, int high) {
    OutputDomain d;
    d.kind = OutputDomain::Kind::range;
    d.low = low;
    d.high = high;
    return d;
}

// Returns a default-constructed domain, used by entries 18, 80, 81 and 197.
constexpr OutputDomain any() { return OutputDomain{}; }

// Entry first + i of a word spread bit by bit.
constexpr OutputDomain bit(int first) {
    // Every entry of one group passes the group's first index, and contains shifts by the entry's
    // distance from it. Example: entry 153 with bit(150) accepts 0 or 8, and entry 209 with
    // bit(200) accepts 0 or 512.
    OutputDomain d;
    d.kind = OutputDomain::Kind::bit;
    d.low = first;
    return d;
}

// Largest hundreds figure of an ammeter reading: the current truncated to an int, div 100.
constexpr int kMaxAmpHundreds = INT_MAX / 100 + 1;

// clang-format off
constexpr OutputEntry kPanels[] = {
    {0, "cab", values(0, 1), OutputShow::lamp, "key-11 switch", "key-11 switch"},
    {1, "cab", values(0, 1), OutputShow::lamp, "constant-speed lamp", "constant-speed lamp"},
    {2, "handles", values(0, 1), OutputShow::lamp, "reverser lamp", "reverser lamp"},
    {3, "cab", values(0, 1), OutputShow::lamp, "standstill brake button held", "key-13 standstill brake button held"},
    {4, "cab", values(0, 1), OutputShow::lamp, "full-step lamp", "full-step lamp: speed above Kaiji.FullStepN for the power notch N of the last frame"},
    {5, "vigilance", values(0, 1), OutputShow::lamp, "vigilance warning lamp", "vigilance warning lamp"},
    {6, "cab", values(0, 1), OutputShow::lamp, "doors-closed lamp", "doors-closed lamp"},
    {7, "key-15 switch", values(0, 1), OutputShow::lamp, "key-15 switch", "key-15 switch"},
    {8, "cab", values(0, 1), OutputShow::lamp, "first-notch brake lamp", "first-notch brake lamp"},
    {9, "cab", values(0, 1), OutputShow::lamp, "powering lamp", "powering lamp"},
    {10, "cab", values(0, 1), OutputShow::lamp, "regeneration lamp", "regeneration lamp"},
    {11, "protection supervisor", values(0, 1), OutputShow::lamp, "protection alarm lamp", "protection alarm lamp: a stop target ahead (pattern ATS) or a stop-aspect beacon passed (speed-check ATS)"},
    {12, "protection supervisor", values(0, 1), OutputShow::lamp, "protection brake lamp", "protection brake lamp: the ATS brake is acting"},
    {13, "ATC", values(0, 1, 2), OutputShow::code, "ATC selection", "ATC selection"},
    {14, "cab", values(0, 1, 2), OutputShow::code, "reverser position", "reverser position lamp"},
    {15, "monitor", values(0, 1, 2), OutputShow::code, "monitor halt-value slot", "monitor halt-value slot (monitor type 2)"},
    {16, "monitor", values(0, 1), OutputShow::lamp, "monitor halt value shown", "monitor halt value shown (type 1)"},
    {17, "monitor", values(0, 1), OutputShow::lamp, "monitor halt page lamp", "monitor halt page lamp (type 1)"},
    {18, "monitor", any(), OutputShow::code, "monitor notch indicator", "monitor notch indicator"},
    {19, "monitor", values(0, 1), OutputShow::lamp, "monitor emergency-notch indicator", "monitor emergency-notch indicator"},
    {20, "roll-away brake", values(0, 1), OutputShow::lamp, "roll-away brake lamp", "roll-away brake lamp"},
    {21, "panel toggle switch", values(0, 1), OutputShow::lamp, "panel toggle switch", "panel toggle switch (key 1)"},
    {22, "monitor", values(0, 1), OutputShow::lamp, "monitor standard page lamp", "monitor standard page lamp"},
    {23, "monitor", values(0, 1), OutputShow::code, "monitor page", "monitor page"},
    {24, "monitor", values(0, 1), OutputShow::lamp, "monitor alternate page lamp", "monitor alternate page lamp"},
    {25, "monitor", values(0, 1), OutputShow::lamp, "monitor doors-open indication", "monitor doors-open indication on the alternate page"},
    {28, "monitor", values(0, 4), OutputShow::lamp, "monitor traction lamp 1", "monitor traction lamps"},
    {29, "monitor", values(0, 2), OutputShow::lamp, "monitor traction lamp 2", "monitor traction lamps"},
    {30, "monitor", values(0, 1), OutputShow::lamp, "monitor traction lamp 3", "monitor traction lamps"},
    {31, "monitor", values(0, 1, 2), OutputShow::code, "monitor current direction", "monitor current direction (the same value three times)"},
    {32, "monitor", values(0, 1, 2), OutputShow::code, "monitor current direction", "monitor current direction (the same value three times)"},
    {33, "monitor", values(0, 1, 2), OutputShow::code, "monitor current direction", "monitor current direction (the same value three times)"},
    {34, "monitor", range(0, 15), OutputShow::number, "train number digit, units", "train number digits, units (34) to thousands (37), from beacon 2", 10},
    {35, "monitor", range(0, 15), OutputShow::number, "train number digit, tens", "train number digits, units (34) to thousands (37), from beacon 2", 10},
    {36, "monitor", range(0, 15), OutputShow::number, "train number digit, hundreds", "train number digits, units (34) to thousands (37), from beacon 2", 10},
    {37, "monitor", range(0, 15), OutputShow::number, "train number digit, thousands", "train number digits, units (34) to thousands (37), from beacon 2", 10},
    {38, "protection supervisor", values(0, 1), OutputShow::lamp, "selection lamp, primary", "selection lamp, primary: lit unless ATC selection 2 is chosen"},
    {39, "protection supervisor", values(0, 1), OutputShow::lamp, "selection lamp, secondary", "selection lamp, secondary: lit in ATC selection 2"},
    {40, "protection supervisor", values(0, 4), OutputShow::lamp, "speed-check ATS in charge", "speed-check ATS in charge"},
    {41, "protection supervisor", values(0, 2), OutputShow::lamp, "pattern ATS in charge", "pattern ATS in charge"},
    {42, "pattern ATS", values(0, 1), OutputShow::lamp, "pattern ATS start-up test lamp", "pattern ATS start-up test lamp: lit from the 3rd to the 7th frame after key 12 switches the protection on in the pattern ATS mode"},
    {43, "pattern ATS", values(0, 1), OutputShow::lamp, "pattern ATS approach alarm", "pattern ATS approach alarm: the speed is near or above a braking curve"},
    {50, "monitor", range(0, 10), OutputShow::number, "main-reservoir pressure digit, hundreds", "main-reservoir pressure digits: hundreds, tens, units (kPa)", 10},
    {51, "monitor", range(0, 10), OutputShow::number, "main-reservoir pressure digit, tens", "main-reservoir pressure digits: hundreds, tens, units (kPa)", 10},
    {52, "monitor", range(0, 10), OutputShow::number, "main-reservoir pressure digit, units", "main-reservoir pressure digits: hundreds, tens, units (kPa)", 10},
    {53, "monitor", range(0, 10), OutputShow::number, "brake-cylinder pressure digit, hundreds", "brake-cylinder pressure digits: hundreds, tens, units (kPa)", 10},
    {54, "monitor", range(0, 10), OutputShow::number, "brake-cylinder pressure digit, tens", "brake-cylinder pressure digits: hundreds, tens, units (kPa)", 10},
    {55, "monitor", range(0, 10), OutputShow::number, "brake-cylinder pressure digit, units", "brake-cylinder pressure digits: hundreds, tens, units (kPa)", 10},
    {56, "monitor", range(0, 10), OutputShow::number, "speed digit, hundreds", "speed digits: hundreds, tens, units (km/h)", 10},
    {57, "monitor", range(0, 10), OutputShow::number, "speed digit, tens", "speed digits: hundreds, tens, units (km/h)", 10},
    {58, "monitor", range(0, 10), OutputShow::number, "speed digit, units", "speed digits: hundreds, tens, units (km/h)", 10},
    {59, "cab", values(0, 1), OutputShow::lamp, "key-14 switch", "key-14 switch (reverser cut)"},
    {65, "monitor", values(0, 2), OutputShow::lamp, "monitor main-reservoir switch, on at 645 kPa", "monitor main-reservoir switches"},
    {66, "monitor", values(0, 1), OutputShow::lamp, "monitor main-reservoir switch, on at 641 kPa", "monitor main-reservoir switches"},
    {79, "monitor", values(0, 1), OutputShow::lamp, "monitor doors-closed lamp", "monitor doors-closed lamp"},
    {80, "monitor", any(), OutputShow::number, "monitor halt value A", "monitor halt values A and B", 10000},
    {81, "monitor", any(), OutputShow::number, "monitor halt value B", "monitor halt values A and B", 10000},
    {82, "monitor", values(0, 1), OutputShow::lamp, "monitor halt blink", "monitor halt blink (monitor type 0)"},
    {83, "monitor", range(-99, 99), OutputShow::number, "station display: station code while running", "station display: station code while running"},
    {84, "monitor", range(-99, 99), OutputShow::number, "station display: next-station code while running", "station display: next-station code while running"},
    {85, "monitor", range(-99, 99), OutputShow::number, "station display: station code while standing", "station display: station code while standing"},
    {86, "monitor", values(0, 1), OutputShow::lamp, "station display: running lamp", "station display: running lamp"},
    {87, "monitor", range(INT_MIN / 10, INT_MAX / 10), OutputShow::number, "number display: en-route value, tens", "number display: en-route value from beacon 3, tens (not reduced: 123 shows 12) and units"},
    {88, "monitor", range(-9, 9), OutputShow::number, "number display: en-route value, units", "number display: en-route value from beacon 3, tens (not reduced: 123 shows 12) and units"},
    {89, "monitor", range(-9, 9), OutputShow::number, "number display code A", "number display code A: digit 8 (hundred-millions) of the beacon-2 value"},
    {90, "monitor", range(-99, 99), OutputShow::number, "number display code B", "number display code B: digits 4 and 5 of the beacon-2 value"},
    {91, "monitor", range(-9, 10), OutputShow::number, "number display code C", "number display code C: digit 6 (millions)", 10},
    {92, "monitor", range(-9, 10), OutputShow::number, "number display code D", "number display code D: digit 7 (ten-millions)", 10},
    {100, "monitor", range(0, kMaxAmpHundreds), OutputShow::number, "ammeter digit of a positive current, hundreds", "ammeter digits of a positive current: hundreds (not reduced: 1234 A shows 12), tens, units", 10},
    {101, "monitor", range(0, 10), OutputShow::number, "ammeter digit of a positive current, tens", "ammeter digits of a positive current: hundreds (not reduced: 1234 A shows 12), tens, units", 10},
    {102, "monitor", range(0, 10), OutputShow::number, "ammeter digit of a positive current, units", "ammeter digits of a positive current: hundreds (not reduced: 1234 A shows 12), tens, units", 10},
    {103, "monitor", range(0, kMaxAmpHundreds), OutputShow::number, "ammeter digit of a negative current, hundreds", "ammeter digits of a negative current's magnitude: hundreds, tens, units", 10},
    {104, "monitor", range(0, 10), OutputShow::number, "ammeter digit of a negative current, tens", "ammeter digits of a negative current's magnitude: hundreds, tens, units", 10},
    {105, "monitor", range(0, 10), OutputShow::number, "ammeter digit of a negative current, units", "ammeter digits of a negative current's magnitude: hundreds, tens, units", 10},
    {106, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 0 of a negative current", "ammeter bar elements 0 to 5 of a negative current"},
    {107, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 1 of a negative current", "ammeter bar elements 0 to 5 of a negative current"},
    {108, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 2 of a negative current", "ammeter bar elements 0 to 5 of a negative current"},
    {109, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 3 of a negative current", "ammeter bar elements 0 to 5 of a negative current"},
    {110, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 4 of a negative current", "ammeter bar elements 0 to 5 of a negative current"},
    {111, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 5 of a negative current", "ammeter bar elements 0 to 5 of a negative current"},
    {112, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 0 of a positive current", "ammeter bar elements 0 to 5 of a positive current"},
    {113, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 1 of a positive current", "ammeter bar elements 0 to 5 of a positive current"},
    {114, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 2 of a positive current", "ammeter bar elements 0 to 5 of a positive current"},
    {115, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 3 of a positive current", "ammeter bar elements 0 to 5 of a positive current"},
    {116, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 4 of a positive current", "ammeter bar elements 0 to 5 of a positive current"},
    {117, "monitor", range(0, 15), OutputShow::number, "ammeter bar element 5 of a positive current", "ammeter bar elements 0 to 5 of a positive current"},
    {118, "monitor", range(0, 15), OutputShow::number, "ammeter start-up kick element 0", "ammeter start-up kick elements 0 to 5"},
    {119, "monitor", range(0, 15), OutputShow::number, "ammeter start-up kick element 1", "ammeter start-up kick elements 0 to 5"},
    {120, "monitor", range(0, 15), OutputShow::number, "ammeter start-up kick element 2", "ammeter start-up kick elements 0 to 5"},
    {121, "monitor", range(0, 15), OutputShow::number, "ammeter start-up kick element 3", "ammeter start-up kick elements 0 to 5"},
    {122, "monitor", range(0, 15), OutputShow::number, "ammeter start-up kick element 4", "ammeter start-up kick elements 0 to 5"},
    {123, "monitor", range(0, 15), OutputShow::number, "ammeter start-up kick element 5", "ammeter start-up kick elements 0 to 5"},
    {130, "TASC", values(0, 1), OutputShow::lamp, "TASC active lamp", "TASC active lamp: a stop point is being controlled"},
    {131, "TASC", values(0, 1), OutputShow::lamp, "TASC braking lamp", "TASC braking lamp: the braking to the stop point has begun"},
    {132, "TASC", values(0, 1), OutputShow::lamp, "TASC brake-request lamp", "TASC brake-request lamp: a brake notch is requested"},
    {133, "TASC", values(0, 1), OutputShow::lamp, "TASC display: brake request", "TASC display: a brake request is shown"},
    {134, "TASC", range(0, 10), OutputShow::number, "TASC display digit, tens", "TASC display digits: tens and units of twice the requested notch", 10},
    {135, "TASC", range(0, 10), OutputShow::number, "TASC display digit, units", "TASC display digits: tens and units of twice the requested notch", 10},
    {140, "ATO", values(0, 1), OutputShow::lamp, "ATO lamp", "ATO lamp: the ATO drives"},
    {141, "protection supervisor", values(0, 1), OutputShow::lamp, "next-stop lamp", "next-stop lamp; dark while no protection system is in charge"},
    {142, "protection supervisor", values(0, 1, 2, 3), OutputShow::code, "next-stop code", "next-stop code (low two bits of the code of the last stop beacon 200/201, taken at door closing); 0 while no protection system is in charge"},
    {143, "ATO", values(0, 1, 2), OutputShow::code, "ATO display mode", "ATO display mode", 0},
    {144, "ATO", range(0, 10), OutputShow::number, "ATO display digit, tens", "ATO display digits: tens and units of the power notch, or of twice the brake notch", 10},
    {145, "ATO", range(0, 10), OutputShow::number, "ATO display digit, units", "ATO display digits: tens and units of the power notch, or of twice the brake notch", 10},
    {150, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 0", "monitor wipe bar, segments 0 to 20"},
    {151, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 1", "monitor wipe bar, segments 0 to 20"},
    {152, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 2", "monitor wipe bar, segments 0 to 20"},
    {153, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 3", "monitor wipe bar, segments 0 to 20"},
    {154, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 4", "monitor wipe bar, segments 0 to 20"},
    {155, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 5", "monitor wipe bar, segments 0 to 20"},
    {156, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 6", "monitor wipe bar, segments 0 to 20"},
    {157, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 7", "monitor wipe bar, segments 0 to 20"},
    {158, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 8", "monitor wipe bar, segments 0 to 20"},
    {159, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 9", "monitor wipe bar, segments 0 to 20"},
    {160, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 10", "monitor wipe bar, segments 0 to 20"},
    {161, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 11", "monitor wipe bar, segments 0 to 20"},
    {162, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 12", "monitor wipe bar, segments 0 to 20"},
    {163, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 13", "monitor wipe bar, segments 0 to 20"},
    {164, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 14", "monitor wipe bar, segments 0 to 20"},
    {165, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 15", "monitor wipe bar, segments 0 to 20"},
    {166, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 16", "monitor wipe bar, segments 0 to 20"},
    {167, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 17", "monitor wipe bar, segments 0 to 20"},
    {168, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 18", "monitor wipe bar, segments 0 to 20"},
    {169, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 19", "monitor wipe bar, segments 0 to 20"},
    {170, "monitor", bit(150), OutputShow::lamp, "monitor wipe bar segment 20", "monitor wipe bar, segments 0 to 20"},
    {171, "monitor", values(0, 1), OutputShow::lamp, "monitor halt content shown", "monitor halt content shown (type 1)"},
    {172, "monitor", values(0, 1), OutputShow::lamp, "monitor protection-on lamp", "monitor protection-on lamp"},
    {175, "monitor", range(0, 10), OutputShow::number, "distance display digit, hundred-thousands", "distance display digits: hundred-thousands (175) down to units (180), from beacon 53", 10},
    {176, "monitor", range(0, 10), OutputShow::number, "distance display digit, ten-thousands", "distance display digits: hundred-thousands (175) down to units (180), from beacon 53", 10},
    {177, "monitor", range(0, 10), OutputShow::number, "distance display digit, thousands", "distance display digits: hundred-thousands (175) down to units (180), from beacon 53", 10},
    {178, "monitor", range(0, 10), OutputShow::number, "distance display digit, hundreds", "distance display digits: hundred-thousands (175) down to units (180), from beacon 53", 10},
    {179, "monitor", range(0, 10), OutputShow::number, "distance display digit, tens", "distance display digits: hundred-thousands (175) down to units (180), from beacon 53", 10},
    {180, "monitor", range(0, 10), OutputShow::number, "distance display digit, units", "distance display digits: hundred-thousands (175) down to units (180), from beacon 53", 10},
    {181, "monitor", values(0, 1), OutputShow::lamp, "distance display long-distance flag", "distance display long-distance flag"},
    {185, "monitor", range(0, 15), OutputShow::number, "brake-cylinder bar gauge element 0", "brake-cylinder bar gauge elements 0 to 3"},
    {186, "monitor", range(0, 15), OutputShow::number, "brake-cylinder bar gauge element 1", "brake-cylinder bar gauge elements 0 to 3"},
    {187, "monitor", range(0, 15), OutputShow::number, "brake-cylinder bar gauge element 2", "brake-cylinder bar gauge elements 0 to 3"},
    {188, "monitor", range(0, 15), OutputShow::number, "brake-cylinder bar gauge element 3", "brake-cylinder bar gauge elements 0 to 3"},
    {189, "monitor", range(0, 15), OutputShow::number, "main-reservoir bar gauge element 0", "main-reservoir bar gauge elements 0 to 2"},
    {190, "monitor", range(0, 15), OutputShow::number, "main-reservoir bar gauge element 1", "main-reservoir bar gauge elements 0 to 2"},
    {191, "monitor", range(0, 15), OutputShow::number, "main-reservoir bar gauge element 2", "main-reservoir bar gauge elements 0 to 2"},
    {194, "ATC", values(0, 1), OutputShow::lamp, "ATC in charge or standing by", "ATC in charge or standing by"},
    {195, "ATC", values(0, 1), OutputShow::lamp, "ATC selection 1 lamp", "ATC selection 1 lamp"},
    {196, "ATC", values(0, 1), OutputShow::lamp, "ATC selection 2 lamp", "ATC selection 2 lamp"},
    {197, "ATC", any(), OutputShow::number, "ATC stop-pattern limit (0.1 km/h)", "ATC stop-pattern limit (code 35) in tenths of km/h, truncated", 0},
    {198, "ATC", values(0, 1), OutputShow::lamp, "ATC emergency-brake lamp", "ATC emergency-brake lamp: emergency demand, or brake handle at the emergency notch"},
    {199, "ATC", values(0, 1), OutputShow::lamp, "ATC service-brake lamp", "ATC service-brake lamp: half or full service demand, or brake handle at the emergency notch"},
    {200, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 0 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {201, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 5 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {202, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 10 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {203, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 15 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {204, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 20 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {205, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 25 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {206, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 30 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {207, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 35 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {208, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 40 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {209, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 45 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {210, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 50 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {211, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 55 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {212, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 60 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {213, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 65 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {214, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 70 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {215, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 75 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {216, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 80 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {217, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 85 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {218, "ATC", bit(200), OutputShow::lamp, "ATC limit lamp 90 km/h", "ATC limit lamps: lamp 200 + i stands for i × 5 km/h (200 = 0 km/h, 209 = 45 km/h, 218 = 90 km/h); one lamp lit at a time"},
    {219, "ATC", values(0, 1), OutputShow::lamp, "ATC invalid-code lamp", "ATC invalid-code lamp; only while the ATC alone is in charge"},
    {222, "ATC", values(0, 2), OutputShow::lamp, "ATC aspect class: running speed", "ATC aspect class: a code with a running speed"},
    {223, "ATC", values(0, 1), OutputShow::lamp, "ATC aspect class: stop code", "ATC aspect class: a stop code (10, 35, 102)"},
    {224, "ATC", values(0, 1), OutputShow::lamp, "ATC advance-warning lamp", "ATC advance-warning lamp (beacons 7 and 31); only while the ATC alone is in charge"},
    {225, "ATC", values(0, 1), OutputShow::lamp, "ATC stop-pattern lamp", "ATC stop-pattern lamp (code 35); only while the ATC alone is in charge"},
};

// Sound indices have gaps, such as 12, 14 and 15, so an entry's position in this array is not its
// index; lookups go through findOutput. Each values list is the whole set of commands that sound
// may receive, and entry 11 admits a single value.
constexpr OutputEntry kSounds[] = {
    {0, "protection supervisor", values(0, -10000), OutputShow::sound, "protection alarm bell", "protection alarm bell: loops once an emergency brake of an ATS or of the vigilance device acts, until the reset key (key 3)"},
    {1, "protection supervisor", values(0, -10000), OutputShow::sound, "protection alarm loop", "protection alarm loop: while panel 11 is lit"},
    {2, "cab", values(1, 2), OutputShow::sound, "key-11 switch click", "key-11 switch click"},
    {3, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "halt-beacon chime", "halt-beacon chime (beacon 55 passed while moving, Monitor.HaltMode nonzero)"},
    {4, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "halt-window chime", "halt-window chime, 100 to 110 m past the halt beacon"},
    {5, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "beacon-54 chime", "beacon-54 chime (passed while moving)"},
    {6, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "key-0 loop", "key-0 loop"},
    {7, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "emergency release air sound", "air sound of a release from the emergency notch to the highest service notch, Vehicle.LeverDelay ms after the move"},
    {8, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "step-release air sound", "step-release air sound, Vehicle.LeverDelay ms after the last reduction of the brake that stays above 0"},
    {9, "cab sounds", values(1, 2), OutputShow::sound, "low-speed cue", "low-speed cue"},
    {10, "ATC", values(1, 2), OutputShow::sound, "ATC bell", "ATC bell: a new ATC code taken, the ATC switched in, the ATS start-up tests"},
    {11, "ATC", values(-10000), OutputShow::sound, "ATC auxiliary sound", "ATC auxiliary sound, never sounded"},
    {13, "protection supervisor", values(1, 2), OutputShow::sound, "ATC selection click", "ATC selection click (key 10)"},
    {16, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "current-off cue", "current-off cue: the motor current has just dropped to 0"},
    {17, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "current-on cue", "current-on cue: the motor current has just left 0"},
    {18, "protection supervisor", values(1, 2), OutputShow::sound, "protection switch to off", "protection switch to position 1 (off)"},
    {19, "protection supervisor", values(1, 2), OutputShow::sound, "protection switch to on", "protection switch to position 2 (on)"},
    {20, "vigilance", values(1, 2, 0, -10000), OutputShow::sound, "vigilance buzzer", "vigilance buzzer (what acknowledges it)"},
    {24, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "key-7 loop", "key-7 loop"},
    {25, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "key-7 release cue", "key-7 release cue (released at a standstill)"},
    {26, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "emergency-while-moving cue", "emergency-while-moving cue"},
    {30, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "door chime", "door chime, 1 s after the doors close (or as the last beacon 1 sets within 10 m of its place)"},
    {34, "cab", values(1, 2), OutputShow::sound, "key-14 switch click", "key-14 switch click"},
    {35, "key-15 switch", values(1, 2), OutputShow::sound, "key-15 switch click", "key-15 switch click"},
    {36, "cab", values(1, 2), OutputShow::sound, "key-13 button pressed", "key-13 button pressed"},
    {37, "cab", values(1, 2), OutputShow::sound, "key-13 button released", "key-13 button released"},
    {38, "monitor", values(1, 2), OutputShow::sound, "monitor page click", "monitor page click (keys 8 and 9)"},
    {41, "pattern ATS", values(1, 2), OutputShow::sound, "pattern ATS chime", "pattern ATS chime: its approach alarm rises while moving, or an ATS takes charge while moving"},
    {50, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "two-stage device: stage-2 start sound", "two-stage device (keys 5 and 6): stage-2 start sound"},
    {51, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "two-stage device: stage-2 loop", "two-stage device (keys 5 and 6): stage-2 loop"},
    {52, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "two-stage device: stage-1 start sound", "two-stage device (keys 5 and 6): stage-1 start sound"},
    {53, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "two-stage device: stage-1 loop", "two-stage device (keys 5 and 6): stage-1 loop"},
    {70, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "brake-cylinder rise noise A", "brake-cylinder rise noise A"},
    {71, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "brake-cylinder rise noise B", "brake-cylinder rise noise B"},
    {72, "cab sounds", values(1, 2, 0, -10000), OutputShow::sound, "straight-air-pipe settle noise", "straight-air-pipe settle noise"},
};

// clang-format on

constexpr bool ascending(std::span<const OutputEntry> entries) {
    // Each index is compared with the one before it, so a duplicate index fails as well as a drop.
    // An empty or one-entry table counts as ascending.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].index <= entries[i - 1].index) return false;
    }
    return true;
}
// The check runs at compile time. An entry added out of order, or with an index already used,
// stops the build instead of silently breaking findOutput's lower_bound.
static_assert(ascending(kPanels) && ascending(kSounds), "output entries out of order");

}  // namespace

// The index parameter matters only for bit domains; every other kind ignores it.
bool OutputDomain::contains(int index, int v) const {
    switch (kind) {
        case Kind::values:
            // Only the first count slots are searched. Example: panel 28 with values(0, 4) accepts
            // 4 but rejects 1 and 2.
            return std::find(values.begin(), values.begin() + count, v) != values.begin() + count;
        case Kind::range:
            return v >= low && v <= high;
        case Kind::any:
            return true;
        case Kind::bit:
            // Because == binds more loosely than <<, this compares v with the shifted bit.
            // Example: entry 170 in bit(150) accepts 0 or 1 << 20 = 1048576.
            return v == 0 || v == 1 << (index - low);
    }
    // Reached only when kind matches none of the four cases.
    return false;
}

// The span views a namespace-scope constexpr array, so it stays valid for the whole run of the
// program.
std::span<const OutputEntry> panelOutputs() { return kPanels; }

std::span<const OutputEntry> soundOutputs() { return kSounds; }

// Any array value other than panel selects the sound table.
std::span<const OutputEntry> outputs(OutputArray array) {
    return array == OutputArray::panel ? panelOutputs() : soundOutputs();
}

// Returns a pointer into the static table, or nullptr when no entry has exactly this index.
const OutputEntry* findOutput(OutputArray array, int index) {
    const std::span<const OutputEntry> all = outputs(array);
    const auto it = std::lower_bound(all.begin(), all.end(), index,
                                     [](const OutputEntry& e, int i) { return e.index < i; });
    // lower_bound finds the first entry whose index is not below the requested one. Example: panel
    // 26 lands on entry 28 and gives nullptr. Panel 300 reaches the end and gives nullptr. A
    // negative index lands on entry 0, whose index differs, and also gives nullptr.
    return it != all.end() && it->index == index ? &*it : nullptr;
}

}  // namespace tovrin
