#include "cab/eb_vigilance.h"

#include <cmath>

#include "frame/numeric.h"

namespace tovrin {
namespace {

constexpr int kWatchMs = 60000;
constexpr int kWarningMs = 5000;
constexpr double kWatchSpeed = 5.0;
constexpr double kBandTop = 6.0;

}  // namespace

void EbVigilance::update(bool enabled, double speed, int time) {
    if (!enabled) return;
    const double s = std::fabs(speed);
    // Passing through the 5 to 6 km/h band starts the watch afresh: a train creeping at
    // that speed never warns, and a running warning cannot lead to the brake there.
    if (s >= kWatchSpeed && s <= kBandTop) {
        warningDue = wrapAdd(time, kWatchMs);
        brakeDue = wrapAdd(time, kWarningMs);
    }
    if (s >= kWatchSpeed && warningDue <= time) {
        warningDue = wrapAdd(time, kWatchMs);
        warning = true;
        brakeDue = wrapAdd(time, kWarningMs);
        buzzer = kSoundLoop;
    }
    // A warning already on brakes even below 5 km/h.
    if (warning && brakeDue <= time) {
        buzzer = kSoundStop;
        emergencyBrake = true;
    }
    warningLamp = warning ? 1 : 0;
}

void EbVigilance::acknowledge(int time) {
    if (emergencyBrake) return;  // only the reset key ends the braking
    warningDue = wrapAdd(time, kWatchMs);
    brakeDue = 0;
    warning = false;
    buzzer = kSoundStop;
}

void EbVigilance::release() {
    warning = false;
    emergencyBrake = false;
    buzzer = kSoundStop;
}

}  // namespace tovrin
