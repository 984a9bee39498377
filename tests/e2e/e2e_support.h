// A copy of the built plug-in in its own temporary folder, beside an Ats.ini of the test's.
#pragma once

#include <filesystem>
#include <string>

#include "plugin_library.h"

namespace tovrin::e2e {

class InstalledPlugin {
public:
    // Copies the built library into a fresh folder; writes Ats.ini there unless iniText is
    // null. The library is not loaded yet.
    explicit InstalledPlugin(const char* iniText = "[FileVersion]\nValue=50\n");
    ~InstalledPlugin();

    // Loads the copy through the host library; fails the test if that is not possible.
    tovrin::host::PluginLibrary& open();
    const std::filesystem::path& folder() const { return dir_; }
    const std::filesystem::path& libraryPath() const { return lib_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path lib_;
    tovrin::host::PluginLibrary library_;
};

}  // namespace tovrin::e2e
