// The test's own versions of the KERNEL32, USER32, SHLWAPI and msvcrt functions the plug-in
// DLL calls: enough of each for one thread of one process, with files in one host folder.
#include "win32_imports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "platform/profile_reader.h"

namespace tovrin::dll_test {
namespace {

// INVALID_HANDLE_VALUE as the 32-bit guest sees it; FindFirstFileA and CreateFileA return it on
// failure.
constexpr std::uint32_t kInvalidHandle = 0xffffffff;
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorInsufficientBuffer = 122;
// kTebLastError and kTebTlsSlots are byte offsets from the guest thread block, where setLastError
// and the Tls stubs read and write.
constexpr std::uint32_t kTebLastError = 0x34;
constexpr std::uint32_t kTebTlsSlots = 0xe10;

// msvcrt's _initterm calls back into the DLL, so it runs as guest code: each non-null
// function pointer in [begin, end) is called in turn.
const std::vector<std::uint8_t> kInitTermCode = {
    0x56, 0x57, 0x8b, 0x74, 0x24, 0x0c, 0x8b, 0x7c, 0x24, 0x10, 0x39, 0xfe, 0x73, 0x0d, 0x8b,
    0x06, 0x85, 0xc0, 0x74, 0x02, 0xff, 0xd0, 0x83, 0xc6, 0x04, 0xeb, 0xef, 0x5f, 0x5e, 0xc3};

// UTF-8 of a UTF-16 text (the message boxes' texts).
std::string narrow(const std::u16string& wide) {
    std::string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::uint32_t c = wide[i];
        // A high surrogate joins the next unit into one code point, e.g. D83D DE00 gives 0x1F600
        // and four UTF-8 bytes. A high surrogate in the last place is encoded alone.
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < wide.size()) {
            c = 0x10000 + ((c - 0xd800) << 10) + (wide[++i] - 0xdc00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// UTF-16 of a UTF-8 text; false when it is not valid UTF-8.
bool widen(const std::string& text, std::u16string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the count of continuation bytes: 0xxxxxxx 0, 110xxxxx 1, 1110xxxx 2,
        // 11110xxx 3; any other lead byte is invalid.
        const int more = b < 0x80         ? 0
                         : (b >> 5) == 6  ? 1
                         : (b >> 4) == 14 ? 2
                         : (b >> 3) == 30 ? 3
                                          : -1;
        // A sequence that would run past the end of the text is invalid; i + more must still be an
        // index of the text.
        if (more < 0 || (more > 0 && i + more >= text.size())) return false;
        // 0x3f >> more keeps the lead byte's payload bits: 5 for two bytes, 4 for three, 3 for
        // four.
        std::uint32_t c = more == 0 ? b : b & (0x3f >> more);
        for (int k = 1; k <= more; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xc0) != 0x80) return false;
            c = c << 6 | (n & 0x3f);
        }
        i += 1 + more;
        // Code points above the BMP become a surrogate pair, e.g. 0x1F600 gives D83D then DE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return true;
}

// The files the DLL has open, by the C run time's descriptor numbers.
struct OpenFile {
    // fd is the host descriptor. The map key is the number the DLL sees, so host and guest numbers
    // never need to match.
    int fd = -1;
    bool text = false;  // msvcrt writes "\n" as "\r\n" in text mode
};

// Holds the state the stubs share. The lambdas capture this, so the object must outlive every
// guest call, which is why defineWin32Imports hands it back.
class Imports {
  public:
    Imports(Pe32Emulator& e, Win32Environment& env) : e_(e), env_(env) {}

    // A Windows path under C:\Vehicle\ as a host path; empty for any other.
    std::filesystem::path hostPath(const std::string& windowsPath) const {
        // Example: "C:\Vehicle\Ats.ini" gives env_.folder / "Ats.ini". "C:\Vehicle\" alone, or
        // "C:\Vehicle\sub\a", gives an empty path, so no subfolder or drive is reachable.
        const std::string folder = kWindowsDllFolder;
        if (windowsPath.size() <= folder.size() ||
            !profileNamesEqual(windowsPath.substr(0, folder.size()), folder)) {
            return {};
        }
        const std::string name = windowsPath.substr(folder.size());
        if (name.find_first_of("\\/:") != std::string::npos) return {};
        return env_.folder / name;
    }

    // The error lives in guest memory so that guest code reading its thread block sees the same
    // value.
    void setLastError(std::uint32_t code) { e_.writeU32(e_.threadBlock() + kTebLastError, code); }

    std::uint32_t openFile(const std::string& path, const std::string& mode) {
        const std::filesystem::path host = hostPath(path);
        // The mode's first letter picks the flags, as in fopen: "r+" gives O_RDWR, "w" creates and
        // truncates, "a" appends. An empty or unknown mode returns a null FILE.
        int flags = O_CLOEXEC;
        switch (mode.empty() ? 0 : mode[0]) {
            case 'r':
                flags |= mode.find('+') != std::string::npos ? O_RDWR : O_RDONLY;
                break;
            case 'w':
                flags |=
                    O_CREAT | O_TRUNC | (mode.find('+') != std::string::npos ? O_RDWR : O_WRONLY);
                break;
            case 'a':
                flags |= O_CREAT | O_APPEND | O_WRONLY;
                break;
            default:
                return 0;
        }
        // A path outside the folder yields an empty host path and fails like a missing file,
        // returning null to the DLL.
        const int fd = host.empty() ? -1 : ::open(host.c_str(), flags, 0644);
        if (fd < 0) return 0;
        // Guest descriptor numbers start at 3 and are never reused, e.g. the first fopen gets 3
        // and the next gets 4.
        const int number = nextFd_++;
        // Text mode unless the mode has 'b': "w" is text and "wb" is binary.
        files_[number] = {fd, mode.find('b') == std::string::npos};
        // The DLL gets a guest FILE holding only the descriptor number at offset 16. _fileno reads
        // it through streams_, which is keyed by this address.
        const std::uint32_t stream = e_.allocate(32);                  // msvcrt's FILE is 32 bytes
        e_.writeU32(stream + 16, static_cast<std::uint32_t>(number));  // its _file field
        streams_[stream] = number;
        return stream;
    }

    // Maps a guest FILE address to its descriptor number. An address fopen never returned fails
    // the emulation and yields -1.
    int streamFd(std::uint32_t stream) {
        const auto s = streams_.find(stream);
        if (s == streams_.end()) {
            e_.fail("a FILE the test did not open: " + std::to_string(stream));
            return -1;
        }
        return s->second;
    }

    // Writes bytes from guest memory to the host descriptor. It returns -1 for an unknown number
    // or a short write.
    std::uint32_t writeFile(int number, std::uint32_t buffer, std::uint32_t bytes) {
        const auto f = files_.find(number);
        if (f == files_.end()) return 0xffffffff;
        std::string data(bytes, '\0');
        e_.read(buffer, data.data(), bytes);
        // Text mode expands each "\n" to "\r\n", e.g. "a\nb" (3 bytes) writes "a\r\nb" (4 bytes).
        if (f->second.text) {
            std::string crlf;
            for (char c : data) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            data.swap(crlf);
        }
        if (::write(f->second.fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
            return 0xffffffff;
        }
        // The count returned is what the caller asked for, 3 in the example above, not the 4 bytes
        // written.
        return bytes;
    }

    // Returns -1 for a number not open, including the -1 that streamFd gives for an unknown FILE.
    std::uint32_t closeFile(int number) {
        const auto f = files_.find(number);
        if (f == files_.end()) return 0xffffffff;
        ::close(f->second.fd);
        files_.erase(f);
        return 0;
    }

    void define();

  private:
    using Run = std::function<std::uint64_t(const ImportCall&)>;
    // A stdcall function removes its own arguments, so the emulator gets their size in bytes: 4
    // per argument, e.g. 16 for MessageBoxW.
    void stdcall(const char* name, int argCount, Run run) {
        e_.defineImport(name, {4 * argCount, std::move(run), {}});
    }
    // A cdecl function leaves argument removal to the caller, which is marked by -1 instead of a
    // byte count.
    void cdecl(const char* name, Run run) { e_.defineImport(name, {-1, std::move(run), {}}); }

    Pe32Emulator& e_;
    Win32Environment& env_;
    std::map<int, OpenFile> files_;
    std::map<std::uint32_t, int> streams_;  // guest FILE -> descriptor number
    int nextFd_ = 3;
    std::uint32_t nextTlsSlot_ = 0;
    // One counter serves the find, file, event and duplicated handles, so no two handles are
    // equal. The values start at 0x100.
    std::uint32_t nextHandle_ = 0x100;
};

void Imports::define() {
    Pe32Emulator& e = e_;

    // The module: this DLL is the only one; its file lies in C:\Vehicle.
    stdcall("GetModuleHandleExA", 3, [&e](const ImportCall& c) -> std::uint64_t {
        if (c.arg(2) == 0) return 0;
        const std::uint32_t address = c.arg(1);
        // Only the form that asks for the module containing an address is answered. It succeeds
        // just for addresses inside the loaded image.
        const bool fromAddress = (c.arg(0) & 4) != 0;
        const bool inImage = address >= e.imageBase() && address < e.imageBase() + e.imageSize();
        e.writeU32(c.arg(2), fromAddress && inImage ? e.imageBase() : 0);
        return fromAddress && inImage;
    });
    stdcall("GetModuleHandleA", 1, [](const ImportCall&) -> std::uint64_t { return 0; });
    stdcall("GetModuleHandleW", 1, [](const ImportCall&) -> std::uint64_t { return 0; });
    stdcall("GetModuleFileNameA", 3, [this, &e](const ImportCall& c) -> std::uint64_t {
        // Only the DLL's own base is known. Another module, or a zero-sized buffer, returns 0.
        if (c.arg(0) != e.imageBase() || c.arg(2) == 0) return 0;
        const std::string path = kWindowsDllPath;
        const std::uint32_t size = c.arg(2);
        // The path has 29 characters. With size 10, nine characters and a NUL are written, 10 is
        // returned and the error is set; with size 30, the whole path and NUL fit and 29 is
        // returned.
        if (path.size() >= size) {  // cut short, terminated, and the whole buffer reported
            e.write(c.arg(1), path.data(), size - 1);
            e.write(c.arg(1) + size - 1, "", 1);
            setLastError(kErrorInsufficientBuffer);
            return size;
        }
        e.write(c.arg(1), path.c_str(), path.size() + 1);
        return path.size();
    });
    stdcall("PathRemoveFileSpecA", 1, [&e](const ImportCall& c) -> std::uint64_t {
        std::string path = e.readString(c.arg(0));
        const std::size_t slash = path.rfind('\\');
        if (slash == std::string::npos) return 0;
        // A drive root keeps its backslash: "C:\x.dll" becomes "C:\", while "C:\Vehicle\x.dll"
        // becomes "C:\Vehicle". A bare "C:\" is left as it is and gives 0.
        const std::size_t keep = slash == 2 && path[1] == ':' ? slash + 1 : slash;
        if (keep == path.size()) return 0;
        e.write(c.arg(0) + static_cast<std::uint32_t>(keep), "", 1);
        return 1;
    });

    // Ats.ini: found, opened and read key by key.
    stdcall("FindFirstFileA", 2, [this, &e](const ImportCall& c) -> std::uint64_t {
        struct stat st {};
        const std::filesystem::path host = hostPath(e.readString(c.arg(0)));
        if (host.empty() || ::stat(host.c_str(), &st) != 0) {
            setLastError(kErrorFileNotFound);
            return kInvalidHandle;
        }
        std::uint8_t data[320] = {};  // WIN32_FIND_DATAA
        // FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_ARCHIVE, stored in the first field. Every
        // other field stays zero except the name.
        const std::uint32_t attributes = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
        std::memcpy(data, &attributes, 4);
        const std::string name = host.filename().string();
        // cFileName starts at offset 44. At most 259 bytes are copied, so the zeroed array always
        // leaves a terminator.
        std::memcpy(data + 44, name.c_str(), std::min<std::size_t>(name.size(), 259));
        e.write(c.arg(1), data, sizeof data);
        return nextHandle_++;
    });
    stdcall("FindClose", 1, [](const ImportCall&) -> std::uint64_t { return 1; });
    stdcall("CreateFileA", 7, [this, &e](const ImportCall& c) -> std::uint64_t {
        const std::filesystem::path host = hostPath(e.readString(c.arg(0)));
        // The file is opened only to prove it is readable, then closed. The handle returned stands
        // for nothing on the host.
        const int fd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        // The fifth argument is the creation disposition. Any value but 3 fails as not found, even
        // for a readable file.
        if (c.arg(4) != 3 || fd < 0) {  // only OPEN_EXISTING for reading is used
            if (fd >= 0) ::close(fd);
            setLastError(kErrorFileNotFound);
            return kInvalidHandle;
        }
        ::close(fd);
        return nextHandle_++;
    });
    stdcall("GetFileType", 1, [](const ImportCall&) -> std::uint64_t { return 1; });  // disk
    stdcall("CloseHandle", 1, [](const ImportCall&) -> std::uint64_t { return 1; });
    stdcall("GetPrivateProfileIntA", 4, [this, &e](const ImportCall& c) -> std::uint64_t {
        const std::filesystem::path host = hostPath(e.readString(c.arg(3)));
        const int defaultValue = static_cast<int>(c.arg(2));
        // The whole file is read again on each call. A missing file or a path outside the folder
        // returns the caller's default unchanged.
        std::ifstream in(host, std::ios::binary);
        if (host.empty() || !in) return static_cast<std::uint32_t>(defaultValue);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        return static_cast<std::uint32_t>(
            profileIntFromText(text, e.readString(c.arg(0)), e.readString(c.arg(1)), defaultValue));
    });

    // Message boxes: recorded, answered with OK.
    stdcall("MessageBoxW", 4, [this, &e](const ImportCall& c) -> std::uint64_t {
        // Recorded as "caption: text", with caption from the third argument and text from the
        // second. The DLL sees an answer of 1.
        env_.messages.push_back(narrow(e.readWideString(c.arg(2))) + ": " +
                                narrow(e.readWideString(c.arg(1))));
        return 1;
    });
    stdcall("MultiByteToWideChar", 6, [this, &e](const ImportCall& c) -> std::uint64_t {
        if (c.arg(0) != 65001) return 0;  // UTF-8 is the only code page used
        const int length = static_cast<int>(c.arg(3));
        // A negative length means a NUL-terminated input whose terminator counts, so "ab" gives 3
        // units. Otherwise exactly length bytes are read.
        std::string text = length < 0 ? e.readString(c.arg(2)) : std::string(length, '\0');
        if (length >= 0) e.read(c.arg(2), text.data(), text.size());
        if (length < 0) text += '\0';
        std::u16string wide;
        if (!widen(text, wide)) {
            setLastError(1113);  // ERROR_NO_UNICODE_TRANSLATION
            return 0;
        }
        // A zero output size asks only for the count needed, with nothing written.
        if (c.arg(5) == 0) return wide.size();
        if (wide.size() > c.arg(5)) {
            setLastError(kErrorInsufficientBuffer);
            return 0;
        }
        // The output holds no added terminator; with a negative length, the counted NUL is already
        // part of wide.
        e.write(c.arg(4), wide.data(), 2 * wide.size());
        return wide.size();
    });
    // Back to bytes (the run time's wide-character tables): ASCII passes, other characters
    // are not in the code page and become the default character.
    stdcall("WideCharToMultiByte", 8, [&e](const ImportCall& c) -> std::uint64_t {
        const int length = static_cast<int>(c.arg(3));
        std::u16string wide =
            length < 0 ? e.readWideString(c.arg(2)) : std::u16string(length, u'\0');
        if (length >= 0) e.read(c.arg(2), wide.data(), 2 * wide.size());
        if (length < 0) wide += u'\0';
        std::string out;
        bool defaulted = false;
        for (char16_t ch : wide) {
            // Any unit at or above 0x80, surrogates included, becomes '?' and sets the flag
            // written through the last argument when that pointer is non-null.
            defaulted |= ch >= 0x80;
            out += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
        if (c.arg(7) != 0) e.writeU32(c.arg(7), defaulted);
        if (c.arg(5) == 0) return out.size();
        // A buffer too small returns 0 and writes nothing.
        if (out.size() > c.arg(5)) return 0;
        e.write(c.arg(4), out.data(), out.size());
        return out.size();
    });

    // One thread: critical sections never wait, TLS slots live in the thread block.
    for (const char* name : {"InitializeCriticalSection", "EnterCriticalSection",
                             "LeaveCriticalSection", "DeleteCriticalSection"}) {
        // With one guest thread no lock is ever contended, so each of the four calls does nothing.
        stdcall(name, 1, [](const ImportCall&) -> std::uint64_t { return 0; });
    }
    // The thread library's start-up: an event, and a real handle of the main thread.
    stdcall("CreateEventA", 4,
            [this](const ImportCall&) -> std::uint64_t { return nextHandle_++; });
    stdcall("DuplicateHandle", 7, [this, &e](const ImportCall& c) -> std::uint64_t {
        // The target handle pointer gets a fresh handle number; no real handle is copied.
        if (c.arg(3) != 0) e.writeU32(c.arg(3), nextHandle_++);
        return 1;
    });
    stdcall("GetThreadPriority", 1, [](const ImportCall&) -> std::uint64_t { return 0; });
    stdcall("TlsAlloc", 0, [this](const ImportCall&) -> std::uint64_t {
        // The 64 slots are handed out in order and never freed; a 65th request fails with
        // 0xffffffff.
        return nextTlsSlot_ < 64 ? nextTlsSlot_++ : 0xffffffff;
    });
    stdcall("TlsGetValue", 1, [this, &e](const ImportCall& c) -> std::uint64_t {
        // The error is cleared so a stored 0 can be told apart from a failure.
        setLastError(0);
        // Slot n lives at threadBlock + 0xe10 + 4n, e.g. slot 3 at +0xe1c, which is where guest
        // code reading its thread block also finds it.
        return c.arg(0) < 64 ? e.readU32(e.threadBlock() + kTebTlsSlots + 4 * c.arg(0)) : 0;
    });
    stdcall("TlsSetValue", 2, [&e](const ImportCall& c) -> std::uint64_t {
        if (c.arg(0) >= 64) return 0;
        e.writeU32(e.threadBlock() + kTebTlsSlots + 4 * c.arg(0), c.arg(1));
        return 1;
    });
    stdcall("GetCurrentThreadId", 0,
            [&e](const ImportCall&) -> std::uint64_t { return e.readU32(e.threadBlock() + 0x24); });
    // The pseudo-handles -1 for the current process and -2 for the current thread, as Windows
    // defines them.
    stdcall("GetCurrentProcess", 0, [](const ImportCall&) -> std::uint64_t { return 0xffffffff; });
    stdcall("GetCurrentThread", 0, [](const ImportCall&) -> std::uint64_t { return 0xfffffffe; });
    stdcall("AddVectoredExceptionHandler", 2,
            [](const ImportCall&) -> std::uint64_t { return 0x51; });
    stdcall("RemoveVectoredExceptionHandler", 1,
            [](const ImportCall&) -> std::uint64_t { return 1; });

    // The C run time.
    e.defineImport("_initterm", {-1, {}, kInitTermCode});
    // A 32-bit little-endian 1: every character takes a single byte.
    e.defineData("__mb_cur_max", {{1, 0, 0, 0}});
    // Three zeroed 32-byte FILE blocks. They are separate from the streams fopen allocates, so
    // _fileno on them fails.
    e.defineData("_iob", {std::vector<std::uint8_t>(3 * 32, 0)});
    cdecl("_lock", [](const ImportCall&) -> std::uint64_t { return 0; });
    cdecl("_unlock", [](const ImportCall&) -> std::uint64_t { return 0; });
    cdecl("time", [this, &e](const ImportCall& c) -> std::uint64_t {
        if (c.arg(0) != 0) e.writeU32(c.arg(0), env_.clockSeconds);
        return env_.clockSeconds;
    });
    cdecl("malloc", [&e](const ImportCall& c) -> std::uint64_t { return e.allocate(c.arg(0)); });
    cdecl("calloc",
          [&e](const ImportCall& c) -> std::uint64_t { return e.allocate(c.arg(0) * c.arg(1)); });
    cdecl("free", [&e](const ImportCall& c) -> std::uint64_t {
        e.free(c.arg(0));
        return 0;
    });
    // Copies n guest bytes into a host string. memcpy and memmove read the whole source before
    // writing, so overlapping ranges copy correctly.
    const auto bytes = [&e](std::uint32_t address, std::uint32_t n) {
        std::string b(n, '\0');
        e.read(address, b.data(), n);
        return b;
    };
    cdecl("memcpy", [&e, bytes](const ImportCall& c) -> std::uint64_t {
        const std::string b = bytes(c.arg(1), c.arg(2));
        e.write(c.arg(0), b.data(), b.size());
        return c.arg(0);
    });
    cdecl("memmove", [&e, bytes](const ImportCall& c) -> std::uint64_t {
        const std::string b = bytes(c.arg(1), c.arg(2));
        e.write(c.arg(0), b.data(), b.size());
        return c.arg(0);
    });
    cdecl("memset", [&e](const ImportCall& c) -> std::uint64_t {
        const std::string b(c.arg(2), static_cast<char>(c.arg(1)));
        e.write(c.arg(0), b.data(), b.size());
        return c.arg(0);
    });
    cdecl("memcmp", [bytes](const ImportCall& c) -> std::uint64_t {
        const int r = std::memcmp(bytes(c.arg(0), c.arg(2)).data(),
                                  bytes(c.arg(1), c.arg(2)).data(), c.arg(2));
        // The result is folded to -1, 0 or 1 and returned as 32 bits, so -1 reaches the guest as
        // 0xffffffff.
        return static_cast<std::uint32_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
    });
    cdecl("strlen", [&e](const ImportCall& c) -> std::uint64_t {
        // Strings are read up to 1 MiB.
        return e.readString(c.arg(0), 1 << 20).size();
    });
    cdecl("strcmp", [&e](const ImportCall& c) -> std::uint64_t {
        const int r = e.readString(c.arg(0), 1 << 20).compare(e.readString(c.arg(1), 1 << 20));
        return static_cast<std::uint32_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
    });

    // The "C" locale, the only one a DLL starts in.
    const std::uint32_t cLocale = e.allocate(2);
    e.write(cLocale, "C", 2);
    cdecl("setlocale", [&e, cLocale](const ImportCall& c) -> std::uint64_t {
        // A null locale is a query and returns "C". Setting "C" or "" returns it too; any other
        // name fails with null.
        if (c.arg(1) == 0) return cLocale;
        const std::string name = e.readString(c.arg(1));
        return name == "C" || name.empty() ? cLocale : 0;
    });
    cdecl("strchr", [&e](const ImportCall& c) -> std::uint64_t {
        const std::string s = e.readString(c.arg(0), 1 << 20);
        const char wanted = static_cast<char>(c.arg(1));
        // Searching for NUL returns the address of the terminator, as strchr does.
        if (wanted == 0) return c.arg(0) + s.size();
        const std::size_t at = s.find(wanted);
        return at == std::string::npos ? 0 : c.arg(0) + static_cast<std::uint32_t>(at);
    });

    // Files (debug.log): descriptors of the test's own, text mode as msvcrt's.
    cdecl("fopen", [this, &e](const ImportCall& c) -> std::uint64_t {
        return openFile(e.readString(c.arg(0)), e.readString(c.arg(1)));
    });
    cdecl("_fileno", [this](const ImportCall& c) -> std::uint64_t {
        return static_cast<std::uint32_t>(streamFd(c.arg(0)));
    });
    cdecl("_write", [this](const ImportCall& c) -> std::uint64_t {
        return writeFile(static_cast<int>(c.arg(0)), c.arg(1), c.arg(2));
    });
    cdecl("fclose", [this](const ImportCall& c) -> std::uint64_t {
        const int fd = streamFd(c.arg(0));
        // The stream is forgotten before its descriptor closes. An unknown stream still reaches
        // closeFile(-1) and yields -1.
        streams_.erase(c.arg(0));
        return closeFile(fd);
    });
}

}  // namespace

std::shared_ptr<void> defineWin32Imports(Pe32Emulator& emulator, Win32Environment& environment) {
    // The stubs capture this object, so the returned pointer keeps them valid; the caller must
    // hold it as long as the emulator runs.
    auto imports = std::make_shared<Imports>(emulator, environment);
    imports->define();
    return imports;
}

}  // namespace tovrin::dll_test
