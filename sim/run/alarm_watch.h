// Watches for the cab's alarms: which of them started, how often, and when and where first.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "run/event_log.h"
#include "run/run_result.h"

namespace tovrin::sim {

class AlarmWatch {
  public:
    // After a frame's Elapse, with the sound array it filled.
    void observe(const Moment& now, const std::array<int, 256>& sound, EventLog& log);

    // In the order they first sounded.
    std::vector<AlarmRecord> take() { return std::move(alarms_); }

    // The number of alarms watched.
    static constexpr std::size_t kAlarmCount = 6;

    // The alarms watched, by sound index and name (for a scenario's expectations).
    static std::vector<AlarmRecord> watched();

  private:
    std::array<int, kAlarmCount> previous_{};  // each alarm's sound in the frame before
    std::vector<AlarmRecord> alarms_;
};

}  // namespace tovrin::sim
