// The settings of Ats.ini, read once at Load, and the table of its keys that the reading and
// the simulator's check of a file both follow.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace tovrin {

class Profile;

// Every key's value as the plug-in uses it. A default-constructed config holds the defaults
// of the table of keys below (checked at compile time against the table).
struct PluginConfig {
    int fileVersion = 0;                        // FileVersion.Value
    int hoanInitialState = 1;                   // Hoan.InitialState
    int hoanEnableAtc = 0;                      // Hoan.EnableATC
    int hoanEnableAto = 0;                      // Hoan.EnableATO
    int hoanEnableTasc = 0;                     // Hoan.EnableTASC
    int vehicleLeverDelay = 400;                // Vehicle.LeverDelay
    int vehiclePrsDecrease = 0;                 // Vehicle.PrsDecrease
    int atcHalfBrake = 4;                       // ATC.HalfBrake
    int atcMetroOnly = 1;                       // ATC.MetroOnly
    int monitorDigitalAm = 0;                   // Monitor.DigitalAm
    int monitorType = 0;                        // Monitor.Type
    int monitorUnitOfDistance = 0;              // Monitor.UnitOfDistance
    int monitorHaltMode = 1;                    // Monitor.HaltMode
    int ebEnabled = 1;                          // EB.Enabled
    int kaijiFullStep[6] = {0, 0, 0, 0, 0, 0};  // Kaiji.FullStep1 .. Kaiji.FullStep6
    int tendoEnabled = 0;                       // Tendo.Enabled
    int tendoBrake = 0;                         // Tendo.Brake
    int developerDebug = 0;                     // Developer.Debug

    // Every key at its default, as when no file is found.
    static PluginConfig defaults() { return {}; }
};

inline constexpr int kExpectedFileVersion = 50;  // FileVersion.Value, else the version message

// Bounds of a setting, both inclusive; a value read outside them is replaced by the default.
struct SettingRange {
    int low;
    int high;
};

// One key of Ats.ini: where it stands, its default, its range rule, the field it fills and
// what it means. A value read outside `range` is replaced by the default. A switch that only
// some values work (`EnableATO`: exactly 1) names them in `meaningful`, and `otherwise` says
// what any other value does, so that a check of the file can tell an author.
struct Setting {
    const char* section;
    const char* key;
    int defaultValue;
    std::optional<SettingRange> range;
    int& (*field)(PluginConfig&);
    std::optional<SettingRange> meaningful;
    const char* otherwise;
    const char* meaning;  // one line, for a reader of the file

    std::string name() const;  // "Section.Key"
    int valueIn(const PluginConfig& c) const { return field(const_cast<PluginConfig&>(c)); }
    // The value the plug-in uses for a value read from the file.
    constexpr int applyRange(int read) const {
        return range && (read < range->low || read > range->high) ? defaultValue : read;
    }
    // The range rule as the reference and the example file write it: "0 to 2000, else 400";
    // empty for a key that takes any value.
    std::string rangeText() const;
};

// Every key, in the order the plug-in reads them.
std::span<const Setting> settings();

// Which configuration message Load shows.
enum class ConfigMessage { None, FileMissing, WrongVersion };

struct ConfigReadResult {
    PluginConfig config;
    bool fileFound = false;
    ConfigMessage message = ConfigMessage::None;
};

// Reads every key from the file at path, applies the version check and the range rules.
// Defaults and the missing-file message when the path is empty or the file cannot be read
// (missing, not a regular file, no permission). Shows nothing itself.
ConfigReadResult readConfig(const std::string& path);

// The same from the text of a file already read and parsed.
ConfigReadResult readConfig(const Profile& text);

// Caption and text of a configuration message, UTF-8.
struct MessageText {
    const char* text;
    const char* caption;
};
MessageText messageText(ConfigMessage message);

// Path of a file beside the library, or empty when it would not fit the host platform's
// 260-character path buffer (the caller then treats the file as missing).
std::string fileBesideLibrary(const std::string& folder, char separator, const char* fileName);

}  // namespace tovrin
