// The host's signalling with the player's train alone on the line: which sections the train
// occupies, the departure holds, each section's aspect from the sections ahead, and the views
// of them that SetSignal and the beacons hand to the plug-in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/track.h"

namespace tovrin::sim {

class Signalling {
  public:
    explicit Signalling(const Track& track);

    // Puts the front at a place without crossing anything (the start of a run, or the first
    // step of the set-up move) and recomputes every section.
    void place(double front, std::int64_t clockMs, std::int32_t runMs, bool present);

    // A present train occupies sections and is tested by the departure holds; an absent one
    // only leaves the holds of terminal stations on. Takes effect at the next recomputation,
    // as in the host.
    void setPresent(bool present) { present_ = present; }
    bool present() const { return present_; }

    // The two halves of a move, in the host's order around the beacons: the first car's front
    // axle (entering sections, and the stations whose start the front passes), then the last
    // car's rear axle (leaving sections). Each recomputes the section it changes and all
    // behind it.
    void moveFront(double front, std::int64_t clockMs, std::int32_t runMs);
    void moveRear(double front, std::int64_t clockMs, std::int32_t runMs);
    // Every section recomputed when a second of clock has gone by since the last time (the
    // host's cadence: a hold's end reaches the plug-in up to a second late), or when a
    // [[signal]]'s given aspect changes. Returns whether it did.
    bool tick(std::int64_t clockMs, std::int32_t runMs);
    void recomputeAll(std::int64_t clockMs, std::int32_t runMs);
    // The next full update a second after this clock.
    void restartCadence(std::int64_t clockMs) { lastFullMs_ = clockMs; }

    // The section the train is in for SetSignal: the last visible one its front axle entered.
    int current() const { return current_; }
    // The value SetSignal passes: the current section's aspect as if the train were not in it.
    int signalAspect() const { return asIfAbsent(current_); }
    // A section's aspect as a beacon referring to it reports it.
    int beaconAspect(int section) const;
    // The first section past the current one showing aspect 0, or -1.
    int firstRedAhead() const;

    int aspect(int section) const { return aspect_[static_cast<std::size_t>(section)]; }
    int asIfAbsent(int section) const;
    const Track& track() const { return track_; }

    // What happened since the last call, for the run's events: sections entered, holds lifted.
    std::vector<std::string> takeNotes() { return std::move(notes_); }

  private:
    int sectionAt(double x) const;
    int visibleAt(int section) const;
    int givenAspect(const TrackSection& s) const;
    bool occupied(int i) const { return present_ && i >= rearIndex_ && i <= frontIndex_; }
    bool held(int i);
    void compute(int i);
    void recomputeFrom(int i);
    void setClock(double front, std::int64_t clockMs, std::int32_t runMs);

    const Track& track_;
    int count_;
    std::vector<int> aspect_;
    std::vector<int> free_;      // sections free ahead, -1: clear to the end of the line
    std::vector<char> reached_;  // a held section's "reached the stop point" flag
    std::vector<char> heldNow_;  // as last evaluated, to tell when a hold lifts
    bool present_ = true;
    double front_ = 0.0;
    std::int64_t clockMs_ = 0;
    std::int32_t runMs_ = 0;
    std::int64_t lastFullMs_ = 0;
    std::int32_t nextChangeRunMs_ = 0;  // the next [[signal]] change not yet applied
    int frontIndex_ = 0;
    int rearIndex_ = 0;
    int current_ = 0;
    int station_ = -1;  // the host's current station (index into Track::stations)
    std::vector<std::string> notes_;
};

}  // namespace tovrin::sim
