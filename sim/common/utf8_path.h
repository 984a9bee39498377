// Paths and UTF-8 strings: every path the simulator holds as a string is UTF-8, on Windows too,
// where a plain conversion would read the string in the system code page.
#pragma once

#include <filesystem>
#include <string>

namespace tovrin::sim {

inline std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace tovrin::sim
