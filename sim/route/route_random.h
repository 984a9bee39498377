// The random source of a route's load ($Rnd, weighted includes, rand()): seeded from the
// command line, and the same numbers on every platform and standard library for one seed.
#pragma once

#include <cstdint>

namespace tovrin::route {

inline constexpr std::uint64_t kDefaultSeed = 1;

class RouteRandom {
  public:
    explicit RouteRandom(std::uint64_t seed) : state_(seed) {}

    // Uniform in [0, 1) with 53 random bits (splitmix64).
    double uniform() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1p-53;
    }

  private:
    std::uint64_t state_;
};

}  // namespace tovrin::route
