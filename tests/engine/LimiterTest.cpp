/*
 * Checks the limiter that keeps a mix of loud sounds under a ceiling. The tests synthesise
 * interleaved stereo tones, run them through process(), which rewrites the buffer in place, and
 * compare the result with the input. The gain lives in the limiter between calls, so one long
 * sound may be handed over in several buffers, and a loud buffer affects the one after it.
 */
#include "engine/audio/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using eng::Limiter;

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Tone {
    double hertz;
    double amplitude;  // of full scale
};

// Interleaved stereo: the sum of `tones` on the left, `rightShare` of it on the right.
std::vector<float> mix(const std::vector<Tone>& tones, double seconds, double rightShare = 1) {
    auto frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        double v = 0;
        // The product is already a double when it is divided by the integer rate, so no fraction
        // is lost. All tones start at phase zero.
        for (const Tone& t : tones) v += t.amplitude * std::sin(2 * kPi * t.hertz * i / kRate);
        out[2 * i] = float(v);
        out[2 * i + 1] = float(v * rightShare);
    }
    return out;
}

// The start position counts samples, not stereo frames.
float peak(const std::vector<float>& samples, size_t from = 0) {
    float p = 0;
    for (size_t i = from; i < samples.size(); ++i) p = std::max(p, std::fabs(samples[i]));
    return p;
}

TEST(LimiterTest, QuietMixesPassBitForBit) {
    // The amplitudes in the second mix add up to 0.85 at most. The third tone peaks at the ceiling
    // itself, which must still pass unchanged.
    const std::vector<std::vector<Tone>> kQuiet = {
        {{440, 0.5}},
        {{440, 0.3}, {660, 0.3}, {990, 0.25}},  // a peak just under the ceiling
        {{880, double(Limiter::kCeiling)}},
    };
    for (const auto& tones : kQuiet) {
        Limiter limiter(kRate, 2);
        std::vector<float> in = mix(tones, 1.0);
        std::vector<float> out = in;
        limiter.process(out.data(), out.size());
        // The comparison is exact: with a gain of 1 not even a rounding difference is allowed.
        EXPECT_EQ(out, in) << tones.size() << " tones";
        EXPECT_EQ(limiter.gain(), 1.0f);
    }
}

// Several effects at full strength at once, as when the cure station's cries, the injection's
// sounds or the capsule maze's sparkles start together.
TEST(LimiterTest, LoudSumsStayUnderTheCeilingWithoutBeingCrushed) {
    const std::vector<std::vector<Tone>> kLoud = {
        {{440, 1.0}, {440, 1.0}},
        {{523, 0.9}, {659, 0.9}, {784, 0.9}, {1047, 0.9}},
        {{300, 1}, {410, 1}, {555, 1}, {700, 1}, {880, 1}, {1200, 1}, {1500, 1}, {2100, 1}},
    };
    for (const auto& tones : kLoud) {
        SCOPED_TRACE(tones.size());
        Limiter limiter(kRate, 2);
        std::vector<float> in = mix(tones, 0.5);
        // Guards the test itself: a mix that never went over full scale would prove nothing about
        // limiting.
        ASSERT_GT(peak(in), 1.0f);
        std::vector<float> out = in;
        // In the mixer's buffer sizes, so the gain carries over from one buffer to the next.
        for (size_t at = 0; at < out.size(); at += 2048)
            limiter.process(out.data() + at, std::min<size_t>(2048, out.size() - at));
        EXPECT_LE(peak(out), Limiter::kCeiling);
        EXPECT_GT(peak(out), 0.95f * Limiter::kCeiling) << "limited, not muted";
    }
}

TEST(LimiterTest, GainComesBackAfterALoudMoment) {
    Limiter limiter(kRate, 2);
    std::vector<float> loud = mix({{440, 1}, {550, 1}, {660, 1}}, 0.2);
    limiter.process(loud.data(), loud.size());
    EXPECT_LT(limiter.gain(), 0.5f);

    std::vector<float> quiet = mix({{440, 0.4}}, 3.0);
    std::vector<float> out = quiet;
    limiter.process(out.data(), out.size());
    // Index 883 is the right-hand sample of frame 441, 10 ms in. A 440 Hz sine is positive there,
    // so a smaller value means the gain is still below 1.
    EXPECT_LT(out[2 * kRate / 100 + 1], quiet[2 * kRate / 100 + 1]) << "still coming back";
    // Ten release times later the quiet sound is untouched again.
    size_t later = 2 * static_cast<size_t>(10 * Limiter::kReleaseSeconds * kRate);
    EXPECT_TRUE(std::equal(out.begin() + later, out.end(), quiet.begin() + later));
    EXPECT_EQ(limiter.gain(), 1.0f);
}

TEST(LimiterTest, OneGainForBothSidesOfAFrame) {
    Limiter limiter(kRate, 2);
    // The right side peaks at no more than 0.75, a quarter of the left's 3. Limited on its own it
    // would need far less reduction, and the two ratios below would differ.
    std::vector<float> in = mix({{440, 1.5}, {660, 1.5}}, 0.3, 0.25);
    std::vector<float> out = in;
    limiter.process(out.data(), out.size());
    for (size_t i = 0; i < out.size(); i += 2) {
        // A silent sample has no ratio; dividing by it would give a NaN.
        if (in[i] == 0) continue;
        ASSERT_NEAR(out[i] / in[i], out[i + 1] / in[i + 1], 1e-5) << "frame " << i / 2;
    }
}

TEST(LimiterTest, AFrameThatIsNotANumberComesOutSilent) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Limiter limiter(kRate, 2);
    // Nine samples make four frames and one left over. The first two frames each have one bad
    // side, and both sides are expected to become zero.
    std::array<float, 9> samples = {0.5f, kNan, -kInf, 0.25f, 0.5f, -0.5f, 0.1f, 0.2f, 0.7f};
    limiter.process(samples.data(), samples.size());
    std::array<float, 9> expected = {0, 0, 0, 0, 0.5f, -0.5f, 0.1f, 0.2f, 0.7f};
    EXPECT_EQ(samples, expected) << "the odd sample after the last whole frame is left";
    // The infinity must not count as a loud peak, or it would pull the gain down for the good
    // frames after it.
    EXPECT_EQ(limiter.gain(), 1.0f);
}

}  // namespace
