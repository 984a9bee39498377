// ATO: drives the train under the ATC from door closing to the next stop, regulating one
// signed notch (power above 0, brake below) to a control speed.
#pragma once

#include "common/vehicle_state.h"

namespace tovrin {

struct Ato {
    double announcedSpeed = 0.0;     // km/h of the signal announced by beacon 31
    double announcedDistance = 0.0;  // m to the announced point; counts down while running
    bool permitted = false;          // beacon 120 allows arming at the next door closing
    int beaconSignal = 0;            // signal index of the last beacon 31
    double controlSpeed = 0.0;       // km/h regulated to in this frame
    bool armed = false;
    // Positive: a power notch; negative: the negated brake notch; 0: nothing.
    int notch = 0;
    int displayMode = 0;    // panel 143: 0 blank, 1 power, 2 brake
    int displayTens = 10;   // panel 144
    int displayUnits = 10;  // panel 145
    int evalInterval = 0;   // frames between evaluations; 0 until the first run
    bool evalNow = false;

    // Beacon 31: signalSpeed is the ATC speed of the beacon's signal index.
    void onSignalBeacon(int signal, double distance, double signalSpeed);
    // Beacon 120.
    void onPermitBeacon(int optional);
    // A signal change at a standstill: signalSpeed is the ATC speed of the aspect.
    void onSignal(double signalSpeed);
    void onDoorClose();
    void initialize();
    // Every frame while the ATC alone is in charge. atcLimit: the ATC's current limit (km/h);
    // patternLimitTenths: its stop-pattern limit; the TASC's braking flag and notch.
    void update(const VehicleState& v, const FrameCounter& frame, double atcLimit,
                double patternLimitTenths, bool tascBraking, int tascNotch);

  private:
    bool regulate(const VehicleState& v, double decel, int tMod2);
    void approachStopPattern(const VehicleState& v, int tMod2);
    void updateDisplay(bool doorsClosed, const FrameCounter& frame, int tascNotch);
    void powerStep(int powerNotches);
    void brakeStep(int k, int brakeNotches);
    void ease(int k);
};

}  // namespace tovrin
