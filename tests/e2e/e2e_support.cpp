/*
 * InstalledPlugin puts the built library in a fresh temporary folder, with an Ats.ini when text is
 * given, so each test gets its own plug-in folder. The folder name joins the process id with a
 * static atomic serial, keeping instances apart across parallel test processes and within one.
 * open loads the copy and reports a failure to load. The destructor closes the library before the
 * folder is deleted.
 */
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tovrin::e2e {
namespace {

// The built library; a bare file name stands for the copy beside the test program.
fs::path builtPlugin() {
    fs::path path = TOVRIN_PLUGIN_PATH;
#if defined(_WIN32)
    // On Windows a relative path is taken beside the test program, not the current directory.
    if (path.is_relative()) {
        wchar_t exe[4096];
        const DWORD length = GetModuleFileNameW(nullptr, exe, 4096);
        path = fs::path(std::wstring(exe, length)).parent_path() / path;
    }
#endif
    return path;
}

}  // namespace

InstalledPlugin::InstalledPlugin(const char* iniText) {
    static std::atomic<int> serial{0};
#if defined(_WIN32)
    const std::string pid = std::to_string(::_getpid());
#else
    const std::string pid = std::to_string(::getpid());
#endif
    dir_ = fs::temp_directory_path() / ("tovrin-e2e-" + pid + "-" + std::to_string(serial++));
    // Leftovers from an earlier process with the same id and serial are removed first, so
    // copy_file never finds its target already there.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path source = builtPlugin();
    lib_ = dir_ / source.filename();
    fs::copy_file(source, lib_);
    // A null text leaves the folder without Ats.ini, which is how the missing-file tests are set
    // up.
    if (iniText != nullptr) std::ofstream(dir_ / "Ats.ini", std::ios::binary) << iniText;
}

InstalledPlugin::~InstalledPlugin() {
    // The library is closed first, so the loaded copy is released before its folder is removed.
    // Removal errors are ignored, so the destructor never throws.
    library_.close();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

tovrin::host::PluginLibrary& InstalledPlugin::open() {
    EXPECT_TRUE(library_.open(lib_.string())) << library_.error();
    return library_;
}

}  // namespace tovrin::e2e
