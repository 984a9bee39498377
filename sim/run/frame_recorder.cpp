#include "run/frame_recorder.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tovrin::sim {
namespace {

constexpr int kNoValueYet = INT_MIN;

// The ATC limit the cab shows, in 0.1 km/h: the stop pattern's figure (panel 197), else the
// lit limit lamp (200 + i for i x 5 km/h); -1 while neither shows one.
std::int16_t shownLimit(const std::array<int, 256>& panel) {
    if (panel[197] != 0) return static_cast<std::int16_t>(std::clamp(panel[197], 0, 32767));
    for (int i = 0; i <= 18; ++i) {
        if (panel[static_cast<std::size_t>(200 + i)] != 0) return static_cast<std::int16_t>(i * 50);
    }
    return -1;
}

}  // namespace

FrameRecorder::FrameRecorder(bool keepSamples, std::uint64_t sampleStride,
                             std::vector<int> lampPanels, std::vector<int> sounds)
    : keepSamples_(keepSamples),
      sampleStride_(sampleStride),
      lampPanels_(std::move(lampPanels)),
      lampValue_(lampPanels_.size(), kNoValueYet),
      lampStart_(lampPanels_.size(), 0),
      soundIndices_(std::move(sounds)) {
    for (int s : soundIndices_) sounds_.push_back({s});
}

void FrameRecorder::record(const Moment& now, const HandleCommand& command, const HostCalls& host) {
    const double speed = now.speed;
    // The first frame sets the top speed's place even at a stand.
    if (!topSet_ || std::fabs(speed) > topSpeed_) {
        topSet_ = true;
        topSpeed_ = std::fabs(speed);
        topSpeedLocation_ = now.location;
    }
    if (!keepSamples_) return;
    const FrameSample sample{now.timeMs,
                             now.location,
                             static_cast<float>(speed),
                             static_cast<std::int16_t>(std::clamp(command.brake, -32768, 32767)),
                             static_cast<std::int16_t>(std::clamp(command.power, -32768, 32767)),
                             static_cast<std::int16_t>(host.brake()),
                             static_cast<std::int16_t>(host.power()),
                             shownLimit(host.panel())};
    // Every change of a command, a handle or the limit, and the speed at a stride that keeps
    // a long run to some tens of thousands of samples.
    const bool changed = samples_.empty() || samples_.back().brake != sample.brake ||
                         samples_.back().power != sample.power ||
                         samples_.back().brakeHandle != sample.brakeHandle ||
                         samples_.back().powerHandle != sample.powerHandle ||
                         samples_.back().limit != sample.limit;
    if (changed || now.frame % sampleStride_ == 0) {
        samples_.push_back(sample);
        lastSampleFrame_ = now.frame;
    }
    lastSample_ = sample;
    recordTimelines(now, host);
    previousMs_ = now.timeMs;
}

void FrameRecorder::recordTimelines(const Moment& now, const HostCalls& host) {
    for (std::size_t i = 0; i < lampPanels_.size(); ++i) {
        const int v = host.panel()[static_cast<std::size_t>(lampPanels_[i])];
        if (v == lampValue_[i]) continue;
        if (lampValue_[i] != kNoValueYet)
            lampSpans_.push_back({lampPanels_[i], lampValue_[i], lampStart_[i], now.timeMs});
        lampValue_[i] = v;
        lampStart_[i] = now.timeMs;
    }
    // Sound commands: 0 loops until a stop (-10000) or a start once, 2 leaves the sound as it
    // is, 1 starts it once (a run of 1s restarts it in every frame).
    for (SoundState& s : sounds_) {
        const int v = host.sound()[static_cast<std::size_t>(s.sound)];
        if (v != 1 && s.onceStart >= 0) {
            soundSpans_.push_back({s.sound, false, s.onceStart, previousMs_});
            s.onceStart = -1;
        }
        if (v == 0) {
            if (s.loopStart < 0) s.loopStart = now.timeMs;
        } else if (v != 2 && s.loopStart >= 0) {
            soundSpans_.push_back({s.sound, true, s.loopStart, now.timeMs});
            s.loopStart = -1;
        }
        if (v == 1 && s.onceStart < 0) s.onceStart = now.timeMs;
    }
}

void FrameRecorder::finish(const Moment& end, RunResult& result) {
    if (keepSamples_ && lastSampleFrame_ != end.frame) samples_.push_back(lastSample_);
    for (std::size_t i = 0; i < lampPanels_.size(); ++i) {
        if (lampValue_[i] != kNoValueYet)
            lampSpans_.push_back({lampPanels_[i], lampValue_[i], lampStart_[i], end.timeMs});
    }
    for (const SoundState& s : sounds_) {
        if (s.onceStart >= 0) soundSpans_.push_back({s.sound, false, s.onceStart, end.timeMs});
        if (s.loopStart >= 0) soundSpans_.push_back({s.sound, true, s.loopStart, end.timeMs});
    }
    std::stable_sort(lampSpans_.begin(), lampSpans_.end(),
                     [](const LampSpan& a, const LampSpan& b) { return a.startMs < b.startMs; });
    std::stable_sort(soundSpans_.begin(), soundSpans_.end(),
                     [](const SoundSpan& a, const SoundSpan& b) { return a.startMs < b.startMs; });
    result.topSpeed = topSpeed_;
    result.topSpeedLocation = topSet_ ? topSpeedLocation_ : result.startLocation;
    result.samples = std::move(samples_);
    result.lampSpans = std::move(lampSpans_);
    result.soundSpans = std::move(soundSpans_);
    result.soundIndices = soundIndices_;
}

}  // namespace tovrin::sim
