#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/plugin_config.h"
#include "platform/platform.h"
#include "platform/profile_reader.h"

namespace fs = std::filesystem;
using namespace tovrin;

namespace {

class ConfigFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tovrin-config-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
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
        "[Kaiji]\nFullStep1=11\nFullStep2=12\nFullStep3=13\nFullStep4=14\nFullStep5=15\nFullStep6="
        "16\n"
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
        {"[eb]\r\nENABLED = 7 \r\n", 7},       // case, spaces, CR LF
        {"\xEF\xBB\xBF[EB]\nEnabled=7\n", 7},  // UTF-8 byte-order mark
        // A Shift-JIS comment, and no newline at the end.
        {"; \x83\x52\x83\x81\x83\x93\x83\x67\n[EB]\nEnabled=7", 7},
        {"[EB]\nEnabled=-12\n", -12},
        {"[EB]\nEnabled=+12\n", 12},
        {"[EB]\nEnabled=12abc\n", 12},                               // parsing stops at a non-digit
        {"[EB]\nEnabled=abc\n", 0},                                  // not a number reads as 0
        {"[EB]\nEnabled=\n", 99},                                    // empty value: the default
        {"[EB]\nOther=1\n", 99},                                     // missing key
        {"[Other]\nEnabled=7\n", 99},                                // missing section
        {"[EB]\nEnabled=4294967297\n", 1},                           // overflow wraps as 32 bits
        {"[EB]\nEnabled=\"5\"\n", 5},                                // quoted value
        {"[EB]\nEnabled=1\nEnabled=2\n", 1},                         // the first key wins
        {"[EB]\nEnabled=\nEnabled=2\n", 99},                         // even when it is empty
        {"[EB]\nOther=1\n[Hoan]\nEnabled=3\n[eb]\nEnabled=4\n", 4},  // same sections merge
        {"[EB]\nEnabled=5\n[EB]\nEnabled=6\n", 5},                   // ... and the first line wins
        {"Enabled=7\n[EB]\n", 99},                                   // a key before any section
        {"[EB\nEnabled=7\n", 7},                                     // a header without ']'
        {"[ EB ] ; note\nEnabled=7\n", 7},                      // spaces and a note on a header
        {"[EB]\nEnabled = '8'\n", 8},                           // single quotes
        {"[EB]\nEnabled=\"\"\n", 99},                           // empty in quotes: the default
        {"[EB]\nEnabled=\"8\n", 0},                             // an unmatched quote
        {"[EB]\nEnabled=\" 8 \"\n", 8},                         // blanks inside quotes
        {"[EB]\nEnabled=000000000000000000000000000012\n", 1},  // only 29 characters read
        {"[EB]\nEnabled=2147483648\n", -2147483647 - 1},        // 32-bit wrap
        {"[EB]\nEnabled=0x10\n", 0},                            // no hexadecimal
        {"[EB]\nEnabled=50 ; note\n", 50},
        {"[EB]\r\n\r\n; Enabled=3\r\nEnabled=4\r\n", 4},  // a comment is not a key
        {"", 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profileIntFromText(c.text, "EB", "Enabled", 99), c.expected) << c.text;
    }
}

// The file is read piece by piece: wherever a piece ends, the text reads the same.
TEST(ProfileReader, PiecesReadAsTheWholeText) {
    const std::string text =
        "\xEF\xBB\xBF[FileVersion]\r\nValue=50\r\n; note\r\n[EB]\r\nEnabled = -7 \r\nstray\r\n"
        "[eb]\r\nenabled=9\r\nTail=\"3\"";
    const Profile whole(text);
    const auto same = [&](const Profile& p, const std::string& how) {
        EXPECT_EQ(p.readInt("FileVersion", "Value", 99), 50) << how;
        EXPECT_EQ(p.readInt("EB", "Enabled", 99), -7) << how;
        EXPECT_EQ(p.readInt("EB", "Tail", 99), 3) << how;
        ASSERT_EQ(p.entries().size(), whole.entries().size()) << how;
        for (std::size_t i = 0; i < p.entries().size(); ++i) {
            EXPECT_EQ(p.entries()[i].key, whole.entries()[i].key) << how;
            EXPECT_EQ(p.entries()[i].value, whole.entries()[i].value) << how;
            EXPECT_EQ(p.entries()[i].line, whole.entries()[i].line) << how;
        }
        EXPECT_EQ(p.sections().size(), 3u) << how;
        EXPECT_EQ(p.strayLines().size(), 1u) << how;
    };
    same(whole, "whole");
    for (std::size_t split = 0; split <= text.size(); ++split) {
        Profile p;
        p.feed(std::string_view(text).substr(0, split));
        p.feed(std::string_view(text).substr(split));
        p.finish();
        same(p, "split at " + std::to_string(split));
    }
    Profile bytes;
    for (const char c : text) bytes.feed(std::string_view(&c, 1));
    bytes.finish();
    same(bytes, "byte by byte");
}

// What the simulator's check of a file is told: every section, key and ignored line with its
// line number, and the NUL bytes.
TEST(ProfileReader, ListsWhatTheFileHolds) {
    using namespace std::string_literals;
    const Profile p("Early=1\n[Hoan\n[ATC] x\n; c\nHalfBrake = \"3\" \n# note\nOdd\0=2\n"s);
    ASSERT_EQ(p.sections().size(), 2u);
    EXPECT_EQ(p.sections()[0].name, "Hoan");
    EXPECT_FALSE(p.sections()[0].closed);
    EXPECT_EQ(p.sections()[0].line, 2u);
    EXPECT_EQ(p.sections()[1].name, "ATC");
    EXPECT_EQ(p.sections()[1].after, "x");
    ASSERT_EQ(p.entries().size(), 3u);
    EXPECT_EQ(p.entries()[0].section, kNoSection);
    EXPECT_EQ(p.entries()[1].section, 1u);
    EXPECT_EQ(p.entries()[1].key, "HalfBrake");
    EXPECT_EQ(p.entries()[1].value, "\"3\"");
    EXPECT_EQ(p.entries()[1].line, 5u);
    EXPECT_EQ(p.entries()[2].key, std::string("Odd\0", 4));
    ASSERT_EQ(p.strayLines().size(), 1u);
    EXPECT_EQ(p.strayLines()[0].line, 6u);
    EXPECT_EQ(p.strayLines()[0].start, "# note");
    EXPECT_EQ(p.nulBytes(), 1u);
    EXPECT_EQ(p.firstNulLine(), 7u);
}

TEST(ProfileReader, ValueReadingSaysWhetherQuotesWereDropped) {
    struct Case {
        const char* written;
        int number;
        bool quoted;
        const char* text;
    };
    const Case cases[] = {
        {"12", 12, false, "12"},
        {"\"12\"", 12, true, "12"},
        {"'-3'", -3, true, "-3"},
        {"\"12", 0, false, "\"12"},
        {"7abc", 7, false, "7abc"},
        {"000000000000000000000000000001", 0, false, "000000000000000000000000000001"},
    };
    for (const Case& c : cases) {
        const ProfileValue v = readProfileValue(c.written);
        EXPECT_EQ(v.number, c.number) << c.written;
        EXPECT_EQ(v.quoted, c.quoted) << c.written;
        EXPECT_EQ(v.text, c.text) << c.written;
    }
}

TEST_F(ConfigFile, AFileLargerThanOnePieceReadsWhole) {
    // Keys on both sides of the read's 64 KiB pieces, one of them across the boundary.
    std::string text = "[FileVersion]\nValue=50\n[Monitor]\n";
    while (text.size() < 65536 - 4) text += "; padding\n";
    text.resize(65536 - 4);
    text += "\nType=2\n";
    for (int i = 0; i < 20000; ++i) text += "; more padding\n";
    text += "[Developer]\nDebug=1";
    const ConfigReadResult r = readWith(text);
    EXPECT_EQ(r.message, ConfigMessage::None);
    EXPECT_EQ(r.config.monitorType, 2);
    EXPECT_EQ(r.config.developerDebug, 1);
}

// The same file read from disk and from text in memory (as the simulator's check reads a
// scenario's settings) gives the same settings.
TEST_F(ConfigFile, TextInMemoryReadsAsTheFile) {
    const std::string text =
        "[FileVersion]\nValue=49\n[Vehicle]\nLeverDelay=2001\n[ATC]\nHalfBrake=7\n";
    const ConfigReadResult fromFile = readWith(text);
    const ConfigReadResult fromText = readConfig(Profile(text));
    for (const Setting& s : settings()) {
        EXPECT_EQ(s.valueIn(fromText.config), s.valueIn(fromFile.config)) << s.name();
    }
    EXPECT_EQ(fromText.message, ConfigMessage::WrongVersion);
    EXPECT_EQ(fromText.config.vehicleLeverDelay, 400);
}

TEST(PlatformProfile, NothingForWhatIsNotARegularFile) {
    EXPECT_FALSE(platform::readProfile("").has_value());
    EXPECT_FALSE(platform::readProfile("/nonexistent/Ats.ini").has_value());
    EXPECT_FALSE(platform::readProfile(fs::temp_directory_path().string()).has_value());
#if !defined(_WIN32)
    // A device answers at once and is turned away without being read.
    EXPECT_FALSE(platform::readProfile("/dev/zero").has_value());
#endif
}

TEST(ConfigPath, TooLongForThePathBufferCountsAsMissing) {
    const std::string folder(259 - 8, 'a');  // with "/Ats.ini" exactly 259 characters
    EXPECT_EQ(fileBesideLibrary(folder, '/', "Ats.ini").size(), 259u);
    EXPECT_EQ(fileBesideLibrary(folder + "a", '/', "Ats.ini"), "");
    EXPECT_EQ(fileBesideLibrary("", '/', "Ats.ini"), "");
}

}  // namespace
