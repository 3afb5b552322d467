#include "engine/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// Below this the rest of the way back to 1 (under a thousandth of a decibel) is made at once.
constexpr float kSnapDip = 1e-4f;

float keepPerFrame(int frameRate) {
    double frames = double(Limiter::kReleaseSeconds) * std::max(frameRate, 1);
    return static_cast<float>(std::exp(-1.0 / frames));
}

}  // namespace

Limiter::Limiter(int frameRate, int channels)
    : channels_(static_cast<std::size_t>(std::max(channels, 1))), keep_(keepPerFrame(frameRate)) {}

void Limiter::process(float* samples, std::size_t count) {
    for (std::size_t start = 0; start + channels_ <= count; start += channels_) {
        float* frame = samples + start;
        float peak = 0.0f;
        bool finite = true;
        for (std::size_t c = 0; c < channels_; ++c) {
            finite = finite && std::isfinite(frame[c]);
            peak = std::max(peak, std::fabs(frame[c]));
        }
        if (!finite) {
            std::fill(frame, frame + channels_, 0.0f);
            continue;
        }
        // The dip below 1 shrinks by a share each frame (adding to the gain would stall in
        // float just short of 1).
        dip_ = dip_ < kSnapDip ? 0.0f : dip_ * keep_;
        gain_ = 1.0f - dip_;
        if (peak * gain_ > kCeiling) {
            gain_ = kCeiling / peak;
            dip_ = 1.0f - gain_;
        }
        if (gain_ == 1.0f) continue;
        // The clamp only catches the last bit of rounding in peak * (ceiling / peak).
        for (std::size_t c = 0; c < channels_; ++c)
            frame[c] = std::clamp(frame[c] * gain_, -kCeiling, kCeiling);
    }
}

}  // namespace eng
