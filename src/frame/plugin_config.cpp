#include "frame/plugin_config.h"

#include <cstddef>

#include "platform/platform.h"
#include "platform/profile_reader.h"

namespace tovrin {
namespace {

// The platform's path limit, the terminating NUL included.
constexpr std::size_t kPathBufferChars = 260;

// The keys in the order they are read, each with the field it fills.
constexpr Setting kSettings[] = {
    {"FileVersion", "Value", 0, {}, [](PluginConfig& c) -> int& { return c.fileVersion; }},
    {"Hoan", "InitialState", 1, {}, [](PluginConfig& c) -> int& { return c.hoanInitialState; }},
    {"Hoan", "EnableATC", 0, {}, [](PluginConfig& c) -> int& { return c.hoanEnableAtc; }},
    {"Hoan", "EnableATO", 0, {}, [](PluginConfig& c) -> int& { return c.hoanEnableAto; }},
    {"Hoan", "EnableTASC", 0, {}, [](PluginConfig& c) -> int& { return c.hoanEnableTasc; }},
    {"Vehicle", "LeverDelay", 400, SettingRange{0, 2000},
     [](PluginConfig& c) -> int& { return c.vehicleLeverDelay; }},
    {"Vehicle", "PrsDecrease", 0, {}, [](PluginConfig& c) -> int& { return c.vehiclePrsDecrease; }},
    {"ATC", "HalfBrake", 4, SettingRange{0, 8},
     [](PluginConfig& c) -> int& { return c.atcHalfBrake; }},
    {"ATC", "MetroOnly", 1, {}, [](PluginConfig& c) -> int& { return c.atcMetroOnly; }},
    {"Monitor", "DigitalAm", 0, {}, [](PluginConfig& c) -> int& { return c.monitorDigitalAm; }},
    {"Monitor", "Type", 0, {}, [](PluginConfig& c) -> int& { return c.monitorType; }},
    {"Monitor",
     "UnitOfDistance",
     0,
     {},
     [](PluginConfig& c) -> int& { return c.monitorUnitOfDistance; }},
    {"Monitor", "HaltMode", 1, {}, [](PluginConfig& c) -> int& { return c.monitorHaltMode; }},
    {"EB", "Enabled", 1, {}, [](PluginConfig& c) -> int& { return c.ebEnabled; }},
    {"Kaiji", "FullStep1", 0, {}, [](PluginConfig& c) -> int& { return c.kaijiFullStep[0]; }},
    {"Kaiji", "FullStep2", 0, {}, [](PluginConfig& c) -> int& { return c.kaijiFullStep[1]; }},
    {"Kaiji", "FullStep3", 0, {}, [](PluginConfig& c) -> int& { return c.kaijiFullStep[2]; }},
    {"Kaiji", "FullStep4", 0, {}, [](PluginConfig& c) -> int& { return c.kaijiFullStep[3]; }},
    {"Kaiji", "FullStep5", 0, {}, [](PluginConfig& c) -> int& { return c.kaijiFullStep[4]; }},
    {"Kaiji", "FullStep6", 0, {}, [](PluginConfig& c) -> int& { return c.kaijiFullStep[5]; }},
    {"Tendo", "Enabled", 0, {}, [](PluginConfig& c) -> int& { return c.tendoEnabled; }},
    {"Tendo", "Brake", 0, {}, [](PluginConfig& c) -> int& { return c.tendoBrake; }},
    {"Developer", "Debug", 0, {}, [](PluginConfig& c) -> int& { return c.developerDebug; }},
};

ConfigReadResult missingFile() {
    ConfigReadResult result;
    result.config = PluginConfig::defaults();
    result.message = ConfigMessage::FileMissing;
    return result;
}

// Every key through read(setting), then the version check and the range rules.
template <class ReadKey>
ConfigReadResult readEveryKey(ReadKey read) {
    ConfigReadResult result;
    result.fileFound = true;
    for (const Setting& s : kSettings) s.field(result.config) = s.applyRange(read(s));
    if (result.config.fileVersion != kExpectedFileVersion)
        result.message = ConfigMessage::WrongVersion;
    return result;
}

}  // namespace

std::string Setting::name() const { return std::string(section) + '.' + key; }

std::span<const Setting> settings() { return kSettings; }

PluginConfig PluginConfig::defaults() {
    PluginConfig c;
    for (const Setting& s : kSettings) s.field(c) = s.defaultValue;
    return c;
}

ConfigReadResult readConfig(const std::string& path) {
    // Opened and read once: a file that is there but cannot be read is as good as missing.
    const std::optional<platform::ProfileFile> file =
        path.empty() ? std::nullopt : platform::readProfile(path);
    if (!file) return missingFile();
    return readEveryKey(
        [&](const Setting& s) { return file->readInt(s.section, s.key, s.defaultValue); });
}

ConfigReadResult readConfig(const Profile& text) {
    return readEveryKey(
        [&](const Setting& s) { return text.readInt(s.section, s.key, s.defaultValue); });
}

MessageText messageText(ConfigMessage message) {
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
    if (folder.empty()) return {};
    std::string path = folder;
    path += separator;
    path += fileName;
    if (path.size() + 1 > kPathBufferChars) return {};
    return path;
}

}  // namespace tovrin
