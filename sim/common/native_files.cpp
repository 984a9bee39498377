// File status, opening and the command line for POSIX and Windows (see native_files.h).
#include "common/native_files.h"

#include <cerrno>

#if defined(_WIN32)
#include <atomic>
#endif

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tovrin::sim {

#if defined(_WIN32)
namespace {

// Maps Win32 error codes to errno values, so FileStatus.error carries the same kind of code as on
// POSIX. Any code not listed becomes EIO.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        default:
            return EIO;
    }
}

// Shared by every character-device look. Making it atomic keeps the numbers distinct when statuses
// are taken from several threads.
std::atomic<std::uint64_t> deviceLooks{0};

FileStatus statusOfHandle(HANDLE h) {
    FileStatus s;
    switch (GetFileType(h)) {
        case FILE_TYPE_CHAR:
            // A console or NUL: any number of writers may share it, and none is told apart
            // from another, so each look gets a number of its own.
            s.type = FileType::CharacterDevice;
            // With the device set to all ones and a fresh index each time, two looks at a console
            // or NUL never produce the same device and index pair.
            s.device = ~std::uint64_t{0};
            s.index = ++deviceLooks;
            return s;
        case FILE_TYPE_DISK:
            break;
        default:
            s.type = FileType::Other;
            // Pipes and other handle types get the handle value as index and keep the default
            // device.
            s.index = reinterpret_cast<std::uintptr_t>(h);
            return s;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // A disk handle whose information cannot be read is reported as Other, with default device and
    // index.
    if (!GetFileInformationByHandle(h, &info)) {
        s.type = FileType::Other;
        return s;
    }
    s.type =
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileType::Folder : FileType::Regular;
    s.device = info.dwVolumeSerialNumber;
    // The 64-bit index is built from the two halves: for example, a high part of 1 and a low part
    // of 2 give 0x100000002.
    s.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return s;
}

// Each byte is widened as it stands, which is correct only for ASCII text such as fopen modes like
// "wb".
std::wstring wideOf(const char* text) {
    std::wstring out;
    for (; *text != '\0'; ++text) out += static_cast<wchar_t>(*text);
    return out;
}

std::string utf8Of(const wchar_t* text) {
    // The first call measures the length including the terminator. An n of 1 or less means empty
    // input or failure. For "abc", n is 4, and the string is cut back to 3 after the second call
    // writes the terminator.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

}  // namespace

FileStatus fileStatus(const fs::path& path) {
    // No access asked: this opens folders and files another program holds open alike.
    const HANDLE h =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // On failure only the error is set, and the type keeps its default.
    if (h == INVALID_HANDLE_VALUE) {
        FileStatus s;
        s.error = errnoOf(GetLastError());
        return s;
    }
    const FileStatus s = statusOfHandle(h);
    CloseHandle(h);
    return s;
}

FileStatus standardOutputStatus() {
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    // A missing or invalid stdout handle reports Missing with EBADF, matching what a failed fstat
    // would give on POSIX.
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return FileStatus{FileType::Missing, EBADF};
    return statusOfHandle(h);
}

std::FILE* openFile(const fs::path& path, const char* mode) {
    return _wfopen(path.c_str(), wideOf(mode).c_str());
}

std::FILE* createNewFile(const fs::path& path) {
    // _O_EXCL makes the open fail when the name already exists. _O_BINARY stops newline
    // translation.
    const int fd =
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, "wb");
    // If wrapping the descriptor fails, it is closed so that it does not leak.
    if (f == nullptr) _close(fd);
    return f;
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    // The console output code page is set to UTF-8 so that the UTF-8 text printed later shows
    // correctly.
    SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // If the command line cannot be split, or its count differs from argc, the raw argv bytes are
    // used instead.
    if (wide == nullptr || count != argc) {
        if (wide != nullptr) LocalFree(wide);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(utf8Of(wide[i]));
    LocalFree(wide);
    return out;
}

#else

namespace {

FileStatus statusOf(int result, const struct stat& st) {
    FileStatus s;
    // A failed stat or fstat reports only errno, with the type left at its default.
    if (result != 0) {
        s.error = errno;
        return s;
    }
    if (S_ISREG(st.st_mode))
        s.type = FileType::Regular;
    else if (S_ISDIR(st.st_mode))
        s.type = FileType::Folder;
    else if (S_ISCHR(st.st_mode))
        s.type = FileType::CharacterDevice;
    else
        s.type = FileType::Other;
    // Device and inode together identify a file, so two paths with equal pairs are the same file.
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.index = static_cast<std::uint64_t>(st.st_ino);
    return s;
}

}  // namespace

FileStatus fileStatus(const fs::path& path) {
    struct stat st {};
    const int result = ::stat(path.c_str(), &st);
    return statusOf(result, st);
}

FileStatus standardOutputStatus() {
    struct stat st {};
    // The status comes from descriptor 1 itself, not from any path, so it sees whatever stdout was
    // redirected to.
    const int result = ::fstat(STDOUT_FILENO, &st);
    return statusOf(result, st);
}

std::FILE* openFile(const fs::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::FILE* createNewFile(const fs::path& path) {
    // "x": never through a file or link that happens to have the name already.
    return std::fopen(path.c_str(), "wbx");
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    // POSIX passes argv through unchanged.
    return std::vector<std::string>(argv, argv + argc);
}

#endif

}  // namespace tovrin::sim
