// EB vigilance device: warns a driver who has not touched the controls for a minute and
// brakes if the warning goes unanswered.
#pragma once

#include "common/sound_command.h"

namespace tovrin {

struct EbVigilance {
    // Made once at Load. The watch must outlast the warning: a watch that ran out first would
    // restart the warning before its brake fell due, and the brake would never come.
    struct Settings {
        bool enabled = true;   // EB.Enabled nonzero
        int watchMs = 60000;   // without a sign of attention, the warning starts
        int warningMs = 5000;  // an unanswered warning ends in the emergency brake
    };
    Settings settings;

    int warningDue = 0;  // ms: the warning starts unless the driver acts first
    int brakeDue = 0;    // ms: the emergency brake follows an unanswered warning
    bool warning = false;
    bool emergencyBrake = false;  // read by the handle arbitration
    // Buzzer level (sound 20): loops during the warning, stopped otherwise. Before the
    // first acknowledge or release it leaves the host's sound alone.
    int buzzer = kSoundUnchanged;
    int warningLamp = 0;  // panel 5

    // Once per frame; does nothing at all while the device is switched off.
    void update(double speed, int time);
    // A sign of attention: handle movements, key 2 released, horns 0 and 1.
    void acknowledge(int time);
    // The reset key: ends the braking. The timers keep their values.
    void release();
};

}  // namespace tovrin
