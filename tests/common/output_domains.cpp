#include "output_domains.h"

#include <algorithm>
#include <array>
#include <climits>
#include <initializer_list>

namespace tovrin::check {
namespace {

struct Domain {
    enum Kind { Unlisted, Values, Range, Any };
    Kind kind = Unlisted;
    std::array<int, 4> values{};
    int count = 0;
    int lo = 0;
    int hi = 0;
};

Domain values(std::initializer_list<int> v) {
    Domain d;
    d.kind = Domain::Values;
    for (int x : v) d.values[static_cast<std::size_t>(d.count++)] = x;
    return d;
}

Domain range(int lo, int hi) {
    Domain d;
    d.kind = Domain::Range;
    d.lo = lo;
    d.hi = hi;
    return d;
}

Domain any() {
    Domain d;
    d.kind = Domain::Any;
    return d;
}

const Domain kLamp = values({0, 1});
const Domain kDigit = range(0, 10);
// A digit of a value the host or a beacon hands in with a sign: a negative value gives a
// negative remainder, and leading digits may be blank.
const Domain kSignedDigit = range(-9, 10);
const Domain kLevel = range(0, 15);
const Domain kSoundCommand = values({1, 2, 0, -10000});
const Domain kPlayOnce = values({1, 2});
const Domain kLoopOrStop = values({0, -10000});

// Largest hundreds figure of an ammeter reading: the current truncated to an int, div 100.
constexpr int kMaxAmpHundreds = INT_MAX / 100 + 1;

using Table = std::array<Domain, kArraySize>;

void masked(Table& t, int first, int bits) {
    for (int i = 0; i < bits; ++i) t[static_cast<std::size_t>(first + i)] = values({0, 1 << i});
}

void fill(Table& t, int first, int last, const Domain& d) {
    for (int i = first; i <= last; ++i) t[static_cast<std::size_t>(i)] = d;
}

Table buildPanel() {
    Table t{};
    fill(t, 0, 12, kLamp);      // switches, button, cab lamps, alarm and brake lamps
    t[13] = values({0, 1, 2});  // ATC selection
    t[14] = values({0, 1, 2});  // reverser position
    t[15] = values({0, 1, 2});  // halt-value slot
    t[16] = kLamp;
    t[17] = kLamp;
    t[18] = any();  // notch position: follows the handles the host reports
    t[19] = kLamp;
    t[20] = kLamp;
    t[21] = kLamp;
    fill(t, 22, 25, kLamp);  // monitor pages and door indication
    t[28] = values({0, 4});
    t[29] = values({0, 2});
    t[30] = values({0, 1});
    fill(t, 31, 33, values({0, 1, 2}));  // current direction
    fill(t, 34, 37, kLevel);             // four-bit digits of the number display
    t[38] = kLamp;
    t[39] = kLamp;
    t[40] = values({0, 4});
    t[41] = values({0, 2});
    t[42] = kLamp;
    t[43] = kLamp;
    fill(t, 50, 58, kDigit);  // pressures and speed, shown as magnitudes
    t[59] = kLamp;
    t[65] = values({0, 2});
    t[66] = values({0, 1});
    t[79] = kLamp;
    t[80] = any();  // halt values: the beacon's value or 10000
    t[81] = any();
    t[82] = kLamp;
    fill(t, 83, 85, range(-99, 99));  // station codes, two digits of a signed beacon value
    t[86] = kLamp;
    t[87] = range(INT_MIN / 10, INT_MAX / 10);  // en-route value div 10, not reduced
    t[88] = range(-9, 9);
    t[89] = range(-9, 9);
    t[90] = range(-99, 99);
    t[91] = kSignedDigit;
    t[92] = kSignedDigit;
    t[100] = range(0, kMaxAmpHundreds);
    t[101] = kDigit;
    t[102] = kDigit;
    t[103] = range(0, kMaxAmpHundreds);
    t[104] = kDigit;
    t[105] = kDigit;
    fill(t, 106, 123, kLevel);  // ammeter bars
    fill(t, 130, 132, kLamp);   // TASC lamps
    t[133] = kLamp;             // TASC display mode
    t[134] = kDigit;            // twice the TASC's notch
    t[135] = kDigit;
    t[140] = kLamp;
    t[141] = kLamp;
    t[142] = values({0, 1, 2, 3});
    t[143] = values({0, 1, 2});  // ATO display mode
    t[144] = kDigit;             // the ATO's power notch or twice a brake notch
    t[145] = kDigit;
    masked(t, 150, 21);  // wipe bar
    t[171] = kLamp;
    t[172] = kLamp;
    fill(t, 175, 180, kDigit);  // distance display: the distance is never negative
    t[181] = kLamp;
    fill(t, 185, 191, kLevel);  // BC and MR bar gauges
    fill(t, 194, 196, kLamp);
    t[197] = any();  // ATC pattern limit in tenths
    t[198] = kLamp;
    t[199] = kLamp;
    masked(t, 200, 19);  // ATC limit lamps
    t[219] = kLamp;
    t[222] = values({0, 2});
    t[223] = values({0, 1});
    t[224] = kLamp;
    t[225] = kLamp;
    return t;
}

Table buildSound() {
    Table t{};
    t[0] = kLoopOrStop;  // alarm bell
    t[1] = kLoopOrStop;  // alarm loop
    t[2] = kPlayOnce;
    fill(t, 3, 8, kSoundCommand);
    t[9] = kPlayOnce;          // low-speed cue
    t[10] = kPlayOnce;         // ATC bell
    t[11] = values({-10000});  // ATC auxiliary sound
    t[13] = kPlayOnce;         // selection click
    t[16] = kSoundCommand;
    t[17] = kSoundCommand;
    t[18] = kPlayOnce;
    t[19] = kPlayOnce;
    t[20] = kSoundCommand;  // vigilance buzzer: a level, 2 before its first command
    fill(t, 24, 26, kSoundCommand);
    t[30] = kSoundCommand;
    fill(t, 34, 38, kPlayOnce);  // switch and button clicks, monitor click
    t[41] = kPlayOnce;           // pattern ATS chime
    fill(t, 50, 53, kSoundCommand);
    fill(t, 70, 72, kSoundCommand);
    return t;
}

const Table& panelTable() {
    static const Table t = buildPanel();
    return t;
}

const Table& soundTable() {
    static const Table t = buildSound();
    return t;
}

bool contains(const Domain& d, int v) {
    switch (d.kind) {
        case Domain::Unlisted:
            return v == kSentinel;
        case Domain::Values:
            return std::find(d.values.begin(), d.values.begin() + d.count, v) !=
                   d.values.begin() + d.count;
        case Domain::Range:
            return v >= d.lo && v <= d.hi;
        case Domain::Any:
            return true;
    }
    return false;
}

void checkArray(const char* name, const Table& table, const int* a, std::string& out) {
    if (a == nullptr) return;
    for (int i = 0; i < kArraySize; ++i) {
        const int v = a[i];
        const Domain& d = table[static_cast<std::size_t>(i)];
        if (d.kind != Domain::Unlisted && v == kSentinel) {
            // Both arrays are written in full every frame.
            out += name;
            out += '[' + std::to_string(i) + "] not written\n";
            continue;
        }
        if (contains(d, v)) continue;
        out += name;
        out += '[' + std::to_string(i) + "] = " + std::to_string(v);
        out += d.kind == Domain::Unlisted ? " written but not an output\n" : " out of its domain\n";
    }
}

// The plug-in serves at most 49 brake and 99 power notches (what its two-digit displays
// show) and takes a count beyond them, or below 0, at the nearest bound.
constexpr int kMaxBrakeNotches = 49;
constexpr int kMaxPowerNotches = 99;

bool brakeAllowed(const HostView& v, int brake) {
    const int nb = v.spec.brakeNotches;
    const int handle = v.brakeHandle;
    if (brake == handle || brake == nb || brake == nb + 1) return true;
    if (handle <= 2 && brake == handle + 5) return true;  // key 13 at a stand
    if (brake == 4 || brake == v.atcHalfBrake || brake == v.tendoBrake) return true;
    // Notches the TASC and the ATO request: up to the largest service notch of any spec; the
    // TASC's overrun step-back may go 4 below it, its stand and pattern rules ask for 2 or 3.
    const int largest = std::max(v.largestBrakeNotches, 3);
    return brake >= std::min(0, v.largestBrakeNotches - 4) && brake <= largest;
}

bool powerAllowed(const HostView& v, int power) {
    if (power == 0 || power == v.powerHandle) return true;
    return power >= 1 && power <= v.largestPowerNotches;  // the ATO's notch
}

}  // namespace

void HostView::vehicleSpec(const VehicleSpec& s) {
    spec = s;
    spec.brakeNotches = std::clamp(s.brakeNotches, 0, kMaxBrakeNotches);
    spec.powerNotches = std::clamp(s.powerNotches, 0, kMaxPowerNotches);
    largestBrakeNotches = std::max(largestBrakeNotches, spec.brakeNotches);
    largestPowerNotches = std::max(largestPowerNotches, spec.powerNotches);
}

bool panelIndexListed(int i) {
    return i >= 0 && i < kArraySize &&
           panelTable()[static_cast<std::size_t>(i)].kind != Domain::Unlisted;
}

bool soundIndexListed(int i) {
    return i >= 0 && i < kArraySize &&
           soundTable()[static_cast<std::size_t>(i)].kind != Domain::Unlisted;
}

std::string checkFrame(const HostView& view, const HandleCommand& c, const int* panel,
                       const int* sound) {
    std::string out;
    if (c.reverser != 0 && c.reverser != view.reverser) {
        out += "reverser command " + std::to_string(c.reverser) + " with the handle at " +
               std::to_string(view.reverser) + '\n';
    }
    if (!powerAllowed(view, c.power)) {
        out += "power command " + std::to_string(c.power) + " with the handle at " +
               std::to_string(view.powerHandle) + '\n';
    }
    if (!brakeAllowed(view, c.brake)) {
        out += "brake command " + std::to_string(c.brake) + " with the handle at " +
               std::to_string(view.brakeHandle) + '\n';
    }
    if (c.constantSpeed < 0 || c.constantSpeed > 2) {
        out += "constant-speed command " + std::to_string(c.constantSpeed) + '\n';
    }
    checkArray("panel", panelTable(), panel, out);
    checkArray("sound", soundTable(), sound, out);
    return out;
}

}  // namespace tovrin::check
