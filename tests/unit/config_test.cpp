#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/plugin_config.h"
#include "platform/profile_reader.h"

namespace fs = std::filesystem;
using namespace tovrin;

namespace {

class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tovrin-config-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_);
        path_ = (dir_ / "Ats.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    ConfigReadResult readWith(const std::string& text) {
        std::ofstream(path_, std::ios::binary) << text;
        return readConfig(path_);
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(ConfigFile, OnlyFileVersionGivesEveryDefaultAndNoMessage) {
    const ConfigReadResult r = readWith("[FileVersion]\nValue=50\n");
    EXPECT_TRUE(r.fileFound);
    EXPECT_EQ(r.message, ConfigMessage::None);
    const PluginConfig d = PluginConfig::defaults();
    EXPECT_EQ(r.config.fileVersion, 50);
    EXPECT_EQ(r.config.hoanInitialState, 1);
    EXPECT_EQ(r.config.vehicleLeverDelay, 400);
    EXPECT_EQ(r.config.atcHalfBrake, 4);
    EXPECT_EQ(r.config.atcMetroOnly, 1);
    EXPECT_EQ(r.config.monitorHaltMode, 1);
    EXPECT_EQ(r.config.ebEnabled, 1);
    EXPECT_EQ(r.config.hoanEnableAtc, d.hoanEnableAtc);
    EXPECT_EQ(r.config.developerDebug, 0);
    for (int v : r.config.kaijiFullStep) EXPECT_EQ(v, 0);
}

TEST_F(ConfigFile, MissingFileGivesDefaultsAndTheFirstMessage) {
    const ConfigReadResult r = readConfig((dir_ / "absent.ini").string());
    EXPECT_FALSE(r.fileFound);
    EXPECT_EQ(r.message, ConfigMessage::FileMissing);
    EXPECT_EQ(r.config.vehicleLeverDelay, 400);
    EXPECT_EQ(r.config.fileVersion, 0);
    EXPECT_EQ(r.config.hoanInitialState, 1);
    // A folder is not a file.
    EXPECT_EQ(readConfig(dir_.string()).message, ConfigMessage::FileMissing);
    // An empty path is what a folder too long for the path buffer leaves.
    EXPECT_EQ(readConfig("").message, ConfigMessage::FileMissing);
}

TEST_F(ConfigFile, WrongVersionWarnsButKeepsTheValuesRead) {
    const ConfigReadResult r = readWith("[FileVersion]\nValue=49\n[Monitor]\nType=2\n");
    EXPECT_EQ(r.message, ConfigMessage::WrongVersion);
    EXPECT_EQ(r.config.monitorType, 2);
    EXPECT_EQ(readWith("[Monitor]\nType=2\n").message, ConfigMessage::WrongVersion);
}

TEST_F(ConfigFile, RangeRules) {
    struct Case {
        const char* line;
        int leverDelay;
        int halfBrake;
    };
    const Case cases[] = {
        {"[Vehicle]\nLeverDelay=2000\n[ATC]\nHalfBrake=0\n", 2000, 0},
        {"[Vehicle]\nLeverDelay=2001\n[ATC]\nHalfBrake=8\n", 400, 8},
        {"[Vehicle]\nLeverDelay=-1\n[ATC]\nHalfBrake=9\n", 400, 4},
        {"[Vehicle]\nLeverDelay=0\n[ATC]\nHalfBrake=-1\n", 0, 4},
    };
    for (const Case& c : cases) {
        const ConfigReadResult r = readWith(std::string("[FileVersion]\nValue=50\n") + c.line);
        EXPECT_EQ(r.config.vehicleLeverDelay, c.leverDelay) << c.line;
        EXPECT_EQ(r.config.atcHalfBrake, c.halfBrake) << c.line;
    }
}

TEST_F(ConfigFile, EveryKeyIsRead) {
    const ConfigReadResult r = readWith(
        "[FileVersion]\nValue=50\n[Hoan]\nInitialState=0\nEnableATC=1\nEnableATO=2\nEnableTASC=1\n"
        "[Vehicle]\nLeverDelay=800\nPrsDecrease=1\n[ATC]\nHalfBrake=3\nMetroOnly=0\n"
        "[Monitor]\nDigitalAm=1\nType=1\nUnitOfDistance=1\nHaltMode=0\n[EB]\nEnabled=0\n"
        "[Kaiji]\nFullStep1=11\nFullStep2=12\nFullStep3=13\nFullStep4=14\nFullStep5=15\nFullStep6=16\n"
        "[Tendo]\nEnabled=1\nBrake=3\n[Developer]\nDebug=2\n");
    const PluginConfig& c = r.config;
    EXPECT_EQ(c.hoanInitialState, 0);
    EXPECT_EQ(c.hoanEnableAtc, 1);
    EXPECT_EQ(c.hoanEnableAto, 2);
    EXPECT_EQ(c.hoanEnableTasc, 1);
    EXPECT_EQ(c.vehicleLeverDelay, 800);
    EXPECT_EQ(c.vehiclePrsDecrease, 1);
    EXPECT_EQ(c.atcHalfBrake, 3);
    EXPECT_EQ(c.atcMetroOnly, 0);
    EXPECT_EQ(c.monitorDigitalAm, 1);
    EXPECT_EQ(c.monitorType, 1);
    EXPECT_EQ(c.monitorUnitOfDistance, 1);
    EXPECT_EQ(c.monitorHaltMode, 0);
    EXPECT_EQ(c.ebEnabled, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.kaijiFullStep[i], 11 + i);
    EXPECT_EQ(c.tendoEnabled, 1);
    EXPECT_EQ(c.tendoBrake, 3);
    EXPECT_EQ(c.developerDebug, 2);
}

// The reader mirrors the Windows profile read on files written on Windows.
TEST(ProfileReader, ReadsWindowsFilesTheWayWindowsDoes) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"[EB]\nEnabled=7\n", 7},
        {"[eb]\r\nENABLED = 7 \r\n", 7},                      // case, spaces, CR LF
        {"\xEF\xBB\xBF[EB]\nEnabled=7\n", 7},                // UTF-8 byte-order mark
        {"; \x83\x52\x83\x81\x83\x93\x83\x67\n[EB]\nEnabled=7", 7},  // Shift-JIS comment, no newline
        {"[EB]\nEnabled=-12\n", -12},
        {"[EB]\nEnabled=+12\n", 12},
        {"[EB]\nEnabled=12abc\n", 12},                       // parsing stops at a non-digit
        {"[EB]\nEnabled=abc\n", 0},                           // not a number reads as 0
        {"[EB]\nEnabled=\n", 99},                             // empty value: the default
        {"[EB]\nOther=1\n", 99},                              // missing key
        {"[Other]\nEnabled=7\n", 99},                         // missing section
        {"[EB]\nEnabled=4294967297\n", 1},                    // overflow wraps as 32 bits
        {"[EB]\nEnabled=\"5\"\n", 5},                         // quoted value
        {"[EB]\nEnabled=1\nEnabled=2\n", 1},                  // the first key wins
        {"", 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profileIntFromText(c.text, "EB", "Enabled", 99), c.expected) << c.text;
    }
}

TEST(ConfigPath, TooLongForThePathBufferCountsAsMissing) {
    const std::string folder(259 - 8, 'a');  // with "/Ats.ini" exactly 259 characters
    EXPECT_EQ(fileBesideLibrary(folder, '/', "Ats.ini").size(), 259u);
    EXPECT_EQ(fileBesideLibrary(folder + "a", '/', "Ats.ini"), "");
    EXPECT_EQ(fileBesideLibrary("", '/', "Ats.ini"), "");
}

}  // namespace
