// The hand-written parts held to the tables they describe: the output writers' index order,
// the panel and sound reference, the Ats.ini reference and the example file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/output_registry.h"
#include "frame/plugin_config.h"
#include "monitor/train_info_monitor.h"
#include "platform/profile_reader.h"

using namespace tovrin;

namespace {

// Reads a repository file whole. If it cannot be opened the text comes back empty, and the
// callers' finds and matches then fail their assertions.
std::string sourceFile(const char* relative) {
    std::ifstream in(std::string(TOVRIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps the registry's own order; both tests compare against it as a sequence, not a set.
std::vector<int> registryIndices(OutputArray array) {
    std::vector<int> v;
    for (const OutputEntry& e : outputs(array)) v.push_back(e.index);
    return v;
}

// Indices in the order a writer's body assigns them: "panel[12] = ..." one by one, and the
// helpers that fill a run, "writeMasked(panel, 150, count, ...)".
std::vector<int> writtenIndices(const std::string& body, const std::string& array) {
    // Maps symbolic counts found in the writer source to their values; any name missing here must
    // be a decimal literal.
    const std::map<std::string, int> counts = {
        {"TrainInfoMonitor::kWipeSegments", TrainInfoMonitor::kWipeSegments}};
    // Two alternatives: group 1 catches a direct assignment such as "panel[12] =". Groups 2 and 3
    // catch a helper call whose first argument is the array, such as "writeMasked(panel, 150, 4,"
    // giving 150 to 153.
    const std::regex statement(array + R"(\[(\d+)\] =|write\w+\()" + array +
                               R"(, (\d+), ([\w:]+),)");
    std::vector<int> out;
    for (std::sregex_iterator it(body.begin(), body.end(), statement), end; it != end; ++it) {
        const std::smatch& m = *it;
        if (m[1].matched) {
            out.push_back(std::stoi(m[1]));
            continue;
        }
        const int first = std::stoi(m[2]);
        const std::string n = m[3];
        // A count that is neither in the map nor numeric makes std::stoi throw, which fails the
        // test rather than skipping the run.
        const int count = counts.contains(n) ? counts.at(n) : std::stoi(n);
        for (int i = 0; i < count; ++i) out.push_back(first + i);
    }
    return out;
}

// The panel body is the text from the writePanel header up to the writeSound header, so it depends
// on that order. The sound body runs to the end of the file.
TEST(OutputRegistry, WritersFillExactlyItsIndicesInAscendingOrder) {
    const std::string source = sourceFile("src/frame/output_writer.cpp");
    const std::size_t panelBody = source.find("void writePanel(");
    const std::size_t soundBody = source.find("void writeSound(");
    ASSERT_NE(panelBody, std::string::npos);
    ASSERT_NE(soundBody, std::string::npos);
    EXPECT_EQ(writtenIndices(source.substr(panelBody, soundBody - panelBody), "panel"),
              registryIndices(OutputArray::panel));
    EXPECT_EQ(writtenIndices(source.substr(soundBody), "sound"),
              registryIndices(OutputArray::sound));
}

// A reference row: "| 100, 101, 102 | meaning | values |", "| 106 to 111 | ...".
struct DocRow {
    std::vector<int> indices;
    std::string meaning;
};

// Turns a markdown link into its visible text and drops backticks, so "[foo](bar) `x`" becomes
// "foo x" before comparison.
std::string withoutLinks(const std::string& text) {
    return std::regex_replace(
        std::regex_replace(text, std::regex(R"(\[([^\]]*)\]\([^)]*\))"), "$1"), std::regex("`"),
        "");
}

std::map<std::string, std::vector<DocRow>> outputReference() {
    std::map<std::string, std::vector<DocRow>> rows;
    std::istringstream doc(sourceFile("docs/panels-and-sounds.md"));
    // The index cell may hold only digits, commas, spaces and the letters of "to", which covers
    // both lists and ranges.
    const std::regex row(R"(^\| ([\d, to]+) \| (.*) \| (.*) \|$)");
    std::string section;
    for (std::string line; std::getline(doc, line);) {
        // Rows are filed under the latest "## " heading; rows before any heading land under an
        // empty section name.
        if (line.starts_with("## ")) section = line.substr(3);
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        DocRow r;
        r.meaning = withoutLinks(m[2]);
        const std::string idx = m[1];
        // "106 to 111" expands inclusively to six indices; otherwise each comma-separated piece is
        // parsed, with std::stoi skipping its leading space.
        if (const std::size_t to = idx.find(" to "); to != std::string::npos) {
            for (int i = std::stoi(idx.substr(0, to)); i <= std::stoi(idx.substr(to + 4)); ++i)
                r.indices.push_back(i);
        } else {
            std::istringstream list(idx);
            for (std::string n; std::getline(list, n, ',');) r.indices.push_back(std::stoi(n));
        }
        rows[section].push_back(r);
    }
    return rows;
}

// Each documented meaning must equal the registry's. The documented indices must match the
// registry in the same order with no extras or gaps.
TEST(OutputRegistry, ReferenceListsEveryIndexWithItsMeaning) {
    const auto rows = outputReference();
    for (const auto& [array, heading] :
         {std::pair{OutputArray::panel, "Panel"}, std::pair{OutputArray::sound, "Sounds"}}) {
        SCOPED_TRACE(heading);
        ASSERT_TRUE(rows.contains(heading));
        std::vector<int> documented;
        for (const DocRow& r : rows.at(heading)) {
            for (int i : r.indices) {
                documented.push_back(i);
                const OutputEntry* e = findOutput(array, i);
                // An undocumented or extra index still shows up because the full sequence
                // comparison follows.
                if (e == nullptr) continue;  // reported by the comparison below
                EXPECT_EQ(r.meaning, e->meaning) << "index " << i;
            }
        }
        EXPECT_EQ(documented, registryIndices(array));
    }
}

// The Keys table of the Ats.ini reference: "| Section | Key | Default | Range | Meaning |".
TEST(SettingsTable, ReferenceListsEveryKeyWithItsDefaultAndRange) {
    std::istringstream doc(sourceFile("docs/configuration.md"));
    // Captures section, key, a possibly negative default and the untrimmed range cell; the meaning
    // column is not checked.
    const std::regex row(R"(^\| (\w+) \| (\w+) \| (-?\d+) \|([^|]*)\|.*\|$)");
    std::map<std::string, std::pair<int, std::string>> documented;
    bool inKeys = false;
    for (std::string line; std::getline(doc, line);) {
        // Only rows under the exact "## Keys" heading count; any later heading switches collection
        // off.
        if (line.starts_with("## ")) inKeys = line == "## Keys";
        std::smatch m;
        if (inKeys && std::regex_match(line, m, row)) {
            std::string range = m[4];
            while (!range.empty() && range.back() == ' ') range.pop_back();
            while (!range.empty() && range.front() == ' ') range.erase(0, 1);
            documented[std::string(m[1]) + '.' + std::string(m[2])] = {std::stoi(m[3]), range};
        }
    }
    for (const Setting& s : settings()) {
        SCOPED_TRACE(s.name());
        ASSERT_TRUE(documented.contains(s.name()));
        EXPECT_EQ(documented[s.name()].first, s.defaultValue);
        // The file version has a fixed required value, so its range cell reads "must be N" instead
        // of the setting's range text.
        if (s.name() == "FileVersion.Value") {
            EXPECT_EQ(documented[s.name()].second,
                      "must be " + std::to_string(kExpectedFileVersion));
        } else {
            EXPECT_EQ(documented[s.name()].second, s.rangeText());
        }
        // Erasing matched keys leaves only rows that name no setting, which the final check
        // reports.
        documented.erase(s.name());
    }
    EXPECT_TRUE(documented.empty()) << documented.begin()->first << " is not a key of the table";
}

// The example file: every key in its section at its default, and a range rule in the comment
// just above the key.
TEST(SettingsTable, ExampleFileGivesEveryKeyItsDefaultAndRange) {
    const std::string text = sourceFile("examples/Ats.ini");
    const Profile example(text);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (const Setting& s : settings()) {
        SCOPED_TRACE(s.name());
        const ProfileEntry* e = example.find(s.section, s.key);
        ASSERT_NE(e, nullptr);
        const int value = s.name() == "FileVersion.Value" ? kExpectedFileVersion : s.defaultValue;
        // The fallback is value + 1, so a key that is missing or unreadable can never match the
        // expected value by accident.
        EXPECT_EQ(example.readInt(s.section, s.key, value + 1), value);
        if (!s.range) continue;
        // The comment lines right above the key's line.
        std::string comment;
        // The loop tests i before stepping it down, so it starts at the line above the key and
        // gathers consecutive ";" lines, prepending to keep file order.
        for (std::size_t i = e->line - 1; i-- > 0 && lines[i].starts_with(";");)
            comment = lines[i] + comment;
        // The range rule must appear in parentheses, for example "(0 to 1)" if that is the
        // setting's range text.
        EXPECT_NE(comment.find("(" + s.rangeText() + ")"), std::string::npos) << comment;
    }
    // Equal counts mean the example holds no keys beyond the settings table.
    EXPECT_EQ(example.entries().size(), settings().size());
}

}  // namespace
