#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "e2e_support.h"

using namespace tovrin;
using tovrin::e2e::InstalledPlugin;

namespace {

TEST(Abi, AHostDrivesTheBuiltLibrary) {
    InstalledPlugin installed("[FileVersion]\nValue=50\n[ATC]\nHalfBrake=3\n");
    host::PluginLibrary& plugin = installed.open();
    ASSERT_TRUE(plugin.isOpen());
    ::testing::internal::CaptureStderr();
    plugin.load();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // no message: the file was found
    EXPECT_EQ(plugin.getPluginVersion(), 131072);
    plugin.setVehicleSpec({8, 5, 0, 0, 6});
    plugin.initialize(0);

    std::array<int, 256> panel{};
    std::array<int, 256> sound{};
    panel.fill(-1);
    sound.fill(-1);
    VehicleStateIn state{100.0, 0.0f, 36000000, 0, 800, 0, 0, 0, 0};
    HandleCommand cmd = plugin.elapse(state, panel.data(), sound.data());
    EXPECT_EQ(cmd.reverser, 0);  // doors not reported closed yet
    EXPECT_EQ(panel[21], 1);
    EXPECT_EQ(panel[26], -1);  // an index nobody writes

    plugin.doorClose();
    plugin.setReverser(1);
    plugin.setBrake(9);
    state.time += 100;
    cmd = plugin.elapse(state, panel.data(), sound.data());
    EXPECT_EQ(cmd.brake, 9);
    EXPECT_EQ(cmd.reverser, 1);
    EXPECT_EQ(panel[2], 1);
    plugin.dispose();
}

// On Windows the two messages are boxes that wait for the user; these run on the other
// platforms, where they are lines on standard error.
TEST(Abi, MissingIniIsReportedOnStandardError) {
#if defined(_WIN32)
    GTEST_SKIP() << "a message box on Windows";
#endif
    InstalledPlugin installed(nullptr);
    host::PluginLibrary& plugin = installed.open();
    ::testing::internal::CaptureStderr();
    plugin.load();
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        out,
        "Tovrinプラグイン: iniファイルを読み込めませんでした。\n"
        "プラグインと同じフォルダにiniファイルがあることを確認の上、再度読み込みしてください。\n");
}

TEST(Abi, WrongVersionIsReportedOnce) {
#if defined(_WIN32)
    GTEST_SKIP() << "a message box on Windows";
#endif
    InstalledPlugin installed("[FileVersion]\nValue=49\n");
    host::PluginLibrary& plugin = installed.open();
    ::testing::internal::CaptureStderr();
    plugin.load();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "プラグインでエラーが発生: iniファイルのバージョンが正しくありません\n");
}

#if !defined(_WIN32)
// Whatever stands in Ats.ini's place, Load reads it at most once, never waits on it, and
// treats what it cannot read as missing. Each case runs in a child process: a Load that
// waits is ended by the alarm, and the child may give up root's right to read anything.
TEST(AtsIniDeathTest, WhatCannotBeReadCountsAsMissingAndNeverHoldsLoad) {
    struct Case {
        const char* what;
        void (*make)(const std::filesystem::path& iniPath);
    };
    const Case cases[] = {
        {"a named pipe",
         [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        {"a file without read permission",
         [](const std::filesystem::path& p) {
             std::ofstream(p) << "[FileVersion]\nValue=50\n";
             std::filesystem::permissions(p, std::filesystem::perms::none);
         }},
    };
    for (const Case& c : cases) {
        InstalledPlugin installed(nullptr);
        c.make(installed.folder() / "Ats.ini");
        host::PluginLibrary& plugin = installed.open();
        EXPECT_EXIT(
            {
                ::alarm(30);
                // Root reads any file: drop to an ordinary user, as a host runs.
                if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                    std::_Exit(3);
                }
                plugin.load();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0),
            "^Tovrinプラグイン: iniファイルを読み込めませんでした。\n"
            "プラグインと同じフォルダにiniファイルがあることを確認の上、再度読み込みしてください。"
            "\n$")
            << c.what;
    }
}
#endif

TEST(Abi, TheHostLibraryRefusesAFileWithoutTheExports) {
    host::PluginLibrary lib;
    EXPECT_FALSE(lib.open("/nonexistent/libtovrin_ats.so"));
    EXPECT_FALSE(lib.isOpen());
    EXPECT_FALSE(lib.error().empty());
}

}  // namespace
