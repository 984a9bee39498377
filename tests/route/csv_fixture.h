// Small CSV and RW routes written by the reader's tests into a fresh folder, read back with
// readCsvRwRoute, and ways to find what was read and reported.
#pragma once

#include <string>
#include <vector>

#include "route_fixture.h"

namespace tovrin::route {

class CsvFolder : public RouteFolder {
  public:
    CsvFolder() : RouteFolder("csv") {}

    RouteModel read(const std::string& name, const std::string& text,
                    const ReadOptions& options = {}) const {
        return readCsvRwRoute(write(name, text), options);
    }
};

// A stopping station with one stop point, so that a test route can start.
inline const char* kCsvStation = "0,Track.Sta A;;10.0030\n10,Track.Stop\n";

// The beacons written by the route (not by the host), as "type@position".
inline std::vector<std::string> routeBeacons(const RouteModel& m) {
    std::vector<std::string> out;
    for (const Beacon& b : m.beacons) {
        if (b.hostAdded) continue;
        std::string pos = std::to_string(b.position);
        pos.erase(pos.find_last_not_of('0') + 1);
        if (pos.back() == '.') pos.pop_back();
        out.push_back(std::to_string(b.type) + "@" + pos);
    }
    return out;
}

}  // namespace tovrin::route
