// Runs the steady frames of a scenario (or the floor) in one function of its own, so that
// valgrind --tool=callgrind --toggle-collect can count the instructions of exactly those
// frames. scripts/callgrind-frame runs it and divides by the number of frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "workload.h"

using tovrin::perf::Scenario;
using tovrin::perf::Workload;

// Not inlined and not static: callgrind finds it by name.
__attribute__((noinline)) int tovrinMeasuredFrames(Workload& w, int frames, bool floorOnly) {
    int sum = 0;
    for (int i = 0; i < frames; ++i) {
        if (floorOnly) {
            w.writeOutputsOnly();
        } else {
            sum += w.frame().brake;
        }
    }
    return sum;
}

namespace {

bool allAtWork(const Workload& w, const char* when) {
    const auto idle = w.idleDevices();
    if (idle.empty()) return true;
    std::fprintf(stderr, "%s, %s:", scenarioName(w.scenario), when);
    for (const auto& d : idle) std::fprintf(stderr, " %s;", d.c_str());
    std::fprintf(stderr, "\n");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s everything|pattern-ats|floor [frames]\n", argv[0]);
        return 2;
    }
    const bool floorOnly = std::strcmp(argv[1], "floor") == 0;
    Scenario scenario = Scenario::Everything;
    if (std::strcmp(argv[1], "pattern-ats") == 0) {
        scenario = Scenario::PatternAts;
    } else if (!floorOnly && std::strcmp(argv[1], "everything") != 0) {
        std::fprintf(stderr, "unknown scenario %s\n", argv[1]);
        return 2;
    }
    const int frames = argc == 3 ? std::atoi(argv[2]) : 8192;
    if (frames <= 0) {
        std::fprintf(stderr, "frames must be a positive number\n");
        return 2;
    }
    Workload w(scenario);
    if (!allAtWork(w, "after set-up")) return 1;
    const int sum = tovrinMeasuredFrames(w, frames, floorOnly);
    if (!allAtWork(w, "after the run")) return 1;
    std::printf("%d frames (%d)\n", frames, sum);
    return 0;
}
