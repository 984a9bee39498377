// Reads typed host values out of fuzzer bytes, leaning towards the values that break code:
// NaN, infinities, huge floats, INT_MIN and INT_MAX, off-by-one neighbours of the ranges.
// Reading past the end yields zeros, so every byte string is a whole script.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovrin::fuzz {

class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return pos_ >= size_; }
    std::uint8_t byte();
    std::int16_t word();
    std::int32_t rawInt();
    // Mostly small values and the edges of the int range, sometimes any 32 bits.
    std::int32_t hostInt();
    // A value near 0..limit (keys, beacon types, notches), sometimes anything.
    std::int32_t smallInt(std::int32_t limit);
    float hostFloat();
    double hostDouble();

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace tovrin::fuzz
