// The few file-system calls the simulator needs beyond std::filesystem, on POSIX and on
// Windows: what a path is (to tell two spellings of one file apart), opening files by their
// UTF-8 names, and the UTF-8 command line and console of a Windows program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/utf8_path.h"

namespace tovrin::sim {

enum class FileType { Missing, Regular, Folder, CharacterDevice, Other };

// What a path is, following links. A character device is a terminal, a console or the null
// device; Other a FIFO, a pipe or a socket.
struct FileStatus {
    FileType type = FileType::Missing;
    int error = 0;  // errno when type is Missing (ENOENT: it does not exist)
    std::uint64_t device = 0;
    std::uint64_t index = 0;

    bool sameFile(const FileStatus& o) const {
        return type != FileType::Missing && o.type != FileType::Missing && device == o.device &&
               index == o.index;
    }
};

FileStatus fileStatus(const std::filesystem::path& path);
FileStatus standardOutputStatus();

// fopen by path ("rb", "wb"); null with errno set on failure.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// Creates a new file for writing, never through a file or link that has the name already;
// null with errno set (EEXIST among others) on failure.
std::FILE* createNewFile(const std::filesystem::path& path);

// Windows: the command line as UTF-8 strings, standard output and error set to UTF-8 so that
// a console shows every name. Elsewhere: argv as it is.
std::vector<std::string> utf8Arguments(int argc, char** argv);

}  // namespace tovrin::sim
