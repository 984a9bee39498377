// Turns bytes into a run of the sixteen host calls with any values, drives an in-process
// Plugin with them and checks every frame's outputs against their domains. Used by the
// libFuzzer target and by the test that replays the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/plugin_config.h"

namespace tovrin::fuzz {

// Empty when every frame's outputs lay in their domains; else what went wrong, and where.
// unknownKeys, when given, counts the Ats.ini entries of the input whose code no key has.
std::string runHostCallScript(const std::uint8_t* data, std::size_t size,
                              int* unknownKeys = nullptr);

// The code by which an input names a key of Ats.ini: a hash of "Section.Key", so that it
// stays the same whatever keys are added or moved in the table.
std::uint16_t settingCode(const Setting& s);

}  // namespace tovrin::fuzz
