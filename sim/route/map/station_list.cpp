// Station list rows, cut as the host cuts them, and their columns read into station rows.
#include "route/map/station_list.h"

#include <charconv>

#include "route/source_text.h"

namespace tovrin::route::map {
namespace {

// Strips only spaces and tabs from both ends.
std::string_view trimAll(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Removes any run of ' or " at either end, balanced or not, and the spaces inside them; the text
// 'abc" gives abc.
std::string_view trimQuotes(std::string_view s) {
    s = trimAll(s);
    while (!s.empty() && (s.front() == '\'' || s.front() == '"')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == '\'' || s.back() == '"')) s.remove_suffix(1);
    return trimAll(s);
}

// Accepts only text that from_chars reads in full, so "12s" or a leading '+' gives nullopt.
std::optional<double> parseNumber(std::string_view s) {
    s = trimAll(s);
    if (s.empty()) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::vector<ListRow> splitListRows(std::string_view text, std::size_t bodyStart) {
    std::vector<ListRow> rows;
    const auto lines = splitLines(text.substr(bodyStart));
    int number = 1;  // the header's
    for (std::string_view line : lines) {
        ++number;
        line = trimAll(line);
        // A row wrapped whole in double quotes loses them before comments are cut.
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        line = line.substr(0, line.find('#'));
        line = line.substr(0, line.find("//"));
        line = trimAll(line);
        // Trailing commas go, so "a,b,," has two cells, while inner empty cells stay: "a,,b" has
        // three.
        while (!line.empty() && (line.back() == ',' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty()) continue;
        ListRow row;
        row.line = number;
        std::size_t b = 0;
        // A line without a comma still gives one cell.
        while (true) {
            const std::size_t comma = line.find(',', b);
            row.cells.emplace_back(
                trimQuotes(line.substr(b, comma == std::string_view::npos ? comma : comma - b)));
            if (comma == std::string_view::npos) break;
            b = comma + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool readStationList(const TextFile& file, std::map<std::string, StationRow>& table,
                     std::vector<Diagnostic>& diags) {
    bool ok = true;
    for (const ListRow& row : splitListRows(file.text, file.bodyStart)) {
        // Columns past the row's end read as empty, so short rows take the defaults.
        auto cell = [&](std::size_t i) -> std::string_view {
            return i < row.cells.size() ? std::string_view(row.cells[i]) : std::string_view();
        };
        const SourcePlace place{file.shown, row.line, 1};
        std::string command;
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            command += (i ? ", " : "") + row.cells[i];
        // Keeps messages short: 77 characters plus "..." is 80.
        if (command.size() > 80) command = command.substr(0, 77) + "...";
        StationRow s;
        s.key = lowerAscii(cell(0));
        s.name = std::string(cell(1));
        s.place = place;
        // Only a warning, so a skipped row leaves ok unchanged.
        if (s.key.empty() || s.name.empty()) {
            addWarning(diags, "station-row-skipped", place, command,
                       "a station row needs a key and a name; the row is skipped");
            continue;
        }
        // A time the host cannot read means "no time" there; refused, as the author surely
        // meant one.
        auto time = [&](std::string_view text, const char* what) -> std::optional<double> {
            // An empty column means no time and gives no message; an unreadable one is an error
            // that clears ok, yet the row is still stored with that time empty.
            if (text.empty()) return std::nullopt;
            const auto t = parseClock(text);
            if (!t) {
                addError(diags, "time-invalid", place, command,
                         std::string("the ") + what + " \"" + std::string(text) +
                             "\" is not a time: write hh:mm:ss or a number of seconds");
                ok = false;
            }
            return t;
        };
        const std::string arrival = lowerAscii(cell(2));
        // Compared in lower case, so "P" works too; a pass row has no arrival but still reads its
        // departure column.
        if (arrival == "p")
            s.pass = true;
        else
            s.arrival = time(cell(2), "arrival time");
        const std::string departure = lowerAscii(cell(3));
        // Likewise "T" marks a terminal, which then has no departure time.
        if (departure == "t")
            s.terminal = true;
        else
            s.departure = time(cell(3), "departure time");
        // An empty column keeps 15 s; a value under 5, such as 3, becomes 5; unreadable text keeps
        // 15 s with a warning.
        if (!cell(4).empty()) {
            if (const auto v = parseNumber(cell(4)))
                s.stoppageTime = *v < 5.0 ? 5.0 : *v;
            else
                addWarning(diags, "station-stop-time", place, command,
                           "the stop duration \"" + std::string(cell(4)) +
                               "\" is not a number; 15 s is used");
        }
        s.defaultTime = time(cell(5), "default time");
        // Only a number equal to 1, as "1" or "1.0", sets the flag; other or unreadable text
        // leaves it false.
        if (const auto flag = parseNumber(cell(6))) s.holdsDeparture = *flag == 1.0;
        // The table may already hold rows from an earlier list, so the warning names the first
        // place and the later row then replaces it.
        if (const auto it = table.find(s.key); it != table.end())
            addWarning(diags, "station-key-repeated", place, command,
                       "the key \"" + s.key + "\" was already given (" + it->second.place.file +
                           ":" + std::to_string(it->second.place.line) + "); this row replaces it");
        table[s.key] = std::move(s);
    }
    return ok;
}

}  // namespace tovrin::route::map
