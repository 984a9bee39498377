// Arithmetic on values from the host without undefined behaviour: NaN, infinities, huge
// numbers and times that wrap or run backwards all give defined results.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace tovrin {

// Truncates toward zero and saturates at the int range; NaN gives 0.
inline int toIntSaturating(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// a + b with 32-bit two's-complement wrap, as the host's own millisecond clock would.
inline int wrapAdd(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// a - b with 32-bit two's-complement wrap.
inline int wrapSub(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Remainder in 0..m-1 for m > 0, whatever the sign of a: safe to use as an interval or divisor.
inline int nonNegMod(int a, int m) {
    const int r = a % m;
    return r < 0 ? r + m : r;
}

// A value split by a positive divisor as beacon values are: the quotient truncated toward
// zero and the remainder with the sign of the value (-250 by 100 gives -2 and -50).
struct DecimalSplit {
    int quotient;
    int remainder;
};
inline DecimalSplit splitDecimal(int value, int divisor) { return {value / divisor, value % divisor}; }

// (time mod 1000) div 500: 0 in the first half of every second, 1 in the second half. The
// remainder is taken non-negative so that a clock before midnight still gives a lamp value.
inline int blinkPhase(int timeMs) { return nonNegMod(timeMs, 1000) / 500; }

}  // namespace tovrin
