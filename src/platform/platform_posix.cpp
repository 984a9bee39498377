#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tovrin::platform {
namespace {

// Closes a descriptor at the end of its scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// A regular file read from its one open descriptor and parsed as it comes; nothing on error.
std::optional<Profile> readRegularFile(const std::string& path) {
    // Non-blocking, so that a pipe or a device in the file's place cannot hold the open (the
    // host's thread waits on Load); the check below then turns it away. No terminal may
    // become the host's controlling one, and no child process inherits the descriptor.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return std::nullopt;
    // Checked on the descriptor itself: a name checked first and opened after may have been
    // replaced in between.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Piece by piece through one buffer: the whole text is never held, which keeps a large
    // file from costing its size in fresh memory. A small file fits the buffer whole.
    constexpr std::size_t kPieceBytes = 64 * 1024;
    const std::size_t size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    const std::size_t bufferBytes = size < kPieceBytes ? size + 1 : kPieceBytes;
    const std::unique_ptr<char[]> buffer(new char[bufferBytes]);
    Profile profile;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.get(), bufferBytes);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        profile.feed(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
    }
    profile.finish();
    return profile;
}

}  // namespace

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

int ProfileFile::readInt(const char* section, const char* key, int defaultValue) const {
    return parsed_ ? parsed_->readInt(section, key, defaultValue) : defaultValue;
}

std::optional<ProfileFile> readProfile(const std::string& path) {
    std::optional<Profile> parsed = readRegularFile(path);
    if (!parsed) return std::nullopt;
    return ProfileFile(std::move(*parsed));
}

void showErrorMessage(const std::string& text, const std::string& caption) {
    // No desktop to show a box on: one write to standard error, so the line stays whole.
    const std::string line = caption + ": " + text + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace tovrin::platform
