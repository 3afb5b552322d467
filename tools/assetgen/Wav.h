#pragma once
// The bytes of a 16-bit mono PCM WAV file. The generator writes its placeholder sounds with
// it, and the sound tests their tones.
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

inline std::string wavBytes(const std::vector<int16_t>& samples, int rate) {
    std::string out;
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    const auto data = uint32_t(samples.size() * 2);
    out += "RIFF";
    put(36 + data, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(uint32_t(rate), 4);
    put(uint32_t(rate) * 2, 4);  // bytes a second
    put(2, 2);                   // bytes a frame
    put(16, 2);                  // bits a sample
    out += "data";
    put(data, 4);
    for (int16_t v : samples) put(uint16_t(v), 2);
    return out;
}

}  // namespace assetgen
