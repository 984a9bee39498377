// A long random drive through the built library: stations, speeds, handles, keys, signals and
// every kind of beacon, with every frame's outputs checked against their domains and the
// plug-in's heap measured, which must stay flat once the run is under way. The drive is
// deterministic (the plug-in's own random source still follows the clock). TOVRIN_SOAK_FRAMES
// sets the number of frames for a longer run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define TOVRIN_HEAP_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRIN_HEAP_FROM_ASAN 1
#endif
#endif
#if defined(TOVRIN_HEAP_FROM_ASAN)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#include "checked_host.h"
#include "e2e_support.h"

using namespace tovrin;
using tovrin::e2e::CheckedHost;
using tovrin::e2e::InstalledPlugin;

namespace {

constexpr long kDefaultFrames = 2000000;
// Growth of the live heap that a run may show after its first tenth: anything the plug-in
// keeps per event (a list entry per beacon, say) adds up to far more over the run.
constexpr long kHeapSlackBytes = 256 * 1024;

// Bytes the process has allocated and not freed; nothing where the platform cannot tell.
std::optional<long> liveHeapBytes() {
#if defined(TOVRIN_HEAP_FROM_ASAN)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
#else
    return std::nullopt;
#endif
}

long soakFrames() {
    const char* env = std::getenv("TOVRIN_SOAK_FRAMES");
    const long n = env != nullptr ? std::strtol(env, nullptr, 10) : 0;
    return n > 0 ? n : kDefaultFrames;
}

class Drive {
  public:
    Drive(CheckedHost& h, std::uint32_t seed) : h_(h), rng_(seed) {
        h_.in.time = 36000000;
        h_.in.location = 1000.0;
    }

    void frames(long n) {
        for (long i = 0; i < n && h_.violations == 0; ++i) one();
    }

    // Many speed-restriction beacons in a short stretch, behind the train (registered at
    // once) or ahead of it (dropped), in whichever protection mode is in charge.
    void restrictionStorm(int beacons) {
        for (int i = 0; i < beacons; ++i) {
            const int position = static_cast<int>(h_.in.location) + pick(-2000, 500);
            const int code = pick(0, 40) == 0 ? 0 : pick(1, 30);
            h_.lib().setBeaconData({4, 0, 0.0f, position * 100 + code});
            if (i % 50 == 49) one();
        }
    }

    void beacon(int type, int optional) { h_.lib().setBeaconData({type, 0, 0.0f, optional}); }

  private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    void one() {
        moveTrain();
        events();
        h_.frame();
    }

    void moveTrain() {
        VehicleStateIn& in = h_.in;
        const int step = chance(0.0005) ? 0 : pick(10, 40);
        in.time = static_cast<int>(static_cast<unsigned>(in.time) + static_cast<unsigned>(step));
        if (standingFrames_ > 0) {
            if (--standingFrames_ == 200) h_.lib().doorOpen();
            if (standingFrames_ == 0) {
                h_.lib().doorClose();
                target_ = pick(20, 120);
            }
            in.speed = 0.0f;
        } else {
            const double dv = 2.5 * step / 1000.0;
            double v = in.speed;
            v = v < target_ ? std::min(v + dv, target_) : std::max(v - dv, target_);
            if (v <= 0.0 && target_ <= 0.0) {
                v = 0.0;
                standingFrames_ = pick(300, 1500);
            }
            in.speed = static_cast<float>(v);
            if (chance(0.0003)) target_ = chance(0.3) ? 0.0 : pick(5, 130);
            drive(v);
        }
        in.location += in.speed / 3.6 * step / 1000.0;
        const float brake = static_cast<float>(std::max(brakeNotch_, 0));
        in.bcPressure = brake * 45.0f + static_cast<float>(pick(0, 5));
        in.sapPressure = in.bcPressure;
        in.mrPressure = static_cast<float>(700 + (in.time / 1000) % 100);
        in.current = static_cast<float>(powerNotch_ * 90 - brakeNotch_ * 40);
    }

    // The driver's hands: power towards the target, brake to slow down, now and then a step.
    void drive(double v) {
        if (!chance(0.02)) return;
        if (v + 3 < target_) {
            setBrake(0);
            setPower(pick(1, 5));
        } else if (v > target_ + 3) {
            setPower(0);
            setBrake(target_ <= 0.0 && v < 10 ? pick(4, 8) : pick(1, 8));
        } else {
            setPower(0);
            setBrake(0);
        }
        if (chance(0.01)) setBrake(9);  // the emergency notch
    }

    void setPower(int n) {
        if (n != powerNotch_) h_.setPower(powerNotch_ = n);
    }
    void setBrake(int n) {
        if (n != brakeNotch_) h_.setBrake(brakeNotch_ = n);
    }

    void events() {
        if (heldKey_ >= 0 && --keyFrames_ <= 0) {
            h_.lib().keyUp(heldKey_);
            heldKey_ = -1;
        }
        if (heldKey_ < 0 && chance(0.001)) {
            heldKey_ = pick(0, 15);
            keyFrames_ = pick(1, 40);
            h_.lib().keyDown(heldKey_);
            if (chance(0.2)) h_.lib().keyDown(heldKey_);  // auto-repeat
        }
        if (chance(0.0005)) h_.lib().setSignal(pick(0, 112));
        if (chance(0.0003)) h_.lib().hornBlow(pick(0, 2));
        if (chance(0.004)) randomBeacon();
        if (chance(0.00002)) h_.setReverser(pick(-1, 1));
    }

    void randomBeacon() {
        static constexpr int kTypes[] = {1,  2,  3,  4,  5,  7,  22,  31,  40,  41, 42,
                                         43, 53, 54, 55, 60, 70, 100, 120, 200, 201};
        const int type = kTypes[pick(0, static_cast<int>(std::size(kTypes)) - 1)];
        const int here = static_cast<int>(h_.in.location);
        BeaconData b{type, pick(0, 40), static_cast<float>(pick(0, 1500)), 0};
        switch (type) {
            case 1:  // the chime's location holds only 214 km: wrap it
                b.optional = (here % 200000 + pick(0, 2000)) * 10000 + pick(0, 3) * 500;
                break;
            case 4:
                b.optional = (here + pick(-800, 200)) * 100 + pick(0, 30);
                break;
            case 5:
                b.optional = pick(60, 130);
                break;
            case 22:
                b.optional = pick(-4, 5);
                break;
            case 53:
                b.optional = pick(0, 999999) * 10 + pick(0, 1);
                break;
            case 100:
                b.optional = pick(0, 3);
                break;
            case 120:
                b.optional = pick(0, 1);
                break;
            case 200:
                b.optional = (here + pick(100, 1500)) * 10 + pick(0, 3);
                break;
            default:
                b.optional = pick(-1, 123456789);
                break;
        }
        h_.lib().setBeaconData(b);
    }

    CheckedHost& h_;
    std::mt19937 rng_;
    double target_ = 60.0;
    int standingFrames_ = 0;
    int powerNotch_ = 0;
    int brakeNotch_ = 0;
    int heldKey_ = -1;
    int keyFrames_ = 0;
};

struct SoakConfig {
    const char* name;
    const char* ini;
};

const SoakConfig kConfigs[] = {
    {"pattern ATS, ATC, TASC and ATO, animated monitor",
     "[FileVersion]\nValue=50\n[Hoan]\nEnableATC=1\nEnableATO=1\nEnableTASC=1\n[ATC]\n"
     "MetroOnly=0\n[Monitor]\nType=1\n[Tendo]\nEnabled=1\nBrake=3\n"},
    {"defaults, monitor without animation", "[FileVersion]\nValue=50\n[Monitor]\nType=2\n"},
};

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, LongRandomDriveStaysInDomainWithFlatMemory) {
    const SoakConfig& c = kConfigs[GetParam()];
    SCOPED_TRACE(c.name);
    InstalledPlugin installed(c.ini);
    host::PluginLibrary& lib = installed.open();
    ASSERT_TRUE(lib.isOpen());
    CheckedHost h(lib);
    h.settings(4, GetParam() == 0 ? 3 : 0);
    lib.load();
    h.setVehicleSpec({8, 5, 0, 0, 10});
    lib.initialize(0);
    lib.doorClose();
    h.setReverser(1);

    Drive drive(h, 20261214u + static_cast<std::uint32_t>(GetParam()));
    const long total = soakFrames() / static_cast<long>(std::size(kConfigs));
    drive.frames(total / 10);
    const std::optional<long> warm = liveHeapBytes();
    drive.frames(total - total / 10);
    EXPECT_EQ(h.violations, 0);
    const std::optional<long> end = liveHeapBytes();
    if (warm && end) {
        EXPECT_LT(*end - *warm, kHeapSlackBytes) << "live heap after the first tenth: " << *warm;
    }
}

INSTANTIATE_TEST_SUITE_P(Configs, Soak, ::testing::Range(0, static_cast<int>(std::size(kConfigs))));

// Tens of thousands of restriction beacons: while the pattern ATS is in charge (registered
// or dropped at once) and while the speed-check ATS is (left pending). What the plug-in keeps
// of them must not grow with their number.
TEST(SoakStorm, RestrictionBeaconsDoNotGrowMemoryWithoutBound) {
    InstalledPlugin installed("[FileVersion]\nValue=50\n");
    host::PluginLibrary& lib = installed.open();
    CheckedHost h(lib);
    h.settings(4, 0);
    lib.load();
    h.setVehicleSpec({8, 5, 0, 0, 10});
    lib.initialize(0);
    lib.doorClose();
    h.setReverser(1);
    Drive drive(h, 7u);
    drive.frames(20000);
    const std::optional<long> before = liveHeapBytes();
    drive.restrictionStorm(50000);
    drive.beacon(100, 0);  // speed-check ATS in charge: the pattern ATS registers nothing
    drive.restrictionStorm(50000);
    drive.beacon(100, 1);
    drive.frames(2000);
    EXPECT_EQ(h.violations, 0);
    const std::optional<long> after = liveHeapBytes();
    if (before && after) {
        EXPECT_LT(*after - *before, kHeapSlackBytes);
    }
}

}  // namespace
