// CSV and RW route files as files: encodings (each file on its own), and where diagnostics
// point (file, line and column of the expression, in includes too).
#include <gtest/gtest.h>

#include "csv_fixture.h"

namespace tovrin::route {
namespace {

const std::string kTokyoUtf8 = "\xE6\x9D\xB1\xE4\xBA\xAC";
const std::string kTokyoSjis = "\x93\x8C\x8B\x9E";
const std::string kEkiUtf8 = "\xE9\xA7\x85";
const std::string kEkiSjis = "\x89\x77";

std::string stationRoute(const std::string& name) {
    return "0,Track.AtsP\n0,Track.Sta " + name + ";;10.30\n10,Track.Stop\n";
}

TEST(CsvFiles, EachFileIsDecodedOnItsOwn) {
    CsvFolder folder;
    // No encoding is given, so the reader must tell Shift_JIS from this file's bytes alone and
    // hand the name back as UTF-8.
    const RouteModel sjis = folder.read("sjis.csv", stationRoute(kTokyoSjis));
    EXPECT_EQ(sjis.stations.at(0).name, kTokyoUtf8);
    EXPECT_TRUE(sjis.diagnostics.empty()) << diagnosticsText(sjis);

    // A UTF-8 byte order mark starts the file; it must cause no diagnostic and leave the UTF-8
    // name as it is.
    const RouteModel bom =
        folder.read("bom.csv", "\xEF\xBB\xBFWith Track\n" + stationRoute(kTokyoUtf8));
    EXPECT_EQ(bom.stations.at(0).name, kTokyoUtf8);
    EXPECT_TRUE(bom.diagnostics.empty()) << diagnosticsText(bom);

    // A UTF-8 main file including a Shift_JIS part: both read, the mix reported where the
    // include stands.
    folder.write("part.csv", "500,Track.Sta " + kTokyoSjis + ";10.40\n510,Track.Stop\n");
    const RouteModel mixed =
        folder.read("mixed.csv", stationRoute(kEkiUtf8) + "\n  $Include(part.csv)\n");
    ASSERT_EQ(mixed.stations.size(), 2u);
    EXPECT_EQ(mixed.stations[0].name, kEkiUtf8);
    EXPECT_EQ(mixed.stations[1].name, kTokyoUtf8);
    const Diagnostic* d = findDiagnostic(mixed, "encoding-mixed");
    ASSERT_TRUE(d) << diagnosticsText(mixed);
    EXPECT_EQ(d->level, Diagnostic::Level::Warning);
    EXPECT_EQ(d->place.line, 5);
    EXPECT_EQ(d->place.column, 3);
    // A main file of plain ASCII reads alike in any encoding: no mix to report.
    const RouteModel ascii = folder.read("ascii.csv", stationRoute("A") + "$Include(part.csv)");
    EXPECT_EQ(countCode(ascii, "encoding-mixed"), 0);

    // A Shift_JIS main file with a Shift_JIS include: nothing to report.
    folder.write("part2.csv", "500,Track.Sta " + kEkiSjis + ";10.40\n510,Track.Stop\n");
    // The include's name comes back as kEkiUtf8, so both files are read as Shift_JIS, and no
    // diagnostic at all is allowed.
    const RouteModel same =
        folder.read("same.csv", stationRoute(kTokyoSjis) + "$Include(part2.csv)");
    EXPECT_EQ(same.stations.at(1).name, kEkiUtf8);
    EXPECT_TRUE(same.diagnostics.empty()) << diagnosticsText(same);
}

TEST(CsvFiles, TheEncodingCanBeGivenAndBadBytesAreRefused) {
    CsvFolder folder;
    ReadOptions options;
    options.encoding = "shift_jis";
    // These bytes are UTF-8 for one character and Shift_JIS for two.
    const RouteModel forced = folder.read("f.csv", stationRoute("\xE6\x9D\xB1"), options);
    EXPECT_EQ(forced.stations.at(0).name, "\xE8\xAD\x9A\xEF\xBD\xB1");

    folder.write("bad.csv", "\xFF\xFE\xFF\xFF\x80");
    const RouteModel include = folder.read("i.csv", stationRoute("A") + "$Include(bad.csv)");
    const Diagnostic* d = findDiagnostic(include, "encoding-undecodable");
    ASSERT_TRUE(d) << diagnosticsText(include);
    EXPECT_EQ(d->place.line, 4);
    EXPECT_EQ(d->command, "$Include(bad.csv)");
    EXPECT_TRUE(include.refused());

    // Here the main file itself cannot be decoded, so its one diagnostic names bad2.csv.
    const RouteModel main = folder.read("bad2.csv", "\x81\x20\xFF");
    ASSERT_EQ(countCode(main, "encoding-undecodable"), 1) << diagnosticsText(main);
    EXPECT_TRUE(main.diagnostics[0].place.file.ends_with("bad2.csv"));

    // A path to no file, read without the fixture, gives a refused model rather than throwing.
    const RouteModel missing = readCsvRwRoute((folder.dir() / "none.csv").string(), {});
    EXPECT_TRUE(missing.refused());
}

TEST(CsvFiles, DiagnosticsPointAtTheExpression) {
    struct Case {
        const char* name;
        const char* text;
        const char* code;
        int line, column;
        const char* command;
    };
    // Columns count from 1, with a tab as one column. In '\t100 , Track.Nonsense 3' the tab, '100'
    // and ' , ' take seven columns, so the command starts at 8. In the RW rows '1,000@' takes six,
    // putting the command at 7.
    const Case cases[] = {
        {"a.csv", "0,Track.AtsP\n\t100 , Track.Nonsense 3", "unknown-command", 2, 8,
         "Track.Nonsense 3"},
        {"a.csv", "0,Track.AtsP\n100 Track.Sta X", "position-with-command", 2, 1,
         "100 Track.Sta X"},
        {"a.csv", "0,Track.AtsP, Track.Limit(60", "parenthesis-missing", 1, 15, "Track.Limit(60"},
        {"a.csv", "0,Track.AtsP, Track.Beacon 1;2;x", "number-invalid", 1, 15,
         "Track.Beacon 1;2;x"},
        {"a.rw", "[Railway]\n0@AtsP\n1,000@Beacon(-1)", "beacon-negative-type", 3, 7, "Beacon(-1)"},
        {"a.rw", "[Railway]\n0@AtsP\n1,000@Sta(X,10:00:00)", "time-invalid", 3, 7,
         "Sta(X,10:00:00)"},
        {"a.rw", "[Route]\nStartTime = 25:00:00\n[Railway]\n0@AtsP", "time-invalid", 2, 1,
         "StartTime = 25:00:00"},
    };
    for (const Case& c : cases) {
        CsvFolder folder;
        const RouteModel m = folder.read(c.name, c.text);
        const Diagnostic* d = findDiagnostic(m, c.code);
        ASSERT_TRUE(d) << c.text << "\n" << diagnosticsText(m);
        // Diagnostic paths carry the folder, so only their end is compared.
        EXPECT_TRUE(d->place.file.ends_with(c.name)) << c.text;
        EXPECT_EQ(d->place.line, c.line) << c.text;
        EXPECT_EQ(d->place.column, c.column) << c.text;
        EXPECT_EQ(d->command, c.command) << c.text;
    }
    CsvFolder folder;
    const std::string path = folder.write("r.csv", "0,Track.AtsP\n  Track.Sta A;;x\n");
    const RouteModel m = readCsvRwRoute(path, {});
    const Diagnostic* d = findDiagnostic(m, "time-invalid");
    ASSERT_TRUE(d);
    // The format is path:line:column: level: message [code] (in: command); the two leading spaces
    // put the command at column 3.
    EXPECT_EQ(formatDiagnostic(*d),
              path +
                  ":2:3: error: the departure 'x' is not a time the host reads (h.mmss); the "
                  "host drops it [time-invalid] (in: Track.Sta A;;x)");
}

}  // namespace
}  // namespace tovrin::route
