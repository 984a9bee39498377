// Fills the host's panel and sound arrays at their fixed indices, once at the end of a frame.
#pragma once

namespace tovrin {

class Plugin;

// Both list every index they write in ascending order; entries they do not list are never
// touched. A null array is skipped.
void writePanel(const Plugin& p, int* panel);
void writeSound(const Plugin& p, int* sound);

}  // namespace tovrin
