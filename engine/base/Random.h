#pragma once

#include <cstdint>

namespace eng {

// The one random source of the game: PCG32 (O'Neill's permuted congruential generator),
// so a run is repeatable from its seed. Seed 1 until seed() is called.
class Random {
public:
    static void seed(uint64_t s);
    // An integer in [0, 2^31): the top 31 bits of the next 32-bit output.
    static int32_t next31();
    // next31() * 2^-31, in [0, 1).
    static float uniform();
    // n * 2^-31 for n in [0, 2^31); never 1.0f, although a float cannot hold every such n.
    static float toUnit(int32_t n);
};

}  // namespace eng
