// Decoding route files and finding the files they name, as the host does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "route/route_model.h"
#include "route/source_text.h"

namespace tovrin::route {
namespace {

// A decoding case holds the raw bytes, an encoding the file may declare, the expected UTF-8 text,
// and the name decodeText reports for the encoding.
struct DecodeCase {
    const char* what;
    std::string bytes;
    std::optional<std::string> declared;
    const char* text;  // nullptr: refused
    const char* encoding;
};

// A byte-order mark or a declared encoding chooses the decoding, and the declared name is matched
// without regard to case. Otherwise valid UTF-8 is taken as UTF-8 and anything else is tried as
// Shift_JIS. NUL bytes are dropped. A declaration the bytes fail, an unknown name, or bytes that
// neither encoding reads is refused, with a reason in why.
TEST(SourceText, DecodesByMarkDeclarationOrGuess) {
    const DecodeCase cases[] = {
        {"plain ASCII", "1000,.Sta A", std::nullopt, "1000,.Sta A", "UTF-8"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" "\xE6\x97\xA5", std::nullopt, "\xE6\x97\xA5",
         "UTF-8 (BOM)"},
        {"Shift_JIS guessed", "\x93\xfa\x96\x7b", std::nullopt, "\xE6\x97\xA5\xE6\x9C\xAC",
         "Shift_JIS"},
        {"Shift_JIS declared", "\x93\xfa", std::string("shift_jis"), "\xE6\x97\xA5", "Shift_JIS"},
        {"UTF-16 LE by its mark", std::string("\xFF\xFE" "A\0B\0", 6), std::nullopt, "AB",
         "UTF-16LE (BOM)"},
        {"NUL characters deleted", std::string("a\0b", 3), std::nullopt, "ab", "UTF-8"},
        {"declared UTF-8 that is not", "\x93\xfa", std::string("UTF-8"), nullptr, ""},
        {"unknown declaration", "abc", std::string("klingon"), nullptr, ""},
        {"neither UTF-8 nor Shift_JIS", "\xFF\xFF\xFF", std::nullopt, nullptr, ""},
    };
    for (const DecodeCase& c : cases) {
        std::string why;
        const auto t = decodeText(c.bytes, c.declared, &why);
        if (c.text == nullptr) {
            EXPECT_FALSE(t) << c.what;
            EXPECT_FALSE(why.empty()) << c.what;
            continue;
        }
        ASSERT_TRUE(t) << c.what << ": " << why;
        EXPECT_EQ(t->text, c.text) << c.what;
        EXPECT_EQ(t->encoding, c.encoding) << c.what;
    }
}

TEST(SourceText, SplitsLinesAtEveryKindOfLineEnd) {
    // CRLF, LF and a lone CR each end a line, and a final line end adds no empty line, so four
    // lines result. An empty line between two ends is kept, so x, an empty line and y make three.
    const auto lines = splitLines("a\r\nb\nc\rd\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[2], "c");
    EXPECT_EQ(lines[3], "d");
    EXPECT_EQ(splitLines("x\n\ny").size(), 3u);
}

TEST(SourceText, FindsFilesWithBackslashesAndOtherCase) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tovrin-find-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Sub");
    std::ofstream(dir / "Sub" / "Part.csv") << "x";
    // Backslashes count as separators and names match in any case, and the result is the path as
    // spelt on disk. A missing file or a folder gives no result.
    EXPECT_EQ(findFile(dir, "sub\\PART.CSV"), dir / "Sub" / "Part.csv");
    EXPECT_EQ(findFile(dir, "Sub/Part.csv"), dir / "Sub" / "Part.csv");
    EXPECT_FALSE(findFile(dir, "sub\\missing.csv"));
    EXPECT_FALSE(findFile(dir, "Sub"));  // a folder is not a file
    fs::remove_all(dir);
}

TEST(RouteStart, PicksTheStopPointForTheTrainsLength) {
    struct Case {
        std::vector<int> cars;  // of the station's stop points, file order
        int train;
        int chosen;  // index
    };
    const Case cases[] = {
        {{0}, 6, 0},
        {{4, 6, 8}, 6, 1},        // exact
        {{6, 4, 6}, 6, 2},        // the last exact one
        {{4, 10, 8}, 6, 2},       // fewest cars above the train's
        {{8, 4, 8}, 6, 0},        // the earlier on ties
        {{2, 4}, 6, 1},           // none long enough: the last
        {{8, 0, 10}, 6, 2},       // a point for any length records the candidate met so far
        {{10, 0}, 6, 0},          // nothing recorded at the 0-car point: the candidate
    };
    for (const Case& c : cases) {
        Station s;
        for (std::size_t i = 0; i < c.cars.size(); ++i) {
            StopPoint p;
            // Stop points stand 100 m apart, so the chosen point's position divided by 100 gives
            // its index in file order.
            p.position = 100.0 * static_cast<double>(i);
            p.cars = c.cars[i];
            s.stops.push_back(p);
        }
        EXPECT_EQ(chooseStop(s, c.train).position, 100.0 * c.chosen)
            << "train of " << c.train << ", case with " << c.cars.size() << " points";
    }
}

TEST(RouteStart, StartsAtTheFirstStoppingStationAndBehindNoBuffer) {
    RouteModel r;
    Station pass;
    pass.stopRule = StopRule::Pass;
    pass.stops.emplace_back().position = 50.0;
    Station a;
    a.departure = 36030.0;
    a.stopDuration = 20.0;
    a.stops.emplace_back().position = 100.0;
    r.stations = {pass, a};
    // The passed station is skipped, so the start is at station 1. Its time comes from the
    // departure, because startTime is left as constructed. Once a buffer stands at 10 and
    // startTime is 36000, the position moves beyond the buffer and the time comes from startTime.
    auto s = planStart(r, 6, 120.0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->station, 1);
    EXPECT_EQ(s->position, 100.0);
    EXPECT_EQ(s->time, 36010.0);  // departure less the stop duration

    r.buffers = {10.0};
    r.startTime = 36000.0;
    s = planStart(r, 6, 120.0);
    EXPECT_EQ(s->position, 131.0);  // buffer + train length + 1 m
    EXPECT_EQ(s->time, 36000.0);
}

}  // namespace
}  // namespace tovrin::route
