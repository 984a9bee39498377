// The simulator benchmarks' scenario: an hour on a 60 km line with a station every 3 km,
// signals every 500 m, a speed restriction and its release every kilometre, the automatic
// driver at 80 km/h.
#pragma once

#include <string>

namespace tovrin::bench {

inline std::string longDrive() {
    std::string s = R"(
title = "long drive"
[run]
duration = 3600
fps = 60
[train]
brake_notches = 8
power_notches = 5
cars = 10
[start]
brake = "emergency"
[auto_driver]
speed = 80
)";
    for (int km = 0; km <= 60; km += 3) {
        s += "[[station]]\nlocation = " + std::to_string(km * 1000) + "\ndwell = 20\n";
    }
    for (int m = 500; m <= 60000; m += 500) {
        s += "[[signal]]\nlocation = " + std::to_string(m) + "\naspect = 4\n";
    }
    for (int m = 1000; m <= 60000; m += 1000) {
        s += "[[beacon]]\nlocation = " + std::to_string(m) +
             "\ntype = 4\noptional = " + std::to_string((m - 50) * 100 + 18) + "\n";
        s += "[[beacon]]\nlocation = " + std::to_string(m + 600) +
             "\ntype = 4\noptional = " + std::to_string((m + 590) * 100) + "\n";
    }
    return s;
}

}  // namespace tovrin::bench
