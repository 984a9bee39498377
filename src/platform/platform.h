// The only door to the operating system: the library's own folder, a file test, the
// profile-file read of Ats.ini and the message box. One implementation file per platform.
#pragma once

#include <string>

namespace tovrin::platform {

// Folder of the loaded plug-in library, without a trailing separator; empty if unknown.
std::string libraryFolder();

// Separator between a folder and a file name on this platform.
char pathSeparator();

// True when a file (not a folder) exists at the path.
bool fileExists(const std::string& path);

// Integer value of Key in [Section] of the profile file at path, or defaultValue when the
// section or key is missing or the value is empty. Names compare case-insensitively.
int readProfileInt(const std::string& section, const std::string& key, int defaultValue,
                   const std::string& path);

// A modal error message with one OK button; text and caption are UTF-8.
void showErrorMessage(const std::string& text, const std::string& caption);

}  // namespace tovrin::platform
