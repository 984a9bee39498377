/*
 * Works out where each output path really goes, and writes it there. resolveOutput sorts a path
 * into standard output, a file written in place (a FIFO or a device), or a regular file replaced
 * whole; it follows symbolic links so that a link survives. outputConflicts combines resolveOutput
 * with device-and-inode keys to refuse outputs that would hit an input or an earlier output,
 * before anything is opened. OutputFile opens its target in the constructor. commit flushes and
 * closes it and, for a replaced file, renames the temporary over the target; without a commit the
 * destructor closes the file and deletes the temporary.
 */
#include "output/output_file.h"

#include <cerrno>
#include <cstring>

#include "common/native_files.h"
#include "common/read_file.h"
#include "common/temporary_paths.h"
#include "common/unique_name.h"

namespace fs = std::filesystem;

namespace tovrin::sim {
namespace {

bool isStandardOutput(const FileStatus& st) { return standardOutputStatus().sameFile(st); }

// Where a path that names no file yet will be created: a symbolic link that points nowhere
// is followed to the file it names, so that the link stays a link.
fs::path newFileTarget(const std::string& given) {
    std::error_code ec;
    fs::path p = fs::absolute(pathFromUtf8(given), ec);
    if (ec) p = pathFromUtf8(given);
    // At most 40 links are followed, so a loop of links ends instead of spinning. A relative link
    // target is read against the folder of the link itself.
    for (int hops = 0; hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    // weakly_canonical resolves the part of the path that exists and keeps the rest as spelt. On
    // failure, the path is only tidied lexically.
    const fs::path full = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : full;
}

// What a path is, for telling whether two paths are one file.
struct FileKey {
    bool exists = false;
    FileStatus st;
    std::string path;  // when it does not exist: the absolute form

    bool characterDevice() const { return exists && st.type == FileType::CharacterDevice; }
    // Two existing files match by device and inode, and two missing ones by absolute path. An
    // existing file never matches a missing one.
    bool operator==(const FileKey& o) const {
        return exists == o.exists && (exists ? st.sameFile(o.st) : path == o.path);
    }
};

FileKey keyOf(const std::string& path, bool output) {
    FileKey key;
    // An output spelt - stands for standard output and takes its file status; an input spelt - is
    // looked up as a file of that name.
    if (output && path == "-") {
        key.st = standardOutputStatus();
        key.exists = key.st.type != FileType::Missing;
        key.path = "-";
        return key;
    }
    key.st = fileStatus(pathFromUtf8(path));
    key.exists = key.st.type != FileType::Missing;
    if (!key.exists) key.path = pathToUtf8(newFileTarget(path));
    return key;
}

}  // namespace

OutputTarget resolveOutput(const std::string& given) {
    if (given == "-") return {OutputKind::StandardOutput, given, ""};
    const FileStatus st = fileStatus(pathFromUtf8(given));
    if (st.type == FileType::Missing) {
        // A missing path that fails for a reason other than ENOENT cannot be created there, so it
        // is refused with that reason.
        if (st.error != ENOENT)
            return {OutputKind::Replaced, pathFromUtf8(given), fileErrorReason(st.error)};
        return {OutputKind::Replaced, newFileTarget(given), ""};
    }
    // Standard output's own file (/dev/stdout redirected to a file, say) is written through
    // the stream the summary uses: opening it again would truncate what is already there.
    if (isStandardOutput(st)) return {OutputKind::StandardOutput, given, ""};
    if (st.type == FileType::Folder)
        return {OutputKind::Replaced, pathFromUtf8(given), "it is a folder"};
    // Anything that is neither a folder nor a regular file cannot be replaced by a rename, so it
    // is written directly.
    if (st.type != FileType::Regular) return {OutputKind::Direct, pathFromUtf8(given), ""};
    std::error_code ec;
    // The real path is used so that the rename replaces the file a link points to and the link
    // stays a link. If the real path cannot be found, the path is used as given.
    const fs::path real = fs::canonical(pathFromUtf8(given), ec);
    return {OutputKind::Replaced, ec ? pathFromUtf8(given) : real, ""};
}

std::vector<std::string> outputConflicts(const std::vector<NamedPath>& outputs,
                                         const std::vector<NamedPath>& inputs) {
    std::vector<std::string> messages;
    std::vector<FileKey> inputKeys;
    inputKeys.reserve(inputs.size());
    for (const NamedPath& in : inputs) {
        // An input that is not a file (no path) matches nothing.
        FileKey key = keyOf(in.path, false);
        // An empty path becomes a key of one NUL character, which no file path contains, so it
        // matches no output.
        if (in.path.empty()) key.path = std::string(1, '\0');
        inputKeys.push_back(key);
    }
    std::vector<FileKey> outputKeys;
    outputKeys.reserve(outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedPath& out = outputs[i];
        const std::string name = out.name + " " + out.path;
        // The key is stored before the error check so that outputKeys stays indexed like outputs
        // for the later comparisons.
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
        // Only earlier outputs are compared, so a clashing pair is reported once, on the second
        // output. found limits each output to one message.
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
            file_ = openFile(pathFromUtf8(given_), "wb");
            // errno is saved at once, before any later call can overwrite it.
            err = errno;
            break;
        case OutputKind::Replaced:
            temp_ = target_.path;
            // The temporary sits in the target's own folder, so the final rename does not cross
            // file systems.
            temp_ += ".part-" + uniqueNameTag();
            // createTemporary is handed the step that creates the file and returns the key that
            // forgetTemporary later needs; file_ and err are set from inside that step.
            tempKey_ = createTemporary(temp_, [&] {
                file_ = createNewFile(temp_);
                err = errno;
                return file_ != nullptr;
            });
            break;
    }
    if (file_ != nullptr) return;
    // The temporary file is always new, so ENOENT here is reported as a missing folder.
    if (err == ENOENT && target_.kind == OutputKind::Replaced)
        fail("there is no folder " + pathToUtf8(target_.path.parent_path()));
    else
        fail(fileErrorReason(err));
}

OutputFile::~OutputFile() {
    // file_ is null after a commit or a failed open, so only an uncommitted, open file is handled
    // here.
    if (file_ == nullptr) return;
    switch (target_.kind) {
        case OutputKind::StandardOutput:
            // Standard output is flushed but never closed, because the summary still writes
            // through the same stream.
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
    // file_ is cleared first, so a second commit reports that the file was written already and the
    // destructor does nothing.
    file_ = nullptr;
    bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    int err = errno;
    // A close error replaces err only when flushing had succeeded, so the first error is the one
    // reported.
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
    // After a failed write or rename the temporary is removed, and the target keeps its old
    // contents.
    if (!written || ec) fs::remove(temp_, ec);
    forgetTemporary(tempKey_);
    // A failed rename leaves written true, so error_ decides the result.
    return written && error_.empty();
}

}  // namespace tovrin::sim
