// The owner of the train-protection and driver-assistance devices: decides which of them are
// in charge and holds the alarm outputs they share.
#pragma once

#include "common/sound_command.h"
#include "common/vehicle_state.h"
#include "protection/atc.h"
#include "protection/ato.h"
#include "protection/pattern_ats.h"
#include "protection/speed_check_ats.h"
#include "protection/tasc.h"

namespace tovrin {

// Bits of activeSystems.
inline constexpr int kSystemAtc = 1;
inline constexpr int kSystemPatternAts = 2;
inline constexpr int kSystemSpeedCheckAts = 4;

// The three-position start-up switch (key 12): off, then on in the line's mode. It only
// advances; SetVehicleSpec sets it back.
struct ProtectionSwitch {
    int position = 0;
    PlayOnceState toOffSound;  // sound 18: reached position 1
    PlayOnceState toOnSound;   // sound 19: reached position 2
};

struct ProtectionSupervisor {
    // Made once at Load. Each switch is a plain yes or no: the keys' other values have been
    // turned into one of the two where the settings are made.
    struct Settings {
        bool startOn = true;       // Hoan.InitialState nonzero
        bool atcEnabled = false;   // Hoan.EnableATC nonzero
        bool metroOnly = true;     // ATC.MetroOnly exactly 1
        bool atoEnabled = false;   // Hoan.EnableATO exactly 1
        bool tascEnabled = false;  // Hoan.EnableTASC exactly 1
    };
    Settings settings;

    // Start-up of the protection for a new vehicle, by settings.startOn.
    void onVehicleSpec(double speed);
    void onInitialize();
    // Runs the systems in charge for this frame, each followed by the TASC, then the shared
    // alarm and next-stop lamps.
    void update(const VehicleState& v, const FrameCounter& frame);
    // Hands this frame's one-shot sounds to the outputs.
    void endOfFrame();
    void onDoorClose(double location);
    void onDoorOpen(int brakeNotches);
    // Beacon 100: the protection system the line requires.
    void onModeBeacon(int optional, double speed);
    // Beacons 200 and 201: the next stop's code (and, for 200, the TASC's stop point).
    void onStopBeacon(int type, int optional);
    // Puts the system of protectionMode in charge.
    void applyMode(double speed);
    // Key 10's cycle: pattern ATS, ATC selection 1, ATC selection 2 (unless metro only).
    void stepAtcSelection();
    void onSelectKey();
    // Key 12: the ProtectionSwitch advances one position. True when this press switched the
    // protection on; the monitor then changes its screen.
    bool onProtectionSwitchKey(const FrameCounter& frame, double speed);

    // 0 speed-check ATS, 1 pattern ATS, 2 ATC selection 1, 3 ATC selection 2.
    int protectionMode = 1;
    // Bits kSystem*; 3 and 5: the older system still runs while the ATC stands by.
    int activeSystems = 0;
    int atcSelect = 0;            // panel 13
    int selectLampPrimary = 1;    // panel 38
    int selectLampSecondary = 0;  // panel 39
    int stopCodePending = 0;
    int stopCode = 0;  // panel 142 shows its low two bits
    int stopLamp = 0;  // panel 141
    bool stopLampBlinking = false;
    int alarmLamp = 0;          // panel 11
    int alarmLoop = 0;          // sound 1
    int brakeLamp = 0;          // panel 12
    int alarmBell = 0;          // sound 0
    PlayOnceState selectClick;  // sound 13
    ProtectionSwitch protectionSwitch;

    Atc atc;
    PatternAts patternAts;
    SpeedCheckAts speedCheckAts;
    Tasc tasc;
    Ato ato;

  private:
    void makeAtcOnlySystem();
    void stepTasc(const VehicleState& v, const FrameCounter& frame);
};

}  // namespace tovrin
