// The settings of Ats.ini, read once at Load.
#pragma once

#include <string>

namespace tovrin {

struct PluginConfig {
    int fileVersion = 0;                // FileVersion.Value
    int hoanInitialState = 0;           // Hoan.InitialState
    int hoanEnableAtc = 0;              // Hoan.EnableATC
    int hoanEnableAto = 0;              // Hoan.EnableATO
    int hoanEnableTasc = 0;             // Hoan.EnableTASC
    int vehicleLeverDelay = 0;          // Vehicle.LeverDelay
    int vehiclePrsDecrease = 0;         // Vehicle.PrsDecrease
    int atcHalfBrake = 0;               // ATC.HalfBrake
    int atcMetroOnly = 0;               // ATC.MetroOnly
    int monitorDigitalAm = 0;           // Monitor.DigitalAm
    int monitorType = 0;                // Monitor.Type
    int monitorUnitOfDistance = 0;      // Monitor.UnitOfDistance
    int monitorHaltMode = 0;            // Monitor.HaltMode
    int ebEnabled = 0;                  // EB.Enabled
    int kaijiFullStep[6] = {};          // Kaiji.FullStep1 .. Kaiji.FullStep6
    int tendoEnabled = 0;               // Tendo.Enabled
    int tendoBrake = 0;                 // Tendo.Brake
    int developerDebug = 0;             // Developer.Debug

    // Every key at its default, as when no file is found.
    static PluginConfig defaults();
};

inline constexpr int kExpectedFileVersion = 50;

// Which configuration message Load shows.
enum class ConfigMessage { None, FileMissing, WrongVersion };

struct ConfigReadResult {
    PluginConfig config;
    bool fileFound = false;
    ConfigMessage message = ConfigMessage::None;
};

// Reads every key from the file at path (defaults when the file is missing or the path is
// empty), applies the version check and the range rules. Shows nothing itself.
ConfigReadResult readConfig(const std::string& path);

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
