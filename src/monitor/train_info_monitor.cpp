/*
 * Runs the train information monitor. update first checks the halt window, then steps the
 * behaviour of the configured monitor type, then refreshes the station, instrument, distance and
 * number displays it owns. Key handlers only record a transition code and start frame through
 * requestScreenChange. stepTransition then animates that transition on the wipe bar, one segment a
 * frame. Beacon, door and initialize events set frame stamps (haltFillFrame, haltShowFrame,
 * doorFrame), which the type steps compare with the current frame to raise the halt notice and end
 * it.
 */
#include "monitor/train_info_monitor.h"

#include "common/event_log.h"
#include "common/numeric.h"

namespace tovrin {
namespace {

constexpr int kTypeNoPages = 0;
constexpr int kTypeAnimated = 1;
constexpr int kTypeInstant = 2;

constexpr std::uint32_t kKeyDelayFrames = 50;
constexpr std::uint32_t kDoorDelayFrames = 50;
constexpr std::uint32_t kHaltFillDelayFrames = 5;
constexpr std::uint32_t kHaltShowDelayFrames = 25;
constexpr std::uint32_t kDoorToEndFrames = 10;  // the notice ends this long after the door timer
constexpr int kLastSegment = TrainInfoMonitor::kWipeSegments - 1;

// Where the halt window lies beyond the halt beacon, both ends included.
constexpr double kHaltWindowStart = 100.0;
constexpr double kHaltWindowEnd = 110.0;
// Initialize puts the last halt beacon this far behind so an old one cannot raise a notice.
constexpr double kForgottenHaltBeacon = -100000.0;

int asLamp(bool b) { return b ? 1 : 0; }

}  // namespace

void TrainInfoMonitor::requestScreenChange(int code, std::uint32_t delayFrames,
                                           const FrameCounter& frame) {
    // A later request overwrites both code and start frame, so only the last requested transition
    // runs.
    transitionCode = code;
    transitionStartFrame = frame.after(delayFrames);
}

void TrainInfoMonitor::onStandardKey(bool fromKey, const FrameCounter& frame) {
    const int monitorType = settings.type;
    if (!fromKey) {
        if (monitorType == kTypeAnimated) {
            // Start-up on the standard page lights every bit, so the bar counts as full.
            wipeBar = 0xFFFFFFFFu;
            standardPageLamp = 1;
        }
        alternatePageLamp = 0;
        alternatePage = 0;
        return;
    }
    if (monitorType == kTypeAnimated) {
        if (transitionBusy) return;
        // An empty bar is filled and a full one cleared; during a halt notice a full bar stays.
        if (!segmentLit(0)) {
            pageClick.play();
            requestScreenChange(kFill, kKeyDelayFrames, frame);
            // The notice was itself filling an empty screen: the end of the notice then fills
            // rather than clears.
            if (haltNotice) restoreByClearing = false;
        }
        if (segmentLit(kLastSegment) && !haltNotice) {
            pageClick.play();
            requestScreenChange(kClear, kKeyDelayFrames, frame);
        }
    } else if (monitorType == kTypeInstant) {
        // The instant model leaves the alternate page only; on the standard page key 8 does
        // nothing.
        if (alternatePage != 1) return;
        pageClick.play();
        alternatePageLamp = 0;
        alternatePage = 0;
    }
}

void TrainInfoMonitor::onAlternateKey(bool fromKey, const FrameCounter& frame) {
    const int monitorType = settings.type;
    if (!fromKey) {
        // Start-up on the alternate page empties the bar and shows that page in every model.
        wipeBar = 0;
        alternatePageLamp = 1;
        alternatePage = 1;
        standardPageLamp = 0;
        return;
    }
    if (monitorType == kTypeAnimated) {
        if (alternatePage != 0 || transitionBusy) return;
        pageClick.play();
        // The sweep fills the bar, switches to the alternate page when full, then empties the bar
        // again.
        requestScreenChange(kSweep, kKeyDelayFrames, frame);
    } else if (monitorType == kTypeInstant) {
        if (alternatePage != 0) return;
        pageClick.play();
        alternatePageLamp = 1;
        alternatePage = 1;
        standardPageLamp = 0;
    }
}

void TrainInfoMonitor::onHaltBeacon(int value, double location) {
    haltValue = value;
    haltBeaconLocation = location;
    // Only the no-pages model raises the notice at the beacon; the others raise it in the halt
    // window.
    if (settings.type == kTypeNoPages) haltNotice = true;
}

void TrainInfoMonitor::onDoorOpen(const FrameCounter& frame) {
    doorFrame = frame.after(kDoorDelayFrames);
}

void TrainInfoMonitor::onDoorClose(const VehicleState& vehicle) {
    departurePending = true;
    // The door lamps follow a closing at once instead of waiting for the next transition step.
    refreshDoorIndications(vehicle);
}

void TrainInfoMonitor::onInitialize(const FrameCounter& frame) {
    haltBeaconLocation = kForgottenHaltBeacon;
    haltFillFrame = 0;
    // Armed as after a door opening, so a notice still up at start ends 50 frames later.
    doorFrame = frame.after(kDoorDelayFrames);
}

void TrainInfoMonitor::refreshDoorIndications(const VehicleState& vehicle) {
    // The open-doors lamp lights only while the alternate page is up.
    doorsOpenAlternate = asLamp(alternatePage == 1 && !vehicle.doorsClosed);
    doorsClosedLamp = asLamp(vehicle.doorsClosed);
}

void TrainInfoMonitor::update(int brakeOutput, int powerOutput, const MonitorInputs& in) {
    const VehicleState& v = in.vehicle;
    const std::uint32_t f = in.frame.value;
    // Checked before the type step, so that step already sees a notice raised in this frame.
    updateHaltWindow(in);
    switch (settings.type) {
        case kTypeNoPages:
            stepType0(in);
            break;
        case kTypeAnimated:
            stepType1(in);
            break;
        case kTypeInstant:
            stepType2(in);
            break;
        default:
            break;
    }
    // Closes the click's frame after the type steps, which may have played it.
    pageClick.endOfFrame();
    station.update(f, doorFrame, v.speed, departurePending, number);
    instruments.updateAmmeterDigits(v, f);
    instruments.updateAmmeterBars(v, f, settings.digitalAm, in.random);
    instruments.updateTractionLamps(v, f);
    instruments.updateDirection(v, f);
    instruments.updateMrSwitches(v, f);
    instruments.refreshDigits(v, f, 500);
    distance.update(v.location, f, settings.unitOfDistance);
    instruments.updateNotch(in.activeSystems != 0, v, driverFollow != 0, brakeOutput, powerOutput,
                            f);
    number.updateBlanking(in.activeSystems);
}

// Every frame spent in the window re-arms the fill, so it starts only once the train has
// left the window (or stopped in it).
void TrainInfoMonitor::updateHaltWindow(const MonitorInputs& in) {
    if (settings.type == kTypeNoPages) return;
    const double l = in.vehicle.location;
    // Beacon at 1000 gives a window from 1100 to 1110, both included.
    if (l >= haltBeaconLocation + kHaltWindowStart && l <= haltBeaconLocation + kHaltWindowEnd) {
        haltNotice = true;
        haltFillFrame = in.frame.after(kHaltFillDelayFrames);
        in.log.logFrame(in.frame.value);
    }
}

void TrainInfoMonitor::stepType0(const MonitorInputs& in) {
    // Blinks only while the notice is up; otherwise the panel stays at 0.
    haltBlink = haltNotice ? blinkPhase(in.vehicle.time) : 0;
    if (in.frame.value == doorFrame) haltNotice = false;
}

void TrainInfoMonitor::stepType1(const MonitorInputs& in) {
    const std::uint32_t f = in.frame.value;
    // Filling lights bit 0 first and clearing darkens it first, so differing ends mean
    // mid-animation.
    transitionBusy = segmentLit(kLastSegment) != segmentLit(0);
    stepTransition(in);
    if (in.frame.reached(haltFillFrame)) {
        // An empty screen when the fill comes due is remembered, so the end of the notice clears
        // it again.
        if (!segmentLit(0)) restoreByClearing = true;
        if (alternatePage == 0) requestScreenChange(kFill, 0, in.frame);
        haltFillFrame = 0;
    }
    // Shows the halt value only if the page is still standard when the show timer comes due.
    if (in.frame.reached(haltShowFrame)) {
        if (alternatePage == 0) {
            haltValueShown = 1;
            haltValueA = haltValue;
            haltContentShown = 1;
        }
        haltShowFrame = 0;
    }
    if (f == doorFrame) {
        haltValueShown = 0;
        haltValueA = kNothingShown;
    }
    // With doorFrame 150 the value goes at frame 150, and at 160 the notice ends and the screen
    // returns to how it stood before.
    if (f == doorFrame + kDoorToEndFrames) {
        haltNotice = false;
        if (alternatePage == 0 && haltContentShown == 1) {
            requestScreenChange(restoreByClearing ? kClear : kFill, 0, in.frame);
        }
    }
}

void TrainInfoMonitor::stepType2(const MonitorInputs& in) {
    if (haltNotice) {
        // The value moves between the two panels every 400 ms.
        haltValueSlot = nonNegMod(in.vehicle.time, 800) / 400;
        haltValueA = haltValueSlot == 0 ? haltValue : kNothingShown;
        haltValueB = haltValueSlot == 1 ? haltValue : kNothingShown;
    }
    if (in.frame.value == doorFrame) {
        haltNotice = false;
        // Slot 2 means neither panel shows the value.
        haltValueSlot = 2;
        haltValueA = kNothingShown;
        haltValueB = kNothingShown;
        refreshDoorIndications(in.vehicle);
    }
    protectionOnLamp = asLamp(in.activeSystems != 0);
}

void TrainInfoMonitor::stepTransition(const MonitorInputs& in) {
    // While waiting, the step methods set their lamps but leave the bar unmoved.
    const bool waiting = in.frame.value < transitionStartFrame;
    switch (transitionCode) {
        case kFill:
            stepFill(in, waiting);
            break;
        case kClear:
            stepClear(in, waiting);
            break;
        case kSweep:
            stepSweep(in, waiting);
            break;
        default:
            break;
    }
}

void TrainInfoMonitor::stepFill(const MonitorInputs& in, bool waiting) {
    refreshDoorIndications(in.vehicle);
    haltContentShown = 0;
    alternatePageLamp = 0;
    haltPageLamp = asLamp(haltNotice);
    standardPageLamp = asLamp(!haltNotice);
    if (waiting) return;
    // Shifts a lit segment in at bit 0; from empty, bit 20 lights after 21 frames and the fill
    // ends.
    wipeBar = wipeBar * 2u + 1u;
    if (!segmentLit(kLastSegment)) return;
    alternatePage = 0;
    protectionOnLamp = 0;
    transitionCode = kNoTransition;
    // A fill finished during a notice arms the halt value to appear 25 frames later.
    if (haltNotice) haltShowFrame = in.frame.after(kHaltShowDelayFrames);
}

void TrainInfoMonitor::stepClear(const MonitorInputs& in, bool waiting) {
    refreshDoorIndications(in.vehicle);
    haltPageLamp = 0;
    standardPageLamp = 0;
    alternatePageLamp = 0;
    if (waiting) return;
    protectionOnLamp = asLamp(in.activeSystems != 0);
    // Shifts a dark segment in; from full, bit 20 goes dark after 21 frames whatever the higher
    // bits hold.
    wipeBar = wipeBar * 2u;
    if (segmentLit(kLastSegment)) return;
    alternatePage = 0;
    haltContentShown = 0;
    transitionCode = kNoTransition;
}

void TrainInfoMonitor::stepSweep(const MonitorInputs& in, bool waiting) {
    refreshDoorIndications(in.vehicle);
    // The second half empties the bar as a clear does, but leaves the page lamps as the first half
    // set them.
    if (sweepSecondHalf) {
        wipeBar = wipeBar * 2u;
        protectionOnLamp = asLamp(in.activeSystems != 0);
        if (segmentLit(kLastSegment)) return;
        sweepSecondHalf = false;
        transitionCode = kNoTransition;
        return;
    }
    haltPageLamp = 0;
    standardPageLamp = 0;
    haltValueShown = 0;
    alternatePageLamp = 1;
    haltValueA = kNothingShown;
    haltContentShown = 0;
    if (waiting) return;
    wipeBar = wipeBar * 2u + 1u;
    if (!segmentLit(kLastSegment)) return;
    alternatePage = 1;
    sweepSecondHalf = true;
    // Period 0 refreshes the speed, BC and MR digits at once, as the bar starts to empty.
    instruments.refreshDigits(in.vehicle, in.frame.value, 0);
}

}  // namespace tovrin
