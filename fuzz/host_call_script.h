// Turns bytes into a run of the sixteen host calls with any values, drives an in-process
// Plugin with them and checks every frame's outputs against their domains. Used by the
// libFuzzer target and by the test that replays the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrin::fuzz {

// Empty when every frame's outputs lay in their domains; else what went wrong, and where.
std::string runHostCallScript(const std::uint8_t* data, std::size_t size);

}  // namespace tovrin::fuzz
