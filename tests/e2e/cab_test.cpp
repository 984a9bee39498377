#include <gtest/gtest.h>

#include "e2e_support.h"

using namespace tovrin;
using tovrin::e2e::InstalledPlugin;

namespace {

struct Outputs {
    int warningLamp;  // panel 5
    int buzzer;       // sound 20
};

// 70 s at 40 km/h without touching anything, with the vigilance setting of the given Ats.ini.
Outputs driveUnattended(const char* ini) {
    InstalledPlugin installed(ini);
    host::PluginLibrary& plugin = installed.open();
    plugin.load();
    plugin.setVehicleSpec({8, 5, 0, 0, 6});
    plugin.initialize(0);
    int panel[256] = {};
    int sound[256] = {};
    int time = 36000000;
    double location = 0.0;
    plugin.doorClose();
    plugin.setReverser(1);
    plugin.elapse({location, 0.0f, time, 0, 800.0f, 0, 0, 0, 0}, panel, sound);
    plugin.setPower(0);  // the watch starts here
    for (int i = 1; i <= 620; ++i) {
        time += 100;
        location += 40.0 / 36.0;
        plugin.elapse({location, 40.0f, time, 0, 800.0f, 0, 0, 0, 0}, panel, sound);
    }
    return {panel[5], sound[20]};  // 2 s into the warning, if any
}

TEST(CabEndToEnd, VigilanceFollowsEbEnabledFromAtsIni) {
    const Outputs on = driveUnattended("[FileVersion]\nValue=50\n[EB]\nEnabled=1\n");
    EXPECT_EQ(on.warningLamp, 1);
    EXPECT_EQ(on.buzzer, 0);  // looping
    const Outputs off = driveUnattended("[FileVersion]\nValue=50\n[EB]\nEnabled=0\n");
    EXPECT_EQ(off.warningLamp, 0);
    EXPECT_EQ(off.buzzer, -10000);  // stopped by the handle movement, never started
}

}  // namespace
