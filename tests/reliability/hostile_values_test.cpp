// Faults that hostile host input found, each kept as a test of the behaviour that mends it.
#include <gtest/gtest.h>

#include "test_support.h"

using namespace tovrin;
using tovrin::test::Rig;

namespace {

// Restriction beacons at one per metre for 10 km, behind the train: without a bound, every
// one would stay in the list, and the frame check would walk all of them every frame.
TEST(RestrictionStorm, ListsKeepABoundedNumberOfEntriesAndTheNewestOnes) {
    Rig r;
    r.readyToDrive();
    r.in.location = 20000.0;
    r.frame();
    for (int x = 0; x < 10000; ++x) r.p.setBeaconData({4, 0, 0.0f, (5000 + x) * 100 + 24});
    r.p.setBeaconData({4, 0, 0.0f, 19000 * 100 + 8});  // the newest: 40 km/h, passed
    r.frame();
    const PatternAts& ats = r.p.supervisor.patternAts;
    EXPECT_LE(ats.restrictionStarts.size(), 257u);
    EXPECT_EQ(ats.restrictionStarts.size(), ats.restrictionSpeeds.size());
    EXPECT_EQ(ats.restrictionSpeeds.back(), 40);
    EXPECT_DOUBLE_EQ(ats.listLimit, 40.0);  // the restriction passed last still holds
    EXPECT_TRUE(ats.pendingCodes.empty());

    // With the speed-check ATS in charge nothing registers them: they wait, bounded too.
    r.p.setBeaconData({100, 0, 0.0f, 0});
    for (int x = 0; x < 10000; ++x) r.p.setBeaconData({4, 0, 0.0f, (5000 + x) * 100 + 3});
    r.frames(3);
    EXPECT_LE(ats.pendingCodes.size(), 256u);
    EXPECT_EQ(ats.pendingCodes.size(), ats.pendingPositions.size());
    EXPECT_EQ(ats.pendingPositions.back(), 14999);
}

}  // namespace
