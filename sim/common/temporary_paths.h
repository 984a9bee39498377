// The temporary files and folders of a run (outputs before their rename, the folder with the
// copied plug-in), removed also when SIGINT, SIGTERM or SIGHUP (Windows: Ctrl+C, Ctrl+Break,
// the console closing) ends the process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace tovrin::sim {

// Runs create() (which makes the file or folder at path and says whether it did) and, when it
// did, registers the path until forgetTemporary(). Creation and registration share one lock
// with the signal cleanup, so that the cleanup sees every path made before it and no path is
// made after it. Returns the key for forgetTemporary (0 when create() failed).
std::uint64_t createTemporary(const std::filesystem::path& path,
                              const std::function<bool()>& create);

// Forgets a registered path: its owner has removed it or renamed it to its final name.
void forgetTemporary(std::uint64_t key);

// Removes every registered path (a folder with its contents) when SIGINT, SIGTERM or SIGHUP
// arrives, then ends the process by that signal, so that its status stays 128 + the
// signal's number. Call once at the start of main, before any other thread exists: the
// signals are blocked in the calling thread (and so in every thread started after it) and
// taken by a thread of their own. On Windows a console control handler does the same and
// ends the process with STATUS_CONTROL_C_EXIT.
void removeTemporariesOnSignals();

}  // namespace tovrin::sim
