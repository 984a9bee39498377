// Scenario files: "Key = value" lines, comments after '#' or ';', weighted path lists.
#include "route/map/scenario_file.h"

#include <charconv>

#include "route/source_text.h"

namespace tovrin::route::map {
namespace {

// Splits value at every '|'; each item is "path" or "path * weight", and a missing weight keeps
// the default of 1. "a.csv * 2 | b.csv" gives {a.csv, 2} and {b.csv, 1}.
std::vector<WeightedPath> pathList(std::string_view value, const SourcePlace& place,
                                   std::vector<Diagnostic>& diags) {
    std::vector<WeightedPath> out;
    std::size_t b = 0;
    while (b <= value.size()) {
        const std::size_t bar = value.find('|', b);
        const std::string_view item =
            value.substr(b, bar == std::string_view::npos ? std::string_view::npos : bar - b);
        // Past the last '|', b jumps beyond the end, so the loop (which runs while b <= size)
        // reads the final piece once and then stops.
        b = bar == std::string_view::npos ? value.size() + 1 : bar + 1;
        WeightedPath p;
        p.place = place;
        const std::size_t star = item.find('*');
        p.path = std::string(trimSpaces(item.substr(0, star)));
        if (star != std::string_view::npos) {
            const std::string_view w = trimSpaces(item.substr(star + 1));
            double v = 0;
            const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
            // Empty text, trailing characters as in "2x", or a negative value all fall back to 1
            // with a warning.
            if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size() || v < 0) {
                addWarning(diags, "scenario-weight", place, std::string(trimSpaces(item)),
                           "the weight \"" + std::string(w) + "\" is not a number; 1 is used");
                v = 1;
            }
            p.weight = v;
        }
        // Items without a path, like the empty piece after a trailing '|', are dropped without a
        // message.
        if (!p.path.empty()) out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

ScenarioFile readScenarioFile(const TextFile& file, std::vector<Diagnostic>& diags) {
    ScenarioFile s;
    // Starts at the header's line, so the first body line is numbered 2.
    int number = 1;
    for (std::string_view line : splitLines(std::string_view(file.text).substr(file.bodyStart))) {
        ++number;
        // Comments start at any '#' or ';', even one inside a value.
        line = line.substr(0, line.find_first_of("#;"));
        line = trimSpaces(line);
        if (line.empty()) continue;
        const SourcePlace place{file.shown, number, 1};
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            addWarning(diags, "scenario-line", place, std::string(line),
                       "a scenario line is \"Key = value\"; this one is skipped");
            continue;
        }
        // Keys ignore case; unknown keys are skipped without a warning, and repeated Route or
        // Vehicle lines add to their lists.
        const std::string key = lowerAscii(trimSpaces(line.substr(0, eq)));
        const std::string_view value = trimSpaces(line.substr(eq + 1));
        if (key == "route") {
            auto list = pathList(value, place, diags);
            s.routes.insert(s.routes.end(), list.begin(), list.end());
        } else if (key == "vehicle") {
            auto list = pathList(value, place, diags);
            s.vehicles.insert(s.vehicles.end(), list.begin(), list.end());
        } else if (key == "title") {
            s.title = std::string(value);
        } else if (key == "routetitle") {
            s.routeTitle = std::string(value);
        }
    }
    return s;
}

// Keeps the last positive-weight entry whose running start is at or below r. Weights {2, 0, 3}
// give starts 0, 2, 2, so r = 1 picks 0 and r = 2.5 picks 2; a negative r picks none.
std::optional<std::size_t> chooseWeighted(const std::vector<WeightedPath>& entries, double r) {
    double total = 0;
    for (const WeightedPath& e : entries) total += e.weight;
    if (total <= 0) return std::nullopt;
    std::optional<std::size_t> chosen;
    double start = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (start <= r && entries[i].weight > 0) chosen = i;
        start += entries[i].weight;
    }
    return chosen;
}

}  // namespace tovrin::route::map
