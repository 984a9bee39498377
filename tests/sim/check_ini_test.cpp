// `tovrin-sim check-ini`: the findings on small broken files, the exit statuses, the effective
// settings, and the same check's warnings before a scenario's run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ats_ini/ini_check.h"
#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runProgram;
using test::simCommand;
using test::TempDir;
using test::writeFile;

const std::string kVersion = "[FileVersion]\nValue=50\n";

// The check has just written the stream, leaving its position at the end. Rewinding lets it be
// read back in 4096-byte chunks until fread returns 0. The stream is closed here, so it cannot be
// used again.
std::string fileText(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

struct CheckRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the check in process, with temporary files standing in for standard output and standard
// error, and returns the status with both texts.
CheckRun checkFile(const fs::path& path) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CheckRun run;
    run.status = runCheckIni(path.string(), out, err);
    run.out = fileText(out);
    run.err = fileText(err);
    return run;
}

struct Expected {
    std::size_t line;
    const char* message;  // the finding's message starts with this
};

struct Case {
    const char* what;
    std::string text;
    std::vector<Expected> findings;
};

TEST(CheckIni, FindsWhatThePlugInReadsDifferentlyFromTheFile) {
    using namespace std::string_literals;
    // Little-endian UTF-16 of a version header, after the FF FE byte-order mark. Each NUL is
    // written \000 so that a following digit is not read as part of the octal escape. The s suffix
    // keeps the embedded NULs in the std::string.
    const std::string utf16 =
        "\xFF\xFE[\0F\0i\0l\0e\0V\0e\0r\0s\0i\0o\0n\0]\0\r\0\n\0"
        "V\0a\0l\0u\0e\0=\0005\0000\0\r\0\n\0"s;
    // Expected messages are prefixes and must come in the order checkIni reports them. One line
    // can give two findings: a value that wraps to -1 is reported first as read, then as out of
    // range.
    const Case cases[] = {
        {"not a number",
         kVersion + "[Hoan]\nEnableATO=yes\n",
         {{4, "Hoan.EnableATO=yes reads as 0: \"yes\" is not a number"}}},
        {"trailing text",
         kVersion + "[ATC]\nHalfBrake=7abc\n",
         {{4, "ATC.HalfBrake=7abc reads as 7: the plug-in stops reading at \"a\""}}},
        {"hexadecimal",
         kVersion + "[Tendo]\nBrake=0x10\n",
         {{4, "Tendo.Brake=0x10 reads as 0: hexadecimal is not read"}}},
        {"quotes",
         kVersion + "[Hoan]\nEnableTASC=\"1\"\n",
         {{4, "Hoan.EnableTASC=\"1\" reads as 1: the quotes are dropped"}}},
        {"beyond 32 bits",
         kVersion + "[Monitor]\nType=4294967297\n",
         {{4, "Monitor.Type=4294967297 reads as 1: the number is beyond the 32-bit range"}}},
        {"cut at 29 characters",
         kVersion + "[EB]\nEnabled=000000000000000000000000000001\n",
         {{4,
           "EB.Enabled=000000000000000000000000000001 reads as 0: only the first 29 "
           "characters"}}},
        {"empty value",
         kVersion + "[EB]\nEnabled=\n",
         {{4, "EB.Enabled has no value: the plug-in uses its default, 1"}}},
        {"switches that only some values work",
         kVersion + "[Hoan]\nEnableATO=2\nEnableATC=2\n[Monitor]\nType=9\nDigitalAm=1\n",
         {{4, "Hoan.EnableATO=2 acts as 0: only 1 lets the ATO arm"},
          {7, "Monitor.Type=9 is no monitor model"}}},
        {"out of range",
         kVersion + "[Vehicle]\nLeverDelay=2500\n[ATC]\nHalfBrake=-1\n",
         {{4, "Vehicle.LeverDelay=2500 is outside 0 to 2000: the plug-in uses its default, 400"},
          {6, "ATC.HalfBrake=-1 is outside 0 to 8: the plug-in uses its default, 4"}}},
        {"wrapped out of range",
         kVersion + "[ATC]\nHalfBrake=4294967295\n",
         {{4, "ATC.HalfBrake=4294967295 reads as -1"}, {4, "ATC.HalfBrake=-1 is outside 0 to 8"}}},
        {"missing version",
         "[Hoan]\nEnableATC=1\n",
         {{0, "no [FileVersion] Value: the plug-in shows its wrong-version message"}}},
        {"wrong version",
         "[FileVersion]\nValue=49\n",
         {{2, "FileVersion.Value is 49, not 50: the plug-in shows its wrong-version message"}}},
        {"unknown section",
         kVersion + "[Monitr]\nType=1\n",
         {{3, "unknown section [Monitr] (did you mean [Monitor]?): the plug-in ignores its keys"}}},
        {"unknown key",
         kVersion + "[Hoan]\nInitalState=1\nColour=2\nEnableATX=1\n",
         {{4, "unknown key Hoan.InitalState (did you mean InitialState?): the plug-in ignores it"},
          {5, "unknown key Hoan.Colour: the plug-in ignores it"},
          {6, "unknown key Hoan.EnableATX (did you mean EnableATC or EnableATO?)"}}},
        {"key of another section",
         kVersion + "[ATC]\nEnableATC=1\n",
         {{4, "EnableATC is a key of [Hoan], not of [ATC]: the plug-in ignores it here"}}},
        {"duplicate key",
         kVersion + "[Hoan]\nEnableATC=1\nenableatc=0\n",
         {{5, "Hoan.EnableATC appears again: the plug-in uses line 4 (EnableATC=1)"}}},
        {"duplicate section",
         kVersion + "[Hoan]\nEnableATC=1\n[HOAN]\nEnableATC=0\n",
         {{5, "[HOAN] appears again (first on line 3): on Linux the plug-in merges the two"},
          {6, "Hoan.EnableATC appears again: the plug-in uses line 4"}}},
        {"broken header",
         kVersion + "[Hoan\nEnableATC=1\n",
         {{3,
           "section header without its closing ']': the plug-in reads it as [Hoan] on Linux, "
           "but Windows takes no section from it"}}},
        {"text after a header",
         kVersion + "[Hoan] EB\nEnableATC=1\n",
         {{3, "text after the section header is ignored: \"EB\""}}},
        {"key before any section",
         "Debug=1\n" + kVersion,
         {{1, "key \"Debug\" stands before any section header: the plug-in ignores it"}}},
        {"hash comments",
         kVersion + "# ATC on\n#Debug=1\n",
         {{3,
           "neither a section header, a Key=Value line nor a ';' comment: the plug-in ignores "
           "\"# ATC on\" ('#' and '//' do not start comments"},
          {4,
           "unknown key FileVersion.#Debug: the plug-in ignores it ('#' and '//' do not start "
           "comments"}}},
        {"NUL bytes",
         kVersion + "[EB]\nEnabled=1\0\0\n"s,
         {{4, "NUL bytes (2 in all, the first on this line): this is not a text file"},
          {4, "EB.Enabled=1?? reads as 1: the plug-in stops reading at \"?\""}}},
        {"UTF-16",
         utf16,
         {{0, "the file is UTF-16 text, which the plug-in does not understand on Linux"}}},
        {"UTF-16 without a byte-order mark", utf16.substr(2), {{0, "the file is UTF-16 text"}}},
        {"clean despite case, spaces, notes and CR LF",
         "\xEF\xBB\xBF; settings\r\n[fileversion]\r\nvalue = 50 ; layout\r\n[ hoan ]\r\n"
         "ENABLEATC=1\r\n",
         {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const fs::path path = dir / "Ats.ini";
        // Every case overwrites the same Ats.ini, so the printed place is the same path each time.
        writeFile(path, c.text);
        const CheckRun run = checkFile(path);
        // Any finding at all gives kIniFindings, and only an empty list gives kIniClean.
        EXPECT_EQ(run.status, c.findings.empty() ? kIniClean : kIniFindings) << c.what;
        // The library check runs directly on the same text, so the findings can be compared field
        // by field instead of parsed out of the printed output.
        const IniCheck check = checkIni(Profile(c.text));
        // ASSERT ends the whole test at the first count mismatch, so later cases go unchecked.
        ASSERT_EQ(check.findings.size(), c.findings.size()) << c.what << "\n" << run.out;
        for (std::size_t i = 0; i < c.findings.size(); ++i) {
            EXPECT_EQ(check.findings[i].line, c.findings[i].line) << c.what;
            // rfind with position 0 returns 0 only when the message starts with the expected
            // prefix.
            EXPECT_EQ(check.findings[i].message.rfind(c.findings[i].message, 0), 0u)
                << c.what << ": " << check.findings[i].message;
            // The program prints each finding with the file's name and line.
            const std::string place =
                path.string() +
                (c.findings[i].line > 0 ? ":" + std::to_string(c.findings[i].line)
                                        : std::string()) +
                ": ";
            // The printed form is path, ":line" when the line is above 0, ": ", then the message.
            EXPECT_NE(run.out.find(place + c.findings[i].message), std::string::npos)
                << c.what << "\n"
                << run.out;
        }
    }
}

TEST(CheckIni, TheExampleFileIsClean) {
    // The example Ats.ini sits one folder above the examples folder.
    const CheckRun run = checkFile(fs::path(TOVRIN_EXAMPLES_DIR) / ".." / "Ats.ini");
    EXPECT_EQ(run.status, kIniClean) << run.out;
    EXPECT_NE(run.out.find("no findings"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(CheckIni, EffectiveSettingsSayWhereEachValueComesFrom) {
    const Profile text(kVersion +
                       "[Vehicle]\nLeverDelay=2500\nPrsDecrease=1\n[ATC]\nHalfBrake=\n[Hoan]\n"
                       "EnableATC=1\nEnableATC=0\n");
    const IniCheck check = checkIni(text);
    // There is one row for every known setting, including those the file never mentions.
    ASSERT_EQ(check.settings.size(), settings().size());
    // Looks a row up by setting name. On a miss it records a failure and returns the first row, so
    // the caller still gets a reference.
    const auto row = [&](const std::string& name) -> const EffectiveSetting& {
        for (const EffectiveSetting& r : check.settings) {
            if (r.setting->name() == name) return r;
        }
        ADD_FAILURE() << name;
        return check.settings.front();
    };
    EXPECT_EQ(row("Vehicle.PrsDecrease").value, 1);
    EXPECT_TRUE(row("Vehicle.PrsDecrease").fromFile);
    EXPECT_EQ(row("Vehicle.PrsDecrease").line, 5u);
    EXPECT_EQ(row("Hoan.EnableATC").value, 1);  // the first of two lines
    EXPECT_EQ(row("Hoan.EnableATC").line, 9u);
    EXPECT_EQ(row("Monitor.Type").line, 0u);
    EXPECT_FALSE(row("Monitor.Type").fromFile);

    // Names are left-aligned, values right-aligned, then the source: a line, or "default" with the
    // reason the file's value was not used.
    const std::string table = settingsTable(check);
    EXPECT_EQ(table.substr(0, table.find('\n')), "Setting                       Value  From");
    // Each expected row includes its newline, so the whole row must match and not just its start.
    for (const char* line : {
             "FileVersion.Value                50  line 2\n",
             "Vehicle.LeverDelay              400  default (line 4: 2500 is outside 0 to 2000)\n",
             "ATC.HalfBrake                     4  default (line 7: empty)\n",
             "Hoan.EnableATC                    1  line 9\n",
             "Monitor.Type                      0  default\n",
         }) {
        EXPECT_NE(table.find(line), std::string::npos) << line << table;
    }
}

// The example in docs/configuration.md is what the program prints for the file shown there.
TEST(CheckIni, TheDocumentedExampleIsTheProgramsOutput) {
    const std::string doc =
        readFile(fs::path(TOVRIN_EXAMPLES_DIR) / ".." / ".." / "docs" / "configuration.md");
    // The listing follows this marker and a blank line, and the printed output is the first fenced
    // block after it.
    const std::size_t listing = doc.find("For this file:\n\n");
    ASSERT_NE(listing, std::string::npos);
    // The numbered listing: "    N\tline" rows up to the first blank line.
    std::string ini;
    std::size_t at = listing + std::string("For this file:\n\n").size();
    // The loop stops when the next newline is at the current position, that is, at the first blank
    // line.
    for (std::size_t end; (end = doc.find('\n', at)) != at; at = end + 1) {
        const std::string row = doc.substr(at, end - at);
        const std::size_t tab = row.find('\t');
        ASSERT_NE(tab, std::string::npos) << row;
        // The number and tab are dropped and each row gets CR LF. The clean case above shows the
        // check accepts CR LF line ends.
        ini += row.substr(tab + 1) + "\r\n";
    }
    const std::size_t open = doc.find("```\n", at);
    const std::size_t close = doc.find("```\n", open + 4);
    ASSERT_NE(close, std::string::npos);
    // open + 4 skips the opening fence and its newline.
    const std::string printed = doc.substr(open + 4, close - open - 4);

    TempDir dir;
    writeFile(dir / "Ats.ini", ini);
    // Running from inside the folder with a relative name makes the printed places read
    // "Ats.ini:N", as in the document.
    EXPECT_EQ(
        runProgram("cd " + dir.path().string() + " && " + TOVRIN_SIM_EXE + " check-ini Ats.ini",
                   dir / "out", dir / "err"),
        kIniFindings);
    EXPECT_EQ(readFile(dir / "out"), printed);
}

TEST(CheckIni, ProgramExitStatuses) {
    TempDir dir;
    writeFile(dir / "clean.ini", kVersion);
    writeFile(dir / "broken.ini", kVersion + "[Hoan]\nEnableATX=1\n");
    const std::string checkIni = std::string(TOVRIN_SIM_EXE) + " check-ini ";
    // Status 0 for a clean file, which still prints the effective settings.
    EXPECT_EQ(runProgram(checkIni + (dir / "clean.ini").string(), dir / "out", dir / "err"), 0);
    EXPECT_NE(readFile(dir / "out").find("Effective settings:"), std::string::npos);
    EXPECT_EQ(runProgram(checkIni + (dir / "broken.ini").string(), dir / "out", dir / "err"), 3);
    EXPECT_NE(readFile(dir / "out").find("broken.ini:4: unknown key Hoan.EnableATX"),
              std::string::npos);
    // A missing file, a folder and no path at all each give status 2.
    EXPECT_EQ(runProgram(checkIni + (dir / "none.ini").string(), dir / "out", dir / "err"), 2);
    EXPECT_NE(readFile(dir / "err")
                  .find("cannot read " + (dir / "none.ini").string() + ": there is no such file"),
              std::string::npos);
    // A file that cannot be read prints nothing on standard output, only the error.
    EXPECT_EQ(readFile(dir / "out"), "");
    EXPECT_EQ(runProgram(checkIni + dir.path().string(), dir / "out", dir / "err"), 2);
    EXPECT_NE(readFile(dir / "err").find("it is a folder"), std::string::npos);
    // Without a path the command has nothing to check and fails with status 2.
    EXPECT_EQ(runProgram(checkIni, dir / "out", dir / "err"), 2);  // no path
}

// A scenario's Ats.ini gets the same check; its findings are warnings and the run goes on.
TEST(CheckIni, ScenarioWarningsNameTheScenarioLineOrTheFileLine) {
    TempDir dir;
    // A short run, so each scenario ends at its time limit.
    const std::string run = "[run]\nduration = 2\n";
    // From tables: lines of the scenario.
    writeFile(dir / "tables.toml", test::scenarioText(run + "[ats_ini.Hoan]\nEnableATX = 1\n"
                                                            "EnableATO = \"yes\"\n"));
    // Warnings do not change the exit status. Each one names the scenario file and the line of the
    // offending key in the text scenarioText builds, here 8 and 9.
    EXPECT_EQ(runProgram(simCommand((dir / "tables.toml").string()), dir / "out", dir / "err"), 0);
    EXPECT_EQ(readFile(dir / "err"),
              "tovrin-sim: warning: " + (dir / "tables.toml").string() +
                  ":8: unknown key Hoan.EnableATX (did you mean EnableATC or EnableATO?): the "
                  "plug-in ignores it\n"
                  "tovrin-sim: warning: " +
                  (dir / "tables.toml").string() +
                  ":9: Hoan.EnableATO=yes reads as 0: \"yes\" is not a number\n");
    // The run itself still goes ahead to its time limit.
    EXPECT_NE(readFile(dir / "out").find("time limit reached"), std::string::npos)
        << readFile(dir / "out");

    // From a file: lines of that file.
    writeFile(dir / "Ats.ini", "[FileVersion]\nValue=49\n");
    // The relative name is found beside the scenario, as the warning's path dir/Ats.ini shows.
    writeFile(dir / "file.toml", test::scenarioText(run + "[ats_ini]\nfile = \"Ats.ini\"\n"));
    EXPECT_EQ(runProgram(simCommand((dir / "file.toml").string()), dir / "out", dir / "err"), 0);
    // Findings from a referenced file cite that file's own lines. The scenario form of the version
    // message adds that the other values still apply.
    EXPECT_EQ(readFile(dir / "err"), "tovrin-sim: warning: " + (dir / "Ats.ini").string() +
                                         ":2: FileVersion.Value is 49, not 50: the plug-in shows "
                                         "its wrong-version message at load (the other values "
                                         "still apply)\n");

    // Nothing to say: nothing said.
    writeFile(dir / "clean.toml", test::scenarioText(run + "[ats_ini.Hoan]\nEnableATC = 1\n"));
    EXPECT_EQ(runProgram(simCommand((dir / "clean.toml").string()), dir / "out", dir / "err"), 0);
    // With no findings, standard error stays empty.
    EXPECT_EQ(readFile(dir / "err"), "");
}

}  // namespace
}  // namespace tovrin::sim
