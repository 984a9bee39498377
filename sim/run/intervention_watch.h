// Watches for interventions: spans of frames in which the plug-in's commands differ from the
// driver's handles, each with the reasons the cab's panel and sounds give for it. Short spans
// of one kind and reasons in quick succession (a device that lets go and takes hold again)
// become one span with their count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run/event_log.h"
#include "run/host_calls.h"
#include "run/run_result.h"

namespace tovrin::sim {

// An intervention still going on, with the reasons found in its frames so far.
struct OpenIntervention {
    Intervention span;
    std::uint32_t reasons = 0;
};

class InterventionWatch {
  public:
    explicit InterventionWatch(int brakeNotches) : brakeNotches_(brakeNotches) {}

    // After a frame's Elapse: command is this frame's, previous the one of the frame before.
    void observe(const Moment& now, const HandleCommand& command, const HandleCommand& previous,
                 const HostCalls& host);
    // At the end of the run: a span still open ends with it; each span is logged.
    void finish(EventLog& log);

    std::vector<Intervention> take() { return std::move(interventions_); }

    // Spans and the pauses between them shorter than this are merged (ms).
    static constexpr std::int32_t kShortMs = 1000;

  private:
    void close();

    int brakeNotches_;
    bool lastMergeable_ = false;  // the last span is made of short spans only
    std::optional<OpenIntervention> span_;
    std::vector<Intervention> interventions_;
};

// The reasons of a span as the summary, the report and the event log give them:
// "pattern ATS service brake", or "3 × pattern ATS service brake" for merged spans.
std::string reasonText(const Intervention& span);

}  // namespace tovrin::sim
