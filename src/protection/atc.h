// Cab-signal ATC: signal codes become speed limits with brake demands and a stop pattern.
#pragma once

#include "common/sound_command.h"
#include "common/vehicle_state.h"

namespace tovrin {

// What the ATC makes of one signal aspect index.
struct AtcCode {
    double limit;  // km/h
    bool valid;
    int aspectClass;  // 2 running speed, 1 stop code, 0 other
    int limitMask;    // one bit per limit lamp (bit n = n × 5 km/h), 0 = no lamp
};

struct Atc {
    // Made once at Load. The half brake is 0 to 8, the range rule of ATC.HalfBrake.
    struct Settings {
        int halfBrakeNotch = 4;
    };
    Settings settings;

    // Speed limit of a signal aspect index in km/h; the ATO reads aspect speeds through it.
    static double codeSpeed(int aspect);
    static AtcCode decode(int aspect);

    void ringBell() { bellState.play(); }
    // Takes the code of the stored aspect; only while the ATC alone is in charge.
    void applyCode(bool ring, int activeSystems);
    // Every frame while the ATC alone is in charge.
    void update(const VehicleState& v);
    // All lamps and the limit display dark; the brake demand is kept.
    void reset();
    // Over-speed and stop-pattern state cleared; the brake demand is kept.
    void clear();
    // Advance-warning beacons 7 and 31.
    void onBeacon(int type, int optional, int beaconSignal, double speed);
    // The driver releases a demand by putting the brake to full service or more at a standstill.
    void onBrakeHandle(int brakeHandle, int brakeNotches, double speed);
    void endOfFrame() { bellState.endOfFrame(); }

    PlayOnceState bellState;       // sound 10
    int releaseTime = 0;           // ms: the demand may be raised to 2 or released from then on
    double patternDistance = 0.0;  // m left in the code-35 stop pattern
    bool overSpeed = false;        // at or above the limit + 2 km/h in this frame
    bool prevOverSpeed = false;
    bool atEmergencyNotch = false;
    int auxSound = kSoundStop;        // sound 11, never sounded
    double patternLimitTenths = 0.0;  // stop-pattern limit in 0.1 km/h, 0 outside it; panel 197
    int signalAspect = 0;
    int selection1Lamp = 0;      // panel 195, written by the supervisor
    int selection2Lamp = 0;      // panel 196, written by the supervisor
    int invalidCode = 0;         // panel 219 while the ATC alone is in charge
    int patternActive = 0;       // panel 225 while the ATC alone is in charge
    int advanceLamp = 0;         // panel 224 while the ATC alone is in charge
    int aspectClass = 0;         // panels 222, 223
    int limitMask = 0;           // panels 200 to 218
    int serviceBrakeLamp = 0;    // panel 199
    int emergencyBrakeLamp = 0;  // panel 198
    double currentLimit = 0.0;   // km/h; in the stop pattern, the pattern limit
    // 0 none, 1 half brake, 2 full service brake, 3 emergency brake.
    int brakeDemand = 0;
};

}  // namespace tovrin
