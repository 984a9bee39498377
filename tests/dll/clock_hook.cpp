// time() of this test program, which the plug-in library loaded into it binds to before the C
// library's (the program exports its symbols): a fixed answer while the test holds the clock.
#include "clock_hook.h"

#include <atomic>
#include <ctime>

namespace tovrin::dll_test {
namespace {

std::atomic<std::int64_t> heldSeconds{-1};

}  // namespace

void setLibraryClock(std::uint32_t seconds) { heldSeconds = seconds; }
void resetLibraryClock() { heldSeconds = -1; }

}  // namespace tovrin::dll_test

extern "C" std::time_t time(std::time_t* out) {
    const std::int64_t held = tovrin::dll_test::heldSeconds;
    std::time_t now = static_cast<std::time_t>(held);
    if (held < 0) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        now = ts.tv_sec;
    }
    if (out != nullptr) *out = now;
    return now;
}
