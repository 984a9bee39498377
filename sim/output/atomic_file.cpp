/*
 * Writes an output to "<target>.part-<tag>" and renames it onto the target in commit. The
 * destructor closes and removes the part file whenever commit never ran.
 */
#include "output/atomic_file.h"

#include <cerrno>
#include <cstring>

#include "common/unique_name.h"

namespace fs = std::filesystem;

namespace tovrin::sim {

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {
    temp_ = target_;
    temp_ += ".part-" + uniqueNameTag();
    file_ = std::fopen(temp_.string().c_str(), "wb");
    if (file_ == nullptr) error_ = "cannot write " + target_.string() + ": " + std::strerror(errno);
}

AtomicFile::~AtomicFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

bool AtomicFile::commit() {
    if (file_ == nullptr) return false;
    const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    // This is fflush's errno, saved before fclose: it is reported when the write failed, and
    // fclose's errno when only the close failed.
    const int err = errno;
    const bool closed = std::fclose(file_) == 0;
    // Nulled here, so the destructor neither closes the stream again nor removes a file already
    // renamed.
    file_ = nullptr;
    std::error_code ec;
    if (!written || !closed) {
        error_ = "cannot write " + target_.string() + ": " + std::strerror(written ? errno : err);
        fs::remove(temp_, ec);
        return false;
    }
    fs::rename(temp_, target_, ec);
    if (ec) {
        error_ = "cannot write " + target_.string() + ": " + ec.message();
        fs::remove(temp_, ec);
        return false;
    }
    return true;
}

}  // namespace tovrin::sim
