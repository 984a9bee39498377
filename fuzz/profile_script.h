// Feeds bytes to the Ats.ini reader, as the text of a profile file and as a file on disk, and
// checks what must hold whatever the text: the default for a key that is not there, the range
// rules and the version message. Used by the libFuzzer target and by the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrin::fuzz {

// Empty when every property held; else what went wrong.
std::string runProfileScript(const std::uint8_t* data, std::size_t size);

}  // namespace tovrin::fuzz
