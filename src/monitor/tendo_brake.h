// Roll-away brake: holds a least brake notch while the monitor saw the doors open.
#pragma once

namespace tovrin {

struct TendoBrake {
    int doorHoldLamp = 0;  // panel 20

    // Raises brakeCommand to leastNotch while the doors count as open; nothing when disabled.
    void update(bool enabled, bool monitorDoorsClosed, int leastNotch, int& brakeCommand);
};

}  // namespace tovrin
