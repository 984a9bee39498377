// What the summary and the report's charts keep of a run's frames: the top speed, samples of
// speed, commands and handles, and the timeline of the chosen panel entries.
#pragma once

#include <cstdint>
#include <vector>

#include "run/event_log.h"
#include "run/host_calls.h"
#include "run/run_result.h"

namespace tovrin::sim {

class FrameRecorder {
  public:
    // keepSamples: samples for the charts at all. sampleStride: every how many frames the
    // speed is sampled between changes. lampPanels: the panel entries of the timeline.
    FrameRecorder(bool keepSamples, std::uint64_t sampleStride, std::vector<int> lampPanels);

    // After a frame's Elapse.
    void record(const Moment& now, const HandleCommand& command, const HostCalls& host);

    // At the end of the run: the last frame sampled, the lamps still lit closed at its time;
    // the top speed, the samples and the lamp spans (by start time) go into result.
    void finish(const Moment& end, RunResult& result);

  private:
    bool keepSamples_;
    std::uint64_t sampleStride_;
    double topSpeed_ = 0.0;
    double topSpeedLocation_ = 0.0;
    std::vector<FrameSample> samples_;
    std::uint64_t lastSampleFrame_ = 0;
    FrameSample lastSample_{};
    std::vector<int> lampPanels_;
    std::vector<int> lampValue_;
    std::vector<std::int32_t> lampStart_;
    std::vector<LampSpan> lampSpans_;
};

}  // namespace tovrin::sim
