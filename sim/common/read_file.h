// Reading a whole input file (a scenario, an Ats.ini) with the reason when it cannot be read,
// so that every message about an unreadable input says why in the same words.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tovrin::sim {

// The file's bytes; nullopt with *why set ("there is no such file", "it is a folder",
// "permission denied", ...) when it cannot be read. A FIFO or device is read to its end.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string* why);

// The reason for an errno value from opening or reading a file, in the words above.
std::string fileErrorReason(int error);

}  // namespace tovrin::sim
