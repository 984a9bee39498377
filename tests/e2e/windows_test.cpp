// What only the Windows DLL does: the profile read of Ats.ini, the folder found from the
// module handle, the shared log file with CR LF line ends, the version resource.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using namespace tovrin;
using tovrin::e2e::InstalledPlugin;
namespace fs = std::filesystem;

namespace {

std::string rawFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Loads the plug-in as a host does at the start of a run.
void startRun(host::PluginLibrary& plugin) {
    plugin.load();
    plugin.setVehicleSpec({8, 5, 0, 0, 6});
    plugin.initialize(0);
}

struct IniCase {
    const char* text;
    bool logOn;
};

// Files written on Windows: CR LF, names in any case, spaces around the value, Shift-JIS
// comments. The file version is right in each, so no message box waits for a click.
TEST(WindowsDll, SettingsComeThroughTheProfileRead) {
    const IniCase cases[] = {
        {"[FileVersion]\r\nValue=50\r\n[Developer]\r\nDebug=1\r\n", true},
        {"[fileversion]\r\nvalue = 50\r\n[DEVELOPER]\r\n  debug =  1  \r\n", true},
        {"; \x83\x52\x83\x81\x83\x93\x83\x67\r\n"  // a Shift-JIS comment
         "[FileVersion]\r\nValue=50\r\n[Developer]\r\nDebug=1\r\n",
         true},
        {"[FileVersion]\r\nValue=50\r\n[Developer]\r\nDebug=1 ; on\r\n", true},
        {"[FileVersion]\r\nValue=50\r\n[Developer]\r\n;Debug=1\r\n", false},
        {"[FileVersion]\r\nValue=50\r\n[Developers]\r\nDebug=1\r\n", false},
        {"[FileVersion]\r\nValue=50\r\n[Developer]\r\nDebug=2\r\n", false},
    };
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.text);
        InstalledPlugin installed(c.text);
        startRun(installed.open());
        EXPECT_EQ(fs::exists(installed.folder() / "debug.log"), c.logOn);
    }
}

// The host's working folder is its own; the plug-in reads and writes only beside itself.
TEST(WindowsDll, TheFolderIsTheLibrarysNotTheWorkingFolder) {
    InstalledPlugin elsewhere("[FileVersion]\r\nValue=50\r\n[Developer]\r\nDebug=1\r\n");
    struct WorkingFolder {
        fs::path before = fs::current_path();
        ~WorkingFolder() { fs::current_path(before); }
    } restore;
    fs::current_path(elsewhere.folder());
    {
        InstalledPlugin off("[FileVersion]\r\nValue=50\r\n[Developer]\r\nDebug=0\r\n");
        startRun(off.open());
        EXPECT_FALSE(fs::exists(off.folder() / "debug.log"));
        EXPECT_FALSE(fs::exists(elsewhere.folder() / "debug.log"));
    }
    {
        InstalledPlugin on("[FileVersion]\r\nValue=50\r\n[Developer]\r\nDebug=1\r\n");
        fs::remove(elsewhere.folder() / "Ats.ini");
        startRun(on.open());
        EXPECT_TRUE(fs::exists(on.folder() / "debug.log"));
        EXPECT_FALSE(fs::exists(elsewhere.folder() / "debug.log"));
    }
}

TEST(WindowsDll, TheLogIsSharedAndEndsLinesWithCrLf) {
    InstalledPlugin installed("[FileVersion]\r\nValue=50\r\n[Developer]\r\nDebug=1\r\n");
    host::PluginLibrary& plugin = installed.open();
    startRun(plugin);
    plugin.doorClose();
    const fs::path log = installed.folder() / "debug.log";
    EXPECT_EQ(rawFile(log), "init,0\r\nclose,0\r\n");

    // Another program may open the log for reading and writing while the plug-in writes it...
    const HANDLE shared =
        CreateFileW(log.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(shared, INVALID_HANDLE_VALUE) << GetLastError();
    if (shared != INVALID_HANDLE_VALUE) CloseHandle(shared);
    // ...but not exclusively: the plug-in holds it open between lines.
    const HANDLE exclusive = CreateFileW(log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);

    plugin.doorOpen();
    EXPECT_EQ(rawFile(log), "init,0\r\nclose,0\r\nopen,0\r\n");
}

std::wstring versionString(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return {};
    return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(WindowsDll, CarriesItsVersion) {
    InstalledPlugin installed;
    const std::wstring path = installed.libraryPath().wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    std::ostringstream numbers;
    numbers << HIWORD(fixed->dwFileVersionMS) << '.' << LOWORD(fixed->dwFileVersionMS) << '.'
            << HIWORD(fixed->dwFileVersionLS);
    EXPECT_EQ(numbers.str(), TOVRIN_VERSION);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    const std::string version = TOVRIN_VERSION;
    EXPECT_EQ(versionString(info, L"ProductName"), L"Tovrin");
    EXPECT_EQ(versionString(info, L"FileVersion"), std::wstring(version.begin(), version.end()));
    const std::string fileName = TOVRIN_PLUGIN_PATH;  // the DLL's own name, beside the test
    EXPECT_EQ(versionString(info, L"OriginalFilename"),
              std::wstring(fileName.begin(), fileName.end()));
}

// Under Wine without a display a message box returns at once; anywhere else it would wait
// for a click, so the missing-file path runs only there.
bool boxesReturnAtOnce() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wine && (x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0');
}

TEST(WindowsDll, WithoutAtsIniTheRunGoesOnWithDefaults) {
    if (!boxesReturnAtOnce()) GTEST_SKIP() << "the message box would wait for a click";
    InstalledPlugin installed(nullptr);
    host::PluginLibrary& plugin = installed.open();
    startRun(plugin);
    int panel[256] = {};
    int sound[256] = {};
    plugin.doorClose();
    plugin.setReverser(1);
    plugin.setBrake(9);
    const HandleCommand cmd = plugin.elapse({0.0, 0.0f, 1000, 0, 0, 0, 0, 0, 0}, panel, sound);
    EXPECT_EQ(cmd.brake, 9);
    EXPECT_EQ(cmd.reverser, 1);
    EXPECT_FALSE(fs::exists(installed.folder() / "debug.log"));  // Debug defaults to 0
}

}  // namespace
