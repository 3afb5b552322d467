#include "engine/base/Random.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
// Stream 54, the one of PCG's reference demo, so its published outputs check ours.
constexpr uint64_t kStream = 54;
constexpr uint64_t kIncrement = (kStream << 1u) | 1u;
constexpr uint64_t kDefaultSeed = 1;

struct Pcg32 {
    uint64_t state = 0;

    void seed(uint64_t s) {
        state = 0;
        step();
        state += s;
        step();
    }
    void step() { state = state * kMultiplier + kIncrement; }
    uint32_t next() {
        uint64_t old = state;
        step();
        auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
};

Pcg32& source() {
    static Pcg32 pcg = [] {
        Pcg32 p;
        p.seed(kDefaultSeed);
        return p;
    }();
    return pcg;
}

}  // namespace

void Random::seed(uint64_t s) {
    source().seed(s);
}

int32_t Random::next31() {
    return static_cast<int32_t>(source().next() >> 1);
}

float Random::uniform() {
    return toUnit(next31());
}

float Random::toUnit(int32_t n) {
    // Near 2^31 the product rounds up to 1.0f; the largest float below 1 keeps r < 1.
    float r = static_cast<float>(static_cast<double>(n) * 0x1p-31);
    return std::min(r, std::nextafter(1.0f, 0.0f));
}

}  // namespace eng
