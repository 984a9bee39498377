// What a beacon tells the plug-in, in words: its fields decoded the way the plug-in reads
// them for its type (docs/beacons.md), for the report's event table and for warnings.
#pragma once

#include <string>

namespace tovrin::sim {

// "type 4: restriction code 8 (40 km/h) from 1000 m (position 700 m)"; a type the plug-in does
// not read says so. distance is the beacon's distance field (m) as the plug-in gets it.
std::string beaconText(int type, int signal, double distance, int optional);

// The speed an ATC code stands for: "60 km/h", "stop", "stop pattern", "invalid code".
std::string atcCodeText(int code);

}  // namespace tovrin::sim
