// Scenarios per second of tovrin-sim's parallel runner: 64 one-hour drives through the built
// plug-in on all cores, each with its own copy of the library, as `tovrin-sim DIR` runs them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "long_drive.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScenarios = 64;

// The scenario files, in a folder of their own for the run's life.
class ScenarioFolder {
  public:
    ScenarioFolder()
        : dir_(fs::temp_directory_path() / ("tovrin-batch-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        const std::string text = tovrin::bench::longDrive();
        for (int i = 0; i < kScenarios; ++i) {
            const fs::path p = dir_ / ("drive" + std::to_string(100 + i) + ".toml");
            std::ofstream(p) << text;
            paths_.push_back(p.string());
        }
    }
    ~ScenarioFolder() { fs::remove_all(dir_); }
    const std::vector<std::string>& paths() const { return paths_; }

  private:
    fs::path dir_;
    std::vector<std::string> paths_;
};

void BM_ParallelScenarios(benchmark::State& state) {
    const ScenarioFolder folder;
    tovrin::sim::BatchOptions options;
    options.pluginPath = TOVRIN_PLUGIN_PATH;
    options.jobs = static_cast<unsigned>(state.range(0));
    options.quiet = true;
    std::FILE* devNull = std::fopen("/dev/null", "w");
    std::int64_t scenarios = 0;
    for (auto _ : state) {
        const int status = tovrin::sim::runBatch(folder.paths(), options, devNull, devNull);
        // 3: some drives stop outside a tolerance, which the verdict may say; 1 or 2 did not run.
        if (status != 0 && status != 3) state.SkipWithError("a scenario did not run");
        scenarios += kScenarios;
    }
    std::fclose(devNull);
    state.counters["scenarios_per_second"] =
        benchmark::Counter(static_cast<double>(scenarios), benchmark::Counter::kIsRate);
    state.counters["jobs"] = static_cast<double>(options.jobs);
}
// One job, and one per core.
BENCHMARK(BM_ParallelScenarios)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
