#include "frame/output_writer.h"

#include "frame/plugin.h"

namespace tovrin {

void writePanel(const Plugin& p, int* panel) {
    if (panel == nullptr) return;
    const ProtectionSupervisor& s = p.supervisor;
    panel[2] = p.vehicle.reverser == 1 || p.vehicle.reverser == -1 ? 1 : 0;
    panel[12] = s.brakeLamp;
    panel[21] = p.panelToggleSwitch;
}

void writeSound(const Plugin& p, int* sound) {
    if (sound == nullptr) return;
    const ProtectionSupervisor& s = p.supervisor;
    sound[0] = s.alarmBell;
}

}  // namespace tovrin
