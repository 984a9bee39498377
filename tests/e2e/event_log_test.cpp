#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e_support.h"

using namespace tovrin;
using tovrin::e2e::InstalledPlugin;

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    // Readers of the log accept CR LF as well as LF.
    std::string lf;
    for (char c : text) {
        if (c != '\r') lf += c;
    }
    return lf;
}

TEST(EventLogFile, LinesOfARunReadBackFromTheFile) {
    InstalledPlugin installed("[FileVersion]\nValue=50\n[Developer]\nDebug=1\n");
    const auto logPath = installed.folder() / "debug.log";
    std::ofstream(logPath) << "left over from an earlier run\n";
    host::PluginLibrary& plugin = installed.open();
    plugin.load();
    ASSERT_TRUE(std::filesystem::exists(logPath));
    EXPECT_EQ(readFile(logPath), "");  // emptied at Load
    plugin.setVehicleSpec({8, 5, 0, 0, 6});
    plugin.initialize(0);
    int panel[256] = {};
    int sound[256] = {};
    plugin.elapse({1234.5678, 0.0f, 1000, 0, 0, 0, 0, 0, 0}, panel, sound);
    plugin.doorClose();
    plugin.elapse({12345.678, 0.0f, 1100, 0, 0, 0, 0, 0, 0}, panel, sound);
    plugin.setBeaconData({31, 0, 10.0f, 0});
    plugin.setBeaconData({999, 0, 10.0f, -5});
    plugin.elapse({1234567.0, 0.0f, 1200, 0, 0, 0, 0, 0, 0}, panel, sound);
    plugin.doorOpen();
    // Each line is in the file as soon as it is complete, before the library is unloaded.
    EXPECT_EQ(readFile(logPath),
              "init,0\n"
              "close,1234.57\n"
              "beacon,12345.7,31,0\n"
              "beacon,12345.7,999,-5\n"
              "open,1.23457e+06\n");
}

TEST(EventLogFile, NoFileUnlessSwitchedOn) {
    InstalledPlugin installed("[FileVersion]\nValue=50\n[Developer]\nDebug=2\n");
    host::PluginLibrary& plugin = installed.open();
    plugin.load();
    plugin.initialize(0);
    EXPECT_FALSE(std::filesystem::exists(installed.folder() / "debug.log"));
}

TEST(EventLogFile, AnUnwritableLogIsSilentlyTolerated) {
    InstalledPlugin installed("[FileVersion]\nValue=50\n[Developer]\nDebug=1\n");
    // A folder in the way of the file works even where permissions do not (as root).
    const auto logPath = installed.folder() / "debug.log";
    std::filesystem::create_directory(logPath);
    host::PluginLibrary& plugin = installed.open();
    plugin.load();
    plugin.setVehicleSpec({8, 5, 0, 0, 6});
    plugin.initialize(0);
    int panel[256] = {};
    int sound[256] = {};
    plugin.elapse({100.0, 0.0f, 1000, 0, 0, 0, 0, 0, 0}, panel, sound);
    plugin.doorClose();
    plugin.setBeaconData({1, 0, 0.0f, 0});
    plugin.elapse({100.0, 0.0f, 1100, 0, 0, 0, 0, 0, 0}, panel, sound);
    EXPECT_TRUE(std::filesystem::is_directory(logPath));
    EXPECT_EQ(panel[21], 1);  // the plug-in runs on
}

}  // namespace
