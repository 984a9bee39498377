/*
 * Installs a plug-in library in its own temporary folder and keeps it loaded for the life of an
 * InstalledLibrary. The constructor checks the source file and creates a uniquely named folder
 * registered through createTemporary. It then copies the library, writes Ats.ini beside it, and
 * opens, loads and version-checks the copy through host::PluginLibrary. Any failure after the
 * folder exists closes the library and removes the folder before rethrowing. The destructor
 * disposes an open plug-in, closes it and removes the folder, handing debug.log to the keeper
 * first.
 */
#include "run/plugin_host.h"

#include <cstdio>
#include <fstream>
#include <random>

#include "common/temporary_paths.h"
#include "common/unique_name.h"
#include "common/utf8_path.h"

namespace fs = std::filesystem;

namespace tovrin::sim {

InstalledLibrary::InstalledLibrary(const fs::path& library, const std::string& atsIni,
                                   DebugLogKeeper keepDebugLog)
    : keepDebugLog_(std::move(keepDebugLog)) {
    std::error_code ec;
    if (!fs::is_regular_file(library, ec))
        throw HostError("plug-in library not found: " + library.string());
    std::random_device rd;
    // Up to 100 names are tried; a key of 0 after every attempt means no folder was created.
    for (int attempt = 0; attempt < 100 && dirKey_ == 0; ++attempt) {
        dir_ = fs::temp_directory_path() /
               ("tovrin-sim-" + uniqueNameTag() + "-" + std::to_string(rd() % 100000));
        dirKey_ = createTemporary(dir_, [&] { return fs::create_directory(dir_, ec); });
    }
    if (dirKey_ == 0)
        throw HostError("cannot create a temporary folder in " +
                        fs::temp_directory_path().string());
    try {
        const fs::path copy = dir_ / library.filename();
        fs::copy_file(library, copy, ec);
        if (ec) throw HostError("cannot copy " + library.string() + ": " + ec.message());
        {
            std::ofstream ini(dir_ / "Ats.ini", std::ios::binary);
            ini << atsIni;
            if (!ini) throw HostError("cannot write Ats.ini in " + dir_.string());
        }
        if (!lib_.open(pathToUtf8(copy))) throw HostError(library.string() + ": " + lib_.error());
        lib_.load();
        const int version = lib_.getPluginVersion();
        if (version != kInterfaceVersion) {
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          ": not a plug-in of interface version 0x%08X (it answers 0x%08X)",
                          static_cast<unsigned>(kInterfaceVersion), static_cast<unsigned>(version));
            throw HostError(library.string() + buf);
        }
    } catch (...) {
        lib_.close();
        removeFolder();
        throw;
    }
}

InstalledLibrary::~InstalledLibrary() {
    // Dispose is called only on an open library, and always before close and the folder removal.
    if (lib_.isOpen()) lib_.dispose();
    lib_.close();
    removeFolder();
}

void InstalledLibrary::removeFolder() {
    std::error_code ec;
    const fs::path log = dir_ / "debug.log";
    // The keeper sees debug.log before remove_all deletes it; errors from exists and remove_all go
    // to ec and are not thrown.
    if (keepDebugLog_ && fs::exists(log, ec)) keepDebugLog_(log);
    fs::remove_all(dir_, ec);
    forgetTemporary(dirKey_);
}

}  // namespace tovrin::sim
