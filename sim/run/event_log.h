// The events of a run (the report's event table), and the moment of the run that the parts
// of a run act in and stamp their events with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/number_text.h"
#include "run/run_result.h"

namespace tovrin::sim {

// Where the run stands in a frame: set once per frame by the frame loop, after the train has
// moved.
struct Moment {
    std::uint64_t frame = 0;
    std::int32_t timeMs = 0;  // time of day
    std::int32_t runMs = 0;   // since the first frame
    double location = 0.0;    // the train's front
    double speed = 0.0;       // km/h, signed
};

// Events in the order the parts of the run report them, until the run ends.
class EventLog {
  public:
    void add(const Moment& at, const std::string& kind, const std::string& detail) {
        add(at.timeMs, at.location, kind, detail);
    }
    void add(std::int32_t timeMs, double location, const std::string& kind,
             const std::string& detail) {
        events_.push_back({timeMs, location, kind, detail});
    }
    // In order of time; events of one moment keep the order they were reported in.
    void sortByTime() {
        std::stable_sort(
            events_.begin(), events_.end(),
            [](const EventRecord& a, const EventRecord& b) { return a.timeMs < b.timeMs; });
    }
    std::vector<EventRecord> take() { return std::move(events_); }

  private:
    std::vector<EventRecord> events_;
};

}  // namespace tovrin::sim
