// Hostile host calls through the built library, one case per row: after each, the plug-in
// must still be running and still obey the driver's handles. Run under the sanitizer preset,
// any undefined behaviour or bad memory access on the way stops the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "checked_host.h"
#include "e2e_support.h"
#include "frame/plugin_config.h"

using namespace tovrin;
using tovrin::e2e::CheckedHost;
using tovrin::e2e::InstalledPlugin;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kHuge = std::numeric_limits<float>::max();
constexpr VehicleSpec kSpec{8, 5, 0, 0, 6};

const char* const kIni = "[FileVersion]\nValue=50\n";
// Every device switched on, with the settings at their edges.
const char* const kIniAllOn =
    "[FileVersion]\nValue=50\n[Hoan]\nEnableATC=1\nEnableATO=1\nEnableTASC=1\n"
    "[ATC]\nMetroOnly=0\n[Monitor]\nType=1\nDigitalAm=1\nUnitOfDistance=1\n"
    "[Tendo]\nEnabled=1\nBrake=2147483647\n[Kaiji]\nFullStep1=-2147483648\n"
    "[Developer]\nDebug=1\n";

// The host's millisecond clock runs on through the end of the int range.
void advance(CheckedHost& h, int ms) {
    h.in.time = static_cast<int>(static_cast<unsigned>(h.in.time) + static_cast<unsigned>(ms));
}

// Runs n frames, advancing the time by stepMs and the location by the distance run.
void run(CheckedHost& h, int n, float speed, int stepMs = 20) {
    for (int i = 0; i < n; ++i) {
        h.in.speed = speed;
        advance(h, stepMs);
        h.in.location += speed / 3.6 * stepMs / 1000.0;
        h.frame();
    }
}

// Every beacon type the plug-in decodes, with the given values.
void everyBeacon(CheckedHost& h, int signal, float distance, int optional) {
    for (int type :
         {1, 2, 3, 4, 5, 7, 22, 31, 40, 41, 42, 43, 53, 54, 55, 60, 70, 100, 120, 200, 201}) {
        h.lib().setBeaconData({type, signal, distance, optional});
        h.frame();
    }
}

// A run as a host starts it: a sane spec, Initialize, doors closed, the train standing with
// the emergency brake, the reset key; the brake released, then power. The commands must
// follow the handles again.
void expectStillWorking(CheckedHost& h) {
    h.setVehicleSpec(kSpec);
    h.lib().initialize(0);
    const int time = h.in.time;  // the host's clock goes on from where the case left it
    h.in = {};
    h.in.time = time;
    h.in.mrPressure = 800.0f;
    h.lib().doorClose();
    h.setReverser(0);
    h.lib().keyUp(13);
    h.setPower(0);
    h.setBrake(9);
    run(h, 400, 0.0f);  // long enough for any pending warning to run its course
    EXPECT_EQ(h.frame().brake, 9);
    h.lib().keyDown(3);  // reset key: standing, brake at EB
    h.lib().keyUp(3);
    h.setBrake(0);
    run(h, 2, 0.0f);
    EXPECT_EQ(h.frame().brake, 0);
    h.setPower(3);
    run(h, 2, 0.0f);
    EXPECT_EQ(h.frame().power, 3);
    EXPECT_EQ(h.violations, 0);
}

struct Case {
    const char* name;
    const char* ini;
    std::function<void(CheckedHost&)> calls;
};

const Case kCases[] = {
    {"calls before Load and SetVehicleSpec", kIni,
     [](CheckedHost& h) {
         h.frame();
         h.lib().keyDown(3);
         h.lib().setBeaconData({4, 0, 0.0f, 123456});
         h.lib().doorClose();
         h.lib().setSignal(35);
         h.setBrake(9);
         h.lib().initialize(0);
         run(h, 100, 60.0f);
         h.lib().load();
     }},
    {"null panel and sound arrays", kIniAllOn,
     [](CheckedHost& h) {
         h.lib().load();
         h.setVehicleSpec(kSpec);
         h.lib().initialize(0);
         for (int i = 0; i < 200; ++i) {
             advance(h, 20);
             h.frame(i % 3 != 0, i % 2 != 0);
         }
     }},
    {"NaN, infinities and huge values in every field", kIniAllOn,
     [](CheckedHost& h) {
         h.lib().load();
         h.setVehicleSpec(kSpec);
         h.lib().initialize(0);
         h.lib().doorClose();
         for (float v : {kNaN, -kNaN, kInf, -kInf, kHuge, -kHuge, 3e9f, -3e9f}) {
             h.in.speed = h.in.bcPressure = h.in.mrPressure = h.in.sapPressure = h.in.current = v;
             h.in.location = static_cast<double>(v) * 1e300;
             for (int i = 0; i < 40; ++i) {
                 advance(h, 20);
                 h.frame();
             }
             everyBeacon(h, 35, v, INT_MAX);
         }
     }},
    {"time standing still, running backwards and wrapping", kIniAllOn,
     [](CheckedHost& h) {
         h.lib().load();
         h.setVehicleSpec(kSpec);
         h.lib().initialize(0);
         h.lib().doorClose();
         h.setReverser(1);
         for (int t : {0, 0, 0, -1000, INT_MIN, INT_MAX, INT_MIN, 5, -5, INT_MAX - 10}) {
             h.in.time = t;
             h.in.speed = 40.0f;
             for (int i = 0; i < 30; ++i) h.frame();
             run(h, 30, 40.0f, 20);  // across the wrap of the clock
         }
     }},
    {"vehicle specs with zero, negative and extreme notch counts", kIniAllOn,
     [](CheckedHost& h) {
         h.lib().load();
         for (VehicleSpec s : {VehicleSpec{0, 0, 0, 0, 0}, VehicleSpec{-1, -1, -1, -1, -1},
                               VehicleSpec{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                               VehicleSpec{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN}}) {
             h.setVehicleSpec(s);
             h.lib().initialize(0);
             h.lib().doorClose();
             h.setReverser(1);
             for (int notch : {0, 1, -1, INT_MAX, INT_MIN}) {
                 h.setBrake(notch);
                 h.setPower(notch);
                 run(h, 30, 30.0f);
                 h.lib().keyDown(13);
                 run(h, 5, 0.0f);
                 h.lib().keyUp(13);
             }
             everyBeacon(h, 31, 100.0f, 2002);
             run(h, 200, 50.0f);
         }
     }},
    {"keys, horns, signals and beacons out of range", kIniAllOn,
     [](CheckedHost& h) {
         h.lib().load();
         h.setVehicleSpec(kSpec);
         h.lib().initialize(0);
         for (int k : {-1, 16, 17, 255, 256, INT_MIN, INT_MAX}) {
             h.lib().keyDown(k);
             h.lib().keyUp(k);
             h.lib().hornBlow(k);
             h.lib().setSignal(k);
             h.lib().setBeaconData({k, k, kNaN, k});
             h.frame();
         }
         for (int v : {INT_MIN, INT_MIN + 1, -1, 0, INT_MAX}) {
             h.lib().setSignal(v);
             everyBeacon(h, v, static_cast<float>(v), v);
             run(h, 60, 45.0f);
         }
     }},
    {"every key held, repeated and released while moving", kIniAllOn,
     [](CheckedHost& h) {
         h.lib().load();
         h.setVehicleSpec(kSpec);
         h.lib().initialize(0);
         h.lib().doorClose();
         h.setReverser(1);
         for (int k = 0; k < 16; ++k) {
             for (int i = 0; i < 5; ++i) h.lib().keyDown(k);
             run(h, 10, k % 2 == 0 ? 0.0f : 30.0f);
             h.lib().keyUp(k);
             h.lib().hornBlow(k % 3);
         }
     }},
    {"Initialize in the middle of a run, between every frame", kIniAllOn,
     [](CheckedHost& h) {
         h.lib().load();
         h.setVehicleSpec(kSpec);
         h.lib().doorClose();
         h.setReverser(1);
         for (int i = 0; i < 300; ++i) {
             if (i % 7 == 0) h.lib().initialize(i);
             if (i % 50 == 0) everyBeacon(h, 35, 50.0f, 100 * i + 5);
             run(h, 1, 30.0f + static_cast<float>(i % 20));
         }
     }},
    {"Ats.ini with values at the ends of the int range", nullptr,
     [](CheckedHost& h) {
         h.lib().load();
         h.setVehicleSpec(kSpec);
         h.lib().initialize(0);
         h.lib().doorClose();
         h.setReverser(1);
         h.lib().setBeaconData({100, 0, 0.0f, 3});
         run(h, 500, 70.0f);
     }},
    {"Dispose, then the host goes on calling", kIni,
     [](CheckedHost& h) {
         h.lib().load();
         h.setVehicleSpec(kSpec);
         h.lib().initialize(0);
         h.lib().dispose();
         run(h, 50, 20.0f);
         h.lib().load();
     }},
};

class HostileInput : public ::testing::TestWithParam<int> {};

TEST_P(HostileInput, PluginKeepsWorking) {
    const Case& c = kCases[GetParam()];
    SCOPED_TRACE(c.name);
    std::string extremes;
    int extremeTendoBrake = 0;
    if (c.ini == nullptr) {
        // Every key name of the file in every section, at INT_MIN or INT_MAX alternately: the
        // keys where they belong and where they do not.
        std::vector<std::string> sections;
        std::vector<std::string> keys;
        for (const Setting& s : settings()) {
            if (std::find(sections.begin(), sections.end(), s.section) == sections.end())
                sections.emplace_back(s.section);
            if (std::find(keys.begin(), keys.end(), s.key) == keys.end()) keys.emplace_back(s.key);
        }
        int n = 0;
        for (const std::string& section : sections) {
            extremes += "[" + section + "]\n";
            for (const std::string& key : keys) {
                const int v = n++ % 2 ? INT_MAX : INT_MIN;
                extremes += key + '=' + std::to_string(v) + '\n';
                if (section == "Tendo" && key == "Brake") extremeTendoBrake = v;
            }
        }
    }
    InstalledPlugin installed(c.ini != nullptr ? c.ini : extremes.c_str());
    host::PluginLibrary& lib = installed.open();
    ASSERT_TRUE(lib.isOpen());
    CheckedHost h(lib);
    h.settings(4, 0);
    if (c.ini == kIniAllOn) h.settings(4, INT_MAX);
    if (c.ini == nullptr) h.settings(4, extremeTendoBrake);  // HalfBrake's range rule gives 4
    c.calls(h);  // the extreme file's version message goes to standard error
    expectStillWorking(h);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput,
                         ::testing::Range(0, static_cast<int>(std::size(kCases))));

TEST(HostileFolder, DebugLogThatCannotBeWrittenIsIgnored) {
    InstalledPlugin installed("[FileVersion]\nValue=50\n[Developer]\nDebug=1\n");
    // A folder where the log file should be: opening it for writing fails even for root.
    std::filesystem::create_directory(installed.folder() / "debug.log");
    host::PluginLibrary& lib = installed.open();
    CheckedHost h(lib);
    h.settings(4, 0);
    lib.load();
    h.setVehicleSpec(kSpec);
    lib.initialize(0);
    lib.doorOpen();
    lib.doorClose();
    everyBeacon(h, 0, 10.0f, 5);
    run(h, 100, 30.0f);
    expectStillWorking(h);
    EXPECT_TRUE(std::filesystem::is_directory(installed.folder() / "debug.log"));
}

TEST(HostileFolder, LibraryFolderTooLongForThePathBufferRunsOnDefaults) {
    InstalledPlugin installed(nullptr);
    // A folder whose Ats.ini path would not fit the host's 260-character path buffer, with an
    // Ats.ini in it that must not be read.
    std::filesystem::path deep = installed.folder();
    while (deep.string().size() < 300) deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    std::ofstream(deep / "Ats.ini") << "[FileVersion]\nValue=50\n[Developer]\nDebug=1\n";
    std::filesystem::copy_file(installed.libraryPath(), deep / installed.libraryPath().filename());
    {
        host::PluginLibrary lib;
        ASSERT_TRUE(lib.open((deep / installed.libraryPath().filename()).string())) << lib.error();
        ::testing::internal::CaptureStderr();
        lib.load();
        const std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("iniファイルを読み込めませんでした"), std::string::npos);
        CheckedHost h(lib);
        h.settings(4, 0);
        lib.doorClose();
        run(h, 50, 30.0f);
        expectStillWorking(h);
    }
    EXPECT_FALSE(std::filesystem::exists(deep / "debug.log"));
}

}  // namespace
