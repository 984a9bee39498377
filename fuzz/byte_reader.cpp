/*
 * Decodes integers, floats and doubles from a fixed byte buffer, one value per call, consuming
 * bytes in order from the current position. Each value starts with a selector byte that picks
 * between ordinary small values, an entry from an edge table, a 16-bit value or a raw bit pattern,
 * so one value takes a varying number of bytes. Once the buffer runs out, every byte reads as
 * zero, so decoding never fails and a short input just yields zeros.
 */
#include "byte_reader.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace tovrin::fuzz {
namespace {

// Indexed by a byte modulo its 16 entries, so every entry is reachable from a single byte.
constexpr std::int32_t kIntEdges[] = {0,
                                      1,
                                      -1,
                                      2,
                                      std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max(),
                                      std::numeric_limits<std::int32_t>::min() + 1,
                                      std::numeric_limits<std::int32_t>::max() - 1,
                                      10000,
                                      -10000,
                                      100000000,
                                      -100000000,
                                      999999999,
                                      65536,
                                      2147483,
                                      -2147483};

// Includes NaN of both signs, both infinities, the largest finite values and the smallest
// denormal, picked by a byte modulo its 16 entries.
constexpr float kFloatEdges[] = {0.0f,
                                 -0.0f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::denorm_min(),
                                 2147483648.0f,
                                 -2147483904.0f,
                                 1e10f,
                                 -1e10f,
                                 5.0f,
                                 6.0f,
                                 0.5f};

}  // namespace

// Past the end it returns 0 without advancing, so callers need no length checks.
std::uint8_t ByteReader::byte() { return pos_ < size_ ? data_[pos_++] : 0; }

// Big-endian: bytes 0xFF then 0xFE give 0xFFFE, which reads as -2.
std::int16_t ByteReader::word() {
    const int high = byte();
    const int low = byte();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((high << 8) | low));
}

// Four bytes, first byte highest, reinterpreted as signed; so FF FF FF FF gives -1.
std::int32_t ByteReader::rawInt() {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u = (u << 8) | byte();
    return static_cast<std::int32_t>(u);
}

// Selector modulo 4 picks a signed byte, an edge, a word or a raw int, taking 2, 2, 3 or 5 bytes
// in all.
std::int32_t ByteReader::hostInt() {
    const std::uint8_t selector = byte();
    switch (selector % 4) {
        case 0:
            return static_cast<std::int8_t>(byte());
        case 1:
            return kIntEdges[byte() % std::size(kIntEdges)];
        case 2:
            return word();
        default:
            return rawInt();
    }
}

std::int32_t ByteReader::smallInt(std::int32_t limit) {
    const std::uint8_t b = byte();
    // limit + 3 must be positive; with limit 5, b % 8 - 1 spans -1..6. Bytes 224..239 pick edges
    // and 240..255 a raw int.
    if (b < 224) return static_cast<std::int32_t>(b % (limit + 3)) - 1;  // -1 .. limit + 1
    if (b < 240) return kIntEdges[b % std::size(kIntEdges)];
    return rawInt();
}

float ByteReader::hostFloat() {
    const std::uint8_t selector = byte();
    switch (selector % 4) {
        case 0:
            return static_cast<float>(byte()) * 0.5f;  // 0 .. 127.5: ordinary speeds
        case 1:
            return kFloatEdges[byte() % std::size(kFloatEdges)];
        case 2:
            // Eighths from -4096 to 4095.875.
            return static_cast<float>(word()) / 8.0f;
        default: {
            const std::uint32_t bits = static_cast<std::uint32_t>(rawInt());
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
    }
}

// For selectors other than 3 it reuses hostFloat, which reads its own selector, and scales by 1000
// when this selector is even: selector 2 gives the float times 1000, selector 1 the float as is.
double ByteReader::hostDouble() {
    const std::uint8_t selector = byte();
    if (selector % 4 != 3) return static_cast<double>(hostFloat()) * (selector % 2 ? 1.0 : 1000.0);
    // The first raw int becomes the high 32 bits.
    std::uint64_t bits = static_cast<std::uint32_t>(rawInt());
    bits = (bits << 32) | static_cast<std::uint32_t>(rawInt());
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace tovrin::fuzz
