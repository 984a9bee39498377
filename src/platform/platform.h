// The only door to the operating system: the library's own folder, the profile-file read of
// Ats.ini and the message box. One implementation file per platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/profile_reader.h"

namespace tovrin::platform {

// Folder of the loaded plug-in library, without a trailing separator; empty if unknown.
std::string libraryFolder();

// Separator between a folder and a file name on this platform.
char pathSeparator();

// A profile file that was found and could be read. On Windows each key goes to the system's
// own profile read of the file; elsewhere the text was read and parsed once, and answers
// every key from memory.
class ProfileFile {
  public:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}
    explicit ProfileFile(Profile parsed) : parsed_(std::move(parsed)) {}

    // Integer value of Key in [Section], or defaultValue when the section or key is missing
    // or the value is empty. Names compare case-insensitively.
    int readInt(const char* section, const char* key, int defaultValue) const;

    // The parsed text, where this platform reads the file itself; null on Windows.
    const Profile* parsed() const { return parsed_ ? &*parsed_ : nullptr; }

  private:
    std::string path_;
    std::optional<Profile> parsed_;
};

// Opens the profile file at path once. Nothing when it is missing, is not a regular file
// (a folder, a pipe, a device) or cannot be read: the caller treats all of these alike.
// Never waits on a pipe or device put in the file's place.
std::optional<ProfileFile> readProfile(const std::string& path);

// A modal error message with one OK button; text and caption are UTF-8.
void showErrorMessage(const std::string& text, const std::string& caption);

}  // namespace tovrin::platform
