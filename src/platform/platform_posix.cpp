#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "platform/profile_reader.h"

namespace tovrin::platform {

std::string libraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryFolder), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash);
}

char pathSeparator() { return '/'; }

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int readProfileInt(const std::string& section, const std::string& key, int defaultValue,
                   const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return defaultValue;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return profileIntFromText(text, section, key, defaultValue);
}

void showErrorMessage(const std::string& text, const std::string& caption) {
    // No desktop to show a box on: one write to standard error, so the line stays whole.
    const std::string line = caption + ": " + text + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace tovrin::platform
