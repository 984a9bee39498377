/*
 * Reads a whole input file into a string and, when that fails, gives the reason in fixed words. On
 * Windows it checks the path's status first, so a folder is reported as a folder, and then reads
 * through openFile. Elsewhere it uses POSIX open, fstat and read, and retries a read that a signal
 * interrupts. Both ways report an error through fileErrorReason, so the words match whichever
 * platform hit it.
 */
#include "common/read_file.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include "common/native_files.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovrin::sim {

// A few errno values get fixed phrases, with EACCES and EPERM sharing one; any other value falls
// back to strerror's text.
std::string fileErrorReason(int error) {
    switch (error) {
        case ENOENT:
            return "there is no such file";
        case ENOTDIR:
            return "a part of its path is not a folder";
        case EISDIR:
            return "it is a folder";
        case EACCES:
        case EPERM:
            return "permission denied";
        case ELOOP:
            return "too many levels of symbolic links";
        default:
            return std::strerror(error);
    }
}

#if defined(_WIN32)
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string* why) {
    // Opening a folder fails with "permission denied" on Windows: say what it is instead.
    const FileStatus status = fileStatus(path);
    if (status.type == FileType::Folder) {
        *why = fileErrorReason(EISDIR);
        return std::nullopt;
    }
    std::FILE* const file = openFile(path, "rb");
    if (file == nullptr) {
        *why = fileErrorReason(status.type == FileType::Missing ? status.error : errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    // errno is saved before fclose, which may change it.
    const int err = errno;
    std::fclose(file);
    if (failed) {
        *why = fileErrorReason(err);
        return std::nullopt;
    }
    return text;
}
#else
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string* why) {
    // O_CLOEXEC keeps the descriptor from passing to programs started with exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = fileErrorReason(errno);
        return std::nullopt;
    }
    // open() succeeds on a folder; reading it would fail with EISDIR, but say so up front.
    struct stat st {};
    // If fstat fails, st stays zeroed: no folder is detected, nothing is reserved, and reading
    // goes ahead.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        *why = fileErrorReason(EISDIR);
        return std::nullopt;
    }
    std::string text;
    // Only a regular file's size is worth reserving; a FIFO or device grows the string as it is
    // read.
    if (S_ISREG(st.st_mode) && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            *why = fileErrorReason(errno);
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}
#endif

}  // namespace tovrin::sim
