// Frames per second of the scenario simulator on an hour's drive through the built plug-in:
// the host loop, the train model, the bookkeeping of the summary and the plug-in's Elapse.
#include <benchmark/benchmark.h>

#include <string>

#include "long_drive.h"
#include "run/plugin_host.h"
#include "run/simulation.h"
#include "scenario/scenario.h"

namespace {

void BM_LongDrive(benchmark::State& state) {
    const tovrin::sim::Scenario scenario =
        tovrin::sim::parseScenario(tovrin::bench::longDrive(), "long-drive.toml");
    tovrin::sim::InstalledLibrary library(TOVRIN_PLUGIN_PATH, scenario.atsIni);
    tovrin::sim::SimOptions options;
    options.keepSamples = false;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        // Each pass is a fresh run of the plug-in, as after the host's Initialize.
        const tovrin::sim::RunResult r = tovrin::sim::simulate(scenario, library.plugin(), options);
        frames += r.frames;
        benchmark::DoNotOptimize(r.distance);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames_per_run"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LongDrive)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
