// The plug-in as the simulator holds it: the library copied into a fresh temporary folder
// beside the scenario's Ats.ini, loaded through host/ and checked the way a host checks it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "plugin_library.h"

namespace tovrin::sim {

// The plug-in could not be installed, loaded or accepted.
class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class InstalledLibrary {
  public:
    // Copies the library and writes Ats.ini; opens the copy; calls Load and refuses a library
    // whose GetPluginVersion is not the interface version. Throws HostError.
    InstalledLibrary(const std::filesystem::path& library, const std::string& atsIni);
    ~InstalledLibrary();
    InstalledLibrary(const InstalledLibrary&) = delete;
    InstalledLibrary& operator=(const InstalledLibrary&) = delete;

    const host::PluginLibrary& plugin() const { return lib_; }
    const std::filesystem::path& folder() const { return dir_; }

  private:
    std::filesystem::path dir_;
    host::PluginLibrary lib_;
};

}  // namespace tovrin::sim
