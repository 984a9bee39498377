#include "frame/output_writer.h"

#include "frame/plugin.h"

namespace tovrin {

void writePanel(const Plugin& p, int* panel) {
    if (panel == nullptr) return;
    const ProtectionSupervisor& s = p.supervisor;
    const CabState& cab = p.cab;
    const TractionLamps& lamps = cab.tractionLamps;
    panel[0] = cab.key11Switch.state;
    panel[1] = cab.constantSpeed.lamp;
    panel[2] = p.vehicle.reverser == 1 || p.vehicle.reverser == -1 ? 1 : 0;
    panel[3] = cab.standstillButton.pressed;
    panel[4] = lamps.fullStepLamp;
    panel[5] = p.vigilance.warningLamp;
    panel[6] = lamps.doorLamp;
    panel[7] = p.key15Switch.state;
    panel[8] = cab.firstNotchLamp.lamp;
    panel[9] = lamps.poweringLamp;
    panel[10] = lamps.regenLamp;
    panel[12] = s.brakeLamp;
    panel[14] = lamps.reverserLamp;
    panel[21] = p.panelToggleSwitch;
    panel[59] = cab.reverserCut.state;
}

void writeSound(const Plugin& p, int* sound) {
    if (sound == nullptr) return;
    const ProtectionSupervisor& s = p.supervisor;
    const CabState& cab = p.cab;
    const CabSoundEffects& fx = p.sounds;
    sound[0] = s.alarmBell;
    sound[2] = cab.key11Switch.click.output;
    sound[3] = fx.haltChimes.haltBeaconCue.output;
    sound[4] = fx.haltChimes.haltWindowCue.output;
    sound[5] = fx.haltChimes.beacon54Cue.output;
    sound[6] = fx.key0Loop;
    sound[7] = fx.brakeAirCues.emergencyReleaseCue.output;
    sound[8] = fx.brakeAirCues.stepReleaseCue.output;
    sound[9] = fx.lowSpeedCue.lowSpeedCue.output;
    sound[16] = fx.currentEdgeCues.currentOffCue.output;
    sound[17] = fx.currentEdgeCues.currentOnCue.output;
    sound[20] = p.vigilance.buzzer;
    sound[24] = fx.keyAndEmergencyCues.key7Loop;
    sound[25] = fx.keyAndEmergencyCues.key7ReleaseCue.output;
    sound[26] = fx.keyAndEmergencyCues.emergencyMovingCue.output;
    sound[30] = fx.doorChime.doorChimeCue.output;
    sound[34] = cab.reverserCut.click.output;
    sound[35] = p.key15Switch.click.output;
    sound[36] = cab.standstillButton.pressSound.output;
    sound[37] = cab.standstillButton.releaseSound.output;
    sound[50] = fx.twoStageSounds.stage2StartCue.output;
    sound[51] = fx.twoStageSounds.stage2Loop.output;
    sound[52] = fx.twoStageSounds.stage1StartCue.output;
    sound[53] = fx.twoStageSounds.stage1Loop.output;
    sound[70] = fx.airNoise.bcRiseCueA.output;
    sound[71] = fx.airNoise.bcRiseCueB.output;
    sound[72] = fx.airNoise.sapSettleCue.output;
}

}  // namespace tovrin
