#include "run/alarm_watch.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace tovrin::sim {
namespace {

struct AlarmDef {
    const char* name;
    int sound;
    bool loop;  // a level (0 loop, -10000 stop) rather than a one-shot start
};

constexpr AlarmDef kAlarms[] = {
    {"emergency alarm bell", 0, true},
    {"ATS alarm", 1, true},
    {"ATC bell", 10, false},
    {"vigilance buzzer", 20, true},
    {"emergency-while-moving cue", 26, false},
    {"pattern ATS chime", 41, false},
};

static_assert(std::size(kAlarms) == AlarmWatch::kAlarmCount);

}  // namespace

std::vector<AlarmRecord> AlarmWatch::watched() {
    std::vector<AlarmRecord> out;
    for (const AlarmDef& a : kAlarms) out.push_back({a.sound, a.name, 0, 0, 0.0});
    return out;
}

void AlarmWatch::observe(const Moment& now, const std::array<int, 256>& sound, EventLog& log) {
    for (std::size_t i = 0; i < kAlarmCount; ++i) {
        const AlarmDef& a = kAlarms[i];
        const int v = sound[static_cast<std::size_t>(a.sound)];
        const int before = previous_[i];
        previous_[i] = v;
        // A loop starts when it goes from stopped to playing; a one-shot when it is started
        // after a frame in which it was not (a cue restarted every frame counts once).
        const bool started = a.loop ? (v == 0 && before == -10000) : (v == 1 && before != 1);
        if (!started) continue;
        auto it = std::find_if(alarms_.begin(), alarms_.end(),
                               [&](const AlarmRecord& r) { return r.sound == a.sound; });
        if (it == alarms_.end()) {
            alarms_.push_back({a.sound, a.name, 0, now.timeMs, now.location});
            it = alarms_.end() - 1;
        }
        ++it->starts;
        log.add(now, "alarm", std::string(a.name) + " (sound " + std::to_string(a.sound) + ")");
    }
}

}  // namespace tovrin::sim
