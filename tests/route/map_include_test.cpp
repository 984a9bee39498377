// include: nested files sharing the variables, starting at the current distance and giving
// it back, re-read at every include, looked up beside the including file first; missing
// files, cycles and extension hooks.
#include <gtest/gtest.h>

#include "map_fixture.h"

namespace tovrin::route {
namespace {

// Trace: at 1000 the first include, named in other case and with a backslash, jumps to 300 (beacon
// 1, data 300 from distance), includes parts/inner.txt (beacon 50 at 300), goes to 310 (beacon
// 101) and counts 1; the distance returns to 1000 for beacon 2. The second include, its path
// joined from strings, repeats this at 600/610 with type 3, and $count * 1000 = 2000.
TEST(MapInclude, NestedIncludesShareVariablesAndRestoreTheDistance) {
    MapFolder f;
    // A macro file as real routes write them: it jumps to $Dis and places beacons there.
    f.write("parts/Repeat.txt",
            "BveTs Map 2.02\n"
            "$Dis; Beacon.Put($Type, 0, distance);\n"
            "include 'inner.txt';  // beside this file, not the main one\n"
            "$Dis + 10; Beacon.Put($Type + 100, 0, 0);\n"
            "$count = $count + 1;\n");
    f.write("parts/inner.txt", "BveTs Map 2.02\nBeacon.Put(50, 0, 0);\n");
    const RouteModel m =
        readMapRoute(f.map("$count = 0;\n"
                           "1000;\n"
                           "$Dis = 300; $Type = 1; include 'PARTS\\repeat.txt';\n"
                           "Beacon.Put(2, 0, 0);  # back at 1000\n"
                           "$Dis = 600; $Type = 3; include 'parts/' + 'Repeat' + '.txt';\n"
                           "$count * 1000; Beacon.Put(4, 0, 0);\n"),
                     {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    struct Expected {
        double at;
        int type;
        int data;
    };
    // Beacons are compared in position order, not in the order they were put.
    const Expected expected[] = {{300, 1, 300}, {300, 50, 0},  {310, 101, 0}, {600, 3, 600},
                                 {600, 50, 0},  {610, 103, 0}, {1000, 2, 0},  {2000, 4, 0}};
    ASSERT_EQ(m.beacons.size(), std::size(expected));
    for (std::size_t i = 0; i < m.beacons.size(); ++i) {
        EXPECT_EQ(m.beacons[i].position, expected[i].at) << i;
        EXPECT_EQ(m.beacons[i].type, expected[i].type) << i;
        EXPECT_EQ(m.beacons[i].data, expected[i].data) << i;
    }
    // A statement placed after the include before any distance statement stands at the
    // includer's distance, which an author may not expect.
    const Diagnostic* moved = findDiagnostic(m, "include-distance");
    ASSERT_NE(moved, nullptr) << diagnosticsText(m);
    EXPECT_EQ(moved->place.line, 7);
    // Diagnostics inside an included file name that file.
    const std::string path = f.map("include 'parts/bad.txt';\n");
    f.write("parts/bad.txt", "BveTs Map 2.02\n\n  Beacon.Put(1, 2 3);\n");
    const RouteModel bad = readMapRoute(path, {});
    const Diagnostic* d = findDiagnostic(bad, "syntax-error");
    ASSERT_NE(d, nullptr) << diagnosticsText(bad);
    EXPECT_NE(d->place.file.find("parts/bad.txt"), std::string::npos) << d->place.file;
    EXPECT_EQ(d->place.line, 3);
    // Column 19 is the '3' where a comma is missing: two leading spaces, then "Beacon.Put(1, 2 "
    // fills columns 3 to 18.
    EXPECT_EQ(d->place.column, 19);
}

TEST(MapInclude, AMovedDistanceIsToldWhereItMisleads) {
    MapFolder f;
    f.write("a.txt", "BveTs Map 2.02\ninclude 'b.txt';\nBeacon.Put(1, 0, 0);\n");
    f.write("b.txt", "BveTs Map 2.02\n500;\n");
    f.write("c.txt", "BveTs Map 2.02\ninclude 'b.txt';\n");
    // b.txt moves to 500 and gives 100 back; c.txt reaches b.txt only through an include and has
    // no distance statement of its own; the last include is followed by '200;' before beacon 3.
    const RouteModel m = readMapRoute(f.map("100; include 'a.txt'; include 'c.txt';\n"
                                            "Beacon.Put(2, 0, 0);\n"
                                            "include 'b.txt'; 200; Beacon.Put(3, 0, 0);\n"),
                                      {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.beacons.size(), 3u);
    EXPECT_EQ(m.beacons[0].position, 100);  // a.txt's, after b.txt gave the distance back
    EXPECT_EQ(m.beacons[1].position, 100);
    // Only the beacon in a.txt follows a moving include before a distance statement.
    std::vector<std::string> where;
    for (const Diagnostic& d : m.diagnostics)
        if (d.code == "include-distance") where.push_back(d.place.file);
    ASSERT_EQ(where.size(), 1u) << diagnosticsText(m);
    EXPECT_NE(where[0].find("a.txt"), std::string::npos);
}

// common.txt is not beside sub/part.txt, so it is found in the main map's folder instead, with a
// warning; its beacon stands at the includer's 100.
TEST(MapInclude, TheMainMapsFolderIsTheSecondPlaceLooked) {
    MapFolder f;
    f.write("common.txt", "BveTs Map 2.02\nBeacon.Put(9, 0, 0);\n");
    f.write("sub/part.txt", "BveTs Map 2.02\ninclude 'common.txt';\n");
    const RouteModel m = readMapRoute(f.map("100; include 'sub/part.txt';\n"), {});
    ASSERT_FALSE(m.refused()) << diagnosticsText(m);
    ASSERT_EQ(m.beacons.size(), 1u);
    EXPECT_EQ(m.beacons[0].position, 100);
    const Diagnostic* d = findDiagnostic(m, "include-main-folder");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->level, Diagnostic::Level::Warning);
}

TEST(MapInclude, WhatIsRefusedOrSkipped) {
    struct Case {
        const char* files[2][2];  // name, text
        const char* include;
        const char* code;
        bool error;
        int line, column;  // of the diagnostic
    };
    const Case cases[] = {
        {{{"", ""}, {"", ""}}, "\n  include 'none.txt';", "include-missing", true, 5, 3},
        {{{"a.txt", "BveTs Map 2.02\ninclude 'b.txt';\n"},
          {"b.txt", "BveTs Map 2.02\ninclude 'A.TXT';\n"}},
         "include 'a.txt';",
         "include-cycle",
         true,
         2,
         1},
        {{{"", ""}, {"", ""}}, "include 'Loader::part';", "include-extension", false, 4, 1},
        {{{"a.txt", "Beacon.Put(1, 0, 0);\n"}, {"", ""}},
         "include 'a.txt';",
         "header-missing",
         true,
         1,
         1},
        {{{"a.txt", "BveTs Map 1.00\n100;\n"}, {"", ""}},
         "include 'a.txt';",
         "map-version-unsupported",
         true,
         1,
         1},
        {{{"", ""}, {"", ""}}, "include 12;", "expression-type", true, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.include);
        MapFolder f;
        // An empty name means that slot writes no file.
        for (const auto& file : c.files)
            if (*file[0]) f.write(file[0], file[1]);
        const RouteModel m = readMapRoute(f.map(c.include), {});
        const Diagnostic* d = findDiagnostic(m, c.code);
        ASSERT_NE(d, nullptr) << diagnosticsText(m);
        EXPECT_EQ(d->level == Diagnostic::Level::Error, c.error);
        // Only an Error refuses the read; the extension hook's warning leaves it standing.
        EXPECT_EQ(m.refused(), c.error) << diagnosticsText(m);
        EXPECT_EQ(d->place.line, c.line);
        EXPECT_EQ(d->place.column, c.column);
    }
}

}  // namespace
}  // namespace tovrin::route
