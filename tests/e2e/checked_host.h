// Drives the built library like a host, keeping track of what it told the plug-in, and checks
// every frame's commands and panel and sound values against their domains.
#pragma once

#include <array>
#include <string>

#include "output_domains.h"
#include "plugin_library.h"

namespace tovrin::e2e {

class CheckedHost {
  public:
    explicit CheckedHost(const tovrin::host::PluginLibrary& library) : lib_(library) {}

    void setVehicleSpec(const VehicleSpec& spec);
    void settings(int atcHalfBrake, int tendoBrake);  // as the Ats.ini gives them
    void setPower(int notch);
    void setBrake(int notch);
    void setReverser(int position);

    // One Elapse with the current state; the arrays are filled with the sentinel first, null
    // arrays are passed when asked. Each violation becomes a test failure (the first few).
    HandleCommand frame(bool panelArray = true, bool soundArray = true);

    const tovrin::host::PluginLibrary& lib() const { return lib_; }
    VehicleStateIn in{};
    std::array<int, check::kArraySize> panel{};
    std::array<int, check::kArraySize> sound{};
    int framesRun = 0;
    int violations = 0;

  private:
    const tovrin::host::PluginLibrary& lib_;
    check::HostView view_;
};

}  // namespace tovrin::e2e
