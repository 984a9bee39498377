// The domain table itself: the fuzzer, the soak and the hostile-input tests are only as good
// as its verdicts on values that must pass and values that must not.
#include "output_domains.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <iterator>
#include <vector>

#include "frame/output_registry.h"

using namespace tovrin;
using namespace tovrin::check;

namespace {

// Arrays as a frame leaves them: every listed index written with a value in its domain.
struct Arrays {
    Arrays() {
        panel.fill(kSentinel);
        sound.fill(kSentinel);
        for (int i = 0; i < kArraySize; ++i) {
            if (panelIndexListed(i)) panel[static_cast<std::size_t>(i)] = 0;
            if (soundIndexListed(i)) sound[static_cast<std::size_t>(i)] = 2;
        }
        sound[0] = sound[1] = 0;
        sound[11] = -10000;
    }
    std::array<int, kArraySize> panel{};
    std::array<int, kArraySize> sound{};
};

HostView saneView() {
    HostView v;
    v.vehicleSpec({8, 5, 0, 0, 6});
    v.brakeHandle = 2;
    v.powerHandle = 3;
    v.reverser = 1;
    v.atcHalfBrake = 4;
    return v;
}

TEST(OutputDomains, PanelAndSoundValuesByIndex) {
    struct Row {
        bool panel;
        int index;
        int value;
        bool ok;
    };
    const Row rows[] = {
        {true, 2, 1, true},         {true, 2, 2, false},     // lamp
        {true, 12, -1, false},      {true, 13, 2, true},     // brake lamp, ATC selection
        {true, 28, 4, true},        {true, 28, 1, false},    // masked bit 4
        {true, 170, 1 << 20, true}, {true, 170, 1, false},   // wipe bar, last segment
        {true, 218, 1 << 18, true}, {true, 200, 2, false},   // ATC limit lamps
        {true, 56, 10, true},       {true, 56, 11, false},   // speed digit, blank
        {true, 175, -1, false},     {true, 188, 16, false},  // distance digit, gauge level
        {true, 80, INT_MIN, true},                           // halt value: any
        {false, 0, 0, true},        {false, 0, 1, false},    // alarm bell loops or stops
        {false, 9, 2, true},        {false, 9, 0, false},    // low-speed cue: one-shot
        {false, 11, -10000, true},  {false, 11, 2, false},
        {false, 30, -10000, true},  {false, 30, 3, false},
    };
    std::vector<Row> all(std::begin(rows), std::end(rows));
    // Indices nobody writes, taken from the registry: the first gap and the one past the last.
    for (const OutputArray array : {OutputArray::panel, OutputArray::sound}) {
        const bool panel = array == OutputArray::panel;
        int gap = 0;
        while (findOutput(array, gap) != nullptr) ++gap;
        all.push_back({panel, gap, 1, false});
        all.push_back({panel, outputs(array).back().index + 1, 0, false});
    }
    for (const Row& r : all) {
        Arrays a;
        (r.panel ? a.panel : a.sound)[static_cast<std::size_t>(r.index)] = r.value;
        const std::string verdict =
            checkFrame(saneView(), {0, 0, 0, 0}, a.panel.data(), a.sound.data());
        EXPECT_EQ(verdict.empty(), r.ok)
            << (r.panel ? "panel " : "sound ") << r.index << " = " << r.value << ": " << verdict;
    }
}

TEST(OutputDomains, CommandsFollowTheHandlesAndTheVehicle) {
    struct Row {
        HandleCommand command;
        bool ok;
    };
    const Row rows[] = {
        {{2, 0, 1, 0}, true},                                // the driver's handles
        {{9, 0, 0, 0}, true},                                // emergency notch, reverser cut
        {{7, 0, 1, 0}, true},                                // key 13 at a stand: handle + 5
        {{4, 3, 1, 1}, true},                                // half brake, constant speed on
        {{8, 5, 1, 2}, true},                                // service brake, ATO power
        {{10, 0, 1, 0}, false},                              // beyond the emergency notch
        {{INT_MIN, 0, 1, 0}, false}, {{2, 6, 1, 0}, false},  // more power than the vehicle has
        {{2, 0, -1, 0}, false},                              // reverser against the handle
        {{2, 0, 1, 3}, false},                               // no such constant-speed command
    };
    for (const Row& r : rows) {
        const std::string verdict = checkFrame(saneView(), r.command, nullptr, nullptr);
        EXPECT_EQ(verdict.empty(), r.ok)
            << r.command.brake << ' ' << r.command.power << ' ' << r.command.reverser << ' '
            << r.command.constantSpeed << ": " << verdict;
    }
}

}  // namespace
