// tovrin-sim check-vehicle: a vehicle's panel, animated objects, sounds and plug-in entries
// checked against the plug-in's own table of its outputs.
#pragma once

#include <cstdio>

namespace tovrin::sim {

// argv[0] is "check-vehicle"; the report goes to out, messages to err. Returns the exit
// status: 0 clean, 2 nothing could be read or a wrong command line, 3 errors found (1 when
// the JSON file cannot be written).
int vehicleCommand(int argc, char** argv, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace tovrin::sim
