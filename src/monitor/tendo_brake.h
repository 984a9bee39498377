// Roll-away brake: holds a least brake notch while the monitor saw the doors open.
#pragma once

namespace tovrin {

struct TendoBrake {
    // Made once at Load; any least notch works (one above the emergency notch is passed on).
    struct Settings {
        bool enabled = false;  // Tendo.Enabled nonzero
        int leastNotch = 0;    // Tendo.Brake
    };
    Settings settings;
    int doorHoldLamp = 0;  // panel 20

    // Raises brakeCommand to the least notch while the doors count as open; nothing when
    // disabled.
    void update(bool monitorDoorsClosed, int& brakeCommand);
};

}  // namespace tovrin
