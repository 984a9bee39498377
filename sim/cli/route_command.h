// tovrin-sim route: a route file run whole with the automatic driver and the default
// expectations, or listed as read (--list).
#pragma once

namespace tovrin::sim {

// argv[0] is "route"; returns the exit status. defaultPlugin: the library --plugin defaults to.
int routeCommand(int argc, char** argv, const char* defaultPlugin);

}  // namespace tovrin::sim
