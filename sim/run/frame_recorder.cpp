#include "run/frame_recorder.h"

#include <algorithm>
#include <cmath>

namespace tovrin::sim {

FrameRecorder::FrameRecorder(bool keepSamples, std::uint64_t sampleStride,
                             std::vector<int> lampPanels)
    : keepSamples_(keepSamples),
      sampleStride_(sampleStride),
      lampPanels_(std::move(lampPanels)),
      lampValue_(lampPanels_.size(), 0),
      lampStart_(lampPanels_.size(), 0) {}

void FrameRecorder::record(const Moment& now, const HandleCommand& command, const HostCalls& host) {
    const double speed = now.speed;
    if (std::fabs(speed) > topSpeed_) {
        topSpeed_ = std::fabs(speed);
        topSpeedLocation_ = now.location;
    }
    if (keepSamples_) {
        const FrameSample sample{
            now.timeMs,
            now.location,
            static_cast<float>(speed),
            static_cast<std::int16_t>(std::clamp(command.brake, -32768, 32767)),
            static_cast<std::int16_t>(std::clamp(command.power, -32768, 32767)),
            static_cast<std::int16_t>(host.brake()),
            static_cast<std::int16_t>(host.power())};
        // Every change of a command or handle, and the speed at a stride that keeps a long
        // run to some tens of thousands of samples.
        const bool changed = samples_.empty() || samples_.back().brake != sample.brake ||
                             samples_.back().power != sample.power ||
                             samples_.back().brakeHandle != sample.brakeHandle ||
                             samples_.back().powerHandle != sample.powerHandle;
        if (changed || now.frame % sampleStride_ == 0) {
            samples_.push_back(sample);
            lastSampleFrame_ = now.frame;
        }
        lastSample_ = sample;
    }

    for (std::size_t i = 0; i < lampPanels_.size(); ++i) {
        const int v = host.panel()[static_cast<std::size_t>(lampPanels_[i])];
        if (v == lampValue_[i]) continue;
        if (lampValue_[i] != 0)
            lampSpans_.push_back({lampPanels_[i], lampValue_[i], lampStart_[i], now.timeMs});
        lampValue_[i] = v;
        lampStart_[i] = now.timeMs;
    }
}

void FrameRecorder::finish(const Moment& end, RunResult& result) {
    if (keepSamples_ && lastSampleFrame_ != end.frame) samples_.push_back(lastSample_);
    for (std::size_t i = 0; i < lampPanels_.size(); ++i) {
        if (lampValue_[i] != 0)
            lampSpans_.push_back({lampPanels_[i], lampValue_[i], lampStart_[i], end.timeMs});
    }
    std::stable_sort(lampSpans_.begin(), lampSpans_.end(),
                     [](const LampSpan& a, const LampSpan& b) { return a.startMs < b.startMs; });
    result.topSpeed = topSpeed_;
    result.topSpeedLocation = topSpeedLocation_;
    result.samples = std::move(samples_);
    result.lampSpans = std::move(lampSpans_);
}

}  // namespace tovrin::sim
