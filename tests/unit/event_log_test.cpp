/*
 * Checks that EventLog writes locations the way printf's %g does, and that only a debug setting of
 * exactly 1 turns logging on.
 */
#include <gtest/gtest.h>

#include "common/event_log.h"

using tovrin::EventLog;

namespace {

TEST(EventLog, LocationsReadLikePrintfG) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1234.5678, "1234.57"}, {250.0, "250"},       {1234567.0, "1.23457e+06"},
        {0.0, "0"},             {-12.5, "-12.5"},     {0.00001234, "1.234e-05"},
        {12345.678, "12345.7"}, {999999.5, "1e+06"},
    };
    // Each value keeps six significant digits and drops trailing zeros. 999999.5 rounds up to
    // seven digits, so it switches to exponent form as 1e+06.
    for (const auto& c : cases) EXPECT_EQ(EventLog::formatLocation(c.value), c.text) << c.value;
}

TEST(EventLog, StaysOffUnlessDebugIsExactlyOne) {
    EventLog log;
    log.open(2, "");
    EXPECT_FALSE(log.enabled());
    log.open(1, "");  // on, but with nowhere to write: lines are dropped silently
    EXPECT_TRUE(log.enabled());
    log.logLocation("init,", 0.0);
}

}  // namespace
