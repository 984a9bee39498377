// A number in a line of text, printf-formatted: the run's events, the summary and the
// expectations' measured values all write their numbers through it.
#pragma once

#include <cstdio>
#include <string>

namespace tovrin::sim {

inline std::string formatNumber(const char* format, double value) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace tovrin::sim
