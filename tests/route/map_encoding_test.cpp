// Each file of a map route decoded on its own: as its header declares, by its byte-order
// mark, as strict UTF-8, else as Shift_JIS with a warning; unknown or wrong declarations
// refused.
#include <gtest/gtest.h>

#include "map_fixture.h"

namespace tovrin::route {
namespace {

const std::string kEkiSjis = "\x89\x77";            // a station name, in Shift_JIS
const std::string kEkiUtf8 = "\xE9\xA7\x85";        // the same in UTF-8
const std::string kTokyoSjis = "\x93\x8C\x8B\x9E";  // a key, in Shift_JIS

TEST(MapEncoding, DeclaredGuessedAndMarkedFilesDecodeOnTheirOwn) {
    MapFolder f;
    // The list declares Shift_JIS after a spreadsheet's commas; the main map declares it;
    // the include declares nothing and is Shift_JIS; the second include has a UTF-8 mark.
    f.write("s.csv", "BveTs Station List 2.00:shift_jis,,,,\n" + kTokyoSjis + ", " + kEkiSjis +
                         ", 10:00:00, 10:00:30\nb, B, 10:05:00, t\n");
    f.write("sj.txt", "BveTs Map 2.02\n$key = '" + kTokyoSjis + "';\n");
    f.write("bom.txt",
            "\xEF\xBB\xBF"
            "BveTs Map 2.02\n900; Station['b'].Put(1, -5, 5);\n");
    const std::string path = f.write("main.txt",
                                     "BveTs Map 2.02:Shift_JIS\r\n"
                                     "Station.Load('s.csv');\r\n"
                                     "include 'sj.txt'; include 'bom.txt';\r\n"
                                     "100; Beacon.Put(1, -1, 0); Station[$key].Put(1, -5, 5);  // " +
                                         kEkiSjis + "\r\n");
    const RouteModel m = readMapRoute(path, {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.stations.size(), 2u);
    EXPECT_EQ(m.stations[0].name, kEkiUtf8);
    EXPECT_EQ(m.stations[1].name, "B");
    ASSERT_EQ(m.diagnostics.size(), 1u) << diagnosticsText(m);
    EXPECT_EQ(m.diagnostics[0].code, "encoding-guessed");
    EXPECT_NE(m.diagnostics[0].place.file.find("sj.txt"), std::string::npos);
}

TEST(MapEncoding, WhatIsRefused) {
    struct Case {
        std::string header;
        std::string body;
        const char* code;
    };
    const Case cases[] = {
        {"BveTs Map 2.02:klingon", "100;", "encoding-unknown"},
        {"BveTs Map 2.02:utf-8", "$a = '" + kEkiSjis + "';", "encoding-undecodable"},
        {"", "100;", "header-missing"},
        {"BveTs Station List 2.00", "100;", "header-missing"},
        {"BveTs Map 1.00", "100;", "map-version-unsupported"},
        {"BveTs Map 0.01", "100;", "map-version-unsupported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        MapFolder f;
        const RouteModel m = readMapRoute(f.write("main.txt", c.header + "\n" + c.body + "\n"), {});
        const Diagnostic* d = findDiagnostic(m, c.code);
        ASSERT_NE(d, nullptr) << diagnosticsText(m);
        EXPECT_EQ(d->level, Diagnostic::Level::Error);
        EXPECT_EQ(d->place.line, 1);
    }
}

TEST(MapEncoding, HeadersAreReadLeniently) {
    const char* headers[] = {"BveTs Map 2.02", "bvets map 2.00:UTF-8", "  BVETS   Map 2.02 : utf-8",
                             "BveTs Map 2.02,,,,"};
    for (const char* h : headers) {
        SCOPED_TRACE(h);
        MapFolder f;
        f.write("s.csv", "BveTs Station List 2.00\na, A, 10:00:00, 10:00:30\n");
        const RouteModel m = readMapRoute(
            f.write("main.txt",
                    std::string(h) + "\nStation.Load('s.csv'); 5; Station['a'].Put(1, -5, 5);\n"),
            {});
        EXPECT_FALSE(m.refused()) << diagnosticsText(m);
        EXPECT_EQ(m.stations.size(), 1u);
    }
}

}  // namespace
}  // namespace tovrin::route
