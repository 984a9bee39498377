// The calls a run over a route made to the stand-in plug-in, read back with the place and time
// of the frame they belong to, scenarios over a route, and checks of the beacons and doors the
// route tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "route/route_model.h"
#include "scenario/scenario.h"
#include "sim_test_support.h"

namespace tovrin::sim::test {

// A scenario over the route, with the given tables added to the minimal one.
inline Scenario routeScenario(std::shared_ptr<route::RouteModel> route, const std::string& extra) {
    Scenario s = parseScenario(scenarioText(extra), "route.toml");
    s.route = std::move(route);
    return s;
}

// One recorded call.
struct Call {
    std::string text;
    int elapseTime = -1;  // of the Elapse that follows this call (or this Elapse)
    double elapseLocation = 0.0;
};

// The recorded lines as calls; each knows the Elapse that ends its frame, read from the end.
inline std::vector<Call> readCalls(const std::vector<std::string>& lines) {
    std::vector<Call> calls;
    for (const std::string& l : lines) calls.push_back({l});
    int time = -1;
    double location = 0.0;
    for (std::size_t i = calls.size(); i-- > 0;) {
        int t = 0;
        double x = 0.0, speed = 0.0;
        if (std::sscanf(calls[i].text.c_str(), "Elapse %d %lf %lf", &t, &x, &speed) == 3) {
            time = t;
            location = x;
        }
        calls[i].elapseTime = time;
        calls[i].elapseLocation = location;
    }
    return calls;
}

inline std::vector<Call> callsOf(const std::vector<Call>& calls, const std::string& prefix) {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.text.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

// The calls before the first Elapse, and that Elapse.
inline std::vector<std::string> opening(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    for (const Call& c : calls) {
        out.push_back(c.text);
        if (c.text.rfind("Elapse", 0) == 0) break;
    }
    return out;
}

// The aspects of the SetSignal calls, in order.
inline std::vector<int> aspectsSent(const std::vector<Call>& calls) {
    std::vector<int> out;
    for (const Call& c : callsOf(calls, "SetSignal ")) out.push_back(std::stoi(c.text.substr(10)));
    return out;
}

struct BeaconCall {
    int type = 0;
    int signal = 0;
    double distance = 0.0;  // "inf" where no red section lies ahead
    int optional = 0;
    double location = 0.0;  // the front at the Elapse after it
};

// The SetBeaconData calls; one that does not read as four fields fails the calling test.
inline std::vector<BeaconCall> beaconsOf(const std::vector<Call>& calls) {
    std::vector<BeaconCall> out;
    for (const Call& c : callsOf(calls, "SetBeaconData")) {
        BeaconCall b;
        if (std::sscanf(c.text.c_str(), "SetBeaconData %d %d %lf %d", &b.type, &b.signal,
                        &b.distance, &b.optional) != 4) {
            ADD_FAILURE() << "unreadable call: " << c.text;
            continue;
        }
        b.location = c.elapseLocation;
        out.push_back(b);
    }
    return out;
}

// A beacon of the run: its type, the signal it reports, and the distance the reference gives
// for a front standing on it (the front's overshoot in its frame shortens it, by less than a
// metre).
struct ExpectedBeacon {
    int type;
    int signal;
    double distance;
    int optional;
};

inline void expectRunBeacons(const std::vector<BeaconCall>& got,
                             const std::vector<ExpectedBeacon>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("beacon " + std::to_string(i) + ", type " + std::to_string(want[i].type));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].signal, want[i].signal);
        EXPECT_EQ(got[i].optional, want[i].optional);
        EXPECT_LE(got[i].distance, want[i].distance);
        EXPECT_GT(got[i].distance, want[i].distance - 1.0);
    }
}

// The doors of a run that opens them in its first frame, closes them once at the first
// station's departure and opens them again standing at the last, strictly between two
// locations.
inline void expectDoorsClosedOnceAndOpenedAt(const std::vector<Call>& calls, int closeTime,
                                             double openAfter, double openBefore) {
    const std::vector<Call> opens = callsOf(calls, "DoorOpen");
    const std::vector<Call> closes = callsOf(calls, "DoorClose");
    ASSERT_EQ(opens.size(), 2u);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].elapseTime, closeTime);
    EXPECT_GT(opens[1].elapseLocation, openAfter);
    EXPECT_LT(opens[1].elapseLocation, openBefore);
}

}  // namespace tovrin::sim::test
