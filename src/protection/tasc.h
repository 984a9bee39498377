// TASC: brakes the train to the stop point announced by the line, matching the requested notch
// to the distance left, and holds it at the stand.
#pragma once

#include "common/vehicle_state.h"

namespace tovrin {

struct Tasc {
    int stopPoint = 0;       // m, the stop point being controlled
    int targetPending = 0;   // a new stop point waits for the next door closing
    int announcedPoint = 0;  // m, the stop point of the last beacon 200
    int cancelled = 0;       // the driver cancelled the control until the doors open
    bool isActive = false;
    bool braking = false;
    int notch = 0;             // requested brake notch
    int displayMode = 0;       // panel 133: 1 = a brake request is shown
    int displayTens = 10;      // panel 134: tens of twice the notch, 10 = blank
    int displayUnits = 10;     // panel 135: units of twice the notch, 10 = blank
    bool overrunFlag = false;  // the last evaluation applied the overrun rule

    // Beacon 200: the stop point (m) for the next door closing.
    void setTarget(int location);
    void onDoorClose(double location);
    void onDoorOpen(int brakeNotches);
    // Key 4 at a standstill with the brake at the emergency notch.
    void onCancelKey();
    void initialize();
    // Metres from the train to the stop point while active, else 0.
    double stopDistance(double location) const;
    // Once per frame while active. patternLimitTenths: the ATC stop-pattern limit in tenths
    // of km/h (0 outside the pattern).
    void step(const VehicleState& v, const FrameCounter& frame, double patternLimitTenths,
              bool atoArmed);

  private:
    void evaluate(double v, double stop, double k, double e, int floor, double decel,
                  int brakeNotches);
    void guardPattern(double v, double patternLimitTenths);
    void updateDisplay(bool doorsClosed, bool atoArmed);
};

}  // namespace tovrin
