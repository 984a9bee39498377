// The files the simulator writes (trace, report, debug log): where each one really goes, the
// check that none of them replaces an input or another output, and the writing itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tovrin::sim {

// How an output reaches its target.
enum class OutputKind {
    StandardOutput,  // "-", or a path that names the file standard output already writes
    Direct,          // a FIFO or device: written in place, as it is
    Replaced,        // a regular file or a new one: written beside it, renamed over it whole
};

struct OutputTarget {
    OutputKind kind = OutputKind::Replaced;
    // The file written: symbolic links followed, so that a link is written through.
    std::filesystem::path path;
    // Why the path cannot be an output (a folder, a part of the path that is not a folder);
    // empty when it can.
    std::string error;
};

OutputTarget resolveOutput(const std::string& given);

// An output or input of a call, named for messages: {"--trace", "out.csv"}, {"the scenario",
// "line.toml"}.
struct NamedPath {
    std::string name;
    std::string path;
};

// One message per output that cannot be written: it is a folder, it is one of the inputs,
// or it is the file of an earlier output. Files are compared by what they are (device and
// inode), not by how the paths are spelt; a path that does not exist yet by its absolute
// form. A character device (a terminal, /dev/null) may take several outputs.
std::vector<std::string> outputConflicts(const std::vector<NamedPath>& outputs,
                                         const std::vector<NamedPath>& inputs);

// An output being written. A regular file is written to "<target>.part-<pid>-<n>" in the
// target's folder and renamed over the target on commit, so that a failed run leaves the
// old file or nothing, never half a file; the temporary name is removed when the object
// goes without a commit, and on SIGINT, SIGTERM and SIGHUP. Standard output, a FIFO or a
// device are written directly.
class OutputFile {
  public:
    // Opens at once; stream() is null with error() set when the target cannot be written.
    explicit OutputFile(std::string given);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return file_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return given_; }
    bool toStandardOutput() const { return target_.kind == OutputKind::StandardOutput; }

    // Flushes and closes (a regular file: renames it into place); false with error() set on
    // failure, when a regular file's temporary name is removed.
    bool commit();

  private:
    void fail(const std::string& reason);

    std::string given_;
    OutputTarget target_;
    std::filesystem::path temp_;
    std::uint64_t tempKey_ = 0;
    std::FILE* file_ = nullptr;
    std::string error_;
};

}  // namespace tovrin::sim
