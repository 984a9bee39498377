#include <gtest/gtest.h>

#include <array>

#include "e2e_support.h"

using namespace tovrin;
using tovrin::e2e::InstalledPlugin;

namespace {

// The monitor model comes from Ats.ini beside the library: the animated model starts with a
// full wipe bar, clicks on key 8 and clears the bar after its delay.
TEST(MonitorThroughTheLibrary, AnimatedModelFromAtsIni) {
    InstalledPlugin installed("[FileVersion]\nValue=50\n[Monitor]\nType=1\n");
    host::PluginLibrary& plugin = installed.open();
    plugin.load();
    plugin.setVehicleSpec({8, 5, 0, 0, 6});
    plugin.initialize(0);

    std::array<int, 256> panel{};
    std::array<int, 256> sound{};
    VehicleStateIn state{0.0, 0.0f, 36000000, 0, 800, 0, 0, 0, 0};
    plugin.elapse(state, panel.data(), sound.data());
    EXPECT_EQ(panel[150], 1);
    EXPECT_EQ(panel[170], 1048576);
    EXPECT_EQ(panel[22], 1);

    plugin.keyDown(8);
    plugin.keyUp(8);
    for (int i = 0; i < 71; ++i) {
        state.time += 100;
        plugin.elapse(state, panel.data(), sound.data());
        if (i < 2) {
            EXPECT_EQ(sound[38], i == 0 ? 1 : 2) << i;
        }
    }
    for (int s = 0; s < 21; ++s) EXPECT_EQ(panel[150 + s], 0) << s;
    plugin.dispose();
}

}  // namespace
