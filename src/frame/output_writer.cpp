/*
 * writePanel and writeSound copy the plug-in's current state into the caller's panel and sound
 * integer arrays, one assignment per index, reading the supervisor, cab, monitor, vigilance and
 * sound-effect members of a Plugin without changing them. Displays that span several entries go
 * through two helpers: writeMasked spreads a bit word over consecutive entries and writePacked
 * spreads packed 4-bit elements. Several lamps are gated on activeSystems, so they read dark while
 * no system is active or a different one drives. Indices that neither function assigns keep
 * whatever value the caller passed in.
 */
#include "frame/output_writer.h"

#include <cstdint>

#include "common/numeric.h"
#include "frame/plugin.h"

namespace tovrin {
namespace {

// Entries first + i for i = 0..count-1 take the word's bit i itself (0 or 2^i), not 0/1.
void writeMasked(int* panel, int first, int count, std::uint32_t word) {
    // The mask starts at bit 0 and doubles with i, so entry first + i receives word & 2^i. For
    // example, word 0b101 with count 3 writes 1, 0 and 4. The count must stay at or below 32,
    // because the mask is shifted once per entry.
    std::uint32_t mask = 1;
    for (int i = 0; i < count; ++i, mask <<= 1) panel[first + i] = static_cast<int>(word & mask);
}

// Entries first + i take the packed 4-bit element i.
void writePacked(int* panel, int first, int count, std::uint32_t word) {
    for (int i = 0; i < count; ++i) panel[first + i] = packedElement(word, i);
}

int lit(bool on) { return on ? 1 : 0; }

// The TASC's own lamps give way to the ATO's while the ATO drives.
int tascLamp(bool on, const ProtectionSupervisor& s) {
    // The lamp lights only when its own condition holds, the ATO is not armed and at least one
    // system is active. For example, TASC braking while the ATO is armed writes 0.
    return lit(on && !s.ato.armed && s.activeSystems != 0);
}

}  // namespace

// A null panel returns without writing anything. Otherwise the array must hold at least 226
// entries, because index 225 is the highest one written.
void writePanel(const Plugin& p, int* panel) {
    if (panel == nullptr) return;
    const ProtectionSupervisor& s = p.supervisor;
    const CabState& cab = p.cab;
    const TractionLamps& lamps = cab.tractionLamps;
    const TrainInfoMonitor& m = p.monitor;
    const InstrumentDisplays& in = m.instruments;
    const NumberDisplay& num = m.number;
    const DistanceDisplay& dist = m.distance;
    const Atc& atc = s.atc;
    const int active = s.activeSystems;
    // This is true only when the ATC is the sole active system. With another system also active,
    // entries 219, 224 and 225 stay dark, while entry 194 still carries the ATC bit.
    const bool atcOnly = active == kSystemAtc;  // the ATC's own lamps show only then
    panel[0] = cab.key11Switch.state;
    panel[1] = cab.constantSpeed.lamp;
    // The entry is 1 when the reverser is 1 or -1, and 0 for any other value, including 0.
    panel[2] = p.vehicle.reverser == 1 || p.vehicle.reverser == -1 ? 1 : 0;
    panel[3] = cab.standstillButton.pressed;
    panel[4] = lamps.fullStepLamp;
    panel[5] = p.vigilance.warningLamp;
    panel[6] = lamps.doorLamp;
    panel[7] = p.key15Switch.state;
    panel[8] = cab.firstNotchLamp.lamp;
    panel[9] = lamps.poweringLamp;
    panel[10] = lamps.regenLamp;
    panel[11] = s.alarmLamp;
    panel[12] = s.brakeLamp;
    panel[13] = s.atcSelect;
    panel[14] = lamps.reverserLamp;
    panel[15] = m.haltValueSlot;
    panel[16] = m.haltValueShown;
    panel[17] = m.haltPageLamp;
    panel[18] = in.notchPosition;
    panel[19] = in.atEmergency;
    panel[20] = m.tendo.doorHoldLamp;
    panel[21] = p.panelToggleSwitch;
    panel[22] = m.standardPageLamp;
    panel[23] = m.alternatePage;
    panel[24] = m.alternatePageLamp;
    panel[25] = m.doorsOpenAlternate;
    // Each entry takes the masked bit itself rather than 0 or 1, so 28 reads 0 or 4, 29 reads 0 or
    // 2 and 30 reads 0 or 1. The same holds for the other masked entries below, such as 40, 41,
    // 65, 66, 194, 222 and 223.
    panel[28] = in.tractionLamps & 4;
    panel[29] = in.tractionLamps & 2;
    panel[30] = in.tractionLamps & 1;
    // The same direction code is written to three entries, 31 to 33.
    panel[31] = in.directionCode;
    panel[32] = in.directionCode;
    panel[33] = in.directionCode;
    panel[34] = num.shownDigit(0);
    panel[35] = num.shownDigit(1);
    panel[36] = num.shownDigit(2);
    panel[37] = num.shownDigit(3);
    panel[38] = s.selectLampPrimary;
    panel[39] = s.selectLampSecondary;
    panel[40] = active & kSystemSpeedCheckAts;
    panel[41] = active & kSystemPatternAts;
    panel[42] = s.patternAts.testLamp;
    panel[43] = s.patternAts.approachAlarm;
    panel[50] = in.mrDigits.hundreds;
    panel[51] = in.mrDigits.tens;
    panel[52] = in.mrDigits.units;
    panel[53] = in.bcDigits.hundreds;
    panel[54] = in.bcDigits.tens;
    panel[55] = in.bcDigits.units;
    panel[56] = in.speedDigits.hundreds;
    panel[57] = in.speedDigits.tens;
    panel[58] = in.speedDigits.units;
    panel[59] = cab.reverserCut.state;
    panel[65] = in.mrSwitches & 2;
    panel[66] = in.mrSwitches & 1;
    panel[79] = m.doorsClosedLamp;
    panel[80] = m.haltValueA;
    panel[81] = m.haltValueB;
    panel[82] = m.haltBlink;
    panel[83] = m.station.runFromCode;
    panel[84] = m.station.runToCode;
    panel[85] = m.station.standingCode;
    panel[86] = m.station.runningLamp;
    panel[87] = num.enRouteTens;
    panel[88] = num.enRouteUnits;
    panel[89] = num.codeA;
    panel[90] = num.codeB;
    panel[91] = num.codeC;
    panel[92] = num.codeD;
    panel[100] = in.ampDigitsPos.hundreds;
    panel[101] = in.ampDigitsPos.tens;
    panel[102] = in.ampDigitsPos.units;
    panel[103] = in.ampDigitsNeg.hundreds;
    panel[104] = in.ampDigitsNeg.tens;
    panel[105] = in.ampDigitsNeg.units;
    writePacked(panel, 106, 6, in.ampBarsNeg);   // 106 to 111
    writePacked(panel, 112, 6, in.ampBarsPos);   // 112 to 117
    writePacked(panel, 118, 6, in.ampBarsKick);  // 118 to 123
    panel[130] = tascLamp(s.tasc.isActive, s);
    panel[131] = tascLamp(s.tasc.braking, s);
    panel[132] = tascLamp(s.tasc.notch >= 1, s);
    panel[133] = s.tasc.displayMode;
    panel[134] = s.tasc.displayTens;
    panel[135] = s.tasc.displayUnits;
    // The ATO lamp lights only while the ATO is armed and some system is active.
    panel[140] = lit(s.ato.armed && active != 0);
    panel[141] = lit(s.stopLamp != 0 && active != 0);
    // Only the low two bits of the stop code are written, giving a value from 0 to 3. It is forced
    // to 0 while no system is active.
    panel[142] = active != 0 ? s.stopCode & 3 : 0;
    panel[143] = s.ato.displayMode;
    panel[144] = s.ato.displayTens;
    panel[145] = s.ato.displayUnits;
    // The number of entries comes from kWipeSegments, so the range 150 to 170 holds only while
    // that value is 21.
    writeMasked(panel, 150, TrainInfoMonitor::kWipeSegments, m.wipeBar);  // 150 to 170
    panel[171] = m.haltContentShown;
    panel[172] = m.protectionOnLamp;
    // The digits are written in reverse order: element 5 goes to entry 175 and element 0 goes to
    // entry 180.
    panel[175] = dist.distanceDigits[5];
    panel[176] = dist.distanceDigits[4];
    panel[177] = dist.distanceDigits[3];
    panel[178] = dist.distanceDigits[2];
    panel[179] = dist.distanceDigits[1];
    panel[180] = dist.distanceDigits[0];
    panel[181] = dist.distanceLongFlag;
    writePacked(panel, 185, 4, in.bcGauge);  // 185 to 188
    writePacked(panel, 189, 3, in.mrGauge);  // 189 to 191
    panel[194] = active & kSystemAtc;
    panel[195] = atc.selection1Lamp;
    panel[196] = atc.selection2Lamp;
    panel[197] = toIntSaturating(atc.patternLimitTenths);
    panel[198] = atc.emergencyBrakeLamp;
    panel[199] = atc.serviceBrakeLamp;
    // Only bits 0 to 18 of limitMask reach entries 200 to 218; any higher bits are dropped.
    writeMasked(panel, 200, 19, static_cast<std::uint32_t>(atc.limitMask));  // 200 to 218
    panel[219] = lit(atc.invalidCode != 0 && atcOnly);
    panel[222] = atc.aspectClass & 2;
    panel[223] = atc.aspectClass & 1;
    panel[224] = lit(atc.advanceLamp != 0 && atcOnly);
    panel[225] = lit(atc.patternActive != 0 && atcOnly);
}

// A null sound array returns without writing. Otherwise the array must hold at least 73 entries
// for index 72. Gaps such as 12, 14 and 15 are left unwritten.
void writeSound(const Plugin& p, int* sound) {
    if (sound == nullptr) return;
    const ProtectionSupervisor& s = p.supervisor;
    const CabState& cab = p.cab;
    const CabSoundEffects& fx = p.sounds;
    sound[0] = s.alarmBell;
    sound[1] = s.alarmLoop;
    sound[2] = cab.key11Switch.click.output;
    sound[3] = fx.haltChimes.haltBeaconCue.output;
    sound[4] = fx.haltChimes.haltWindowCue.output;
    sound[5] = fx.haltChimes.beacon54Cue.output;
    sound[6] = fx.key0Loop;
    sound[7] = fx.brakeAirCues.emergencyReleaseCue.output;
    sound[8] = fx.brakeAirCues.stepReleaseCue.output;
    sound[9] = fx.lowSpeedCue.lowSpeedCue.output;
    sound[10] = s.atc.bellState.output;
    sound[11] = s.atc.auxSound;
    sound[13] = s.selectClick.output;
    sound[16] = fx.currentEdgeCues.currentOffCue.output;
    sound[17] = fx.currentEdgeCues.currentOnCue.output;
    sound[18] = s.protectionSwitch.toOffSound.output;
    sound[19] = s.protectionSwitch.toOnSound.output;
    sound[20] = p.vigilance.buzzer;
    sound[24] = fx.keyAndEmergencyCues.key7Loop;
    sound[25] = fx.keyAndEmergencyCues.key7ReleaseCue.output;
    sound[26] = fx.keyAndEmergencyCues.emergencyMovingCue.output;
    sound[30] = fx.doorChime.doorChimeCue.output;
    sound[34] = cab.reverserCut.click.output;
    sound[35] = p.key15Switch.click.output;
    sound[36] = cab.standstillButton.pressSound.output;
    sound[37] = cab.standstillButton.releaseSound.output;
    sound[38] = p.monitor.pageClick.output;
    sound[41] = s.patternAts.chime.output;
    sound[50] = fx.twoStageSounds.stage2StartCue.output;
    sound[51] = fx.twoStageSounds.stage2Loop.output;
    sound[52] = fx.twoStageSounds.stage1StartCue.output;
    sound[53] = fx.twoStageSounds.stage1Loop.output;
    sound[70] = fx.airNoise.bcRiseCueA.output;
    sound[71] = fx.airNoise.bcRiseCueB.output;
    sound[72] = fx.airNoise.sapSettleCue.output;
}

}  // namespace tovrin
