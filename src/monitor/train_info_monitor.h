// The train information monitor: pages, screen transitions, halt notice and door
// indications, owning the instrument and route displays and the roll-away brake.
#pragma once

#include <cstdint>
#include <random>

#include "common/sound_command.h"
#include "common/vehicle_state.h"
#include "monitor/instrument_displays.h"
#include "monitor/route_displays.h"
#include "monitor/tendo_brake.h"

namespace tovrin {

class EventLog;

// What the monitor reads from the rest of the plug-in in a frame.
struct MonitorInputs {
    const VehicleState& vehicle;
    const FrameCounter& frame;
    int activeSystems;
    std::mt19937& random;  // shared with the sound effects
    EventLog& log;
};

struct TrainInfoMonitor {
    // Made once at Load. Values outside the models are kept as read: a type other than 0 to
    // 2 works no pages at all, a DigitalAm other than 0 or 1 freezes the ammeter elements.
    struct Settings {
        int type = 0;            // Monitor.Type
        int digitalAm = 0;       // Monitor.DigitalAm
        int unitOfDistance = 0;  // Monitor.UnitOfDistance
    };
    Settings settings;

    // Screen transitions, animated on the wipe bar in the animated model.
    static constexpr int kNoTransition = 0;
    static constexpr int kFill = 1;
    static constexpr int kClear = 2;
    static constexpr int kSweep = 3;
    static constexpr int kWipeSegments = 21;
    static constexpr std::uint32_t kNothingShown = 10000;  // halt value panels when empty

    int transitionCode = kNoTransition;
    std::uint32_t transitionStartFrame = 0;
    // Bits 0..20 are the segments, bit 0 at the start of the bar; higher bits mean nothing.
    std::uint32_t wipeBar = 0;  // panels 150 to 170, masked
    // The bar is partly lit: a transition is animating. Keys 8, 9 and 12 wait for it.
    bool transitionBusy = false;
    bool sweepSecondHalf = false;
    int alternatePage = 0;       // panel 23
    int standardPageLamp = 0;    // panel 22
    int haltPageLamp = 0;        // panel 17
    int alternatePageLamp = 0;   // panel 24
    int doorsOpenAlternate = 0;  // panel 25
    int doorsClosedLamp = 0;     // panel 79
    int protectionOnLamp = 0;    // panel 172

    bool haltNotice = false;
    bool restoreByClearing = false;  // the notice opened an empty screen: clear it afterwards
    double haltBeaconLocation = 0.0;
    int haltValue = 0;
    std::uint32_t haltFillFrame = 0;  // 0: disarmed
    std::uint32_t haltShowFrame = 0;  // 0: disarmed
    std::uint32_t doorFrame = 0;      // 50 frames after a door opening or Initialize
    int haltContentShown = 0;         // panel 171
    int haltValueShown = 0;           // panel 16
    int haltValueA = static_cast<int>(kNothingShown);  // panel 80
    int haltValueB = static_cast<int>(kNothingShown);  // panel 81
    int haltValueSlot = 2;    // panel 15: 0 or 1 = which of 80/81 shows the value, 2 none
    int haltBlink = 0;        // panel 82
    PlayOnceState pageClick;  // sound 38
    bool departurePending = false;
    // 1: the notch indicator follows the driver's handles; 0: it shows the commands.
    // Written by the handle arbitration every frame, never by the monitor.
    int driverFollow = 0;

    InstrumentDisplays instruments;
    StationDisplay station;
    NumberDisplay number;
    DistanceDisplay distance;
    TendoBrake tendo;

    // Starts a transition delayFrames from now, replacing one still waiting or running.
    void requestScreenChange(int code, std::uint32_t delayFrames, const FrameCounter& frame);
    // Key 8 (fromKey) or the start-up on the standard page.
    void onStandardKey(bool fromKey, const FrameCounter& frame);
    // Key 9 (fromKey) or the start-up on the alternate page.
    void onAlternateKey(bool fromKey, const FrameCounter& frame);
    void onHaltBeacon(int value, double location);
    void onStationBeacon(int value) { station.onBeacon(value); }
    void onDoorOpen(const FrameCounter& frame);
    void onDoorClose(const VehicleState& vehicle);
    void onInitialize(const FrameCounter& frame);

    void update(int brakeOutput, int powerOutput, const MonitorInputs& in);
    void updateGauges(const VehicleState& vehicle, const FrameCounter& frame) {
        instruments.updateGauges(vehicle, frame.value);
    }

    bool segmentLit(int i) const { return ((wipeBar >> i) & 1u) != 0; }

  private:
    void refreshDoorIndications(const VehicleState& vehicle);
    void updateHaltWindow(const MonitorInputs& in);
    void stepType0(const MonitorInputs& in);
    void stepType1(const MonitorInputs& in);
    void stepType2(const MonitorInputs& in);
    void stepTransition(const MonitorInputs& in);
    void stepFill(const MonitorInputs& in, bool waiting);
    void stepClear(const MonitorInputs& in, bool waiting);
    void stepSweep(const MonitorInputs& in, bool waiting);
};

}  // namespace tovrin
