#include "protection/pattern_ats.h"
#include "protection/startup_brake_test.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace tovrin {
namespace {

constexpr double kUnrestrictedSpeed = 100.0;
constexpr double kFarAway = 10000000.0;       // m: no target point until a target beacon
constexpr double kRestrictionOffset = 300.0;  // m from a restriction beacon's position to its start
constexpr double kMargin = 5.0;               // km/h
constexpr int kTopRestrictionSpeed = 120;
constexpr long long kLowestSpeed = std::numeric_limits<int>::min();
// Restrictions held, and beacons waiting, at most. Far more than a line needs between two
// release beacons; a route that never releases (or a storm of beacons) would otherwise grow
// the lists, and the per-frame check over them, for as long as the run lasts. The oldest goes
// first, as a release would retire it.
constexpr std::size_t kMaxRestrictions = 256;
constexpr std::size_t kMaxPending = 256;

}  // namespace

double brakingCurve(double v0, double d) { return std::sqrt(std::max(0.0, v0 * v0 + 18.0 * d)); }

void PatternAts::reset() {
    defaultSpeed = kUnrestrictedSpeed;
    signalSpeed = kUnrestrictedSpeed;
    targetSpeed = kUnrestrictedSpeed;
    listLimit = kUnrestrictedSpeed;
    distanceToTarget = kFarAway;
    approachAlarm = 0;
    // Room for the bounded lists from the first reset on: registering a restriction in a
    // frame then never touches the heap (a no-op on later resets).
    restrictionStarts.reserve(kMaxRestrictions + 1);
    restrictionSpeeds.reserve(kMaxRestrictions + 1);
    pendingCodes.reserve(kMaxPending);
    pendingPositions.reserve(kMaxPending);
    restrictionStarts.clear();
    restrictionSpeeds.clear();
    restrictionStarts.push_back(0.0);
    restrictionSpeeds.push_back(static_cast<int>(defaultSpeed));
    pendingFlag = false;
}

void PatternAts::recomputeTarget() {
    if (latestCode == -1) {
        targetSpeed = 0.0;
    } else {
        // Aspects that give 0, the first, second and third step, by the previous code.
        struct Steps {
            int previousCode;
            int aspects[4];
        };
        static constexpr Steps kSteps[] = {
            {3, {2, 4, 5, 6}}, {-4, {1, 2, 4, 5}}, {4, {2, 3, 4, 5}}, {5, {1, 2, 3, 4}}};
        const Steps* row = nullptr;
        for (const Steps& r : kSteps) {
            if (r.previousCode == previousCode) row = &r;
        }
        const bool known = row != nullptr;
        if (known) {
            const double first = latestCode == 3 || latestCode == 4 ? 45.0 : 25.0;
            const double second = latestCode == 3 ? defaultSpeed : latestCode == 4 ? 75.0 : 45.0;
            const double third = latestCode == 5 ? 75.0 : defaultSpeed;
            if (aspect == row->aspects[0]) {
                targetSpeed = 0.0;
            } else if (aspect == row->aspects[1]) {
                targetSpeed = first;
            } else if (aspect == row->aspects[2]) {
                targetSpeed = second;
            } else if (aspect == row->aspects[3]) {
                targetSpeed = third;
            } else {
                targetSpeed = defaultSpeed;
            }
        }
    }
    switch (aspect) {
        case 0:
            signalSpeed = 0.0;
            break;
        case 1:
            signalSpeed = 25.0;
            break;
        case 2:
            signalSpeed = 45.0;
            break;
        case 3:
            signalSpeed = 75.0;
            break;
        default:
            signalSpeed = defaultSpeed;
            break;
    }
}

void PatternAts::addRestriction(int code, int position) {
    if (pendingCodes.size() >= kMaxPending) {
        pendingCodes.erase(pendingCodes.begin());
        pendingPositions.erase(pendingPositions.begin());
    }
    pendingCodes.push_back(code);
    pendingPositions.push_back(position);
    pendingFlag = true;
}

void PatternAts::registerRestrictions(const VehicleState& v) {
    pendingFlag = false;
    for (std::size_t i = 0; i < pendingCodes.size(); ++i) {
        const int x = pendingPositions[i];
        const int c = pendingCodes[i];
        // A beacon whose reference lies ahead of the train is not trusted.
        if (x > v.location) continue;
        if (c == 0) {
            // The car count itself, in metres: the release lies just past the reference.
            releasePosition = static_cast<double>(x) + v.carCount;
        } else {
            if (restrictionStarts.size() > kMaxRestrictions) {  // entry 0 is the base entry
                restrictionStarts.erase(restrictionStarts.begin() + 1);
                restrictionSpeeds.erase(restrictionSpeeds.begin() + 1);
            }
            restrictionStarts.push_back(static_cast<double>(x) + kRestrictionOffset);
            // Codes step by 5 km/h; wider in 64 bits so that no code can overflow.
            const long long speed = c > 24 ? kTopRestrictionSpeed : std::max(c * 5LL, kLowestSpeed);
            restrictionSpeeds.push_back(static_cast<int>(speed));
        }
    }
    pendingCodes.clear();
    pendingPositions.clear();
}

void PatternAts::update(const VehicleState& v, int& alarmLamp, int& brakeLamp) {
    const double speed = v.speed;
    const double location = v.location;
    if (pendingFlag) registerRestrictions(v);

    // Only entry 1 is ever retired, once per pass; the bound is re-read after each removal.
    for (std::size_t k = 1; k < restrictionStarts.size(); ++k) {
        if (location > releasePosition && releasePosition > restrictionStarts[1]) {
            restrictionStarts.erase(restrictionStarts.begin() + 1);
            restrictionSpeeds.erase(restrictionSpeeds.begin() + 1);
            listLimit = defaultSpeed;
        }
    }

    std::size_t j = 1;
    for (std::size_t i = 1; i < restrictionStarts.size(); ++i) {
        if (restrictionStarts[i] > location) {
            const double curve =
                brakingCurve(restrictionSpeeds[i], restrictionStarts[i] - location);
            if (listLimit > curve) listLimit = curve;
        } else if (restrictionStarts[i] >= restrictionStarts[j]) {
            listLimit = restrictionSpeeds[i];
            j = i;
        }
    }
    if (restrictionSpeeds.size() == 1) listLimit = defaultSpeed;

    listAlarm = speed > listLimit && listLimit != defaultSpeed;
    if (speed > listLimit + kMargin) {
        serviceBrake = true;
        brakeReason = 1;
    }

    distanceToTarget -= speed / 3600.0 * v.frameDelta;
    if (distanceToTarget > 0.0) patternSpeed = brakingCurve(targetSpeed, distanceToTarget);
    patternAlarm = speed > patternSpeed - kMargin && targetSpeed != defaultSpeed;
    if (speed > patternSpeed + kMargin) {
        serviceBrake = true;
        brakeReason = 2;
    } else if (speed > signalSpeed) {
        serviceBrake = true;
        brakeReason = 3;
    }

    if (patternAlarm || listAlarm) {
        if (approachAlarm == 0) requestChime(speed);
        approachAlarm = 1;
    } else {
        approachAlarm = 0;
    }
    alarmLamp = targetSpeed == 0.0 ? 1 : 0;

    if (!serviceBrake) return;
    bool released = false;
    switch (brakeReason) {
        case 1:
            released = listLimit - kMargin > speed;
            break;
        case 2:
            released = targetSpeed > speed || patternSpeed - kMargin > speed;
            break;
        case 3:
            released = signalSpeed > speed;
            break;
        default:
            break;  // a speed-check demand waits for the reset key
    }
    if (released) release(brakeLamp);
}

void PatternAts::onSpeedCheckBeacon(int limit, double speed, int alarmLamp) {
    if (!(speed > limit)) return;
    if (alarmLamp == 1) {
        serviceBrake = false;
        emergencyBrake = true;
    } else {
        brakeReason = 4;
        serviceBrake = true;
    }
}

void PatternAts::release(int& brakeLamp) {
    serviceBrake = false;
    emergencyBrake = false;
    brakeLamp = 0;
}

void PatternAts::powerOnStart(const FrameCounter& frame) {
    lampOnFrame = frame.after(2);
    lampOffFrame = frame.after(7);
    testStartFrame = frame.after(kBrakeTestStartFrames);
    testEndFrame = frame.after(kBrakeTestEndFrames);
}

void PatternAts::runStartupTest(const FrameCounter& frame, int& brakeLamp, PlayOnceState& atcBell) {
    if (frame.reached(lampOnFrame)) {
        testLamp = 1;
        lampOnFrame = 0;
    } else if (frame.reached(lampOffFrame)) {
        testLamp = 0;
        lampOffFrame = 0;
    }
    stepStartupBrakeTest(frame, testStartFrame, testEndFrame, savedBrakeLamp, brakeLamp, atcBell);
}

}  // namespace tovrin
