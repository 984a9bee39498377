#include <gtest/gtest.h>

#include <array>

#include "e2e_support.h"

using namespace tovrin;
using tovrin::e2e::InstalledPlugin;

namespace {

// A run that starts with the protection off, as Ats.ini asks: the driver switches it on with
// key 12, then the line asks for the ATC and an ATC code brakes the train.
TEST(Protection, StartUpSwitchAndAtcThroughTheBuiltLibrary) {
    InstalledPlugin installed(
        "[FileVersion]\nValue=50\n[Hoan]\nInitialState=0\nEnableATC=1\n[ATC]\nMetroOnly=0\n");
    host::PluginLibrary& plugin = installed.open();
    plugin.load();
    plugin.setVehicleSpec({8, 5, 0, 0, 6});
    plugin.initialize(0);
    plugin.doorClose();
    plugin.setReverser(0);

    std::array<int, 256> panel{};
    std::array<int, 256> sound{};
    VehicleStateIn state{0.0, 0.0f, 36000000, 0, 800, 0, 0, 0, 0};
    auto frame = [&](float speed) {
        state.time += 100;
        state.speed = speed;
        return plugin.elapse(state, panel.data(), sound.data());
    };

    EXPECT_EQ(frame(0.0f).brake, 9);  // nothing in charge: the emergency brake holds
    plugin.setBrake(9);
    plugin.keyDown(12);
    plugin.keyUp(12);
    frame(0.0f);
    EXPECT_EQ(sound[18], 1);
    plugin.keyDown(12);
    plugin.keyUp(12);
    frame(0.0f);
    EXPECT_EQ(sound[19], 1);
    EXPECT_EQ(panel[41], 2);  // the pattern ATS in charge

    plugin.setBeaconData({100, 0, 0.0f, 2});  // the line asks for ATC selection 1
    frame(0.0f);
    EXPECT_EQ(panel[194], 1);  // standing by
    plugin.keyDown(10);
    plugin.keyUp(10);
    plugin.setSignal(19);  // 45 km/h
    frame(0.0f);
    EXPECT_EQ(panel[13], 1);
    EXPECT_EQ(panel[209], 512);
    EXPECT_EQ(sound[10], 1);

    plugin.setBrake(0);
    plugin.setReverser(1);
    frame(30.0f);
    frame(48.0f);  // over the line: half brake in the next frame
    EXPECT_EQ(frame(48.0f).brake, 4);
    EXPECT_EQ(panel[199], 1);
}

}  // namespace
