// The calendar clock as the Linux plug-in library sees it: the library seeds its random source
// from time() when it loads, and the test sets what that call answers.
#pragma once

#include <cstdint>

namespace tovrin::dll_test {

// From now on time() answers seconds, until resetLibraryClock().
void setLibraryClock(std::uint32_t seconds);
void resetLibraryClock();

}  // namespace tovrin::dll_test
