#include "output_domains.h"

#include <algorithm>

#include "frame/output_registry.h"

namespace tovrin::check {
namespace {

// Every index of the array: an entry of the registry must have been written, with a value in
// its domain; any other must not have been written at all.
void checkArray(OutputArray array, const int* a, std::string& out) {
    if (a == nullptr) return;
    const char* name = array == OutputArray::panel ? "panel" : "sound";
    for (int i = 0; i < kArraySize; ++i) {
        const int v = a[i];
        const OutputEntry* e = findOutput(array, i);
        if (e == nullptr) {
            if (v == kSentinel) continue;
            out += name;
            out += '[' + std::to_string(i) + "] = " + std::to_string(v) +
                   " written but not an output\n";
            continue;
        }
        if (v == kSentinel) {
            // Both arrays are written in full every frame.
            out += name;
            out += '[' + std::to_string(i) + "] not written\n";
            continue;
        }
        if (e->domain.contains(i, v)) continue;
        out += name;
        out += '[' + std::to_string(i) + "] = " + std::to_string(v) + " out of its domain\n";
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

bool panelIndexListed(int i) { return findOutput(OutputArray::panel, i) != nullptr; }

bool soundIndexListed(int i) { return findOutput(OutputArray::sound, i) != nullptr; }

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
    checkArray(OutputArray::panel, panel, out);
    checkArray(OutputArray::sound, sound, out);
    return out;
}

}  // namespace tovrin::check
