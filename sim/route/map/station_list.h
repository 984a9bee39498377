// Station lists of map routes: the comma-separated rows a Station.Load names, one station
// per row with its times, stop duration and departure-signal flag.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "route/map/map_files.h"

namespace tovrin::route::map {

struct StationRow {
    std::string key;  // lower case
    std::string name;
    std::optional<double> arrival;    // s since midnight
    std::optional<double> departure;  // s since midnight; the passing time at a pass station
    bool pass = false;                // arrival "p"
    bool terminal = false;            // departure "t"
    double stoppageTime = 15.0;       // s, at least 5
    std::optional<double> defaultTime;
    bool holdsDeparture = false;  // signalFlag 1
    SourcePlace place;
};

// The cells of a list file's rows after the header, as the host cuts them: a line trimmed
// and stripped of enclosing '"', cut at the first '#' and then at the first "//" (even in
// quotes), trailing commas dropped, split at every ',' and each cell trimmed of spaces and
// quotes. Empty rows are left out. line: the row's line number in the file.
struct ListRow {
    int line = 0;
    std::vector<std::string> cells;
};
std::vector<ListRow> splitListRows(std::string_view text, std::size_t bodyStart);

// Reads a station list into table (keys lower case; a later row or load wins, with a
// warning). false after an error in diags.
bool readStationList(const TextFile& file, std::map<std::string, StationRow>& table,
                     std::vector<Diagnostic>& diags);

}  // namespace tovrin::route::map
