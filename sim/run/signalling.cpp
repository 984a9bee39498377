/*
 * Keeps the aspect of every track section, given the train's position, the occupied sections,
 * scheduled aspect changes and station departure holds. place sets the position and recomputes
 * everything. After that, moveFront and moveRear update the front and rear section indices and
 * recompute only from the higher index downwards, because a section's aspect depends on the
 * sections after it. tick forces a full recompute after a second of clock time or when a scheduled
 * change is due. Notes on entered sections and lifted holds pile up in notes_, and beaconAspect
 * and firstRedAhead answer the beacons' questions.
 */
#include "run/signalling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/number_text.h"

namespace tovrin::sim {
namespace {

// Sentinel for nextChangeRunMs_ when no scheduled change lies ahead, so tick's runMs test never
// fires on it.
constexpr std::int32_t kNoChange = std::numeric_limits<std::int32_t>::max();

// The smallest aspect above the one ahead, else the largest.
int valueAspect(const std::vector<int>& aspects, int ahead) {
    // Returning the first larger entry gives the smallest only if aspects ascend. For example,
    // with {0, 2, 4} and ahead 2 it returns 4; with ahead 4 nothing is larger, so it returns 4.
    for (int a : aspects)
        if (a > ahead) return a;
    return aspects.back();
}

std::string describe(const Track& t, int i) {
    const TrackSection& s = t.sections[static_cast<std::size_t>(i)];
    std::string text = "section " + std::to_string(i) + formatNumber(" at %g m", s.position);
    if (s.origin == "signal") text += " ([[signal]] on line " + std::to_string(s.line) + ")";
    if (s.origin == "route" && s.line > 0) text += " (route line " + std::to_string(s.line) + ")";
    return text;
}

}  // namespace

Signalling::Signalling(const Track& track)
    : track_(track),
      count_(static_cast<int>(track.sections.size())),
      aspect_(track.sections.size(), 0),
      free_(track.sections.size(), -1),
      reached_(track.sections.size(), 0),
      heldNow_(track.sections.size(), 0) {}

int Signalling::sectionAt(double x) const {
    // Section 0 stands for everything before the first section, wherever that is.
    const auto& s = track_.sections;
    // Searching from index 1 maps any x before section 1 to 0. With sections at 0, 100 and 250 and
    // x = 150, upper_bound lands on index 2, giving section 1; a position equal to a section's
    // start belongs to that section.
    const auto it = std::upper_bound(
        s.begin() + 1, s.end(), x, [](double v, const TrackSection& t) { return v < t.position; });
    return static_cast<int>(it - s.begin()) - 1;
}

int Signalling::visibleAt(int section) const {
    // Entering a section without a visible signal does not change the train's current section.
    while (section > 0 && track_.sections[static_cast<std::size_t>(section)].invisible) --section;
    return section;
}

int Signalling::givenAspect(const TrackSection& s) const {
    int a = *s.givenAspect;
    // Changes are applied in list order, so the last one due by runMs_ wins over the initial given
    // aspect.
    for (const AspectChange& c : s.changes)
        if (c.atMs <= runMs_) a = c.aspect;
    return a;
}

void Signalling::setClock(double front, std::int64_t clockMs, std::int32_t runMs) {
    front_ = front;
    clockMs_ = clockMs;
    runMs_ = runMs;
}

bool Signalling::held(int i) {
    const TrackSection& sec = track_.sections[static_cast<std::size_t>(i)];
    const TrackStation& st = track_.stations[static_cast<std::size_t>(sec.heldBy)];
    const bool endOfRun = st.kind != route::StationKind::Normal;
    // While the train is absent, only stations that are not Normal hold their sections.
    if (!present_) return endOfRun;
    if (endOfRun && !st.departureMs) return true;
    std::optional<std::int64_t> until;
    // The hold ends holdLead seconds before departure, so a departure at 600000 ms with holdLead
    // 20 gives 580000. Without a departure the arrival time is used, and without either only the
    // reached flag counts.
    if (st.departureMs)
        until = *st.departureMs - std::llround(st.holdLead * 1000.0);
    else if (st.arrivalMs)
        until = *st.arrivalMs;
    // The train need not stop: having been at or past the stop point's near end while the
    // host had this station as its current one is enough.
    if (station_ == sec.heldBy && front_ >= st.stopPoint - st.backward)
        reached_[static_cast<std::size_t>(i)] = 1;
    // The section stays held until the hold time has passed and the stop point has been reached
    // since the rear last left it.
    return (until && clockMs_ < *until) || !reached_[static_cast<std::size_t>(i)];
}

void Signalling::compute(int i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const TrackSection& s = track_.sections[k];
    const bool hasNext = i + 1 < count_;
    bool isHeld = false;
    if (s.heldBy >= 0) {
        isHeld = held(i);
        // A lift is noted only while the train is present, and heldNow_ is updated afterwards, so
        // each lift is noted once.
        if (heldNow_[k] && !isHeld && present_)
            notes_.push_back("departure hold of " + describe(track_, i) + " by " +
                             track_.stations[static_cast<std::size_t>(s.heldBy)].name + " lifted");
        heldNow_[k] = isHeld ? 1 : 0;
    }
    // A permissive section also turns red when the section before it is occupied.
    const bool permissiveRed = s.permissive && i > 0 && occupied(i - 1);
    bool red = occupied(i) || isHeld || permissiveRed;
    if (s.givenAspect) {
        aspect_[k] = givenAspect(s);
        red = red || aspect_[k] == 0;
    }
    // free_ counts the clear sections ahead. It is 0 when red and -1 when everything to the
    // track's end is clear; otherwise it is the next section's count plus one, so a clear section
    // before a red one gets 1.
    if (red)
        free_[k] = 0;
    else
        free_[k] = !hasNext || free_[k + 1] < 0 ? -1 : free_[k + 1] + 1;
    // A given aspect still feeds free_ above, but the scheduled value stays as the aspect.
    if (s.givenAspect) return;
    if (red) {
        aspect_[k] = s.aspects.front();
    } else if (s.kind == route::SectionKind::IndexBased) {
        const int n = static_cast<int>(s.aspects.size()) - 1;
        // IndexBased picks aspects[free_], capped at the last entry. With {0, 1, 3, 5}, free_ 2
        // gives 3, while free_ 7 or -1 gives 5.
        aspect_[k] = free_[k] < 0 ? s.aspects.back()
                                  : s.aspects[static_cast<std::size_t>(std::min(free_[k], n))];
    } else {
        aspect_[k] = hasNext ? valueAspect(s.aspects, aspect_[k + 1]) : s.aspects.back();
    }
}

void Signalling::recomputeFrom(int i) {
    // The walk goes downwards because compute(k) reads free_ and aspect_ of k + 1; sections above
    // i keep their values.
    for (int k = std::min(i, count_ - 1); k >= 0; --k) compute(k);
}

void Signalling::recomputeAll(std::int64_t clockMs, std::int32_t runMs) {
    clockMs_ = clockMs;
    runMs_ = runMs;
    lastFullMs_ = clockMs;
    recomputeFrom(count_ - 1);
    nextChangeRunMs_ = kNoChange;
    // The earliest change after runMs becomes the time at which tick forces the next recompute.
    for (const TrackSection& s : track_.sections)
        for (const AspectChange& c : s.changes)
            if (c.atMs > runMs) nextChangeRunMs_ = std::min(nextChangeRunMs_, c.atMs);
}

void Signalling::place(double front, std::int64_t clockMs, std::int32_t runMs, bool present) {
    present_ = present;
    setClock(front, clockMs, runMs);
    // The front axle is taken a tenth of a car length behind the front, and the rear cars ×
    // carLength behind it.
    frontIndex_ = sectionAt(front - track_.carLength / 10.0);
    rearIndex_ = sectionAt(front - track_.cars * track_.carLength);
    current_ = visibleAt(frontIndex_);
    station_ = -1;
    for (std::size_t i = 0; i < track_.stations.size(); ++i) {
        const TrackStation& st = track_.stations[i];
        // A route station whose start-to-end range contains the front becomes current; if several
        // do, the last in the list wins.
        if (st.fromRoute && st.start <= front && front <= st.end) station_ = static_cast<int>(i);
    }
    recomputeAll(clockMs, runMs);
}

// The host places the first car's front axle a tenth of a car length behind the front; that
// is how it builds the usual train formats, and it may differ for others (not settled).
void Signalling::moveFront(double front, std::int64_t clockMs, std::int32_t runMs) {
    const double from = front_;
    setClock(front, clockMs, runMs);
    for (std::size_t i = 0; i < track_.stations.size(); ++i) {
        const TrackStation& st = track_.stations[i];
        // Only a station whose start was crossed forward in this move becomes current; moveRear
        // clears it once the rear passes the station's end.
        if (st.fromRoute && from < st.start && st.start <= front) station_ = static_cast<int>(i);
    }
    const int index = sectionAt(front - track_.carLength / 10.0);
    if (index == frontIndex_) return;
    // Notes are made only for sections entered going forward; on a backward move this loop runs
    // zero times.
    for (int k = frontIndex_ + 1; k <= index; ++k)
        notes_.push_back("entered " + describe(track_, k));
    const int highest = std::max(index, frontIndex_);
    frontIndex_ = index;
    current_ = visibleAt(index);
    // Starting from the higher of the old and new indices covers both the section left and the one
    // entered.
    recomputeFrom(highest);
}

void Signalling::moveRear(double front, std::int64_t clockMs, std::int32_t runMs) {
    setClock(front, clockMs, runMs);
    const double rear = front - track_.cars * track_.carLength;
    if (station_ >= 0 && rear > track_.stations[static_cast<std::size_t>(station_)].end)
        station_ = -1;
    const int index = sectionAt(rear);
    if (index == rearIndex_) return;
    // Leaving a held section clears its "reached the stop point" flag.
    for (int k = rearIndex_; k < index; ++k) reached_[static_cast<std::size_t>(k)] = 0;
    const int highest = std::max(index, rearIndex_);
    rearIndex_ = index;
    recomputeFrom(highest);
}

bool Signalling::tick(std::int64_t clockMs, std::int32_t runMs) {
    // Skips the work when less than a second has passed since the last full recompute and no
    // change is due; returns whether it recomputed.
    if (clockMs - lastFullMs_ < 1000 && runMs < nextChangeRunMs_) return false;
    recomputeAll(clockMs, runMs);
    return true;
}

// Computes from the next section's state, counting one more free section for IndexBased, so
// free_[next] of 1 selects aspects[2].
int Signalling::asIfAbsent(int section) const {
    const TrackSection& s = track_.sections[static_cast<std::size_t>(section)];
    if (s.givenAspect) return givenAspect(s);
    if (section + 1 >= count_) return s.aspects.back();
    const std::size_t next = static_cast<std::size_t>(section) + 1;
    if (s.kind == route::SectionKind::IndexBased) {
        const int n = static_cast<int>(s.aspects.size()) - 1;
        return free_[next] < 0 ? s.aspects.back()
                               : s.aspects[static_cast<std::size_t>(std::min(free_[next] + 1, n))];
    }
    return valueAspect(s.aspects, aspect_[next]);
}

int Signalling::beaconAspect(int section) const {
    // Only the present train's current section is evaluated as if absent; every other section uses
    // its stored aspect.
    return present_ && section == current_ ? asIfAbsent(section) : aspect(section);
}

int Signalling::firstRedAhead() const {
    // Searches only the sections past current_ and returns -1 when none of them shows aspect 0.
    for (int i = current_ + 1; i < count_; ++i)
        if (aspect_[static_cast<std::size_t>(i)] == 0) return i;
    return -1;
}

}  // namespace tovrin::sim
