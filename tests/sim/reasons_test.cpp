// Reading why the plug-in overrode the driver from the lamps and sounds of the frame.
#include "run/reasons.h"

#include <gtest/gtest.h>

#include <array>

namespace tovrin::sim {
namespace {

// One row of the table of frames to read. panel lists only the non-zero entries as index and value
// pairs; sound0 is the value of sound slot 0; expected holds the reason names in the order they
// are given.
struct Case {
    const char* name;
    std::vector<std::pair<int, int>> panel;  // index, value; every other entry 0
    int sound0;
    HandleCommand command;
    HandlePositions handles;
    std::vector<std::string> expected;
};

TEST(InterventionReasons, ReadFromTheOutputs) {
    // The handle positions shared by the cases that do not set their own.
    const HandlePositions released{0, 0, 8, true};
    const Case cases[] = {
        {"no system in charge",
         {},
         -10000,
         {9, 0, 0, 0},
         released,
         {"no protection system in charge"}},
        {"vigilance, pattern ATS in charge",
         {{41, 2}, {5, 1}},
         0,
         {9, 0, 0, 0},
         released,
         {"vigilance device"}},
        {"pattern ATS emergency",
         {{41, 2}},
         0,
         {9, 0, 0, 0},
         released,
         {"pattern ATS emergency brake"}},
        {"speed-check ATS service",
         {{40, 4}, {12, 1}},
         -10000,
         {8, 0, 0, 0},
         released,
         {"speed-check ATS service brake"}},
        {"ATC invalid code",
         {{194, 1}, {195, 1}, {198, 1}, {219, 1}},
         -10000,
         {9, 0, 0, 0},
         released,
         {"ATC invalid code"}},
        {"ATC half brake",
         {{194, 1}, {195, 1}, {199, 1}},
         -10000,
         {4, 0, 0, 0},
         released,
         {"ATC half brake"}},
        {"ATC full service",
         {{194, 1}, {195, 1}, {199, 1}},
         -10000,
         {8, 0, 0, 0},
         {0, 2, 8, true},
         {"ATC full service brake"}},
        {"ATC without a selection",
         {{194, 1}},
         -10000,
         {9, 0, 0, 0},
         released,
         {"ATC in charge without a selection"}},
        {"TASC", {{41, 2}, {131, 1}, {132, 1}}, -10000, {3, 0, 0, 0}, released, {"TASC"}},
        {"ATO power",
         {{194, 1}, {195, 1}, {140, 1}},
         -10000,
         {0, 3, 1, 0},
         {1, 0, 8, true},
         {"ATO"}},
        {"doors open", {{41, 2}}, -10000, {0, 0, 0, 0}, {3, 0, 8, false}, {"doors open"}},
        {"standstill button",
         {{41, 2}, {3, 1}},
         -10000,
         {5, 0, 0, 0},
         released,
         {"standstill brake button"}},
        {"nothing lit", {{41, 2}}, -10000, {3, 0, 0, 0}, released, {"no lamp explains it"}},
    };
    for (const Case& c : cases) {
        // Puts the case's name on any failure inside this iteration.
        SCOPED_TRACE(c.name);
        std::array<int, 256> panel{};
        std::array<int, 256> sound{};
        // Every sound slot other than 0 holds 2, so only sound0 differs from case to case.
        sound.fill(2);
        sound[0] = c.sound0;
        // Each panel index in the table must be below 256 to fit the array.
        for (const auto& [i, v] : c.panel) panel[static_cast<std::size_t>(i)] = v;
        // reasonNames turns the reasons into text, compared as an ordered list; the cases with no
        // explaining lamp expect a single fallback name.
        EXPECT_EQ(
            reasonNames(interventionReasons(panel.data(), sound.data(), c.command, c.handles)),
            c.expected);
    }
}

}  // namespace
}  // namespace tovrin::sim
