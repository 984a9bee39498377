/*
 * Builds a tag from the process id and an atomic per-process counter, so calls within one process
 * differ.
 */
#include "common/unique_name.h"

#include <atomic>

#if defined(_WIN32)
#include <process.h>
#define TOVRIN_GETPID _getpid
#else
#include <unistd.h>
#define TOVRIN_GETPID ::getpid
#endif

namespace tovrin::sim {

std::string uniqueNameTag() {
    static std::atomic<unsigned> serial{0};
    return std::to_string(TOVRIN_GETPID()) + "-" + std::to_string(serial++);
}

}  // namespace tovrin::sim
