/*
 * Decodes base64 through a lookup table built at compile time, and inflates gzip or zlib streams
 * chunk by chunk under a caller's limit. The functions share no state and can be chained: decode
 * the text, test the result for a compression header, then inflate it. Failures come back as
 * nullopt with the reason in `why`, which is left alone on success.
 */
#include "engine/base/Codec.h"

#include <zlib.h>

#include <array>
#include <climits>
#include <cstdint>

namespace eng::codec {
namespace {

// The three markers lie above 63, so they cannot be mistaken for a sextet's value.
constexpr std::uint8_t kSkip = 0xfe;  // white space between groups
constexpr std::uint8_t kBad = 0xff;
constexpr std::uint8_t kPad = 0xfd;

constexpr std::array<std::uint8_t, 256> kSextets = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(kBad);
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    for (char c : std::string_view(" \t\n\r\f\v")) table[static_cast<unsigned char>(c)] = kSkip;
    table['='] = kPad;
    return table;
}();

constexpr std::size_t kChunk = 32 * 1024;
// zlib's own header check: 15-bit window and a gzip header, or either zlib form.
constexpr int kWindowGzipOrZlib = 15 + 32;

std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kMegabyte = 1024 * 1024;
    // Only whole megabytes are shortened, so the text is exact: 2097152 gives "2 MB", 1572864
    // gives "1572864 bytes".
    if (bytes >= kMegabyte && bytes % kMegabyte == 0)
        return std::to_string(bytes / kMegabyte) + " MB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::optional<std::string> fromBase64(std::string_view text, std::string& why) {
    std::string out;
    // The 2 covers an unpadded tail: 7 characters give 1 * 3 + 2 = 5 bytes. White space only makes
    // this too generous.
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    std::size_t sextets = 0, padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t v = kSextets[static_cast<unsigned char>(text[i])];
        if (v == kSkip) continue;
        if (v == kPad) {
            ++padding;
            continue;
        }
        if (v == kBad || padding > 0) {
            why = (v == kBad ? "not base64: byte " : "base64 goes on after its padding at byte ") +
                  std::to_string(i);
            return std::nullopt;
        }
        bits = (bits << 6) | v;
        if (++sextets % 4 == 0) {
            out += static_cast<char>(bits >> 16 & 0xff);
            out += static_cast<char>(bits >> 8 & 0xff);
            out += static_cast<char>(bits & 0xff);
            bits = 0;
        }
    }
    const std::size_t tail = sextets % 4;
    // One leftover sextet has 6 bits, too few for a byte. Padding may be absent, but if present it
    // must complete the group: "TQ" and "TQ==" pass, "TQ=" does not.
    if (tail == 1 || padding > 2 || (padding > 0 && (tail + padding) % 4 != 0)) {
        why = "base64 of a length no encoder writes";
        return std::nullopt;
    }
    // Two sextets hold 12 bits, the low 4 being filler: "TQ" is 19 and 16, so 1232 >> 4 = 77, "M".
    if (tail == 2) out += static_cast<char>(bits >> 4 & 0xff);
    if (tail == 3) {
        out += static_cast<char>(bits >> 10 & 0xff);
        out += static_cast<char>(bits >> 2 & 0xff);
    }
    return out;
}

// Tests two bytes only: 0x78 0x9c passes as zlib since 30876 = 31 * 996. True does not mean the
// stream is whole; inflate finds that out.
bool isCompressed(std::string_view bytes) {
    if (bytes.size() < 2) return false;
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    const bool gzip = first == 0x1f && second == 0x8b;
    // zlib: deflate method 8 and a header whose two bytes are a multiple of 31.
    const bool zlib = (first & 0x0f) == 8 && (first >> 4) <= 7 && (first * 256 + second) % 31 == 0;
    return gzip || zlib;
}

std::optional<std::string> inflate(std::string_view stream, std::size_t limit, std::string& why) {
    // avail_in is an unsigned int, so a longer size would be cut by the cast below.
    if (stream.size() > UINT_MAX) {
        why = "compressed data too large";
        return std::nullopt;
    }
    z_stream z{};
    if (inflateInit2(&z, kWindowGzipOrZlib) != Z_OK) {
        why = "cannot start inflating";
        return std::nullopt;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    std::string out;
    std::array<char, kChunk> chunk;
    int ret = Z_OK;
    bool overLimit = false;
    while (ret == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        ret = ::inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = chunk.size() - z.avail_out;
        // Checked before appending, so out never exceeds limit and the subtraction cannot wrap.
        // With a limit of 40000, a full first chunk leaves 7232 bytes; exactly that many more
        // still pass.
        if (produced > limit - out.size()) {
            overLimit = true;
            break;
        }
        out.append(chunk.data(), produced);
    }
    if (overLimit) {
        why = "unpacks to more than " + sizeText(limit);
    } else if (ret != Z_STREAM_END) {
        // zlib reports Z_BUF_ERROR when it can make no progress; with no input left, the end of
        // the stream never came.
        if (ret == Z_BUF_ERROR && z.avail_in == 0) {
            why = "compressed data is cut short";
        } else {
            why = std::string("compressed data is corrupt (") + (z.msg ? z.msg : "no detail") + ")";
        }
    }
    inflateEnd(&z);
    // overLimit is tested as well because the chunk that passes the limit may also be the one that
    // ends the stream.
    if (overLimit || ret != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace eng::codec
