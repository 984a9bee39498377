// tovrin-sim check-vehicle on small vehicles of both generations: a clean one of each, and
// one of each with a planted mistake of every kind the check knows, with the exact report.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/vehicle_command.h"
#include "sim_test_support.h"

namespace tovrin::sim {
namespace {

namespace fs = std::filesystem;

// The fixtures sit two folders above the route data, under sim/data/vehicles; fixture() folds the
// ".." parts away.
const fs::path kVehicles = fs::path(TOVRIN_ROUTE_DATA) / ".." / ".." / "sim" / "data" / "vehicles";

// Reads back everything written to f and closes it. The rewind is needed because writing left the
// position at the end, and a tmpfile is removed by the close.
std::string fileText(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

struct Checked {
    int status = -1;
    std::string out;
    std::string err;
};

Checked check(std::vector<std::string> args) {
    // vehicleCommand is handed the command word as argv[0], followed by the test's arguments.
    args.insert(args.begin(), "check-vehicle");
    std::vector<char*> argv;
    // The pointers point into args, which outlives the call; data() of a non-const string gives
    // the char* an argv needs.
    for (std::string& a : args) argv.push_back(a.data());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Checked c;
    // Output and errors go to separate temporary files so each can be compared on its own.
    c.status = vehicleCommand(static_cast<int>(argv.size()), argv.data(), out, err);
    c.out = fileText(out);
    c.err = fileText(err);
    return c;
}

std::string fixture(const std::string& name) {
    return (kVehicles / name).lexically_normal().string();
}

// The report up to the list of unused outputs, and the totals line after it.
std::string findingsPart(const std::string& out) {
    const std::size_t unused = out.find("Outputs the vehicle does not use:\n");
    // In a report ending in a newline, the last line starts after the second-to-last newline: for
    // "...\n7 errors, 5 warnings\n", total points at the newline before "7". A report without the
    // unused list comes back whole.
    const std::size_t total = out.rfind('\n', out.size() - 2);
    if (unused == std::string::npos || total == std::string::npos) return out;
    return out.substr(0, unused) + out.substr(total + 1);
}

TEST(VehicleCheck, CleanVehiclesOfBothGenerationsPass) {
    const Checked older = check({fixture("og_clean")});
    EXPECT_EQ(older.status, 0) << older.out << older.err;
    // findingsPart leaves out the unused-outputs list, so this exact comparison covers the header,
    // the plug-in lines, the findings and the totals; list lines are checked one by one with find.
    EXPECT_EQ(findingsPart(older.out),
              "Vehicle: train.dat (older generation)\n"
              "Plug-in, 32 bit: plugin\\tovrin_ats_x86.dll: x86 (32 bit), plugin/Ats.ini "
              "beside it (no findings)\n"
              "0 errors, 0 warnings\n");
    // Panel 40 lit through a Function counts as shown, the default name of sound 2 is
    // overridden by the list, and the TASC lamp and digit are shown.
    EXPECT_NE(older.out.find("  TASC: panels 131-133, 135 not shown\n"), std::string::npos);
    EXPECT_NE(
        older.out.find("  protection supervisor: panels 11, 12, 38, 39, 41, 141, 142 not shown\n"),
        std::string::npos);
    EXPECT_EQ(older.out.find("cab: sounds 2,"), std::string::npos);

    // The newer one names a Shift_JIS sound list with a Japanese folder and a file written
    // in another letter case than the disk's: both are found.
    const Checked newer = check({fixture("ng_clean/Vehicle.txt")});
    EXPECT_EQ(newer.status, 0) << newer.out << newer.err;
    EXPECT_EQ(findingsPart(newer.out),
              "Vehicle: Vehicle.txt (newer generation)\n"
              "Plug-in, 32 bit: Ats\\tovrin_ats_x86.dll: x86 (32 bit), Ats/Ats.ini beside it "
              "(no findings)\n"
              "Plug-in, 64 bit: Ats\\tovrin_ats_x64.dll: x64 (64 bit), Ats/Ats.ini beside it "
              "(no findings)\n"
              "0 errors, 0 warnings\n");
    // The report shows neither sound as unused, which is how the test sees both files found.
    EXPECT_EQ(newer.out.find("sound 41"), std::string::npos);
    EXPECT_EQ(newer.out.find("sounds 10"), std::string::npos);
    EXPECT_NE(newer.out.find("  ATO: panels 143-145 not shown\n"), std::string::npos);
    // The folder holding the vehicle file reads the same.
    EXPECT_EQ(check({fixture("ng_clean")}).out, newer.out);

    // The program takes the command as its first word.
    test::TempDir dir;
    // The built program, run through the shell, must print byte for byte what the in-process call
    // printed.
    EXPECT_EQ(test::runProgram(std::string(TOVRIN_SIM_EXE) + " check-vehicle " +
                                   fixture("ng_clean"),
                               dir / "out", dir / "err"),
              0);
    EXPECT_EQ(test::readFile(dir / "out"), newer.out);
}

TEST(VehicleCheck, OlderVehicleWithOneMistakeOfEachKind) {
    const Checked c = check({fixture("og_faulty")});
    // Status 3 goes with a report that has errors; the clean vehicles gave 0.
    EXPECT_EQ(c.status, 3);
    // Findings are expected grouped by file and in line order within each file, after the plug-in
    // lines; the totals of 7 errors and 5 warnings are the entries counted above.
    EXPECT_EQ(
        findingsPart(c.out),
        "Vehicle: train.dat (older generation)\n"
        "Plug-in, 32 bit: plugin\\tovrin_ats_x64.dll: x64 (64 bit), no Ats.ini beside it\n"
        "ats.cfg:1: error: 32-bit plug-in plugin\\tovrin_ats_x64.dll: the file is x64 (64 "
        "bit), the entry is for 32 bit\n"
        "ats.cfg:1: warning: 32-bit plug-in plugin\\tovrin_ats_x64.dll: no Ats.ini beside it: "
        "the plug-in runs on its defaults\n"
        "panel2.cfg:4: error: panel 27: the plug-in never writes it, so the element never "
        "changes\n"
        "panel2.cfg:7: error: a two-state lamp on panel 106 (monitor: ammeter bar element 0 "
        "of a negative current), a figure of several values: the lamp is lit only at 1\n"
        "panel2.cfg:10: error: a digit element of 10 frames on panel 56 (monitor: speed "
        "digit, hundreds), which takes values up to 10: it needs 11\n"
        "panel2.cfg:14: warning: panel 28 (monitor: monitor traction lamp 1) is lit with the "
        "value 4, and a PilotLamp without Function lights only at 1: test it for nonzero "
        "with a Function\n"
        "panel2.cfg:17: warning: Subject = ats130 # TASC reads index 0: the host takes what "
        "does not parse after ats as 0\n"
        "panel2.cfg:19: error: [DigitalNumber] without a positive Interval: the host divides "
        "by zero and stops loading the panel\n"
        "panel2.cfg:23: warning: panel 140 read by an element that is never shown: the "
        "element has no DaytimeImage, so the host does not create it\n"
        "sound.cfg:4: warning: sound 17 (cab sounds: current-on cue) has no file: it plays "
        "nothing\n"
        "sound.cfg:5: error: sound 20 (vigilance: vigilance buzzer): sound\\vigilance.wav "
        "does not exist\n"
        "sound.cfg:6: error: sound 300: the plug-in never plays it (beyond the 256 entries a "
        "plug-in has)\n"
        "7 errors, 5 warnings\n");
    // The lamp of 130 reads index 0 and the lamp of 140 is never created: both count as not
    // shown; index 0 does.
    EXPECT_NE(c.out.find("  TASC: panels 130-135 not shown\n"), std::string::npos);
    // Panel 140 appears among ATO's unused panels although og_faulty's panel file reads it,
    // because the element reading it is never created.
    EXPECT_NE(c.out.find("  ATO: panels 140, 143-145 not shown\n"), std::string::npos);
    EXPECT_NE(c.out.find("  cab: panels 1, 3, 4,"), std::string::npos);
    // A sound whose file is missing is listed as not played.
    EXPECT_NE(c.out.find("  vigilance: sound 20 not played\n"), std::string::npos);
}

TEST(VehicleCheck, NewerVehicleWithOneMistakeOfEachKind) {
    const Checked c = check({fixture("ng_faulty/Vehicle.txt")});
    EXPECT_EQ(c.status, 3);
    // Unlike the older report, this one names a 64-bit entry and reads the Ats.ini beside the
    // 32-bit plug-in. For lamp values and Subject parsing it says that the newer host's rule is
    // not known.
    EXPECT_EQ(findingsPart(c.out),
              "Vehicle: Vehicle.txt (newer generation)\n"
              "Plug-in, 32 bit: Ats\\tovrin_ats_x64.dll: x64 (64 bit), Ats/Ats.ini beside it "
              "(1 finding)\n"
              "Plug-in, 64 bit: Ats\\missing.dll: missing\n"
              "Vehicle.txt:4: error: 32-bit plug-in Ats\\tovrin_ats_x64.dll: the file is x64 (64 "
              "bit), the entry is for 32 bit\n"
              "Vehicle.txt:5: error: 64-bit plug-in Ats\\missing.dll: no such file\n"
              "Ats/Ats.ini:3: warning: unknown section [Tasc] (did you mean [ATC]?): the "
              "plug-in ignores its keys\n"
              "Panel/Panel.txt:5: error: panel 44: the plug-in never writes it, so the element "
              "never changes\n"
              "Panel/Panel.txt:8: error: a two-state lamp on panel 134 (TASC: TASC display digit, "
              "tens), a figure of several values: the lamp is lit only at 1\n"
              "Panel/Panel.txt:11: error: a digit element of 8 frames on panel 145 (ATO: ATO "
              "display digit, units), which takes values up to 10: it needs 11\n"
              "Panel/Panel.txt:15: warning: panel 201 (ATC: ATC limit lamp 5 km/h) is lit with the "
              "value 2, and a PilotLamp without Function lights only at 1 (may not apply: the "
              "newer host's lamp rule is not known): test it for nonzero with a Function\n"
              "Panel/Panel.txt:18: warning: Subject = ats12x: not ats followed by a number; which "
              "value the newer host reads is not known\n"
              "Sound/Sound.txt:4: error: sound 16 (cab sounds: current-off cue): "
              "..\\Common\\curr_off.wav does not exist\n"
              "Sound/Sound.txt:5: warning: sound 17 (cab sounds: current-on cue) has no file: it "
              "plays nothing\n"
              "Sound/Sound.txt:6: error: sound 99: the plug-in never plays it\n"
              "7 errors, 4 warnings\n");
    // TASC's panel 134 is read by the lamp at Panel.txt:8, so only 130-133 and 135 remain unused.
    EXPECT_NE(c.out.find("  TASC: panels 130-133, 135 not shown\n"), std::string::npos);
    EXPECT_NE(c.out.find("  ATC: panels 13, 194-200, 202-219, 222-225 not shown\n"),
              std::string::npos);
}

TEST(VehicleCheck, NothingReadableExitsTwo) {
    test::TempDir dir;
    // empty holds nothing, headless holds a Vehicle.txt without its format line, hollow holds one
    // whose panel file is missing, and two holds two vehicle files; badpanel/Panel is filled
    // later.
    for (const char* folder : {"empty", "headless", "hollow", "badpanel/Panel", "two"})
        fs::create_directories(dir / folder);
    test::writeFile(dir / "two" / "A.txt", "BveTs Vehicle 2.00\n");
    // A first line in lower case still makes B.txt a vehicle file: the expected message lists
    // both.
    test::writeFile(dir / "two" / "B.txt", "bvets vehicle 1.00\n");
    // A sound list's first line begins with the same two words, yet the expected message refuses
    // it as a vehicle file.
    test::writeFile(dir / "wrong.txt", "BveTs Vehicle Sound 3.01\n[ATS]\n");
    test::writeFile(dir / "headless" / "Vehicle.txt", "Panel = p.txt\n");
    test::writeFile(dir / "hollow" / "Vehicle.txt", "BveTs Vehicle 2.00\nPanel = p.txt\n");
    struct Case {
        fs::path path;
        const char* message;
    };
    const Case cases[] = {
        {dir / "missing", "there is no such file or folder"},
        {dir / "empty", "holds neither train.dat nor a file whose first line is \"BveTs Vehicle\""},
        {dir / "wrong.txt",
         "is neither train.dat nor a file whose first line is \"BveTs Vehicle\""},
        {dir / "headless" / "Vehicle.txt",
         "is neither train.dat nor a file whose first line is \"BveTs Vehicle\""},
        {dir / "two", "holds several vehicle files; name the one to check: A.txt B.txt"},
        {dir / "hollow",
         "nothing of it could be read; Vehicle.txt: Panel = p.txt: no such file: no panel is "
         "shown"},
    };
    // Every case must exit 2, print nothing to the output and name its reason among the errors.
    for (const Case& k : cases) {
        const Checked c = check({k.path.string()});
        EXPECT_EQ(c.status, 2) << k.path;
        EXPECT_EQ(c.out, "") << k.path;
        EXPECT_NE(c.err.find(k.message), std::string::npos) << c.err;
    }
    // A panel file without its format line is refused on its own; the rest is still checked.
    test::writeFile(dir / "badpanel" / "Vehicle.txt",
                    "BveTs Vehicle 1.00\nPanel = Panel\\Panel.txt\nAts = none.dll\n");
    // The panel file lacks its format line; status 3 and the plug-in and Sound findings show that
    // the rest of the vehicle was still checked.
    test::writeFile(dir / "badpanel" / "Panel" / "Panel.txt", "[This]\nDaytimeImage = cab.png\n");
    const Checked c = check({(dir / "badpanel").string()});
    EXPECT_EQ(c.status, 3) << c.out << c.err;
    EXPECT_NE(c.out.find("Vehicle.txt:3: error: 32-bit plug-in none.dll: no such file\n"),
              std::string::npos)
        << c.out;
    EXPECT_NE(c.out.find("Panel/Panel.txt:1: error: the first line is not \"BveTs Instrument "
                         "Panel <version>\"\n"),
              std::string::npos)
        << c.out;
    EXPECT_NE(c.out.find("Vehicle.txt: warning: no Sound key\n"), std::string::npos) << c.out;
    // Unknown options and unknown encodings both give status 2; the encoding case prints exactly
    // one line to the errors.
    EXPECT_EQ(check({"--no-such-option", fixture("og_clean")}).status, 2);
    const Checked unknown = check({"--encoding", "EBCDIC", fixture("og_clean")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "tovrin-sim check-vehicle: unknown encoding EBCDIC\n");
    // Every file decoded as named: the Shift_JIS sound list still finds its Japanese folder.
    EXPECT_EQ(check({"--encoding", "shift_jis", fixture("ng_clean")}).status, 0);

    // Beside a train.dat, the folder is the older train, and the newer files are named.
    test::writeFile(dir / "two" / "train.dat", "x\n");
    // train.dat takes precedence in a folder that also holds newer vehicle files, which are only
    // named in a note.
    const Checked both = check({(dir / "two").string()});
    EXPECT_NE(both.out.find("Vehicle: train.dat (older generation)\n"), std::string::npos);
    EXPECT_NE(both.out.find("two: note: the folder holds a newer vehicle too; name its file to "
                            "check that one: A.txt B.txt\n"),
              std::string::npos)
        << both.out;
}

TEST(VehicleCheck, JsonCarriesTheReport) {
    test::TempDir dir;
    const fs::path json = dir / "report.json";
    const Checked c = check({fixture("og_faulty"), "--json", json.string()});
    EXPECT_EQ(c.status, 3);
    const std::string text = test::readFile(json);
    // The JSON carries the same counts as the text report of og_faulty: status 3, 7 errors, 5
    // warnings.
    EXPECT_NE(text.find("\"command\": \"check-vehicle\", \"status\": 3"), std::string::npos);
    EXPECT_NE(text.find("\"generation\": \"older\", \"errors\": 7, \"warnings\": 5"),
              std::string::npos);
    // The literal's four backslashes are the two that a JSON string needs for the one backslash of
    // the path.
    EXPECT_NE(text.find("\"bits\": 32, \"written\": \"plugin\\\\tovrin_ats_x64.dll\""),
              std::string::npos);
    EXPECT_NE(text.find("\"machine\": 34404, \"ats_ini\": null"), std::string::npos);
    EXPECT_NE(text.find("\"line\": 4, \"message\": \"panel 27: the plug-in never writes it"),
              std::string::npos);
    // The TASC indices are listed one by one, where the text report writes the range 130-135.
    EXPECT_NE(text.find("{\"device\": \"TASC\", \"array\": \"panel\", \"indices\": [130, 131, "
                        "132, 133, 134, 135]}"),
              std::string::npos);

    // Nothing read: the JSON says why, with status 2; a JSON file that cannot be written is 1.
    const Checked none = check({(dir / "nothing").string(), "--json", json.string()});
    EXPECT_EQ(none.status, 2);
    // With nothing read, the JSON is a single object of tool, command, status, vehicle path and
    // error, followed by a newline.
    EXPECT_EQ(test::readFile(json),
              "{\"tool\": \"tovrin-sim\", \"command\": \"check-vehicle\", \"status\": 2, "
              "\"vehicle\": \"" +
                  (dir / "nothing").string() +
                  "\", \"error\": \"there is no such file or folder\"}\n");
    // A folder given as the JSON file cannot be written, which gives status 1 although the vehicle
    // is clean.
    EXPECT_EQ(check({fixture("og_clean"), "--json", dir.path().string()}).status, 1);
}

// A DLL file of the given machine: the DOS header's pointer and the PE signature.
std::string peFile(std::uint16_t machine) {
    // The 64 zero bytes are the DOS header; bytes 0 and 1 are the MZ mark, and byte 60 is the
    // offset of the PE signature.
    std::string s(64, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    // 64 is exactly the length of the header, so the signature appended next lands where the
    // pointer says; the pointer's three higher bytes stay zero.
    s[60] = 64;
    s += std::string("PE\0\0", 4);
    // The machine field follows the signature, low byte first, as the format is little-endian.
    s += static_cast<char>(machine & 0xFF);
    s += static_cast<char>(machine >> 8);
    return s;
}

// A loader DLL named for a bitness runs the modules of its detailmodules.txt: each module is
// checked for existence and bitness, and the Ats.ini beside a module is checked when there.
TEST(VehicleCheck, LoaderModules) {
    test::TempDir dir;
    fs::create_directories(dir / "Ats" / "tovrin");
    fs::create_directories(dir / "Ats" / "other");
    fs::create_directories(dir / "Panel");
    // The Ats key names the loader; there is no Sound key, which gives the one Vehicle.txt warning
    // below.
    test::writeFile(dir / "Vehicle.txt",
                    "BveTs Vehicle 1.00\nAts = Ats\\DetailManager.dll\nPanel = Panel\\p.txt\n");
    // Panel 44 is no entry of this plug-in's, but the door plug-in run beside it may write it.
    test::writeFile(dir / "Panel" / "p.txt",
                    "BveTs Instrument Panel 2.00\n[This]\nDaytimeImage = c.png\n[PilotLamp]\n"
                    "Subject = ats44\nDaytimeImage = l.png\n");
    test::writeFile(dir / "Panel" / "l.png", "");
    // The loader is written with the same machine value as tovrin_ats_x86.dll; the expected report
    // reads both as x86 and door.dll as x64.
    test::writeFile(dir / "Ats" / "DetailManager.dll", peFile(0x014C));
    test::writeFile(dir / "Ats" / "detailmodules.txt",
                    "; the plug-ins run\ntovrin\\tovrin_ats_x86.dll\n#other\\old.dll\n"
                    "other/door.dll\nother/gone.dll\n");
    test::writeFile(dir / "Ats" / "tovrin" / "tovrin_ats_x86.dll", peFile(0x014C));
    test::writeFile(dir / "Ats" / "tovrin" / "Ats.ini", "[FileVersion]\nValue = 50\n");
    test::writeFile(dir / "Ats" / "other" / "door.dll", peFile(0x8664));
    // Two errors, from door.dll's bitness and gone.dll's absence, give status 3; the panel 44
    // finding is only a warning because a module run by the loader might write it.
    const Checked c = check({(dir / "Vehicle.txt").string()});
    EXPECT_EQ(c.status, 3);
    EXPECT_EQ(findingsPart(c.out),
              "Vehicle: Vehicle.txt (newer generation)\n"
              "Plug-in, 32 bit: Ats\\DetailManager.dll: x86 (32 bit), a loader of the plug-ins "
              "listed beside it\n"
              "Plug-in, 32 bit: tovrin\\tovrin_ats_x86.dll (run by Ats\\DetailManager.dll): x86 "
              "(32 bit), Ats/tovrin/Ats.ini beside it (no findings)\n"
              "Plug-in, 32 bit: other/door.dll (run by Ats\\DetailManager.dll): x64 (64 bit), no "
              "Ats.ini beside it\n"
              "Plug-in, 32 bit: other/gone.dll (run by Ats\\DetailManager.dll): missing\n"
              "Vehicle.txt: warning: no Sound key\n"
              "Ats/detailmodules.txt:4: error: 32-bit plug-in other/door.dll: the file is x64 (64 "
              "bit), the entry is for 32 bit\n"
              "Ats/detailmodules.txt:5: error: 32-bit plug-in other/gone.dll: no such file\n"
              "Panel/p.txt:5: warning: panel 44: the plug-in never writes it (another plug-in the "
              "loader runs may)\n"
              "2 errors, 2 warnings\n");
}

// A sound the plug-in only ever stops is no sound to wire: a file for it is a warning, and
// its absence is not listed.
TEST(VehicleCheck, SoundNeverStarted) {
    test::TempDir dir;
    test::writeFile(dir / "Vehicle.txt", "BveTs Vehicle 1.00\nSound = Sound.txt\n");
    test::writeFile(dir / "Sound.txt", "BveTs Vehicle Sound 3.01\n[Ats]\n11 = a.wav\n");
    test::writeFile(dir / "a.wav", "");
    const Checked c = check({(dir / "Vehicle.txt").string()});
    EXPECT_NE(c.out.find("Sound.txt:3: warning: sound 11 (ATC: ATC auxiliary sound): the plug-in "
                         "never starts it, so the file never plays\n"),
              std::string::npos)
        << c.out;
    // og_clean's report names sound 11 nowhere, not even among the unused outputs.
    EXPECT_EQ(check({fixture("og_clean")}).out.find("sound 11"), std::string::npos);
}

}  // namespace
}  // namespace tovrin::sim
