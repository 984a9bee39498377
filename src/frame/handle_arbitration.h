// Decides the reverser, power and brake commands of a frame from the driver's handles and
// the demands the devices left, in a fixed order of precedence.
#pragma once

namespace tovrin {

class Plugin;

// Runs early in every frame, before any device looks at it, so a demand raised in one frame
// acts on the commands of the next.
void arbitrateHandles(Plugin& p);

}  // namespace tovrin
