/*
 * Holds brakeCommand at or above the configured least notch while the doors count as open,
 * lighting the door-hold lamp.
 */
#include "monitor/tendo_brake.h"

namespace tovrin {

void TendoBrake::update(bool monitorDoorsClosed, int& brakeCommand) {
    if (!settings.enabled) return;
    if (monitorDoorsClosed) {
        doorHoldLamp = 0;
        return;
    }
    if (brakeCommand < settings.leastNotch) brakeCommand = settings.leastNotch;
    doorHoldLamp = 1;
}

}  // namespace tovrin
