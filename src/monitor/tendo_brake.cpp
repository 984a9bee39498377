#include "monitor/tendo_brake.h"

namespace tovrin {

void TendoBrake::update(bool enabled, bool monitorDoorsClosed, int leastNotch, int& brakeCommand) {
    if (!enabled) return;
    if (monitorDoorsClosed) {
        doorHoldLamp = 0;
        return;
    }
    if (brakeCommand < leastNotch) brakeCommand = leastNotch;
    doorHoldLamp = 1;
}

}  // namespace tovrin
