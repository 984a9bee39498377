// Route files: lines per second reading a generated CSV route of 10,000 lines spread over
// included files, and frames per second of a whole-route run through the built plug-in, as
// `tovrin-sim route` makes it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "route/route_reader.h"
#include "run/plugin_host.h"
#include "run/simulation.h"
#include "scenario/scenario.h"

namespace {

namespace fs = std::filesystem;

constexpr int kParts = 10;               // included files
constexpr int kLinesPerPart = 999;       // each; with the main file's lines, 10,000 in all
constexpr double kPartLength = 10000.0;  // m: a line every 10 m

// One included stretch of 10 km, at positions from 0 (its $Include offset places it): a
// section or signal every 100 m, beacons, limits, scenery the reader skips, and a station.
std::string part(int index) {
    std::string s;
    int lines = 0;
    auto add = [&](const std::string& line) {
        s += line + "\n";
        ++lines;
    };
    add("; stretch " + std::to_string(index));
    add(".Sta Station" + std::to_string(index) + ";;;0;B;0;0;;20");
    for (int m = 0; lines < kLinesPerPart; m += 10) {
        const std::string at = std::to_string(m) + ", ";
        if (m == 200) {
            add(at + ".Stop 1;5;5;0");
        } else if (m % 500 == 0 && m > 0) {
            add(at + ".Signal 4;;-3;-1");
        } else if (m % 100 == 0) {
            add(at + ".Beacon 31;-1;1;0");
        } else if (m % 250 == 0) {
            add(at + ".Limit " + std::to_string(60 + (m / 250 % 3) * 10));
        } else if (m % 30 == 0) {
            add(at + ".Section 0;2;4");
        } else {
            add(at + ".Rail 1;3.8;0, .FreeObj 0;2;-4;0");
        }
    }
    return s;
}

// The main file and its parts in a folder of their own for the benchmark's life.
class GeneratedRoute {
  public:
    GeneratedRoute()
        : dir_(fs::temp_directory_path() / ("tovrin-route-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        std::ofstream main(dir_ / "line.csv");
        main << "Route.Comment generated line\nRoute.StartTime 10.0000\nWith Track\n";
        lines_ = 3;
        for (int i = 0; i < kParts; ++i) {
            std::ofstream(dir_ / ("part" + std::to_string(i) + ".csv")) << part(i);
            main << "$Include(part" << i << ".csv:" << i * kPartLength << ")\n";
            lines_ += kLinesPerPart + 1;
        }
    }
    ~GeneratedRoute() { fs::remove_all(dir_); }
    std::string path() const { return (dir_ / "line.csv").string(); }
    int lines() const { return lines_; }

  private:
    fs::path dir_;
    int lines_ = 0;
};

void BM_ReadRoute(benchmark::State& state) {
    const GeneratedRoute route;
    std::int64_t lines = 0;
    for (auto _ : state) {
        const tovrin::route::RouteModel model = tovrin::route::readRoute(route.path());
        if (model.refused()) state.SkipWithError("the generated route is refused");
        benchmark::DoNotOptimize(model.sections.size());
        lines += route.lines();
    }
    state.counters["lines"] = route.lines();
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadRoute)->Unit(benchmark::kMillisecond);

void BM_WholeRouteRun(benchmark::State& state) {
    const GeneratedRoute route;
    tovrin::sim::RouteRunRequest request;
    request.route.path = route.path();
    request.route.file = request.route.path;
    const tovrin::sim::Scenario scenario = tovrin::sim::routeRunScenario(request);
    tovrin::sim::InstalledLibrary library(TOVRIN_PLUGIN_PATH, scenario.atsIni);
    tovrin::sim::SimOptions options;
    options.keepSamples = false;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const tovrin::sim::RunResult r = tovrin::sim::simulate(scenario, library.plugin(), options);
        if (r.endReason != "stopped at the last station")
            state.SkipWithError(("the run did not reach the end: " + r.endReason).c_str());
        frames += r.frames;
        benchmark::DoNotOptimize(r.distance);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames_per_run"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeRouteRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
