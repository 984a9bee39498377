#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, whose types it uses.
#include <shlwapi.h>

#include <string>

#include "platform/platform.h"

namespace tovrin::platform {
namespace {

// UTF-16 copy of a UTF-8 text; empty when the text is not valid UTF-8.
std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int chars =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (chars <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), chars);
    return wide;
}

}  // namespace

std::string libraryFolder() {
    // The module that holds this function is the plug-in DLL, whatever the host's own
    // executable or working folder is.
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&libraryFolder), &module)) {
        return {};
    }
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    // A full buffer means the path was cut short: no file beside it could be named.
    if (length == 0 || length >= MAX_PATH) return {};
    if (!PathRemoveFileSpecA(path)) return {};
    return path;
}

char pathSeparator() { return '\\'; }

int ProfileFile::readInt(const char* section, const char* key, int defaultValue) const {
    // The unsigned result wraps back to the signed value the file holds.
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, path_.c_str()));
}

std::optional<ProfileFile> readProfile(const std::string& path) {
    WIN32_FIND_DATAA data;
    const HANDLE found = FindFirstFileA(path.c_str(), &data);
    if (found == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(found);
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    // A file that is there but cannot be opened for reading would give every key its
    // default through the profile read, and so the wrong-version message: it counts as
    // missing instead. The sharing lets an editor keep the file open meanwhile.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    const bool onDisk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    if (!onDisk) return std::nullopt;
    return ProfileFile(path);
}

void showErrorMessage(const std::string& text, const std::string& caption) {
    // The wide-character box shows the Japanese texts on every system code page; the narrow
    // one would garble them anywhere but on a Japanese Windows.
    const std::wstring wideText = widen(text);
    const std::wstring wideCaption = widen(caption);
    if (wideText.empty() && !text.empty()) {
        MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace tovrin::platform
