// Cost of one Elapse: with the pattern ATS in charge, with every device at work, and the
// floor (the panel and sound writers alone) in the same run. x_floor is the frame's cost in
// floors; the target for the busiest frame is 4 or less.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "workload.h"

namespace {

using tovrin::perf::Scenario;
using tovrin::perf::Workload;

// Processor time of this thread in ns: like the CPU column, it leaves out the time other
// processes take while the benchmark waits.
double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

bool skipIfIdle(benchmark::State& state, const Workload& w, const char* when) {
    const auto idle = w.idleDevices();
    if (idle.empty()) return false;
    std::string message = std::string(scenarioName(w.scenario)) + ", " + when + ":";
    for (const auto& d : idle) message += " " + d + ";";
    state.SkipWithError(message.c_str());
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct FloorComparison {
    double floorNs;  // per frame
    double ratio;    // frame cost over floor
};

// Frames and floors in alternating batches on the same plug-in, so that a change of the
// machine's load or clock falls on both alike; the medians of the batches resist outliers.
FloorComparison compareWithFloor(Workload& w) {
    constexpr int kBatch = 1024;
    constexpr int kRounds = 64;
    std::vector<double> floors;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        const double t0 = threadCpuNs();
        for (int i = 0; i < kBatch; ++i) {
            tovrin::HandleCommand c = w.frame();
            benchmark::DoNotOptimize(c);
            benchmark::ClobberMemory();
        }
        const double t1 = threadCpuNs();
        for (int i = 0; i < kBatch; ++i) {
            w.writeOutputsOnly();
            benchmark::ClobberMemory();
        }
        const double t2 = threadCpuNs();
        floors.push_back((t2 - t1) / kBatch);
        ratios.push_back((t1 - t0) / (t2 - t1));
    }
    return {median(floors), median(ratios)};
}

void BM_Floor(benchmark::State& state) {
    Workload w(Scenario::Everything);
    if (skipIfIdle(state, w, "after set-up")) return;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library idiom
        w.writeOutputsOnly();
        benchmark::ClobberMemory();
    }
}

void elapse(benchmark::State& state, Scenario scenario) {
    Workload w(scenario);
    if (skipIfIdle(state, w, "after set-up")) return;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library idiom
        tovrin::HandleCommand c = w.frame();
        benchmark::DoNotOptimize(c);
        benchmark::ClobberMemory();
    }
    const FloorComparison f = compareWithFloor(w);
    if (skipIfIdle(state, w, "after the run")) return;
    state.counters["floor_ns"] = f.floorNs;
    state.counters["x_floor"] = f.ratio;
}

void BM_ElapsePatternAts(benchmark::State& state) { elapse(state, Scenario::PatternAts); }
void BM_ElapseEverything(benchmark::State& state) { elapse(state, Scenario::Everything); }

}  // namespace

BENCHMARK(BM_Floor);
BENCHMARK(BM_ElapsePatternAts);
BENCHMARK(BM_ElapseEverything);

BENCHMARK_MAIN();
