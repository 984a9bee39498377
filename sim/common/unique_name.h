// Names for the simulator's temporary files and folders that no other run, and no other
// object in this run, can be using.
#pragma once

#include <string>

namespace tovrin::sim {

// "<process id>-<serial>", the serial counting up within the process.
std::string uniqueNameTag();

}  // namespace tovrin::sim
