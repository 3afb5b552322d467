/*
 * Checks base64 decoding, recognising compressed data, and inflating under a size limit. Good
 * input is made by the packing helpers and must come back byte for byte. Bad input is written by
 * hand or made by damaging a good stream, and must be refused with a reason that names the fault.
 */
#include "engine/base/Codec.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/engine/CodecFixture.h"

namespace {

using plumbrix_test::deflated;
using plumbrix_test::Wrap;

constexpr size_t kLimit = 16 * 1024 * 1024;

// Since 7 is odd, each run of 256 bytes holds every value once, and i / 256 shifts the next run so
// that neighbouring runs differ: index 1 gives 7, index 257 gives 8.
std::string everyByte(size_t n) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return out;
}

// An accepted row is compared as a C string, so its expected bytes cannot contain a zero. A
// refused row needs why, because the empty default would match any message.
struct Base64Case {
    const char* text;
    const char* bytes;  // nullptr: refused
    const char* why = "";
};

TEST(Codec, Base64DecodesWhatEncodersWriteAndRefusesTheRest) {
    // Offsets in the messages count from zero: in "Zm9v!mFy" the bad character is byte 4.
    constexpr std::array<Base64Case, 16> kCases = {{
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        {"Zm9vYg", "foob"},                // padding left off
        {" Zm9v\r\n YmFy\n\t", "foobar"},  // wrapped lines
        {"Zm9v!mFy", nullptr, "byte 4"},
        {"Zm9v\xc3\xa9mFy", nullptr, "byte 4"},
        {"Zg==Zg==", nullptr, "padding"},  // text after the padding
        {"Zm9vY", nullptr, "length"},      // one lone sextet
        {"Zg=", nullptr, "length"},        // half the padding
        {"Zm9v=", nullptr, "length"},      // padding after a full group
        {"Zg===", nullptr, "length"},
    }};
    for (const Base64Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string why;
        std::optional<std::string> out = eng::codec::fromBase64(c.text, why);
        if (c.bytes) {
            ASSERT_TRUE(out) << why;
            EXPECT_EQ(*out, c.bytes);
        } else {
            EXPECT_FALSE(out);
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
    // Every byte value survives a round trip.
    const std::string bytes = everyByte(1000);
    // 1000 is 333 groups of three and one byte over, so this text has both line wraps and "==" at
    // its end.
    std::string why;
    EXPECT_EQ(eng::codec::fromBase64(plumbrix_test::base64(bytes, 76), why), bytes);
}

TEST(Codec, InflatesGzipAndZlibAndKnowsThemFromPictures) {
    const std::string bytes = everyByte(300 * 1024);  // several output chunks
    for (Wrap wrap : {Wrap::Gzip, Wrap::Zlib}) {
        SCOPED_TRACE(wrap == Wrap::Gzip ? "gzip" : "zlib");
        const std::string packed = deflated(bytes, wrap);
        ASSERT_FALSE(packed.empty());
        EXPECT_TRUE(eng::codec::isCompressed(packed));
        std::string why;
        EXPECT_EQ(eng::codec::inflate(packed, kLimit, why), bytes) << why;
        // Bytes after the end of the stream are ignored, not reported as corrupt.
        EXPECT_EQ(eng::codec::inflate(packed + "trailing", kLimit, why), bytes) << why;
        // A limit of exactly the size is enough.
        EXPECT_EQ(eng::codec::inflate(packed, bytes.size(), why), bytes) << why;
    }
    // The lengths are given because two of these headers contain a zero byte, which would
    // otherwise end the text early. The lone "x" is 0x78, a usual first byte of zlib data, and
    // must not be enough by itself.
    for (std::string_view plain :
         {std::string_view("\x89PNG\r\n\x1a\n", 8), std::string_view("II*\0", 4),
          std::string_view("MM\0*", 4), std::string_view("x"), std::string_view()}) {
        EXPECT_FALSE(eng::codec::isCompressed(plain));
    }
}

struct InflateFault {
    const char* name;
    std::string stream;
    size_t limit;
    const char* why;
};

TEST(Codec, InflateRefusesBombsCutAndCorruptStreams) {
    // One byte more than the limit, so a check that is off by one would let it through.
    const std::string zeros(kLimit + 1, '\0');
    const std::string bomb = deflated(zeros, Wrap::Gzip);
    ASSERT_LT(bomb.size(), 64u * 1024);  // a small file that would fill 16 MB
    const std::string gzip = deflated(everyByte(100 * 1024), Wrap::Gzip);
    std::string corrupt = gzip;
    // The gzip header takes 10 bytes, so this range lies in the compressed data. XOR with a
    // nonzero value changes each byte it touches.
    for (size_t i = 20; i < 60; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    std::string badCheck = gzip;
    // The trailer is 8 bytes, a four-byte CRC and then the length, so the sixth byte from the end
    // belongs to the CRC.
    badCheck[badCheck.size() - 6] ^= 1;  // the CRC of the gzip trailer
    const std::array<InflateFault, 7> kFaults = {{
        {"bomb past the limit", bomb, kLimit, "more than 16 MB"},
        {"one byte past a small limit", deflated("abcd", Wrap::Zlib), 3, "more than 3 bytes"},
        {"cut in the middle", gzip.substr(0, gzip.size() / 2), kLimit, "cut short"},
        {"trailer missing", gzip.substr(0, gzip.size() - 8), kLimit, "cut short"},
        {"header only", gzip.substr(0, 10), kLimit, "cut short"},
        {"corrupt blocks", corrupt, kLimit, "corrupt"},
        {"wrong check sum", badCheck, kLimit, "corrupt"},
    }};
    for (const InflateFault& f : kFaults) {
        SCOPED_TRACE(f.name);
        std::string why;
        EXPECT_FALSE(eng::codec::inflate(f.stream, f.limit, why));
        EXPECT_NE(why.find(f.why), std::string::npos) << why;
    }
}

}  // namespace
