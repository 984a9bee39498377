// Cost of one Elapse: with the pattern ATS in charge, with every device at work, and the
// floor (the panel and sound writers alone) in the same run. x_floor is the frame's cost in
// floors; the target for the busiest frame is 4 or less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "workload.h"

namespace {

using tovrin::perf::Scenario;
using tovrin::perf::Workload;
// Processor time of this process in ns: like the CPU column, it leaves out the time other
// processes take while the benchmark waits, so the ratio holds on a busy machine.
double cpuNs() { return static_cast<double>(std::clock()) * (1e9 / CLOCKS_PER_SEC); }

// Floor per frame in CPU ns, from the last run of BM_Floor; 0 until it has run.
double floorNs = 0.0;

bool skipIfIdle(benchmark::State& state, const Workload& w, const char* when) {
    const auto idle = w.idleDevices();
    if (idle.empty()) return false;
    std::string message = std::string(scenarioName(w.scenario)) + ", " + when + ":";
    for (const auto& d : idle) message += " " + d + ";";
    state.SkipWithError(message.c_str());
    return true;
}

double nsPerIteration(double ns, benchmark::IterationCount n) {
    return ns / static_cast<double>(n);
}

// When the floor benchmark was filtered out: the best of a few timed rounds.
double measureFloor() {
    Workload w(Scenario::Everything);
    constexpr int kFrames = 200000;
    double best = 0.0;
    for (int round = 0; round < 5; ++round) {
        const double t0 = cpuNs();
        for (int i = 0; i < kFrames; ++i) {
            w.writeOutputsOnly();
            benchmark::ClobberMemory();
        }
        const double ns = nsPerIteration(cpuNs() - t0, kFrames);
        best = round == 0 ? ns : std::min(best, ns);
    }
    return best;
}

void BM_Floor(benchmark::State& state) {
    Workload w(Scenario::Everything);
    if (skipIfIdle(state, w, "after set-up")) return;
    const double t0 = cpuNs();
    for (auto _ : state) {
        w.writeOutputsOnly();
        benchmark::ClobberMemory();
    }
    floorNs = nsPerIteration(cpuNs() - t0, state.iterations());
}

void elapse(benchmark::State& state, Scenario scenario) {
    Workload w(scenario);
    if (skipIfIdle(state, w, "after set-up")) return;
    const double t0 = cpuNs();
    for (auto _ : state) {
        tovrin::HandleCommand c = w.frame();
        benchmark::DoNotOptimize(c);
        benchmark::ClobberMemory();
    }
    const double ns = nsPerIteration(cpuNs() - t0, state.iterations());
    if (skipIfIdle(state, w, "after the run")) return;
    if (floorNs <= 0.0) floorNs = measureFloor();
    state.counters["floor_ns"] = floorNs;
    state.counters["x_floor"] = ns / floorNs;
}

void BM_ElapsePatternAts(benchmark::State& state) { elapse(state, Scenario::PatternAts); }
void BM_ElapseEverything(benchmark::State& state) { elapse(state, Scenario::Everything); }

}  // namespace

// Registration order is run order: the floor first, so the others compare with it.
BENCHMARK(BM_Floor);
BENCHMARK(BM_ElapsePatternAts);
BENCHMARK(BM_ElapseEverything);

BENCHMARK_MAIN();
