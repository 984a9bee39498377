// Output files that appear under their names only when complete, so that a failed run never
// leaves half a trace or report behind.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace tovrin::sim {

// A file written to a temporary name in the same folder and renamed on commit; removed if
// never committed.
class AtomicFile {
  public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Null when the temporary file could not be created; error() says why.
    std::FILE* stream() const { return file_; }
    const std::string& error() const { return error_; }
    // Flushes, closes and renames; false with error() set on failure (nothing is left).
    bool commit();

  private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* file_ = nullptr;
    std::string error_;
};

}  // namespace tovrin::sim
