// The host's section model on small hand-made lines: aspects from the free count and from the
// next section's aspect, the current section's view for SetSignal, departure holds and the
// sections beacons refer to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/signalling.h"
#include "run/track.h"

namespace tovrin::sim {
namespace {

using route::SectionKind;

TrackSection section(double position, SectionKind kind, std::vector<int> aspects) {
    TrackSection s;
    s.position = position;
    s.kind = kind;
    s.aspects = std::move(aspects);
    s.origin = "route";
    return s;
}
TrackSection indexed(double position, std::vector<int> aspects) {
    return section(position, SectionKind::IndexBased, std::move(aspects));
}
TrackSection valued(double position, std::vector<int> aspects) {
    return section(position, SectionKind::ValueBased, std::move(aspects));
}
TrackSection given(double position, int aspect) {
    TrackSection s;
    s.position = position;
    s.givenAspect = aspect;
    s.origin = "signal";
    return s;
}
TrackSection invisible(TrackSection s) {
    s.invisible = true;
    return s;
}
TrackSection permissive(TrackSection s) {
    s.permissive = true;
    return s;
}

// A one-car train of 20 m: its front axle 2 m behind the front, its rear 20 m behind.
Track line(std::vector<TrackSection> sections) {
    Track t;
    TrackSection implicit = indexed(0.0, {0, 4});
    implicit.origin = "implicit";
    t.sections.push_back(implicit);
    for (TrackSection& s : sections) t.sections.push_back(std::move(s));
    t.cars = 1;
    t.carLength = 20.0;
    return t;
}

std::vector<int> aspects(const Signalling& s, const Track& t) {
    std::vector<int> out;
    for (std::size_t i = 0; i < t.sections.size(); ++i)
        out.push_back(s.aspect(static_cast<int>(i)));
    return out;
}

struct AspectCase {
    const char* name;
    std::vector<TrackSection> sections;  // after the implicit one
    double front;
    std::vector<int> aspects;  // every section's, the implicit one first
    int signal;                // what SetSignal passes
};

TEST(Sections, AspectsFromTheSectionsAheadAndTheViewOfTheCurrentOne) {
    const std::vector<AspectCase> cases = {
        {"index-based: the free count picks the aspect",
         {indexed(100, {0, 2, 4}), indexed(200, {0, 2, 4}), indexed(300, {0, 2, 4}),
          indexed(400, {0, 2, 4}), given(500, 0)},
         450,
         {4, 4, 4, 2, 0, 0},
         2},
        {"index-based: fewer aspects than free sections take the last",
         {indexed(100, {0, 1, 2, 3}), indexed(200, {0, 1, 2, 3}), indexed(300, {0, 1, 2, 3}),
          given(400, 0)},
         50,
         {0, 3, 2, 1, 0},
         4},
        {"index-based: clear to the end of the line",
         {indexed(100, {0, 1, 2}), indexed(200, {0, 1, 2})},
         50,
         {0, 2, 2},
         4},
        {"value-based: the smallest aspect above the next one's",
         {valued(100, {0, 2, 4}), valued(200, {0, 1, 2, 4}), valued(300, {0, 2, 3, 4}),
          given(400, 0)},
         350,
         {4, 2, 1, 0, 0},
         2},
        {"value-based behind the train",
         {valued(100, {0, 2, 4}), valued(200, {0, 1, 2, 4}), valued(300, {0, 2, 3, 4}),
          given(400, 0)},
         250,
         {4, 2, 0, 2, 0},
         4},
        {"value-based: none above the next one's keeps the largest",
         {valued(100, {0, 2}), valued(200, {0, 4})},
         50,
         {0, 2, 4},
         4},
        {"an invisible section does not become the current one",
         {indexed(100, {0, 3, 4}), invisible(valued(200, {0, 2, 4})), given(300, 0)},
         250,
         {4, 3, 0, 0},
         3},
        {"a permissive section is red while the train is in the one before",
         {indexed(100, {0, 2, 4}), permissive(indexed(200, {0, 2, 4}))},
         150,
         {4, 0, 0},
         2},
        {"before the first section the implicit one applies",
         {given(100, 0), given(200, 3)},
         50,
         {0, 0, 3},
         4},
    };
    for (const AspectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Track t = line(c.sections);
        Signalling s(t);
        s.place(c.front, 36000000, 0, true);
        EXPECT_EQ(aspects(s, t), c.aspects);
        EXPECT_EQ(s.signalAspect(), c.signal);
    }
}

// Alpha's departure holds the section at 150: its stop point is at 100 (5 m short allowed),
// departure 10:00:30, so the hold ends at 10:00:15 once the front has reached 95.
Track heldLine(route::StationKind kind, bool departure) {
    Track t = line({indexed(0, {0, 2, 4}), valued(150, {0, 2, 4})});
    t.sections[2].heldBy = 0;
    TrackStation a;
    a.name = "Alpha";
    a.fromRoute = true;
    a.stopPoint = 100;
    a.backward = a.forward = 5;
    a.start = 0;
    a.end = 130;
    a.kind = kind;
    if (departure) a.departureMs = 36030000;
    t.stations.push_back(a);
    return t;
}

constexpr std::int64_t kAt10 = 36000000;

TEST(Sections, DepartureHoldLiftsByTimeAndByReachingTheStopPoint) {
    const Track t = heldLine(route::StationKind::Normal, true);
    {
        SCOPED_TRACE("standing at the stop point: by time, seen at the next full update");
        Signalling s(t);
        s.place(100, kAt10, 0, true);
        EXPECT_EQ(s.aspect(2), 0);
        EXPECT_EQ(s.signalAspect(), 2);
        EXPECT_TRUE(s.tick(kAt10 + 14999, 14999));
        EXPECT_EQ(s.signalAspect(), 2);
        EXPECT_FALSE(s.tick(kAt10 + 15500, 15500));
        EXPECT_EQ(s.signalAspect(), 2);  // due, but not yet recomputed
        EXPECT_TRUE(s.tick(kAt10 + 15999, 15999));
        EXPECT_EQ(s.signalAspect(), 4);
        const std::vector<std::string> notes = s.takeNotes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("hold of section 2 at 150 m by Alpha lifted"), std::string::npos)
            << notes[0];
    }
    {
        SCOPED_TRACE("short of the stop point: held after its time until the front reaches 95");
        Signalling s(t);
        s.place(50, kAt10, 0, true);
        s.tick(kAt10 + 20000, 20000);
        EXPECT_EQ(s.signalAspect(), 2);
        s.moveFront(94.9, kAt10 + 21000, 21000);
        s.tick(kAt10 + 21000, 21000);
        EXPECT_EQ(s.signalAspect(), 2);
        // Being past the point at an update is enough, without stopping; coming back after
        // it does not hold the section again.
        s.moveFront(97, kAt10 + 22000, 22000);
        s.tick(kAt10 + 22000, 22000);
        EXPECT_EQ(s.signalAspect(), 4);
        s.moveFront(90, kAt10 + 22500, 22500);
        s.tick(kAt10 + 23000, 23000);
        EXPECT_EQ(s.signalAspect(), 4);
    }
    {
        SCOPED_TRACE("an absent train: only the stations at the end of a run hold");
        Signalling s(t);
        s.place(100, kAt10, 0, false);
        EXPECT_EQ(s.signalAspect(), 4);
        const Track terminal = heldLine(route::StationKind::Terminal, true);
        Signalling r(terminal);
        r.place(100, kAt10, 0, false);
        EXPECT_EQ(r.signalAspect(), 2);
        r.setPresent(true);
        r.tick(kAt10 + 20000, 20000);
        EXPECT_EQ(r.signalAspect(), 4);  // present: its departure time ends the hold
    }
    {
        SCOPED_TRACE("a terminal without a departure time holds for ever");
        const Track terminal = heldLine(route::StationKind::Terminal, false);
        Signalling s(terminal);
        s.place(100, kAt10, 0, true);
        s.tick(kAt10 + 3600000, 3600000);
        EXPECT_EQ(s.signalAspect(), 2);
    }
}

TEST(Sections, WhatBeaconsReferringToASectionReport) {
    const Track t = line({indexed(100, {0, 2, 4}), valued(200, {0, 2, 4}), given(300, 3),
                          given(400, 0), valued(500, {0, 2, 4})});
    Signalling s(t);
    s.place(250, kAt10, 0, true);
    EXPECT_EQ(s.current(), 2);
    // The current section as if the train were not in it; the others as they stand.
    EXPECT_EQ(s.aspect(2), 0);
    EXPECT_EQ(s.beaconAspect(2), 4);
    EXPECT_EQ(s.beaconAspect(1), 2);
    EXPECT_EQ(s.beaconAspect(3), 3);
    EXPECT_EQ(s.firstRedAhead(), 4);
    // Past the last red section nothing is red ahead.
    s.moveFront(450, kAt10 + 10000, 10000);
    s.moveRear(450, kAt10 + 10000, 10000);
    EXPECT_EQ(s.current(), 4);
    EXPECT_EQ(s.firstRedAhead(), -1);
}

// A train of three 20 m cars keeps the section behind red until its rear leaves it; the
// sections behind are recomputed then, not only at the next full update.
TEST(Sections, TheRearKeepsTheSectionBehindOccupiedUntilItLeaves) {
    Track t = line({indexed(100, {0, 2, 4}), indexed(200, {0, 2, 4}), indexed(300, {0, 2, 4})});
    t.cars = 3;
    Signalling s(t);
    s.place(190, kAt10, 0, true);
    EXPECT_EQ(s.current(), 1);
    s.moveFront(210, kAt10 + 100, 100);  // the front axle at 208 enters section 2
    EXPECT_EQ(s.current(), 2);
    s.moveRear(210, kAt10 + 100, 100);  // the rear at 150 is still in section 1
    EXPECT_EQ(s.aspect(1), 0);
    EXPECT_EQ(s.aspect(0), 4);
    s.moveFront(261, kAt10 + 200, 200);
    s.moveRear(261, kAt10 + 200, 200);  // the rear at 201 has left it
    EXPECT_EQ(s.aspect(1), 2);
    EXPECT_EQ(s.aspect(0), 4);
}

}  // namespace
}  // namespace tovrin::sim
