// The vehicle reader: the worked examples of both generations' files with the references
// they yield, the panel subject and script grammars, and how written paths resolve.
#include "vehicle/vehicle_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "vehicle/vehicle_check.h"

namespace tovrin::sim::vehicle {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Creates the parent folders first, so a case can write a file deep inside a tree it has not made
// yet.
void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    test::writeFile(path, text);
}

// A PNG header of the given height: all the reader looks at.
std::string pngOfHeight(int height) {
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x04", 20);
    // Appends the height as four bytes, most significant first, after the fixed header bytes. For
    // example, 352 becomes 0, 0, 1 and 0x60.
    s += static_cast<char>((height >> 24) & 0xFF);
    s += static_cast<char>((height >> 16) & 0xFF);
    s += static_cast<char>((height >> 8) & 0xFF);
    s += static_cast<char>(height & 0xFF);
    return s + std::string(9, '\0');
}

// Reads with default options. On failure the EXPECT reports the reader's reason and an empty
// Vehicle comes back, so the caller's own checks then fail instead of stopping the run.
Vehicle read(const fs::path& path) {
    std::string why;
    std::optional<Vehicle> v = readVehicle(path, {}, &why);
    EXPECT_TRUE(v) << why;
    return v ? *v : Vehicle{};
}

// "file:line index kind[ function][ frames=N][ dead]" for each read, file by name.
std::vector<std::string> reads(const Vehicle& v) {
    std::vector<std::string> out;
    for (const PanelRead& p : v.panelReads) {
        // The names are picked by the kind's enum value, so this array must keep the enum's order:
        // lamp, digits, gauge, animated.
        static const char* const kKinds[] = {"lamp", "digits", "gauge", "animated"};
        std::string s = p.place.file.filename().string() + ":" + std::to_string(p.place.line) +
                        " " + std::to_string(p.index) + " " + kKinds[static_cast<int>(p.kind)];
        if (p.viaFunction) s += " function";
        if (p.frames) s += " frames=" + std::to_string(*p.frames);
        if (p.dead) s += " dead";
        out.push_back(s);
    }
    // Sorting makes the comparison independent of the order the reader produced. The order is by
    // text, so "panel2.cfg:11" sorts before "panel2.cfg:4".
    std::sort(out.begin(), out.end());
    return out;
}

// Unlike reads, this keeps the reader's own order of findings, so expected message lists below
// must follow that order.
std::vector<std::string> messages(const Vehicle& v) {
    std::vector<std::string> out;
    for (const Finding& f : v.findings)
        out.push_back(f.place.file.filename().string() + ":" + std::to_string(f.place.line) + " " +
                      f.message);
    return out;
}

// Older generation: the panel2.cfg, animated-object and sound.cfg examples of the vehicle
// file reference, and ats.cfg's path.
TEST(VehicleReader, OlderExamples) {
    TempDir dir;
    const fs::path train = dir / "Train";
    put(train / "train.dat", "x\n");
    // The folder and file names here differ in letter case from the file on disk, and the line
    // ends in CRLF. The expected target below shows the name still matched and the line ending
    // dropped.
    put(train / "ats.cfg", "..\\Shared\\Tovrin\\tovrin_ats_x86.dll\r\n");
    put(dir / "Shared" / "tovrin" / "Tovrin_Ats_X86.dll", "MZ");
    put(train / "panel2.cfg",
        "[This]\nDaytimeImage = panel\\cab.png\n[PilotLamp]\nSubject = ats130            ; TASC "
        "active\nDaytimeImage = lamps\\tasc.png\n[DigitalNumber]\nSubject = ATS56\nDaytimeImage = "
        "digits.png\nInterval = 32\n[PilotLamp]\nFunction = if[pluginState[200] != 0, 0, -1]\n"
        "DaytimeImage = lamps\\atc0.png\n");
    // Digits.PNG is found for digits.png. Its height of 352 over Interval 32 gives the 11 frames
    // expected below.
    put(train / "Digits.PNG", pngOfHeight(352));
    put(train / "lamps" / "tasc.png", "");  // lamps\atc0.png is missing: that lamp is dead
    put(train / "sound.cfg",
        "Version 1.0\n[Ats]\n10 = sound\\atc_bell.wav\n20 = sound\\vigilance.wav\n0 = "
        "..\\Common\\alarm.wav\n300 = sound\\extra.wav\n");
    // ding.wav lies in the train folder itself. It is the only default name that exists there, so
    // it is the only default marked found.
    put(train / "ding.wav", "");
    put(train / "sound" / "atc_bell.wav", "");

    const Vehicle v = read(train);
    EXPECT_EQ(v.generation, Generation::older);
    ASSERT_EQ(v.plugins.size(), 1u);
    EXPECT_EQ(v.plugins[0].bits, 32);
    ASSERT_TRUE(v.plugins[0].target);
    EXPECT_EQ(*v.plugins[0].target, dir / "Shared" / "tovrin" / "Tovrin_Ats_X86.dll");
    EXPECT_EQ(v.plugins[0].place.line, 1u);
    // The first entry is the Function lamp of the fourth section. Its image is missing, so it is
    // dead, and its index 200 comes from the script. The trailing "; TASC active" comment after
    // ats130 does not change the index.
    EXPECT_EQ(reads(v), (std::vector<std::string>{"panel2.cfg:11 200 lamp function dead",
                                                  "panel2.cfg:4 130 lamp",
                                                  "panel2.cfg:7 56 digits frames=11"}));
    // Defaults 0-5 first, then the list: 0 overridden, 1-5 by the default names (only ding.wav
    // exists), 10 and 20 checked, 300 kept for the check to refuse.
    std::vector<std::string> sounds;
    for (const SoundEntry& s : v.sounds)
        sounds.push_back(std::to_string(s.index) + (s.isDefault ? " default " : " ") + s.written +
                         (s.target ? " found" : ""));
    EXPECT_EQ(sounds, (std::vector<std::string>{
                          "0 ..\\Common\\alarm.wav", "1 default atscnt.wav",
                          "2 default ding.wav found", "3 default toats.wav", "4 default toatc.wav",
                          "5 default eb.wav", "10 sound\\atc_bell.wav found",
                          "20 sound\\vigilance.wav", "300 sound\\extra.wav"}));
    EXPECT_TRUE(messages(v).empty()) << messages(v)[0];
    // Picks out the dead lamp by its index to check the reason stored with it.
    const auto dead = std::find_if(v.panelReads.begin(), v.panelReads.end(),
                                   [](const PanelRead& p) { return p.index == 200; });
    ASSERT_NE(dead, v.panelReads.end());
    EXPECT_EQ(dead->deadWhy, "its DaytimeImage lamps\\atc0.png: no such file");
}

TEST(VehicleReader, OlderAnimatedCab) {
    TempDir dir;
    const fs::path train = dir / "Train";
    put(train / "train.dat", "x\n");
    put(train / "panel2.cfg", "[This]\nDaytimeImage = cab.png\n[PilotLamp]\nSubject = ats1\n");
    // The [Include] line uses a forward slash while the included file's own lines use backslashes;
    // both resolve.
    put(train / "panel.animated",
        "[Include]\ncab/main.animated\n[Object]\nStates = lamp_off.csv, lamp_on.csv\n"
        "StateFunction = pluginState[140]\n[Object]\nStates = needle.csv\nRotateZFunctionRPN = 197 "
        "pluginstate -0.0026 *\n");
    // Paths of an included file resolve from its own folder.
    put(train / "cab" / "main.animated",
        "[Include]\nparts\\lamps.animated\nmissing.animated\nparts\\late.animated\n"
        "[Object]\nStateFunctionRPN = 150 pluginstate\nStateFunction = pluginState[151]\n"
        "ScaleXFunctionRPN = 152 pluginstate\nRotateXScript = turn.cs\n"
        "TranslateXFunction = pluginState[30 + value]\n[Sound]\nPitch = pluginState[19]\n"
        "PitchFunction = pluginState[20]\n");
    // 3*10+4 folds to the constant 34, so it counts as a read. ats[35] does not parse, so that
    // object gives a finding instead of a read.
    put(train / "cab" / "parts" / "lamps.animated",
        "[Object]\nStateFunction = pluginState[3*10+4]\n[Object]\nStateFunction = ats[35]\n");
    put(train / "cab" / "parts" / "late.animated", "[Object]\nStateFunction = pluginState[36]\n");

    // Several expectations here. In main.animated's [Object], StateFunctionRPN 150 is dead and the
    // later StateFunction 151 is live. In its [Sound], Pitch gives a live read of 19, while
    // PitchFunction's 20 is dead. late.animated, listed after the missing include, still yields
    // its read, marked dead.
    const Vehicle v = read(train);
    // panel.animated wins over panel2.cfg: index 1 is not read.
    EXPECT_EQ(
        reads(v),
        (std::vector<std::string>{
            "lamps.animated:2 34 animated function", "late.animated:2 36 animated function dead",
            "main.animated:12 19 animated function", "main.animated:13 20 animated function dead",
            "main.animated:6 150 animated function dead", "main.animated:7 151 animated function",
            "panel.animated:5 140 animated function", "panel.animated:8 197 animated function"}));
    EXPECT_EQ(messages(v),
              (std::vector<std::string>{
                  "lamps.animated:4 the host cannot parse this script (ats[...] is no function of "
                  "these scripts (pluginState[...] is)): it is dropped with its reads",
                  "main.animated:3 missing.animated: no such file; the host stops this [Include] "
                  "here",
                  "main.animated:8 the host does not know this key: its plug-in reads never happen",
                  "main.animated:9 a C# script: what it reads is not checkable",
                  "main.animated:10 plug-in read with an index that is not a constant: not "
                  "checkable"}));
}

// Newer generation: the vehicle file, panel file and sound list examples; the vehicle file
// declares nothing, the sound list declares UTF-8, and the panel is Shift_JIS bytes that the
// guess decodes.
TEST(VehicleReader, NewerExamples) {
    TempDir dir;
    put(dir / "Vehicle.txt",
        "BveTs Vehicle 2.00\nPanel = Panel\\Panel.txt\nSound = Sound\\Sound.txt\nAts32 = "
        "Ats\\tovrin_ats_x86.dll\nAts64 = Ats\\tovrin_ats_x64.dll\n");
    // The section and key names appear in lower case, and [DigitalNumber] is followed by a ;speed
    // comment. The expected reads show both are still recognised.
    put(dir / "Panel" / "Panel.txt",
        "BveTs Instrument Panel 2.01\n[This]\nDaytimeImage = images\\cab.png\n[pilotlamp]\n"
        "subject = ats143          # \x83\x82\x83\x6a\x83\x5e\nDaytimeImage = images\\ato.png\n"
        "[DigitalNumber];speed\nSubject = ats57\nDaytimeImage = images\\digits.png\nInterval = "
        "40\n");
    // 440 over Interval 40 gives 11 frames, the same count as the older example.
    put(dir / "Panel" / "images" / "digits.png", pngOfHeight(440));
    put(dir / "Panel" / "images" / "ato.png", "");
    put(dir / "Sound" / "Sound.txt",
        "BveTs Vehicle Sound 3.01:utf-8\n[ATS]\n10 = atc\\bell.wav\n\n16 = "
        "..\\Common\\curr_off.wav\n;17 = ..\\Common\\curr_on.wav\n");
    put(dir / "Common" / "curr_off.wav", "");
    put(dir / "Ats" / "tovrin_ats_x86.dll", "MZ");

    const Vehicle v = read(dir / "Vehicle.txt");
    EXPECT_EQ(v.generation, Generation::newer);
    ASSERT_EQ(v.plugins.size(), 2u);
    EXPECT_EQ(v.plugins[0].bits, 32);
    EXPECT_EQ(v.plugins[0].place.line, 4u);
    EXPECT_TRUE(v.plugins[0].target);
    EXPECT_EQ(v.plugins[1].bits, 64);
    EXPECT_FALSE(v.plugins[1].target);
    EXPECT_EQ(reads(v), (std::vector<std::string>{"Panel.txt:5 143 lamp",
                                                  "Panel.txt:8 57 digits frames=11"}));
    ASSERT_EQ(v.sounds.size(), 2u);  // no defaults, and 17 commented out
    EXPECT_EQ(v.sounds[0].index, 10);
    EXPECT_FALSE(v.sounds[0].target);
    EXPECT_EQ(v.sounds[1].index, 16);
    EXPECT_EQ(v.sounds[1].place.line, 5u);
    EXPECT_EQ(v.sounds[1].target, dir / "Common" / "curr_off.wav");
}

// Panel subjects of the older generation: what the host reads each as.
TEST(VehicleReader, OlderSubjects) {
    struct Case {
        const char* subject;
        const char* read;     // "" for none
        const char* message;  // "" for none
    };
    const Case cases[] = {
        {"ats34", "34 lamp", ""},
        {"ats 12", "12 lamp", ""},
        {"ats012", "12 lamp", ""},
        {"ats+12", "12 lamp", ""},
        {"ATS200", "200 lamp", ""},
        {"ats57d1", "57 gauge", ""},
        {"ats", "0 lamp", "Subject = ats reads index 0"},
        {"atsx", "0 lamp", "Subject = atsx reads index 0"},
        {"ats5 # lamp", "0 lamp", "Subject = ats5 # lamp reads index 0"},
        {"atsd1", "0 lamp", "Subject = atsd1 reads index 0"},
        {"atc", "271 lamp", ""},
        {"kmph", "", ""},
        {"doorl2", "", ""},
        {"ast12", "", "Subject = ast12: neither a plug-in index nor a host value"},
        {"ats40\nSubject = ats41", "40 lamp",
         "panel2.cfg:5 subject again in this element: the "
         "host uses line 4"},
    };
    for (const Case& k : cases) {
        TempDir dir;
        put(dir / "train.dat", "x\n");
        put(dir / "b.png", "");
        put(dir / "panel2.cfg",
            std::string("[This]\nDaytimeImage = a.png\n[PilotLamp]\nSubject = ") + k.subject +
                "\nDaytimeImage = b.png\n");
        const Vehicle v = read(dir.path());
        const std::vector<std::string> r = reads(v);
        // Cuts off the "file:line " prefix so only "index kind" is compared. No read compares as
        // "".
        EXPECT_EQ(r.empty() ? "" : r[0].substr(r[0].find(' ') + 1), k.read) << k.subject;
        const std::vector<std::string> m = messages(v);
        // Expected messages are matched as substrings, because each message also carries its file
        // and line.
        if (*k.message == '\0') {
            EXPECT_TRUE(m.empty()) << k.subject << ": " << m[0];
        } else {
            ASSERT_EQ(m.size(), 1u) << k.subject;
            EXPECT_NE(m[0].find(k.message), std::string::npos) << m[0];
        }
    }
}

TEST(VehicleReader, ScriptReads) {
    struct Case {
        const char* script;
        bool postfix;
        std::vector<int> indices;
        int dynamic;
        bool parses;
    };
    const Case cases[] = {
        {"pluginState[34]", false, {34}, 0, true},
        {"PluginState [ 3*10+4 ] + pluginstate[(200)]", false, {34, 200}, 0, true},
        {"pluginState[2.5] * pluginState[3.5]", false, {2, 4}, 0, true},  // halves to even
        {"pluginState[30+value]", false, {}, 1, true},
        {"if[pluginState[200] != 0, 0, -1]", false, {200}, 0, true},
        {"ats[35]", false, {}, 0, false},
        {"pluginState[34", false, {}, 0, false},
        {"197 pluginstate -0.0026 *", true, {197}, 0, true},
        {"12 ats 13 PluginState +", true, {12, 13}, 0, true},
        {"value ats", true, {}, 1, true},
    };
    // The ...RPN keys use the postfix reader and the others use infix. dynamic counts reads whose
    // index is not constant. A script that does not parse yields no indices at all.
    for (const Case& k : cases) {
        const ScriptReads r = k.postfix ? postfixReads(k.script) : infixReads(k.script);
        EXPECT_EQ(r.indices, k.indices) << k.script;
        EXPECT_EQ(r.dynamic, k.dynamic) << k.script;
        EXPECT_EQ(r.parses, k.parses) << k.script;
    }
}

TEST(VehicleReader, PathsResolveAsTheHostDoes) {
    TempDir dir;
    put(dir / "A" / "B" / "C" / "x.txt", "");
    put(dir / "A" / "Snd" / "Bell.wav", "");
    // Every written path resolves from A/B/C. The cases show matching regardless of letter case
    // (BELL.WAV to Bell.wav) and both separators.
    const fs::path from = dir / "A" / "B" / "C";
    struct Case {
        const char* written;
        const char* found;  // relative to dir; "" for none
        const char* why;
    };
    const Case cases[] = {
        {"x.txt", "A/B/C/x.txt", ""},
        {"\\x.txt", "A/B/C/x.txt", ""},  // a leading separator is an empty part
        {".\\\\x.txt", "A/B/C/x.txt", ""},
        {"..\\..\\snd\\BELL.WAV", "A/Snd/Bell.wav", ""},
        {"...\\Snd/bell.wav", "A/Snd/Bell.wav", ""},  // three dots climb two folders
        {"none.wav??..\\..\\Snd\\Bell.wav", "A/Snd/Bell.wav", ""},
        {"C:\\x.txt", "", "a drive letter"},
        {"x*.txt", "", "a character the host refuses"},
        {"y.txt", "", "no such file"},
    };
    // A refused path must also give a reason containing the expected words.
    for (const Case& k : cases) {
        std::string why;
        const std::optional<fs::path> p = resolveVehiclePath(from, k.written, &why);
        if (*k.found == '\0') {
            EXPECT_FALSE(p) << k.written;
            EXPECT_NE(why.find(k.why), std::string::npos) << k.written << ": " << why;
        } else {
            ASSERT_TRUE(p) << k.written << ": " << why;
            // Compares relative to dir with forward slashes, so the table holds on either
            // separator style.
            EXPECT_EQ(p->lexically_relative(dir.path()).generic_string(), k.found) << k.written;
        }
    }
}

// The plug-in's names: train.xml's <Plugin> before ats.cfg, an ats.cfg of two lines, and the
// bitness read from the PE header.
TEST(VehicleReader, PluginNames) {
    TempDir dir;
    put(dir / "train.dat", "x\n");
    // The two lines of ats.cfg come out joined with nothing between them: "a.dllb.dll".
    put(dir / "ats.cfg", "a.dll\nb.dll\n");
    put(dir / "train.xml",
        "<?xml version=\"1.0\"?>\n<openBVE>\n<Train>\n<PLUGIN><File>ats\\x.dll</File>"
        "<LoadForAI>false</LoadForAI></PLUGIN>\n</Train>\n</openBVE>\n");
    Vehicle v = read(dir.path());
    ASSERT_EQ(v.plugins.size(), 2u);
    EXPECT_EQ(v.plugins[0].written, "ats\\x.dll");
    EXPECT_EQ(v.plugins[0].place.line, 4u);
    EXPECT_EQ(v.plugins[1].written, "a.dllb.dll");

    // A train.xml plug-in that is not there: ats.cfg is read as well, as the host tries it.
    ASSERT_FALSE(v.plugins[0].target);
    EXPECT_EQ(messages(v)[0], "train.xml:4 the host tries ats.cfg when this plug-in does not load");
    // Once ats\x.dll exists (as X.DLL), ats.cfg is no longer read as well, and only one plug-in
    // remains.
    put(dir / "ats" / "X.DLL", "MZ");
    v = read(dir.path());
    ASSERT_EQ(v.plugins.size(), 1u);
    EXPECT_TRUE(v.plugins[0].target);

    fs::remove(dir / "train.xml");
    v = read(dir.path());
    ASSERT_EQ(v.plugins.size(), 1u);
    EXPECT_EQ(v.plugins[0].written, "a.dllb.dll");
    ASSERT_FALSE(messages(v).empty());
    EXPECT_EQ(messages(v)[0], "ats.cfg:0 more than one line: the host joins them into one path");

    // This builds a minimal PE image: MZ, then at offset 60 the value 64, pointing at the PE
    // signature placed right after these 64 bytes. The two machine bytes follow it low byte first,
    // so 4c 01 reads as 0x014C.
    std::string pe(64, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    pe[60] = 64;
    put(dir / "x86.dll", pe + std::string("PE\0\0\x4c\x01", 6));
    put(dir / "x64.dll", pe + std::string("PE\0\0\x64\x86", 6));
    put(dir / "text.dll", "MZ but no more");
    EXPECT_EQ(peMachine(dir / "x86.dll"), 0x014C);
    EXPECT_EQ(peMachine(dir / "x64.dll"), 0x8664);
    // A file that stops after MZ, and a file that does not exist, both give no machine.
    EXPECT_FALSE(peMachine(dir / "text.dll"));
    EXPECT_FALSE(peMachine(dir / "none.dll"));
}

TEST(VehicleReader, IndexRuns) {
    // Three or more consecutive indices collapse into a range. A pair such as 0, 1 stays as two
    // items, and an empty list gives an empty string.
    EXPECT_EQ(indexRuns({130, 131, 132, 133, 134, 135}), "130-135");
    EXPECT_EQ(indexRuns({0, 1, 3, 5, 6, 7, 20}), "0, 1, 3, 5-7, 20");
    EXPECT_EQ(indexRuns({}), "");
}

// sound.xml's <ATS> block replaces every plug-in sound, defaults included, with paths from
// its own folder; exterior animated objects of extensions.cfg are read like the cab.
TEST(VehicleReader, OlderSoundXmlAndExteriorObjects) {
    TempDir dir;
    put(dir / "train.dat", "x\n");
    put(dir / "ats.wav", "");
    // sound.cfg's 10 = never.wav must not survive, because the XML block replaces it. ats.wav
    // exists but yields no default either.
    put(dir / "sound.cfg", "Version 1.0\n[Ats]\n10 = never.wav\n");
    // Each entry is placed at the line of its <Sound> element (5 and 9), not at its <Index>. The
    // index text " 20 " is trimmed, and tags match in any letter case.
    put(dir / "sound.xml",
        "<?xml version=\"1.0\"?>\n<openBVE>\n<CarSounds>\n<ATS>\n<Sound>\n<Index>10</Index>\n"
        "<FileName>bell.wav</FileName>\n</Sound>\n<SOUND><index> 20 </index><fileName>buzz.wav"
        "</fileName></SOUND>\n</ATS>\n</CarSounds>\n</openBVE>\n");
    put(dir / "bell.wav", "");
    // Only the .animated object yields plug-in reads. The .csv object of Car1 gives none.
    put(dir / "extensions.cfg",
        "[Car0]\nObject = cars\\front.animated\n[Car1]\nObject = cars\\middle.csv\n");
    put(dir / "cars" / "front.animated", "[Object]\nStateFunction = pluginState[86]\n");

    const Vehicle v = read(dir.path());
    std::vector<std::string> sounds;
    for (const SoundEntry& e : v.sounds)
        sounds.push_back(std::to_string(e.index) + " " + e.written + ":" +
                         std::to_string(e.place.line) + (e.target ? " found" : ""));
    EXPECT_EQ(sounds, (std::vector<std::string>{"10 bell.wav:5 found", "20 buzz.wav:9"}));
    EXPECT_EQ(reads(v), (std::vector<std::string>{"front.animated:2 86 animated function"}));
}

// A newer file whose bytes disagree with its header is read as the bytes say, with a warning.
TEST(VehicleReader, NewerEncodingDisagreement) {
    TempDir dir;
    put(dir / "Vehicle.txt", "BveTs Vehicle 1.00\nSound = Sound.txt\n");
    // "# 音" in Shift_JIS under a header that declares nothing, so UTF-8.
    put(dir / "Sound.txt", "BveTs Vehicle Sound 3.01\n[ATS]\n10 = a.wav  # \x89\xb9\n");
    const Vehicle v = read(dir / "Vehicle.txt");
    ASSERT_EQ(v.sounds.size(), 1u);
    // The trailing comment is cut off, so what is written is just the path.
    EXPECT_EQ(v.sounds[0].written, "a.wav");
    const std::vector<std::string> m = messages(v);
    EXPECT_NE(std::find(m.begin(), m.end(),
                        "Sound.txt:1 the header declares no encoding (UTF-8), but the bytes are "
                        "not: read as Shift_JIS"),
              m.end());
}

// The cars' cabs of train.xml are read too, a .cfg as a panel2.cfg with images from its own
// folder. A panel without [This] is one error, not one more per element it hides.
TEST(VehicleReader, OlderInteriorViews) {
    TempDir dir;
    put(dir / "train.dat", "x\n");
    put(dir / "train.xml",
        "<openBVE><Train>\n<Car>\n<InteriorView>cabs\\front.cfg</InteriorView>\n</Car>\n<Car>\n"
        "<InteriorView>cabs\\rear.cfg</InteriorView>\n</Car>\n</Train></openBVE>\n");
    // d.png resolves from the cabs folder. Its height of 110 over Interval 10 gives 11 frames.
    put(dir / "cabs" / "front.cfg",
        "[This]\nDaytimeImage = cab.png\n[DigitalNumber]\nSubject = ats58\nDaytimeImage = "
        "d.png\nInterval = 10\n");
    put(dir / "cabs" / "d.png", pngOfHeight(110));
    // rear.cfg has no [This], and l.png does not exist, so both of its lamps are dead.
    put(dir / "cabs" / "rear.cfg",
        "[PilotLamp]\nSubject = ats6\nDaytimeImage = l.png\n[PilotLamp]\nSubject = ats9\n"
        "DaytimeImage = l.png\n");
    const Vehicle v = read(dir.path());
    EXPECT_EQ(reads(v),
              (std::vector<std::string>{"front.cfg:4 58 digits frames=11", "rear.cfg:2 6 lamp dead",
                                        "rear.cfg:5 9 lamp dead"}));
    // checkVehicle turns the read vehicle into findings. Only rear.cfg's findings are kept here,
    // and exactly one is expected for the missing [This].
    const VehicleReport r = checkVehicle(v);
    std::vector<std::string> found;
    for (const Finding& f : r.findings)
        if (f.place.file.filename() == "rear.cfg") found.push_back(f.message);
    EXPECT_EQ(found, (std::vector<std::string>{
                         "the panel has no [This] section: the host shows no panel at all"}));
}

// Which cab file the host uses: an XML panel (not read), then panel.animated, then
// panel2.cfg; a panel.xml without a panel in it sends the host to panel2.cfg past
// panel.animated.
TEST(VehicleReader, OlderCabPrecedence) {
    TempDir dir;
    put(dir / "train.dat", "x\n");
    put(dir / "panel.animated", "[Object]\nStateFunction = pluginState[140]\n");
    put(dir / "l.png", "");
    put(dir / "panel2.cfg",
        "[This]\nDaytimeImage = c.png\n[PilotLamp]\nSubject = ats130\n"
        "DaytimeImage = l.png\n");
    // With both panel.animated and panel2.cfg present, only panel.animated's read appears.
    EXPECT_EQ(reads(read(dir.path())),
              (std::vector<std::string>{"panel.animated:2 140 animated function"}));

    put(dir / "panel.xml", "<?xml version=\"1.0\"?>\n<openBVE>\n</openBVE>\n");
    Vehicle v = read(dir.path());
    EXPECT_EQ(reads(v), (std::vector<std::string>{"panel2.cfg:4 130 lamp"}));
    EXPECT_EQ(messages(v), (std::vector<std::string>{
                               "panel.xml:0 holds neither <Panel> nor <PanelAnimated>: the host "
                               "falls back to panel2.cfg or panel.cfg and skips panel.animated"}));

    // A panel.xml that holds a <Panel> element stops both text cabs from being read, and panelRead
    // stays false.
    put(dir / "panel.xml", "<openBVE>\n<Panel Version=\"1\">\n</Panel>\n</openBVE>\n");
    v = read(dir.path());
    EXPECT_TRUE(reads(v).empty());
    EXPECT_FALSE(v.panelRead);
    EXPECT_EQ(messages(v), (std::vector<std::string>{
                               "panel.xml:0 an XML panel: the host uses it, and this check does "
                               "not read it"}));
}

}  // namespace
}  // namespace tovrin::sim::vehicle
