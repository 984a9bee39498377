#include "common/temporary_paths.h"

#include <map>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tovrin::sim {
namespace {

// The signal thread takes the lock and never gives it back: every later createTemporary
// waits until the process ends, so nothing new appears behind the cleanup.
struct Registry {
    std::mutex lock;
    std::map<std::uint64_t, fs::path> paths;
    std::uint64_t nextKey = 1;
};

// Never destroyed: the signal thread may use it while static objects are destroyed at exit.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

void removeRegistered(Registry& r) {
    for (const auto& [key, path] : r.paths) {
        // A plug-in still running may add a file to its folder meanwhile; try again then.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::error_code ec;
            fs::remove_all(path, ec);
            if (!ec) break;
        }
    }
}

#if defined(_WIN32)
// Windows runs a console control handler on a thread of its own, in ordinary code like the
// POSIX signal thread below. Ctrl+C and Ctrl+Break end the process with the status a console
// program ends with on Ctrl+C; closing the console window gives no time for more.
BOOL WINAPI cleanUpAndExit(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
    }
    Registry& r = registry();
    r.lock.lock();
    removeRegistered(r);
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}
#else
sigset_t cleanupSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

[[noreturn]] void cleanUpAndDie(int signal) {
    Registry& r = registry();
    r.lock.lock();
    removeRegistered(r);
    // The signal's own default action ends the process, so that a shell sees 128 + signal.
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}
#endif

}  // namespace

std::uint64_t createTemporary(const fs::path& path, const std::function<bool()>& create) {
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    if (!create()) return 0;
    const std::uint64_t key = r.nextKey++;
    r.paths.emplace(key, path);
    return key;
}

void forgetTemporary(std::uint64_t key) {
    if (key == 0) return;
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    r.paths.erase(key);
}

void removeTemporariesOnSignals() {
    // A thread that waits for the signals runs ordinary code, where a handler could only
    // call async-signal-safe functions: it can take the registry's lock and remove a whole
    // folder, whatever the other threads are doing (a plug-in call that hangs, a write
    // blocked on a FIFO).
    static std::once_flag once;
#if defined(_WIN32)
    std::call_once(once, [] { SetConsoleCtrlHandler(cleanUpAndExit, TRUE); });
#else
    std::call_once(once, [] {
        const sigset_t set = cleanupSignals();
        ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread([set] {
            int signal = 0;
            while (::sigwait(&set, &signal) != 0) {
            }
            cleanUpAndDie(signal);
        }).detach();
    });
#endif
}

}  // namespace tovrin::sim
