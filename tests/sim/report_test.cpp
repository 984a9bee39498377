// What the summary and the HTML report say about a run: the index names against the panel and
// sound reference, the beacon decoder, the summary's wording, and the report as Chromium
// builds it (named rows, values on number panels, the limit line, merged spans, sounds).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "output/beacon_text.h"
#include "output/index_names.h"
#include "output/summary.h"
#include "sim_test_support.h"

namespace fs = std::filesystem;

namespace tovrin::sim {
namespace {

using test::BrakeSpan;
using test::brakeSpans;
using test::domOf;
using test::haveChromium;
using test::readFile;
using test::runProgram;
using test::TempDir;
using test::writeFile;

// ---- the index names against docs/panels-and-sounds.md ----

struct DocRow {
    std::string meaning;
    std::string values;
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "[key 11](cab-keys.md) toggles" -> "key 11 toggles".
std::string withoutLinks(const std::string& s) {
    return std::regex_replace(s, std::regex(R"(\[([^\]]*)\]\([^)]*\))"), "$1");
}

// The indices of a first cell: "12", "28, 29, 30", "34 to 37".
std::vector<int> indicesOf(const std::string& cell) {
    std::vector<int> out;
    std::smatch m;
    if (std::regex_match(cell, m, std::regex(R"(\s*(\d+) to (\d+)\s*)"))) {
        for (int i = std::stoi(m[1]); i <= std::stoi(m[2]); ++i) out.push_back(i);
        return out;
    }
    std::istringstream in(cell);
    for (std::string part; std::getline(in, part, ',');) out.push_back(std::stoi(part));
    return out;
}

// The rows of the "## Panel" and "## Sounds" tables, by index.
std::map<int, DocRow> docTable(const std::string& doc, const std::string& heading) {
    std::map<int, DocRow> rows;
    const std::size_t start = doc.find("\n" + heading + "\n");
    EXPECT_NE(start, std::string::npos) << heading;
    std::istringstream in(doc.substr(start + heading.size() + 2));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) break;
        std::smatch m;
        if (!std::regex_match(line, m, std::regex(R"(\| ([\d, to]+) \| (.*) \| (.*) \|)")))
            continue;
        for (int i : indicesOf(m[1])) rows[i] = {withoutLinks(m[2]), withoutLinks(m[3])};
    }
    return rows;
}

// A row whose values read "as panels 50 to 52" has those panels' values.
std::string valuesOf(const std::map<int, DocRow>& rows, int index) {
    const std::string& v = rows.at(index).values;
    std::smatch m;
    if (std::regex_search(v, m, std::regex(R"(^as panels? (\d+))")))
        return valuesOf(rows, std::stoi(m[1]));
    return v;
}

// Words of a name that tell what an entry is (place words and letters name one of a group).
std::vector<std::string> telling(const std::string& name) {
    static const std::set<std::string> kPlaces = {
        "units", "tens", "hundreds", "thousands", "ten-thousands", "hundred-thousands", "while"};
    std::vector<std::string> out;
    const std::string n = lower(name);
    const std::regex word(R"([a-z][a-z0-9-]*)");
    for (std::sregex_iterator it(n.begin(), n.end(), word), end; it != end; ++it) {
        const std::string w = it->str();
        if (w.size() >= 4 && kPlaces.count(w) == 0) out.push_back(w);
    }
    return out;
}

void checkAgainstDoc(std::span<const IndexName> names, const std::map<int, DocRow>& doc,
                     const char* what) {
    std::set<int> ours;
    for (const IndexName& n : names) ours.insert(n.index);
    std::set<int> theirs;
    for (const auto& [i, row] : doc) theirs.insert(i);
    EXPECT_EQ(ours, theirs) << what << " indices differ from docs/panels-and-sounds.md";

    for (const IndexName& n : names) {
        if (doc.count(n.index) == 0) continue;
        const std::string row = lower(doc.at(n.index).meaning + " " + doc.at(n.index).values);
        for (const std::string& w : telling(n.name))
            EXPECT_NE(row.find(w), std::string::npos)
                << what << " " << n.index << " \"" << n.name << "\": \"" << w
                << "\" is not in its row: " << row;
        if (n.kind == IndexKind::sound) continue;
        const std::string values = valuesOf(doc, n.index);
        // Lamps are the rows of 0/1 or masked bits; rows of digits and levels are not lamps.
        if (values.rfind("0/1", 0) == 0 || values.rfind("masked", 0) == 0) {
            EXPECT_EQ(n.kind, IndexKind::lamp) << what << " " << n.index << ": " << values;
        }
        if (std::regex_search(values, std::regex(R"(\b0 to (3|9|15|99)\b)"))) {
            EXPECT_NE(n.kind, IndexKind::lamp) << what << " " << n.index << ": " << values;
        }
        // A blank value named in the row is ours too, and ours is one the row names.
        if (values.find("blank") != std::string::npos) {
            EXPECT_NE(n.blank, kNoBlank) << what << " " << n.index << ": " << values;
        }
        if (n.blank != kNoBlank) {
            EXPECT_TRUE(std::regex_search(
                values, std::regex("(^|[^\\d])" + std::to_string(n.blank) + "([^\\d]|$)")))
                << what << " " << n.index << " blank " << n.blank << ": " << values;
        }
    }
}

TEST(IndexNames, MatchThePanelAndSoundReference) {
    const std::string doc =
        readFile(fs::path(TOVRIN_EXAMPLES_DIR) / ".." / ".." / "docs" / "panels-and-sounds.md");
    ASSERT_FALSE(doc.empty());
    const std::map<int, DocRow> panels = docTable(doc, "## Panel");
    const std::map<int, DocRow> sounds = docTable(doc, "## Sounds");
    ASSERT_GT(panels.size(), 100u);
    ASSERT_GT(sounds.size(), 20u);
    checkAgainstDoc(panelNames(), panels, "panel");
    checkAgainstDoc(soundNames(), sounds, "sound");
}

TEST(IndexNames, LabelsNameTheIndexOrSayWhatIsNotWritten) {
    EXPECT_EQ(panelLabel(12), "protection brake lamp (12)");
    EXPECT_EQ(panelLabel(209), "ATC limit lamp 45 km/h (209)");
    EXPECT_EQ(panelLabel(27), "panel 27");
    EXPECT_EQ(soundLabel(20), "vigilance buzzer (20)");
    EXPECT_EQ(soundLabel(12), "sound 12");
    ASSERT_NE(panelName(56), nullptr);
    EXPECT_EQ(panelName(56)->kind, IndexKind::number);
    EXPECT_EQ(panelName(56)->blank, 10);
    EXPECT_EQ(panelName(80)->blank, 10000);
}

// ---- the beacon decoder ----

TEST(BeaconText, DecodesEveryTypeThePlugInReads) {
    struct Case {
        int type, signal;
        double distance;
        int optional;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, 0, 25001500, "type 1: door chime 1500 ms after doors closing at 2500 m"},
        {1, 0, 0, 10000000, "type 1: no door chime for doors closing at 1000 m"},
        {2, 0, 0, 123451234, "type 2: train number 1234, codes A 1, B 45, C 3, D 2"},
        {2, 0, 0, -1, "type 2: train number blanked"},
        {3, 0, 0, 123, "type 3: en-route value 123"},
        {4, 0, 0, 70008, "type 4: restriction code 8 (40 km/h) from 1000 m (position 700 m)"},
        {4, 0, 0, 100030, "type 4: restriction code 30 (120 km/h) from 1300 m (position 1000 m)"},
        {4, 0, 0, 180000, "type 4: restrictions released past 1800 m plus the number of cars (m)"},
        {5, 0, 0, 90, "type 5: default speed 90 km/h"},
        {7, 0, 0, 1, "type 7: ATC advance-warning lamp on"},
        {7, 0, 0, 2, "type 7: ATC advance-warning lamp off"},
        {22, 2, 750, 4,
         "type 22: target point 730 m ahead (20 m before the signal 750 m ahead), code 4"},
        {22, 0, 600, -1,
         "type 22: target point 580 m ahead (20 m before the signal 600 m ahead), code -1: "
         "target speed 0"},
        {31, 19, 400, 0, "type 31: next signal code 19 (45 km/h), 400 m ahead"},
        {31, 35, 300, 0, "type 31: next signal code 35 (stop pattern), 300 m ahead"},
        {31, 105, 300, 0, "type 31: next signal code 105 (45 km/h), 300 m ahead"},
        {40, 0, 0, 0, "type 40: aspect 0: check speed unchanged"},
        {40, 1, 0, 0, "type 40: aspect 1: check speed unchanged, alarm lamp off"},
        {41, 2, 0, 0, "type 41: aspect 2: check speed 45 km/h"},
        {41, 0, 0, 0, "type 41: aspect 0: check speed 18 km/h"},
        {42, 0, 0, 0, "type 42: aspect 0: check speed 0 km/h"},
        {42, 7, 0, 0, "type 42: aspect 7: check speed unchanged, alarm lamp off"},
        {43, 0, 0, 0, "type 43: stop aspect: protection alarm lamp on"},
        {43, 2, 0, 0, "type 43: aspect 2, not at stop: no effect"},
        {53, 0, 0, 15000, "type 53: distance display: distance to 1500 m"},
        {53, 0, 0, 123001, "type 53: distance display: line reading 12300 m at location 0"},
        {54, 0, 0, 0, "type 54: chime (sound 5) when passed while moving"},
        {55, 0, 0, 8, "type 55: halt notice value 8 and halt chimes, when passed while moving"},
        {60, 0, 0, 50, "type 60: speed check at 50 km/h"},
        {70, 0, 0, 51112, "type 70: station code 11, next station 12"},
        {100, 0, 0, 0, "type 100: mode 0: speed-check ATS"},
        {100, 0, 0, 2, "type 100: mode 2: ATC selection 1"},
        {100, 0, 0, 7, "type 100: mode 7: pattern ATS (an undefined mode: no chime)"},
        {120, 0, 0, 1, "type 120: the ATO may drive from the next door closing"},
        {120, 0, 0, 0, "type 120: the ATO stops driving at the next door closing"},
        {200, 0, 0, 15001, "type 200: stop point 1500 m, stop code 1, from the next door closing"},
        {201, 0, 0, 7, "type 201: stop code 7, from the next door closing"},
        {6, 0, 0, 1, "type 6: not read by the plug-in"},
        {202, 0, 0, 1, "type 202: not read by the plug-in"},
        {-3, 0, 0, 1, "type -3: not read by the plug-in"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(beaconText(c.type, c.signal, c.distance, c.optional), c.text) << c.type;
}

// ---- the summary ----

TEST(Summary, NamesTheEmergencyNotchOneFrameAndWhereAStandingTrainStood) {
    RunResult r;
    r.frames = 1;
    r.brakeNotches = 8;
    r.topSpeedLocation = 300.0;
    Intervention service;
    service.what = "brake";
    service.strongestBrake = 8;
    service.reasons = {"pattern ATS service brake"};
    service.count = 3;
    Intervention emergency;
    emergency.what = "brake";
    emergency.strongestBrake = 9;
    emergency.reasons = {"vigilance device"};
    r.interventions = {service, emergency};
    const std::string s = summaryText(r);
    EXPECT_NE(s.find(", 1 frame);"), std::string::npos) << s;
    EXPECT_NE(s.find("Top speed:  0.0 km/h at 300.0 m"), std::string::npos) << s;
    const std::vector<BrakeSpan> spans = brakeSpans(s);
    ASSERT_EQ(spans.size(), 2u) << s;
    EXPECT_EQ(spans[0].notch, 8);
    EXPECT_EQ(spans[0].count, 3);
    EXPECT_EQ(spans[0].reasons, "pattern ATS service brake");
    EXPECT_TRUE(spans[1].emergency);
    EXPECT_EQ(spans[1].count, 1);
    EXPECT_NE(s.find("brake (up to the emergency notch) by vigilance device"), std::string::npos);
}

// A train that never moves: its top speed is where it stands, not at 0 m.
TEST(Summary, TopSpeedOfATrainStandingAwayFromTheOrigin) {
    const Scenario sc = parseScenario(test::scenarioText("[run]\nduration = 1\n"
                                                         "[start]\nlocation = 300\n"),
                                      "standing.toml");
    const RunResult r = test::runWithFake(sc).result;
    EXPECT_EQ(r.topSpeed, 0.0);
    EXPECT_EQ(r.topSpeedLocation, 300.0);
    EXPECT_NE(summaryText(r).find("0.0 km/h at 300.0 m"), std::string::npos) << summaryText(r);
}

// ---- the report in Chromium ----

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// Powering against the pattern ATS's aspect speed (aspect 1, 25 km/h): the ATS brakes for a
// frame or two and lets go again, over and over; a signal and a beacon lie beyond the run.
constexpr const char* kChatter = R"(title = "Pattern ATS chatter"
[run]
start = "10:00:00"
duration = 4.6
[train]
brake_notches = 8
power_notches = 5
cars = 6
[start]
location = 0
speed = 24
power = 1
brake = 0
reverser = 1
[[signal]]
location = -10
aspect = 1
[[signal]]
location = 3000
aspect = 1
[[beacon]]
location = 2500
type = 4
optional = 220008
[output]
panel = [12, 41, 56, 57, 58]
sound = [1, 9]
)";

TEST(Report, ShortSpansMergedNamedRowsValuesAndTheWholeLine) {
    if (!haveChromium()) GTEST_SKIP() << "chromium is not installed";
    TempDir dir;
    writeFile(dir / "s.toml", kChatter);
    const fs::path report = dir / "report.html";
    ASSERT_EQ(
        runProgram(test::simCommand((dir / "s.toml").string() + " --report " + report.string(),
                                    TOVRIN_PLUGIN_PATH),
                   dir / "out", dir / "err"),
        0)
        << readFile(dir / "err");
    const std::string summary = readFile(dir / "out");
    // The ATS's short brakes are one line with their count, in the summary and the report.
    const std::vector<BrakeSpan> spans = brakeSpans(summary);
    ASSERT_EQ(spans.size(), 1u) << summary;
    EXPECT_GT(spans[0].count, 3) << summary;
    EXPECT_EQ(spans[0].reasons, "pattern ATS service brake");
    const std::string merged = std::to_string(spans[0].count) + " × pattern ATS service brake";

    const std::string dom = domOf(report, dir);
    EXPECT_EQ(count(dom, "class=\"intervention\""), 1u);
    EXPECT_NE(dom.find("by " + merged), std::string::npos);
    // Rows named from the index reference.
    for (const char* row :
         {"protection brake lamp (12)", "pattern ATS in charge (41)", "speed digit, hundreds (56)",
          "speed digit, tens (57)", "speed digit, units (58)", "protection alarm loop (1)",
          "low-speed cue (9)"})
        EXPECT_NE(dom.find(std::string(">") + row + "</text>"), std::string::npos) << row;
    EXPECT_EQ(dom.find(">panel "), std::string::npos);
    // The speed's tens digit (2) written as a value; the blank hundreds digit drawn as nothing.
    EXPECT_TRUE(std::regex_search(dom, std::regex(R"(<text class="value"[^>]*>2</text>)")));
    EXPECT_EQ(dom.find("speed digit, hundreds (56) = 10"), std::string::npos);
    EXPECT_NE(dom.find("speed digit, tens (57) = 2"), std::string::npos);
    // Lamps as bars: the pattern ATS in charge all along.
    EXPECT_NE(dom.find("pattern ATS in charge (41) lit (2)"), std::string::npos);
    // The line beyond the run: the signal at 3000 m (coloured by its aspect) and the beacon at
    // 2500 m, decoded, on an axis that reaches them.
    EXPECT_TRUE(std::regex_search(dom, std::regex(R"(<g class="signal" data-aspect="1">)")));
    EXPECT_NE(dom.find("fill=\"#eb0\""), std::string::npos);
    EXPECT_NE(dom.find("beacon at 2500 m, type 4: restriction code 8 (40 km/h) from 2500 m"),
              std::string::npos);
    EXPECT_NE(dom.find(">3000 m</text>"), std::string::npos);
    EXPECT_NE(dom.find("class=\"not-reached\""), std::string::npos);
    // No ATC in charge: no limit line, and the page says so.
    EXPECT_EQ(dom.find("class=\"limit\""), std::string::npos);
    EXPECT_NE(dom.find("The cab showed no ATC limit in this run"), std::string::npos);
}

// Under the ATC the limit its lamps show is a line on the speed chart, and sounds are drawn:
// the ATC bell's starts as marks.
TEST(Report, AtcLimitLineAndSoundMarks) {
    if (!haveChromium()) GTEST_SKIP() << "chromium is not installed";
    TempDir dir;
    test::runExample("atc_ato_tasc", dir);
    const std::string dom = domOf(dir / "report.html", dir);
    EXPECT_NE(dom.find("<path class=\"limit\""), std::string::npos);
    EXPECT_NE(dom.find("ATC limit lamp 60 km/h (212) lit"), std::string::npos);
    EXPECT_GE(count(dom, "<g class=\"sound-once\"><title>ATC bell (10) played once"), 2u);
    EXPECT_NE(dom.find("type 200: stop point 1500 m, stop code 1"), std::string::npos);
}

// A run whose expectation fails still leaves its report, which heads it with the verdicts: the
// failed one marked, with what was measured.
TEST(Report, ExpectationsWithTheirVerdicts) {
    if (!haveChromium()) GTEST_SKIP() << "chromium is not installed";
    TempDir dir;
    writeFile(dir / "s.toml", std::string(kChatter) +
                                  "[[expect]]\nkind = \"max_speed\"\nvalue = 20\n"
                                  "[[expect]]\nkind = \"no_emergency_brake\"\n");
    const fs::path report = dir / "report.html";
    ASSERT_EQ(
        runProgram(test::simCommand((dir / "s.toml").string() + " --report " + report.string(),
                                    TOVRIN_PLUGIN_PATH),
                   dir / "out", dir / "err"),
        3)
        << readFile(dir / "err");
    const std::string dom = domOf(report, dir);
    EXPECT_NE(dom.find("1 passed, 1 failed."), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        dom, std::regex(R"(<tr class="failed"><td>FAILED</td><td class="num">28</td><td>speed at )"
                        R"(most 20 km/h[^<]*</td><td>top speed 2\d\.\d km/h)")))
        << dom.substr(dom.find("id=\"expectations\""), 800);
    EXPECT_NE(dom.find("<tr class=\"passed\"><td>passed</td><td class=\"num\">31</td><td>no "
                       "emergency brake"),
              std::string::npos);
}

}  // namespace
}  // namespace tovrin::sim
