// The part of Windows the emulated DLL imports, implemented by the test: one folder standing
// for the vehicle's, a clock the test sets, message boxes recorded instead of shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pe32_emulator.h"

namespace tovrin::dll_test {

// The DLL's file name as GetModuleFileNameA gives it; kDllFolder is the host folder behind it.
inline constexpr const char* kWindowsDllPath = "C:\\Vehicle\\tovrin_ats_x86.dll";
inline constexpr const char* kWindowsDllFolder = "C:\\Vehicle\\";

struct Win32Environment {
    std::filesystem::path folder;       // stands for C:\Vehicle
    std::uint32_t clockSeconds = 0;     // what the C run time's time() answers
    std::vector<std::string> messages;  // "caption: text" of each message box, UTF-8
};

// Defines a stub for every import the plug-in DLL uses; any other import stays a trap. The
// result is the state the stubs share (open files, TLS slots): keep it as long as the emulator.
std::shared_ptr<void> defineWin32Imports(Pe32Emulator& emulator, Win32Environment& environment);

}  // namespace tovrin::dll_test
