// What the summary and the report's charts keep of a run's frames: the top speed, samples of
// speed, commands, handles and the limit the cab shows, and the timelines of the chosen
// panel and sound entries.
#pragma once

#include <cstdint>
#include <vector>

#include "run/event_log.h"
#include "run/host_calls.h"
#include "run/run_result.h"

namespace tovrin::sim {

class FrameRecorder {
  public:
    // keepSamples: samples and timelines for the charts at all. sampleStride: every how many
    // frames the speed is sampled between changes. lampPanels, sounds: the panel and sound
    // entries of the timeline.
    FrameRecorder(bool keepSamples, std::uint64_t sampleStride, std::vector<int> lampPanels,
                  std::vector<int> sounds = {});

    // After a frame's Elapse.
    void record(const Moment& now, const HandleCommand& command, const HostCalls& host);

    // At the end of the run: the last frame sampled, the values and sounds still on closed
    // at its time; the top speed, the samples and the spans (by start time) go into result.
    void finish(const Moment& end, RunResult& result);

  private:
    void recordTimelines(const Moment& now, const HostCalls& host);

    // A chosen sound's state: the loop or the run of one-shot starts under way.
    struct SoundState {
        int sound;
        std::int32_t loopStart = -1;
        std::int32_t onceStart = -1;
    };

    bool keepSamples_;
    std::uint64_t sampleStride_;
    bool topSet_ = false;
    double topSpeed_ = 0.0;
    double topSpeedLocation_ = 0.0;
    std::vector<FrameSample> samples_;
    std::uint64_t lastSampleFrame_ = 0;
    FrameSample lastSample_{};
    std::int32_t previousMs_ = 0;  // the frame before, for spans that end in it
    std::vector<int> lampPanels_;
    std::vector<int> lampValue_;
    std::vector<std::int32_t> lampStart_;
    std::vector<LampSpan> lampSpans_;
    std::vector<int> soundIndices_;
    std::vector<SoundState> sounds_;
    std::vector<SoundSpan> soundSpans_;
};

}  // namespace tovrin::sim
