// Heap allocations once a run has started: none. This binary replaces every global allocation
// and deallocation function with one that counts while a window is open, so anything the
// plug-in allocates per frame or per host event shows up here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "workload.h"

namespace {

bool counting = false;
// Keeps the compiler from pairing up and removing the allocations of the self-check.
void* volatile sink = nullptr;
long allocations = 0;
long deallocations = 0;

void* allocate(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (counting) ++allocations;
    const auto a = static_cast<std::size_t>(alignment);
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
    throw std::bad_alloc();
}

void release(void* p) {
    if (p == nullptr) return;
    if (counting) ++deallocations;
    std::free(p);
}

// Counts what happens between its construction and its destruction.
class Window {
public:
    Window() {
        allocations = 0;
        deallocations = 0;
        counting = true;
    }
    ~Window() { counting = false; }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
};

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(n, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(n, a);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

namespace tovrin::perf {
namespace {

constexpr int kSteadyFrames = 10000;

}  // namespace

void PrintTo(Scenario s, std::ostream* os) { *os << scenarioName(s); }

namespace {

TEST(AllocationCounter, SeesAllocationsInTheWindow) {
    // The counter must catch what it is there to catch, or a zero below proves nothing.
    long allocated = 0;
    long freed = 0;
    {
        Window w;
        auto* held = new int(7);
        sink = held;
        auto* many = new int[3];
        sink = many;
        void* aligned = ::operator new (sizeof(double), std::align_val_t{64});
        sink = aligned;
        delete held;
        delete[] many;
        ::operator delete (aligned, std::align_val_t{64});
        allocated = allocations;
        freed = deallocations;
    }
    EXPECT_EQ(allocated, 3);
    EXPECT_EQ(freed, 3);
}

class SteadyFrames : public ::testing::TestWithParam<Scenario> {};

TEST_P(SteadyFrames, AllocateNothing) {
    Workload w(GetParam());
    ASSERT_TRUE(w.idleDevices().empty()) << ::testing::PrintToString(w.idleDevices());
    long allocated = 0;
    long freed = 0;
    {
        Window window;
        for (int i = 0; i < kSteadyFrames; ++i) w.frame();
        allocated = allocations;
        freed = deallocations;
    }
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(freed, 0);
    EXPECT_TRUE(w.idleDevices().empty()) << ::testing::PrintToString(w.idleDevices());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SteadyFrames,
                         ::testing::Values(Scenario::PatternAts, Scenario::SpeedCheckAts,
                                           Scenario::Everything),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Scenario::PatternAts:
                                     return "PatternAts";
                                 case Scenario::SpeedCheckAts:
                                     return "SpeedCheckAts";
                                 case Scenario::Everything:
                                     break;
                             }
                             return "Everything";
                         });

// Every host call a run makes between frames, interleaved with frames: speed restrictions
// too, more than the pattern ATS keeps, since its lists have their room from the first
// Initialize on.
TEST(HostEvents, AllocateNothing) {
    Workload w(Scenario::Everything);
    Plugin& p = w.plugin;
    long allocated = 0;
    long freed = 0;
    {
        Window window;
        for (int round = 0; round < 20; ++round) {
            for (int key = -1; key <= 16; ++key) {
                p.keyDown(key);
                w.frame();
                p.keyUp(key);
                w.frame();
            }
            for (int horn = 0; horn <= 3; ++horn) p.hornBlow(horn);
            for (int type : {1,  2,  3,  5,  7,  22,  31,  40,  41,  42, 43,
                             53, 54, 55, 60, 70, 100, 120, 200, 201, 999}) {
                p.setBeaconData(BeaconData{type, 20 + round, 350.0f, 1000 * round + 7});
                w.frame();
            }
            p.setBeaconData(BeaconData{100, 0, 0.0f, 1});  // the pattern ATS in charge
            const int here = static_cast<int>(p.vehicle.location);
            for (int i = 0; i < 20; ++i) {
                p.setBeaconData(BeaconData{4, 0, 0.0f, (here - i) * 100 + (i + round) % 30});
            }
            w.frame();
            for (int signal : {0, 10, 25, 35, 102, 112, 200}) {
                p.setSignal(signal);
                w.frame();
            }
            p.setPower(round % 6);
            p.setBrake(round % 10);
            p.setReverser(round % 3 - 1);
            p.doorOpen();
            w.frame();
            p.doorClose();
            w.frame();
        }
        allocated = allocations;
        freed = deallocations;
    }
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(freed, 0);
    // The restriction beacons were registered, up to the lists' bound (and the base entry).
    EXPECT_EQ(p.supervisor.patternAts.restrictionStarts.size(), 257u);
}

// With the debug log on, its lines (doors, beacons, the frame numbers of the halt window)
// go out through the stream opened at Load without touching the heap.
TEST(DebugLog, WritesLinesWithoutAllocating) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "tovrin_alloc_test_debug.log").string();
    Workload w(Scenario::Everything);
    Plugin& p = w.plugin;
    p.log.open(1, path);
    ASSERT_TRUE(p.log.enabled());
    // A halt beacon puts the train's next 100 to 110 m into the halt window, where the log
    // takes the frame number in every frame.
    p.setBeaconData(BeaconData{55, 0, 0.0f, 3});
    const double windowStart = p.vehicle.location + 100.0;
    long allocated = 0;
    long freed = 0;
    int frames = 0;
    {
        Window window;
        for (; frames < kSteadyFrames; ++frames) {
            if (frames % 500 == 0) {
                p.setBeaconData(BeaconData{31, 25, 5000.0f, 0});
                p.doorOpen();
                p.doorClose();
            }
            w.frame();
        }
        allocated = allocations;
        freed = deallocations;
    }
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(freed, 0);
    // The log really was written: beacon and door lines, and frame numbers from the window.
    EXPECT_GT(p.vehicle.location, windowStart + 10.0);
    std::ifstream file(path);
    int beaconLines = 0;
    int frameLines = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("beacon,", 0) == 0) ++beaconLines;
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            ++frameLines;
        }
    }
    EXPECT_EQ(beaconLines, 1 + kSteadyFrames / 500);  // the halt beacon, then one per 500
    EXPECT_GT(frameLines, 0);
    file.close();
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tovrin::perf
