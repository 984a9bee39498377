// Watches for interventions: spans of frames in which the plug-in's commands differ from the
// driver's handles, each with the reasons the cab's panel and sounds give for it.
#pragma once

#include <cstdint>
#include <optional>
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
                 const HostCalls& host, EventLog& log);
    // At the end of the run: a span still open ends with it.
    void finish(EventLog& log) { close(log); }

    std::vector<Intervention> take() { return std::move(interventions_); }

  private:
    void close(EventLog& log);

    int brakeNotches_;
    std::optional<OpenIntervention> span_;
    std::vector<Intervention> interventions_;
};

}  // namespace tovrin::sim
