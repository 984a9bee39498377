// The beacons the host adds to a CSV or RW route by itself.
#include "route/csv_host_beacons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tovrin::route::csv {
namespace {

constexpr int kPatternCopy = -16777213;
constexpr int kAtcZone = -16777215;
constexpr int kAtcLimit = -16777214;

// Appends the beacon in call order. hostAdded lets addRainBeacons recognise its own last beacon,
// and origin names what produced the beacon.
void addHostBeacon(RouteModel& model, double position, int type, int section, int data,
                   const char* origin) {
    Beacon b;
    b.position = position;
    b.type = type;
    b.section = section;
    b.data = data;
    b.hostAdded = true;
    b.origin = origin;
    model.beacons.push_back(std::move(b));
}

struct StationEvent {
    double position = 0.0;
    bool end = false;
    StationSystem system = StationSystem::Ats;
};

std::vector<StationEvent> stationEvents(const RouteModel& model) {
    std::vector<StationEvent> events;
    for (const Station& s : model.stations) {
        // Each remaining station yields a start event and an end event.
        if (!std::isfinite(s.start)) continue;  // shares its block with a later station
        events.push_back({s.start, false, s.system});
        // The end event moves back to the start of the block that holds the station's end: with 25
        // m blocks, an end at 210 m gives 200 m.
        events.push_back({blockStart(s.end, model.blockLength), true, s.system});
    }
    // A station that ends in the block where the next starts is left first.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        // At equal positions an end event sorts before a start event, so when one station ends at
        // 200 m and another starts at 200 m, the leaving is seen first.
        return a.position < b.position || (a.position == b.position && a.end && !b.end);
    });
    return events;
}

}  // namespace

double blockStart(double position, double blockLength) {
    // The added 0.001 absorbs rounding just below a block boundary: 199.99999 / 25 is 7.9999996,
    // which floors to 8 once the 0.001 is added, so the result is 200 m rather than 175 m.
    return std::floor(position / blockLength + 0.001) * blockLength;
}

int packSpeedAndPosition(long long kmh, double position) {
    // The speed takes the low 12 bits, capped at 4095, and whole metres the bits above, capped so
    // the sum fits in 32 bits. For example, 80 km/h at 1234.4 m packs to 80 + 4096 × 1234 =
    // 5054544. The result is reinterpreted as int32, so positions from 524288 m upward come out
    // negative.
    const long long metres = std::min<long long>(std::llround(position), 1048575);
    const auto packed =
        static_cast<std::uint32_t>(std::min<long long>(kmh, 4095) + 4096LL * metres);
    return static_cast<std::int32_t>(packed);
}

void addPatternCopies(RouteModel& model, const std::vector<PatternMark>& patterns,
                      double routeStart) {
    // Every pattern becomes a beacon placed at routeStart, and the pattern's own position travels
    // inside the packed data.
    for (const PatternMark& p : patterns)
        addHostBeacon(model, routeStart, kPatternCopy, 0, packSpeedAndPosition(p.kmh, p.position),
                      "Track.Pattern (host copy)");
}

void addAtcZoneBeacons(RouteModel& model, double routeStart) {
    const bool atc = std::any_of(model.stations.begin(), model.stations.end(),
                                 [](const Station& s) { return s.system == StationSystem::Atc; });
    // A route with no ATC station gets no zone beacons and no zone limits.
    if (!atc) return;
    const auto mark = [&](double at, int first, int second) {
        addHostBeacon(model, at, kAtcZone, 0, first, "ATC zone");
        addHostBeacon(model, at, kAtcZone, 0, second, "ATC zone");
    };
    std::vector<std::pair<double, double>> zones;
    bool open = false;
    double openedAt = 0.0;
    // A zone opens at an ATC station start while none is open, with marks 0 and 1. It closes at an
    // ATS station end while open, with marks 3 and 0. ATS starts and ATC ends inside an open zone
    // add the pairs 2, 3 and 1, 2. Any other event, such as an ATS start while no zone is open,
    // adds nothing.
    for (const StationEvent& ev : stationEvents(model)) {
        const bool isAtc = ev.system == StationSystem::Atc;
        const bool isAts = ev.system == StationSystem::Ats;
        if (!ev.end && isAtc && !open) {
            mark(ev.position, 0, 1);
            open = true;
            openedAt = ev.position;
        } else if (!ev.end && isAts && open) {
            mark(ev.position, 2, 3);
        } else if (ev.end && isAtc && open) {
            mark(ev.position, 1, 2);
        } else if (ev.end && isAts && open) {
            mark(ev.position, 3, 0);
            open = false;
            zones.emplace_back(openedAt, ev.position);
        }
    }
    // A zone still open after the last event runs to infinity, so every later limit counts as
    // inside it.
    if (open) zones.emplace_back(openedAt, std::numeric_limits<double>::infinity());
    for (const SpeedLimit& l : model.limits) {
        const bool inside = std::any_of(zones.begin(), zones.end(), [&](const auto& z) {
            // Zones are half open: a limit at the exact closing position falls outside that zone.
            return l.position >= z.first && l.position < z.second;
        });
        if (!inside) continue;
        // A limit with no speed packs as 4095, the largest value the speed field holds.
        const long long kmh = l.kmh ? std::llround(*l.kmh) : 4095;
        addHostBeacon(model, routeStart, kAtcLimit, 0, packSpeedAndPosition(kmh, l.position),
                      "ATC zone limit");
    }
}

void addRainBeacons(RouteModel& model, const std::vector<RainMark>& rain) {
    // The intensity starts at 0, so a first mark of 0 adds no beacon.
    int intensity = 0;
    double lastBlock = -1.0;
    for (const RainMark& r : rain) {
        const double block = blockStart(r.position, model.blockLength);
        // Within one block the last intensity written is the block's.
        if (block == lastBlock && !model.beacons.empty() && model.beacons.back().type == 21 &&
            model.beacons.back().hostAdded) {
            model.beacons.back().data = r.intensity;
            intensity = r.intensity;
            continue;
        }
        // An unchanged intensity adds nothing and does not update lastBlock, so a later mark in
        // that block is compared with the intensity rather than merged into a beacon.
        if (r.intensity == intensity) continue;
        addHostBeacon(model, block, 21, kFirstRedAhead, r.intensity, "Track.Rain");
        intensity = r.intensity;
        lastBlock = block;
    }
}

}  // namespace tovrin::route::csv
