#include "frame/plugin_config.h"

#include <cstddef>

#include "platform/platform.h"

namespace tovrin {
namespace {

// The platform's path limit, the terminating NUL included.
constexpr std::size_t kPathBufferChars = 260;

struct Key {
    const char* section;
    const char* name;
    int defaultValue;
    int PluginConfig::*field;
};

// The keys in the order they are read.
constexpr Key kKeys[] = {
    {"FileVersion", "Value", 0, &PluginConfig::fileVersion},
    {"Hoan", "InitialState", 1, &PluginConfig::hoanInitialState},
    {"Hoan", "EnableATC", 0, &PluginConfig::hoanEnableAtc},
    {"Hoan", "EnableATO", 0, &PluginConfig::hoanEnableAto},
    {"Hoan", "EnableTASC", 0, &PluginConfig::hoanEnableTasc},
    {"Vehicle", "LeverDelay", 400, &PluginConfig::vehicleLeverDelay},
    {"Vehicle", "PrsDecrease", 0, &PluginConfig::vehiclePrsDecrease},
    {"ATC", "HalfBrake", 4, &PluginConfig::atcHalfBrake},
    {"ATC", "MetroOnly", 1, &PluginConfig::atcMetroOnly},
    {"Monitor", "DigitalAm", 0, &PluginConfig::monitorDigitalAm},
    {"Monitor", "Type", 0, &PluginConfig::monitorType},
    {"Monitor", "UnitOfDistance", 0, &PluginConfig::monitorUnitOfDistance},
    {"Monitor", "HaltMode", 1, &PluginConfig::monitorHaltMode},
    {"EB", "Enabled", 1, &PluginConfig::ebEnabled},
};

constexpr const char* kFullStepKeys[6] = {"FullStep1", "FullStep2", "FullStep3",
                                          "FullStep4", "FullStep5", "FullStep6"};

constexpr Key kTrailingKeys[] = {
    {"Tendo", "Enabled", 0, &PluginConfig::tendoEnabled},
    {"Tendo", "Brake", 0, &PluginConfig::tendoBrake},
    {"Developer", "Debug", 0, &PluginConfig::developerDebug},
};

}  // namespace

PluginConfig PluginConfig::defaults() {
    PluginConfig c;
    for (const Key& k : kKeys) c.*k.field = k.defaultValue;
    for (const Key& k : kTrailingKeys) c.*k.field = k.defaultValue;
    return c;
}

ConfigReadResult readConfig(const std::string& path) {
    ConfigReadResult result;
    if (path.empty() || !platform::fileExists(path)) {
        result.config = PluginConfig::defaults();
        result.message = ConfigMessage::FileMissing;
        return result;
    }
    result.fileFound = true;
    PluginConfig& c = result.config;
    for (const Key& k : kKeys) c.*k.field = platform::readProfileInt(k.section, k.name, k.defaultValue, path);
    for (int i = 0; i < 6; ++i) c.kaijiFullStep[i] = platform::readProfileInt("Kaiji", kFullStepKeys[i], 0, path);
    for (const Key& k : kTrailingKeys) c.*k.field = platform::readProfileInt(k.section, k.name, k.defaultValue, path);

    if (c.fileVersion != kExpectedFileVersion) result.message = ConfigMessage::WrongVersion;
    if (c.vehicleLeverDelay < 0 || c.vehicleLeverDelay > 2000) c.vehicleLeverDelay = 400;
    if (c.atcHalfBrake < 0 || c.atcHalfBrake > 8) c.atcHalfBrake = 4;
    return result;
}

MessageText messageText(ConfigMessage message) {
    switch (message) {
        case ConfigMessage::FileMissing:
            return {"iniファイルを読み込めませんでした。\n"
                    "プラグインと同じフォルダにiniファイルがあることを確認の上、再度読み込みしてください。",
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
