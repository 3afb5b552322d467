#pragma once
// Packing for test fixtures: base64 and gzip/zlib streams, as the particle tools write them.
// zlib comes with the engine library (it inflates; the tests also deflate).
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace plumbrix_test {

enum class Wrap { Gzip, Zlib };

inline std::string deflated(std::string_view bytes, Wrap wrap) {
    z_stream z{};
    const int window = wrap == Wrap::Gzip ? 15 + 16 : 15;
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&z, uLong(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int ret = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return ret == Z_STREAM_END ? out : std::string();
}

// Standard base64 with padding; `lineLength` > 0 wraps it as tools do.
inline std::string base64(std::string_view bytes, size_t lineLength = 0) {
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[group >> (18 - 6 * k) & 63] : '=';
    }
    if (lineLength == 0) return out;
    std::string wrapped;
    for (size_t i = 0; i < out.size(); i += lineLength) wrapped += out.substr(i, lineLength) + "\n";
    return wrapped;
}

}  // namespace plumbrix_test
