// The plug-in as the simulator holds it: the library copied into a fresh temporary folder
// beside the scenario's Ats.ini, loaded through host/ and checked the way a host checks it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "plugin_library.h"

namespace tovrin::sim {

// The plug-in could not be installed, loaded or accepted.
class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Given the debug.log the plug-in wrote into its folder (Developer.Debug = 1), to keep it
// before the folder is removed.
using DebugLogKeeper = std::function<void(const std::filesystem::path& debugLog)>;

class InstalledLibrary {
  public:
    // Copies the library and writes Ats.ini; opens the copy; calls Load and refuses a library
    // whose GetPluginVersion is not the interface version. Throws HostError. The folder is
    // removed with the object, and also when a signal ends the process (temporary_paths.h);
    // keepDebugLog, if given, is called first when the plug-in wrote a debug.log, after the
    // plug-in is disposed and unloaded (also when it was refused here).
    InstalledLibrary(const std::filesystem::path& library, const std::string& atsIni,
                     DebugLogKeeper keepDebugLog = {});
    ~InstalledLibrary();
    InstalledLibrary(const InstalledLibrary&) = delete;
    InstalledLibrary& operator=(const InstalledLibrary&) = delete;

    const host::PluginLibrary& plugin() const { return lib_; }
    const std::filesystem::path& folder() const { return dir_; }

  private:
    void removeFolder();

    std::filesystem::path dir_;
    std::uint64_t dirKey_ = 0;
    DebugLogKeeper keepDebugLog_;
    host::PluginLibrary lib_;
};

}  // namespace tovrin::sim
