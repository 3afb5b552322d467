#pragma once
// PNG files written byte by byte, in every form artists' tools write (palette, grey, 16-bit,
// Adam7, tRNS, side chunks), so a decoder can be held to each of them, and then cut short or
// damaged on purpose. zlib comes with the engine library the tests link.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plumbrix_test::png {

inline constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};

enum ColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

inline std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::string chunk(std::string_view type, std::string_view data) {
    std::string body = std::string(type) + std::string(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

inline std::string zlibbed(std::string_view raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

// `bytes` copies of `c`, compressed a megabyte at a time (a small file that inflates hugely).
inline std::string zlibbedRepeat(char c, std::size_t bytes) {
    z_stream z{};
    deflateInit(&z, 9);
    const std::string in(std::size_t(1) << 20, c);
    std::string out, buffer(std::size_t(1) << 16, '\0');
    for (std::size_t done = 0; done < bytes;) {
        const std::size_t n = std::min(in.size(), bytes - done);
        done += n;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = uInt(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, done == bytes ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.data(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

inline std::string ihdr(uint32_t w, uint32_t h, int depth, ColourType type, bool adam7 = false) {
    return chunk("IHDR", be32(w) + be32(h) +
                             std::string{char(depth), char(type), 0, 0, char(adam7 ? 1 : 0)});
}

// One picture as the samples of its colour type: `samples[y][x]` holds a pixel's channels
// (an index, a grey, grey and alpha, RGB or RGBA), each of `depth` bits.
using Samples = std::vector<std::vector<std::vector<uint16_t>>>;

// One row of pixels, packed as the PNG stores them, behind filter byte 0 (none).
inline std::string packedRow(const std::vector<std::vector<uint16_t>>& row, int depth) {
    std::string out(1, '\0');
    uint32_t bits = 0;
    int used = 0;
    for (const auto& pixel : row) {
        for (uint16_t sample : pixel) {
            if (depth == 16) {
                out += char(sample >> 8);
                out += char(sample);
                continue;
            }
            bits = bits << depth | sample;
            used += depth;
            if (used == 8) {
                out += char(bits);
                bits = 0;
                used = 0;
            }
        }
    }
    if (used > 0) out += char(bits << (8 - used));
    return out;
}

struct Pass {
    int x0, y0, dx, dy;
};
inline constexpr std::array<Pass, 7> kAdam7 = {{{0, 0, 8, 8},
                                                {4, 0, 8, 8},
                                                {0, 4, 4, 8},
                                                {2, 0, 4, 4},
                                                {0, 2, 2, 4},
                                                {1, 0, 2, 2},
                                                {0, 1, 1, 2}}};

// The filtered scanlines before compression: straight, or the seven Adam7 passes.
inline std::string scanlines(const Samples& s, int depth, bool adam7) {
    if (!adam7) {
        std::string raw;
        for (const auto& row : s) raw += packedRow(row, depth);
        return raw;
    }
    std::string raw;
    const int h = int(s.size()), w = int(s[0].size());
    for (const Pass& p : kAdam7) {
        for (int y = p.y0; y < h; y += p.dy) {
            std::vector<std::vector<uint16_t>> row;
            for (int x = p.x0; x < w; x += p.dx) row.push_back(s[y][x]);
            if (!row.empty()) raw += packedRow(row, depth);
        }
    }
    return raw;
}

// IDAT chunks holding `raw` compressed, `split` bytes each (0: one chunk).
inline std::string idat(std::string_view raw, std::size_t split = 0) {
    const std::string z = zlibbed(raw);
    if (split == 0) return chunk("IDAT", z);
    std::string out;
    for (std::size_t at = 0; at < z.size(); at += split) out += chunk("IDAT", z.substr(at, split));
    return out;
}

inline std::string iend() {
    return chunk("IEND", "");
}

inline uint32_t be32At(std::string_view b, std::size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// Offset of the first chunk of `type` in `file` (its length field), or npos.
inline std::size_t chunkAt(std::string_view file, std::string_view type) {
    std::size_t at = kSignature.size();
    while (at + 8 <= file.size()) {
        const uint32_t length = be32At(file, at);
        if (file.substr(at + 4, 4) == type) return at;
        at += 12 + length;
    }
    return std::string_view::npos;
}

}  // namespace plumbrix_test::png
