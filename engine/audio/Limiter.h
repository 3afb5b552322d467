#pragma once

#include <cstddef>

namespace eng {

// Keeps a mix of 32-bit float samples (full scale 1.0) below full scale, without look-ahead:
// when a frame would pass the ceiling the gain drops at once to what holds that frame at the
// ceiling, then comes back to 1 exponentially with the release time as time constant. While the
// gain is 1, frames at or under the ceiling pass bit for bit, so a quiet mix is not touched. The
// gain is shared by all channels of a frame, which keeps the stereo picture. Not thread-safe: one
// mixer owns it.
class Limiter {
public:
    static constexpr float kCeiling = 0.891f;  // -1 dBFS, of full scale
    static constexpr float kReleaseSeconds = 0.25f;

    // frameRate in frames a second; channels interleaved per frame (1 or more).
    Limiter(int frameRate, int channels);

    // Limits `count` interleaved samples in place; a trailing partial frame is left as it is.
    // A frame holding a NaN or an infinity comes out silent.
    void process(float* samples, std::size_t count);

    float gain() const { return gain_; }

private:
    std::size_t channels_;
    float keep_;  // the share of the gain's dip below 1 left after a frame
    float dip_ = 0.0f;
    float gain_ = 1.0f;
};

}  // namespace eng
