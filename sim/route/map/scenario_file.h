// The scenario file of a map route: which map to load (one of several, weighted, drawn with
// the run's seed), the vehicle it names and its title.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "route/map/map_files.h"

namespace tovrin::route::map {

struct WeightedPath {
    std::string path;  // as written, relative to the scenario's folder
    double weight = 1.0;
    SourcePlace place;
};

struct ScenarioFile {
    std::vector<WeightedPath> routes;
    std::vector<WeightedPath> vehicles;
    std::string title;
    std::string routeTitle;
};

// Reads the key-value lines after the header. Problems go to diags.
ScenarioFile readScenarioFile(const TextFile& file, std::vector<Diagnostic>& diags);

// The entry a draw r in [0, total weight) takes: the last whose running start is at or below
// r, so that an entry of weight 0 is never taken. nullopt when every weight is 0.
std::optional<std::size_t> chooseWeighted(const std::vector<WeightedPath>& entries, double r);

}  // namespace tovrin::route::map
