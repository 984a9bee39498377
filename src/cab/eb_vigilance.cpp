#include "cab/eb_vigilance.h"

#include <cmath>

#include "common/numeric.h"

namespace tovrin {
namespace {

constexpr double kWatchSpeed = 5.0;
constexpr double kBandTop = 6.0;

}  // namespace

void EbVigilance::update(double speed, int time) {
    if (!settings.enabled) return;
    const double s = std::fabs(speed);
    // Passing through the 5 to 6 km/h band starts the watch afresh: a train creeping at
    // that speed never warns, and a running warning cannot lead to the brake there.
    if (s >= kWatchSpeed && s <= kBandTop) {
        warningDue = wrapAdd(time, settings.watchMs);
        brakeDue = wrapAdd(time, settings.warningMs);
    }
    if (s >= kWatchSpeed && warningDue <= time) {
        warningDue = wrapAdd(time, settings.watchMs);
        warning = true;
        brakeDue = wrapAdd(time, settings.warningMs);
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
    warningDue = wrapAdd(time, settings.watchMs);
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
