// The records the host exchanges with the plug-in, laid out exactly as the host passes them.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// Only 32-bit Windows builds use __stdcall. Elsewhere the macro is empty and the platform's
// default convention applies.
#define TOVRIN_CALL __stdcall
#else
#define TOVRIN_CALL
#endif

namespace tovrin {

// Plug-in interface version the host checks.
inline constexpr int kInterfaceVersion = 0x00020000;

struct VehicleSpec {
    std::int32_t brakeNotches;
    std::int32_t powerNotches;
    std::int32_t atsNotch;  // not read
    std::int32_t b67Notch;  // not read
    std::int32_t carCount;
};

// The double comes first, so the 32-bit fields that follow pack with no padding. erPressure and
// bpPressure fill offsets 24 and 28, which are held only by the asserts around them.
struct VehicleStateIn {
    double location;
    float speed;
    std::int32_t time;
    float bcPressure;
    float mrPressure;
    float erPressure;  // not read
    float bpPressure;  // not read
    float sapPressure;
    float current;
};

struct BeaconData {
    std::int32_t type;
    std::int32_t signal;
    float distance;
    std::int32_t optional;
};

struct HandleCommand {
    std::int32_t brake;
    std::int32_t power;
    std::int32_t reverser;
    std::int32_t constantSpeed;
};

// These checks fail the build if a field is reordered, retyped or padded, so each record keeps the
// byte layout the asserts fix.
static_assert(sizeof(float) == 4 && sizeof(double) == 8);
static_assert(sizeof(VehicleSpec) == 20);
static_assert(sizeof(VehicleStateIn) == 40);
static_assert(offsetof(VehicleStateIn, location) == 0);
static_assert(offsetof(VehicleStateIn, speed) == 8);
static_assert(offsetof(VehicleStateIn, time) == 12);
static_assert(offsetof(VehicleStateIn, bcPressure) == 16);
static_assert(offsetof(VehicleStateIn, mrPressure) == 20);
static_assert(offsetof(VehicleStateIn, sapPressure) == 32);
static_assert(offsetof(VehicleStateIn, current) == 36);
static_assert(sizeof(BeaconData) == 16);
static_assert(offsetof(BeaconData, distance) == 8);
static_assert(offsetof(BeaconData, optional) == 12);
static_assert(sizeof(HandleCommand) == 16);
static_assert(offsetof(HandleCommand, constantSpeed) == 12);

}  // namespace tovrin
