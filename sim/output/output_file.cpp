#include "output/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/read_file.h"
#include "common/temporary_paths.h"
#include "common/unique_name.h"

namespace fs = std::filesystem;

namespace tovrin::sim {
namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isStandardOutput(const struct stat& st) {
    struct stat out {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && sameFile(out, st);
}

// Where a path that names no file yet will be created: a symbolic link that points nowhere
// is followed to the file it names, so that the link stays a link.
fs::path newFileTarget(const std::string& given) {
    std::error_code ec;
    fs::path p = fs::absolute(given, ec);
    if (ec) p = given;
    for (int hops = 0; hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    const fs::path full = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : full;
}

// What a path is, for telling whether two paths are one file.
struct FileKey {
    bool exists = false;
    struct stat st {};
    std::string path;  // when it does not exist: the absolute form

    bool characterDevice() const { return exists && S_ISCHR(st.st_mode); }
    bool operator==(const FileKey& o) const {
        return exists == o.exists && (exists ? sameFile(st, o.st) : path == o.path);
    }
};

FileKey keyOf(const std::string& path, bool output) {
    FileKey key;
    if (output && path == "-") {
        key.exists = ::fstat(STDOUT_FILENO, &key.st) == 0;
        key.path = "-";
        return key;
    }
    key.exists = ::stat(path.c_str(), &key.st) == 0;
    if (!key.exists) key.path = newFileTarget(path).string();
    return key;
}

}  // namespace

OutputTarget resolveOutput(const std::string& given) {
    if (given == "-") return {OutputKind::StandardOutput, given, ""};
    struct stat st {};
    if (::stat(given.c_str(), &st) != 0) {
        if (errno != ENOENT) return {OutputKind::Replaced, given, fileErrorReason(errno)};
        return {OutputKind::Replaced, newFileTarget(given), ""};
    }
    // Standard output's own file (/dev/stdout redirected to a file, say) is written through
    // the stream the summary uses: opening it again would truncate what is already there.
    if (isStandardOutput(st)) return {OutputKind::StandardOutput, given, ""};
    if (S_ISDIR(st.st_mode)) return {OutputKind::Replaced, given, "it is a folder"};
    if (!S_ISREG(st.st_mode)) return {OutputKind::Direct, given, ""};
    std::error_code ec;
    const fs::path real = fs::canonical(given, ec);
    return {OutputKind::Replaced, ec ? fs::path(given) : real, ""};
}

std::vector<std::string> outputConflicts(const std::vector<NamedPath>& outputs,
                                         const std::vector<NamedPath>& inputs) {
    std::vector<std::string> messages;
    std::vector<FileKey> inputKeys;
    inputKeys.reserve(inputs.size());
    for (const NamedPath& in : inputs) {
        // An input that is not a file (no path) matches nothing.
        FileKey key = keyOf(in.path, false);
        if (in.path.empty()) key.path = std::string(1, '\0');
        inputKeys.push_back(key);
    }
    std::vector<FileKey> outputKeys;
    outputKeys.reserve(outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedPath& out = outputs[i];
        const std::string name = out.name + " " + out.path;
        outputKeys.push_back(keyOf(out.path, true));
        const FileKey& key = outputKeys.back();
        const OutputTarget target = resolveOutput(out.path);
        if (!target.error.empty()) {
            messages.push_back(name + ": " + target.error);
            continue;
        }
        // A terminal or /dev/null takes any number of writers without losing anything.
        if (key.characterDevice()) continue;
        bool found = false;
        for (std::size_t j = 0; j < inputs.size() && !found; ++j) {
            if (key == inputKeys[j]) {
                messages.push_back(name + " names " + inputs[j].name + " " + inputs[j].path +
                                   ": an output must not replace an input");
                found = true;
            }
        }
        for (std::size_t j = 0; j < i && !found; ++j) {
            if (key == outputKeys[j]) {
                messages.push_back(name + " names the same file as " + outputs[j].name + " " +
                                   outputs[j].path + ": each output needs a file of its own");
                found = true;
            }
        }
    }
    return messages;
}

OutputFile::OutputFile(std::string given) : given_(std::move(given)) {
    target_ = resolveOutput(given_);
    if (!target_.error.empty()) {
        fail(target_.error);
        return;
    }
    int err = 0;
    switch (target_.kind) {
        case OutputKind::StandardOutput:
            file_ = stdout;
            return;
        case OutputKind::Direct:
            file_ = std::fopen(given_.c_str(), "wb");
            err = errno;
            break;
        case OutputKind::Replaced:
            temp_ = target_.path;
            temp_ += ".part-" + uniqueNameTag();
            tempKey_ = createTemporary(temp_, [&] {
                // "x": never through a file or link that happens to have the name already.
                file_ = std::fopen(temp_.c_str(), "wbx");
                err = errno;
                return file_ != nullptr;
            });
            break;
    }
    if (file_ != nullptr) return;
    if (err == ENOENT && target_.kind == OutputKind::Replaced)
        fail("there is no folder " + target_.path.parent_path().string());
    else
        fail(fileErrorReason(err));
}

OutputFile::~OutputFile() {
    if (file_ == nullptr) return;
    switch (target_.kind) {
        case OutputKind::StandardOutput:
            std::fflush(file_);
            break;
        case OutputKind::Direct:
            std::fclose(file_);
            break;
        case OutputKind::Replaced: {
            std::fclose(file_);
            std::error_code ec;
            fs::remove(temp_, ec);
            forgetTemporary(tempKey_);
            break;
        }
    }
}

void OutputFile::fail(const std::string& reason) {
    error_ = "cannot write " + given_ + ": " + reason;
}

bool OutputFile::commit() {
    if (file_ == nullptr) {
        if (error_.empty()) fail("it was written already");
        return false;
    }
    std::FILE* const file = file_;
    file_ = nullptr;
    bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    int err = errno;
    if (target_.kind != OutputKind::StandardOutput && std::fclose(file) != 0 && written) {
        written = false;
        err = errno;
    }
    if (target_.kind != OutputKind::Replaced) {
        if (!written) fail(std::strerror(err));
        return written;
    }
    std::error_code ec;
    if (written) {
        fs::rename(temp_, target_.path, ec);
        if (ec) fail(ec.message());
    } else {
        fail(std::strerror(err));
    }
    if (!written || ec) fs::remove(temp_, ec);
    forgetTemporary(tempKey_);
    return written && error_.empty();
}

}  // namespace tovrin::sim
