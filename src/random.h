// The survey's seeded generator.
#pragma once

#include <cstddef>

namespace conformance {

// A small, well-known generator (SplitMix64), the same on every platform.
class Random {
public:
    explicit Random(unsigned long long seed) : state_(seed) {}
    unsigned long long next()
    {
        unsigned long long z = (state_ += 0x9E3779B97F4A7C15U);
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9U;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBU;
        return z ^ (z >> 31U);
    }
    // Uniform enough in 0..bound-1 for the bounds here, far below 2^32.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() >> 32U) % bound; }

private:
    unsigned long long state_;
};

} // namespace conformance
