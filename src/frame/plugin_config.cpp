/*
 * Reads Ats.ini into a PluginConfig by walking one constant table of keys, where each row gives
 * its section, key, default, optional range and an accessor for the field it fills. Both
 * readConfig overloads hand a per-key reader to readEveryKey. That function stores each value
 * after its range rule, then flags a version mismatch. An empty or unreadable path yields the
 * defaults and the missing-file message instead. A compile-time check ties PluginConfig's member
 * initialisers to the table's defaults, so a new key needs a row and an initialiser together.
 */
#include "frame/plugin_config.h"

#include <cstddef>

#include "platform/platform.h"
#include "platform/profile_reader.h"

namespace tovrin {
namespace {

// The platform's path limit, the terminating NUL included.
constexpr std::size_t kPathBufferChars = 260;

// The keys in the order they are read, each with the field it fills.
// clang-format off
constexpr Setting kSettings[] = {
    {"FileVersion", "Value", 0, {},
     [](PluginConfig& c) -> int& { return c.fileVersion; },
     {}, nullptr,
     "layout version of the file; 50, else the plug-in warns at load"},
    {"Hoan", "InitialState", 1, {},
     [](PluginConfig& c) -> int& { return c.hoanInitialState; },
     {}, nullptr,
     "nonzero: protection on at start; 0: off, emergency brake held until key 12"},
    {"Hoan", "EnableATC", 0, {},
     [](PluginConfig& c) -> int& { return c.hoanEnableAtc; },
     {}, nullptr,
     "nonzero: mode beacons may ask for the ATC, key 10 steps the ATC selection"},
    {"Hoan", "EnableATO", 0, {},
     [](PluginConfig& c) -> int& { return c.hoanEnableAto; },
     SettingRange{0, 1}, "acts as 0: only 1 lets the ATO arm",
     "exactly 1: the ATO may be armed"},
    {"Hoan", "EnableTASC", 0, {},
     [](PluginConfig& c) -> int& { return c.hoanEnableTasc; },
     SettingRange{0, 1}, "acts as 0: only 1 lets the TASC work",
     "exactly 1: the TASC may be active"},
    {"Vehicle", "LeverDelay", 400, SettingRange{0, 2000},
     [](PluginConfig& c) -> int& { return c.vehicleLeverDelay; },
     {}, nullptr,
     "ms from a brake release step to the air sound"},
    {"Vehicle", "PrsDecrease", 0, {},
     [](PluginConfig& c) -> int& { return c.vehiclePrsDecrease; },
     {}, nullptr,
     "nonzero: brake notch 4 during the emergency-release hold"},
    {"ATC", "HalfBrake", 4, SettingRange{0, 8},
     [](PluginConfig& c) -> int& { return c.atcHalfBrake; },
     {}, nullptr,
     "brake notch of the ATC half brake"},
    {"ATC", "MetroOnly", 1, {},
     [](PluginConfig& c) -> int& { return c.atcMetroOnly; },
     SettingRange{0, 1}, "acts as 0: only 1 keeps the ATC to mode 2 and skips selection 2",
     "1: mode beacons ask for at most mode 2, key 10 skips selection 2"},
    {"Monitor", "DigitalAm", 0, {},
     [](PluginConfig& c) -> int& { return c.monitorDigitalAm; },
     SettingRange{0, 1}, "freezes the ammeter elements: only 0 (scattered) and 1 (exact) update them",
     "ammeter: 0 with random scatter, 1 exact, other values frozen"},
    {"Monitor", "Type", 0, {},
     [](PluginConfig& c) -> int& { return c.monitorType; },
     SettingRange{0, 2}, "is no monitor model (0 none, 1 animated, 2 without animation): the pages and the halt notice are not worked",
     "monitor model: 0 no pages, 1 animated pages, 2 pages without animation"},
    {"Monitor", "UnitOfDistance", 0, {},
     [](PluginConfig& c) -> int& { return c.monitorUnitOfDistance; },
     SettingRange{0, 1}, "acts as 0: only 1 blanks leading digits",
     "1: the distance display blanks leading digits"},
    {"Monitor", "HaltMode", 1, {},
     [](PluginConfig& c) -> int& { return c.monitorHaltMode; },
     {}, nullptr,
     "nonzero: the halt chimes sound"},
    {"EB", "Enabled", 1, {},
     [](PluginConfig& c) -> int& { return c.ebEnabled; },
     {}, nullptr,
     "nonzero: the vigilance device runs"},
    {"Kaiji", "FullStep1", 0, {},
     [](PluginConfig& c) -> int& { return c.kaijiFullStep[0]; },
     {}, nullptr,
     "speed (km/h) above which the full-step lamp lights at power notch 1"},
    {"Kaiji", "FullStep2", 0, {},
     [](PluginConfig& c) -> int& { return c.kaijiFullStep[1]; },
     {}, nullptr,
     "speed (km/h) above which the full-step lamp lights at power notch 2"},
    {"Kaiji", "FullStep3", 0, {},
     [](PluginConfig& c) -> int& { return c.kaijiFullStep[2]; },
     {}, nullptr,
     "speed (km/h) above which the full-step lamp lights at power notch 3"},
    {"Kaiji", "FullStep4", 0, {},
     [](PluginConfig& c) -> int& { return c.kaijiFullStep[3]; },
     {}, nullptr,
     "speed (km/h) above which the full-step lamp lights at power notch 4"},
    {"Kaiji", "FullStep5", 0, {},
     [](PluginConfig& c) -> int& { return c.kaijiFullStep[4]; },
     {}, nullptr,
     "speed (km/h) above which the full-step lamp lights at power notch 5"},
    {"Kaiji", "FullStep6", 0, {},
     [](PluginConfig& c) -> int& { return c.kaijiFullStep[5]; },
     {}, nullptr,
     "speed (km/h) above which the full-step lamp lights at power notch 6"},
    {"Tendo", "Enabled", 0, {},
     [](PluginConfig& c) -> int& { return c.tendoEnabled; },
     {}, nullptr,
     "nonzero: the roll-away brake runs"},
    {"Tendo", "Brake", 0, {},
     [](PluginConfig& c) -> int& { return c.tendoBrake; },
     {}, nullptr,
     "least brake notch the roll-away brake commands"},
    {"Developer", "Debug", 0, {},
     [](PluginConfig& c) -> int& { return c.developerDebug; },
     SettingRange{0, 1}, "acts as 0: only 1 writes debug.log",
     "exactly 1: debug.log is written beside the library"},
};
// clang-format on

// PluginConfig's member initialisers are the defaults a default-constructed config holds;
// they must be the table's.
constexpr bool defaultsMatchTheTable() {
    PluginConfig c;
    // Evaluated by the compiler. A field whose initialiser differs from its row's default makes
    // this return false and stops the build at the static_assert below.
    for (const Setting& s : kSettings) {
        if (s.field(c) != s.defaultValue) return false;
        if (s.applyRange(s.defaultValue) != s.defaultValue) return false;  // a default in range
    }
    return true;
}
static_assert(defaultsMatchTheTable(), "PluginConfig's initialisers differ from the key table");

ConfigReadResult missingFile() {
    // Used when no file could be opened. fileFound stays false, every field holds its default and
    // the message is FileMissing.
    ConfigReadResult result;
    result.config = PluginConfig::defaults();
    result.message = ConfigMessage::FileMissing;
    return result;
}

// Every key through read(setting), then the version check and the range rules.
template <class ReadKey>
ConfigReadResult readEveryKey(ReadKey read) {
    ConfigReadResult result;
    // Set even when the file holds none of the keys. Each absent key then reads as its default
    // through the reader's fallback, so the result equals the defaults apart from the message.
    result.fileFound = true;
    // Keys are read and stored in table order. Example: LeverDelay read as 2500 lies outside 0 to
    // 2000 and is stored as 400, while 2000 is kept as read.
    for (const Setting& s : kSettings) s.field(result.config) = s.applyRange(read(s));
    // Checked on the stored value. FileVersion has no range, so a 49 is kept and raises
    // WrongVersion. A file without that key reads the default 0 and raises it too. The config is
    // still returned and applied.
    if (result.config.fileVersion != kExpectedFileVersion)
        result.message = ConfigMessage::WrongVersion;
    return result;
}

}  // namespace

// For example, section "Hoan" and key "EnableATO" give "Hoan.EnableATO".
std::string Setting::name() const { return std::string(section) + '.' + key; }

std::span<const Setting> settings() { return kSettings; }

std::string Setting::rangeText() const {
    // Keys without a range give an empty string. ATC.HalfBrake gives "0 to 8, else 4".
    if (!range) return {};
    return std::to_string(range->low) + " to " + std::to_string(range->high) + ", else " +
           std::to_string(defaultValue);
}

ConfigReadResult readConfig(const std::string& path) {
    // Opened and read once: a file that is there but cannot be read is as good as missing.
    const std::optional<platform::ProfileFile> file =
        path.empty() ? std::nullopt : platform::readProfile(path);
    // An empty path comes from fileBesideLibrary when the folder is empty or the path is too long.
    // Such a path skips the platform read and reports the file as missing.
    if (!file) return missingFile();
    return readEveryKey(
        [&](const Setting& s) { return file->readInt(s.section, s.key, s.defaultValue); });
}

// Never reports FileMissing, because readEveryKey marks the file as found. Only the version
// message can result.
ConfigReadResult readConfig(const Profile& text) {
    return readEveryKey(
        [&](const Setting& s) { return text.readInt(s.section, s.key, s.defaultValue); });
}

MessageText messageText(ConfigMessage message) {
    // Load calls this only when the message is not None. The empty pair below covers None and any
    // value outside the enum.
    switch (message) {
        case ConfigMessage::FileMissing:
            return {
                "iniファイルを読み込めませんでした。\n"
                "プラグインと同じフォルダにiniファイルがあることを確認の上、再度読み込みしてくださ"
                "い。",
                "Tovrinプラグイン"};
        case ConfigMessage::WrongVersion:
            return {"iniファイルのバージョンが正しくありません", "プラグインでエラーが発生"};
        case ConfigMessage::None:
            break;
    }
    return {"", ""};
}

std::string fileBesideLibrary(const std::string& folder, char separator, const char* fileName) {
    // An empty folder yields an empty path, which readConfig treats as a missing file.
    if (folder.empty()) return {};
    std::string path = folder;
    path += separator;
    path += fileName;
    // The extra 1 is the terminating NUL, so at most 259 characters fit. With a 250-character
    // folder, the Ats.ini path is 258 characters and is kept. The debug.log path is 260
    // characters, so it comes back empty while the config is still read.
    if (path.size() + 1 > kPathBufferChars) return {};
    return path;
}

}  // namespace tovrin
