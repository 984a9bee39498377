// Frames per second of the scenario simulator on an hour's drive through the built plug-in:
// the host loop, the train model, the bookkeeping of the summary and the plug-in's Elapse.
#include <benchmark/benchmark.h>

#include <string>

#include "run/plugin_host.h"
#include "run/simulation.h"
#include "scenario/scenario.h"

namespace {

// An hour on a 60 km line: a station every 3 km, signals every 500 m, a speed restriction
// and its release every kilometre, the automatic driver at 80 km/h.
std::string longDrive() {
    std::string s = R"(
title = "long drive"
[run]
duration = 3600
fps = 60
[train]
brake_notches = 8
power_notches = 5
cars = 10
[start]
brake = "emergency"
[auto_driver]
speed = 80
)";
    for (int km = 0; km <= 60; km += 3) {
        s += "[[station]]\nlocation = " + std::to_string(km * 1000) + "\ndwell = 20\n";
    }
    for (int m = 500; m <= 60000; m += 500) {
        s += "[[signal]]\nlocation = " + std::to_string(m) + "\naspect = 4\n";
    }
    for (int m = 1000; m <= 60000; m += 1000) {
        s += "[[beacon]]\nlocation = " + std::to_string(m) +
             "\ntype = 4\noptional = " + std::to_string((m - 50) * 100 + 18) + "\n";
        s += "[[beacon]]\nlocation = " + std::to_string(m + 600) +
             "\ntype = 4\noptional = " + std::to_string((m + 590) * 100) + "\n";
    }
    return s;
}

void BM_LongDrive(benchmark::State& state) {
    const tovrin::sim::Scenario scenario =
        tovrin::sim::parseScenario(longDrive(), "long-drive.toml");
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
