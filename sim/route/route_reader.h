// Reading a route file of any format the simulator knows into the route model: the host's
// older CSV and RW route files, and its newer map files (or the scenario file naming one),
// told apart by the header and the file name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "route/route_model.h"
#include "route/route_random.h"

namespace tovrin::route {

struct ReadOptions {
    std::uint64_t seed = kDefaultSeed;    // for $Rnd, weighted includes and rand()
    std::optional<std::string> encoding;  // decode every file so instead of guessing
    bool rainBeacons = false;             // the host's rain beacons (older formats)
    // Map files: a held departure signal clears the station's stop duration before its
    // departure time (the rule the station lists' column notes give) instead of 15 s before.
    bool holdLeadFromList = false;
    // Map files: a beacon's section index counts every section at the beacon's distance,
    // also one written after it, instead of only those written before it.
    bool beaconCountsLaterSections = false;
    // Map files: which of a scenario's Route entries to load (from 0) instead of a draw.
    std::optional<int> mapChoice;
};

// Reads the route a path names. Never throws for what a file holds: errors and warnings go to
// the model's diagnostics (an unreadable main file is an error there too).
RouteModel readRoute(const std::string& path, const ReadOptions& options = {});

// The older formats: CSV, or RW when the name ends in ".rw" (any case).
RouteModel readCsvRwRoute(const std::string& path, const ReadOptions& options);

// The newer format: a map file, or a scenario file naming one.
RouteModel readMapRoute(const std::string& path, const ReadOptions& options);

}  // namespace tovrin::route
