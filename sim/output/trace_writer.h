// The per-frame trace (CSV): told about every frame of the run as it happens.
#pragma once

#include <cstdio>
#include <vector>

#include "run/simulation.h"

namespace tovrin::sim {

// Writes one CSV row per frame: time, location, speed, handles, commands and the chosen
// panel and sound entries.
class TraceWriter : public FrameObserver {
  public:
    TraceWriter(std::FILE* out, std::vector<int> panel, std::vector<int> sound);
    void onFrame(const FrameView& frame) override;

  private:
    std::FILE* out_;
    std::vector<int> panel_;
    std::vector<int> sound_;
};

}  // namespace tovrin::sim
