/*
 * Checks the texture cache from file bytes to pixels, and the life of a texture after that. The
 * first half builds PNG and TIFF files byte by byte from small known pictures, loads them and
 * compares every pixel, or expects the shared placeholder and a single report for input that must
 * be refused. The second half covers memory: decoding on worker threads, giving pixels up and
 * getting them back, dropping textures that only the cache holds, and decoding a coming screen's
 * pictures ahead through the director. The cache is one object for the whole process, so tests
 * that need a fresh read clear it, and those that change the thread count have it restored.
 */
#include "engine/resources/Texture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/PngBytes.h"
#include "tests/engine/ResourceFixture.h"

namespace {

using eng::Color4B;
using eng::Texture;
using eng::TextureCache;
using plumbrix_test::ResourceFixture;
namespace fs = std::filesystem;

class TextureTest : public ResourceFixture {};

// Test pictures are filled with kFill and have kCorner as their top left pixel, so a decode that
// flips rows or columns shows. The corner's alpha of 128 would also show colours multiplied by
// alpha on the way.
constexpr Color4B kFill{10, 20, 30, 255};
constexpr Color4B kCorner{200, 100, 50, 128};
constexpr Color4B kMagenta{255, 0, 255, 255};
constexpr Color4B kBlack{0, 0, 0, 255};

TEST_F(TextureTest, DecodesPngToRgbaRowsTopToBottom) {
    constexpr std::array<const char*, 3> kPaths = {"plain.png", "with space/my image.png",
                                                   "deep/er/x.png"};
    for (const char* path : kPaths) {
        SCOPED_TRACE(path);
        writePng(path, 5, 3, kFill, kCorner);
        Texture* t = TextureCache::get().add(path);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->isPlaceholder());
        EXPECT_EQ(t->width(), 5);
        EXPECT_EQ(t->height(), 3);
        EXPECT_EQ(t->name(), path);
        EXPECT_EQ(t->pixelAt(0, 0), kCorner);
        EXPECT_EQ(t->pixelAt(4, 2), kFill);
        EXPECT_EQ(t->pixels()[0], Texture::packPixel(kCorner));
        EXPECT_TRUE(TextureCache::get().contains(path));
        // A second add of the same path must return the same object, not an equal copy.
        EXPECT_EQ(TextureCache::get().add(path), t);
    }
    EXPECT_TRUE(missing.empty());
}

// The format is told from the content: the same BMP is saved under both endings and refused under
// both, with the same reason in the log.
TEST_F(TextureTest, OtherFormatsAreRefusedWhateverTheirName) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    ASSERT_EQ(SDL_SaveBMP(s, (root + "/green.bmp").c_str()), 0);
    ASSERT_EQ(SDL_SaveBMP(s, (root + "/green.png").c_str()), 0);
    SDL_FreeSurface(s);
    for (const char* path : {"green.bmp", "green.png"}) {
        EXPECT_TRUE(TextureCache::get().add(path)->isPlaceholder()) << path;
        EXPECT_TRUE(logged({path, "not a PNG (it starts like a BMP)", "placeholder"})) << path;
    }
}

TEST_F(TextureTest, MissingOrBrokenFilesGiveTheVisiblePlaceholderReportedOnce) {
    // These first eight bytes are the true PNG signature, so the file gets past a check of its
    // start and has to fail on what follows.
    write("broken.png", "\x89PNG\r\n\x1a\n but then nothing");
    write("empty.png", "");
    write("text.png", "hello");
    // A directory with a picture's name exists but has no bytes to read as a file.
    fs::create_directories(fs::path(root) / "folder.png");
    constexpr std::array<const char*, 6> kBad = {"nowhere.png", "broken.png", "empty.png",
                                                 "text.png",    "folder.png", "../outside.png"};
    Texture* placeholder = TextureCache::get().placeholder();
    for (const char* path : kBad) {
        SCOPED_TRACE(path);
        EXPECT_EQ(TextureCache::get().add(path), placeholder);
        // Asked for again on purpose: the second refusal must give the same placeholder without a
        // second report. The cache also does not count the path as contained.
        EXPECT_EQ(TextureCache::get().add(path), placeholder);
        EXPECT_EQ(reportsOf(path), 1);
        EXPECT_TRUE(logged({path}));
        EXPECT_FALSE(TextureCache::get().contains(path));
    }
    EXPECT_TRUE(placeholder->isPlaceholder());
    EXPECT_EQ(placeholder->size(), eng::Size(64, 64));
    // Magenta and black checks: nothing a real picture would look like.
    EXPECT_EQ(placeholder->pixelAt(0, 0), kMagenta);
    // The checks are 8 pixels wide. A pixel is magenta when x / 8 + y / 8 is even: (8, 0) gives 1
    // and is black, (8, 8) gives 2 and is magenta, (63, 0) gives 7 and is black.
    EXPECT_EQ(placeholder->pixelAt(8, 0), kBlack);
    EXPECT_EQ(placeholder->pixelAt(8, 8), kMagenta);
    EXPECT_EQ(placeholder->pixelAt(63, 0), kBlack);
}

// Every form of PNG that artists' tools write decodes to the same RGBA pixels as the plain RGBA
// file of the same picture, and as SDL_image decoded it (colour profiles and gamma ignored,
// 16-bit samples by their high byte, tRNS as alpha).
namespace png = plumbrix_test::png;

constexpr int kW = 13, kH = 9;  // odd sizes: every Adam7 pass and a padded last byte

// The picture: column x, row y shows colour (3x + y) % count of its set.
struct Colours {
    // Always four slots. A set whose count is 2 leaves the last two as zeros, and expectedAt never
    // reaches them because it takes the remainder by count.
    std::array<Color4B, 4> c;
    int count;
};
// Covers opaque, half transparent and fully transparent. The transparent entry is green, not
// black, so a decoder that clears the colour under zero alpha would be noticed.
constexpr Colours kMixed{
    {{{10, 20, 30, 255}, {200, 100, 50, 128}, {0, 255, 0, 0}, {255, 255, 255, 255}}}, 4};
constexpr Colours kOpaque{
    {{{10, 20, 30, 255}, {200, 100, 50, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}}}, 4};
// One colour fully transparent, the rest opaque: tRNS as a colour key.
constexpr Colours kKeyed{
    {{{10, 20, 30, 255}, {200, 100, 50, 255}, {0, 255, 0, 0}, {255, 255, 255, 255}}}, 4};
constexpr Colours kTwo{{{{10, 20, 30, 255}, {200, 100, 50, 128}}}, 2};
// Multiples of 85 survive the trip through 2, 4, 8 and 16 bits exactly. For example 170 becomes 2
// of 3 at two bits and 10 of 15 at four, and both widen back to 170.
constexpr Colours kGreys{
    {{{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}}, 4};
constexpr Colours kBlackWhite{{{{0, 0, 0, 255}, {255, 255, 255, 255}}}, 2};
constexpr Colours kGreyAlphas{
    {{{0, 0, 0, 255}, {17, 17, 17, 128}, {136, 136, 136, 0}, {255, 255, 255, 255}}}, 4};
constexpr Colours kGreyKeyed{
    {{{0, 0, 0, 255}, {85, 85, 85, 0}, {170, 170, 170, 255}, {255, 255, 255, 255}}}, 4};

// What an encoded file carries besides the bare picture. SplitIdat adds no chunk of its own; it
// makes encode cut the image data into small pieces.
enum class Side { None, Text, Colour, Srgb, SplitIdat };

// One way of writing a picture as PNG, together with the colours it shows. The defaults describe a
// plain file, so a row in the table names only what differs.
struct Variant {
    const char* name;
    png::ColourType type;
    // Bits per sample, or bits per index for a palette picture.
    int depth;
    const Colours& colours;
    bool adam7 = false;
    Side side = Side::None;
    bool keyed = false;  // a grey or RGB picture whose transparent colour is a tRNS key
    // SDL_image mishandled grey with a tRNS key and truncated 16-bit keys: no comparison.
    bool asSdlImage = true;
};

// The colours of a row must be ones its form can hold exactly: two for one-bit forms, greys for
// grey types, opaque ones where there is neither alpha nor a key. Other tests pick entries by
// position, [0] as the plain RGBA picture and [6] as the translucent palette, so new rows belong
// after those.
const Variant kVariants[] = {
    {"rgba8", png::kRgba, 8, kMixed},
    {"rgba16", png::kRgba, 16, kMixed},
    {"rgb8", png::kRgb, 8, kOpaque},
    {"rgb16", png::kRgb, 16, kOpaque},
    {"rgb8 tRNS key", png::kRgb, 8, kKeyed, false, Side::None, true},
    {"rgb16 tRNS key", png::kRgb, 16, kKeyed, false, Side::None, true, false},
    {"palette8 translucent tRNS", png::kPalette, 8, kMixed},
    {"palette4 opaque", png::kPalette, 4, kOpaque},
    {"palette2 one transparent index", png::kPalette, 2, kKeyed},
    {"palette1", png::kPalette, 1, kTwo},
    {"grey8", png::kGrey, 8, kGreys},
    {"grey16", png::kGrey, 16, kGreys},
    {"grey4", png::kGrey, 4, kGreys},
    {"grey2", png::kGrey, 2, kGreys},
    {"grey1", png::kGrey, 1, kBlackWhite},
    {"grey8 tRNS key", png::kGrey, 8, kGreyKeyed, false, Side::None, true, false},
    {"grey+alpha8", png::kGreyAlpha, 8, kGreyAlphas},
    {"grey+alpha16", png::kGreyAlpha, 16, kGreyAlphas},
    {"rgba8 Adam7", png::kRgba, 8, kMixed, true},
    {"palette2 Adam7", png::kPalette, 2, kKeyed, true},
    {"grey1 Adam7", png::kGrey, 1, kBlackWhite, true},
    {"rgba8 tEXt zTXt iTXt", png::kRgba, 8, kMixed, false, Side::Text},
    {"rgba8 gAMA cHRM iCCP", png::kRgba, 8, kMixed, false, Side::Colour},
    {"palette8 gAMA cHRM iCCP", png::kPalette, 8, kMixed, false, Side::Colour},
    {"rgb8 sRGB gAMA", png::kRgb, 8, kOpaque, false, Side::Srgb},
    {"rgba8 IDAT in 7-byte chunks", png::kRgba, 8, kMixed, false, Side::SplitIdat},
};

// The one definition of the picture, used both to encode it and to check it. With four colours
// pixel (1, 0) gets entry 3 and (0, 1) entry 1, so neighbours differ both ways and a swap of x and
// y shows.
Color4B expectedAt(const Colours& colours, int x, int y) {
    return colours.c[size_t((3 * x + y) % colours.count)];
}

uint16_t scaled(uint8_t v, int depth) {
    // 10 becomes 0x0AA5, which is 2725. Its high byte gives 10 back, whereas rounding 2725 / 257 =
    // 10.6 would give 11.
    if (depth == 16) return uint16_t(v << 8 | 0xA5);  // a low byte that rounding would show
    // Maps 0..255 to the full range of the depth: 85 becomes 1 at two bits and 5 at four, and is
    // unchanged at eight. The division drops fractions, so colours have to be picked to come out
    // whole.
    return uint16_t(v * ((1 << depth) - 1) / 255);
}

// Gives the samples of one pixel in the order PNG stores them, already scaled to the variant's
// depth.
std::vector<uint16_t> samplesOf(const Variant& v, Color4B c) {
    const int d = v.depth;
    switch (v.type) {
        case png::kGrey:
            return {scaled(c.r, d)};
        case png::kGreyAlpha:
            return {scaled(c.r, d), scaled(c.a, d)};
        case png::kRgb:
            return {scaled(c.r, d), scaled(c.g, d), scaled(c.b, d)};
        case png::kRgba:
            return {scaled(c.r, d), scaled(c.g, d), scaled(c.b, d), scaled(c.a, d)};
        case png::kPalette:
            break;
    }
    // A palette picture stores an index, not a colour: the place of the colour in its set, which
    // is also its place in PLTE. The colour has to come from that set, else the result is 4, an
    // index beyond it.
    const auto& set = v.colours.c;
    return {uint16_t(std::find(set.begin(), set.end(), c) - set.begin())};
}

// High byte first, as PNG numbers are stored. The string is built from two chars rather than from
// a C string, so a zero byte is kept.
std::string be16(uint16_t v) {
    return {char(v >> 8), char(v)};
}

// PLTE and tRNS as the variant needs them.
std::string paletteChunks(const Variant& v) {
    std::string out;
    // Only the colours in use go into the palette. A one-bit picture can address two entries, so
    // the two spare slots of its set must stay out.
    const std::span<const Color4B> set(v.colours.c.data(), size_t(v.colours.count));
    if (v.type == png::kPalette) {
        std::string plte, trns;
        for (Color4B c : set) plte += std::string{char(c.r), char(c.g), char(c.b)};
        for (Color4B c : set) trns += char(c.a);
        out += png::chunk("PLTE", plte);
        // A wholly opaque palette gets no tRNS at all, so that form is tested too. When written it
        // follows PLTE, the order PNG demands.
        if (std::any_of(set.begin(), set.end(), [](Color4B c) { return c.a != 255; }))
            out += png::chunk("tRNS", trns);
    }
    // The key is the set's one colour with alpha 0, and a keyed variant must have such a colour
    // because the search result is used unchecked. It goes through the same scaling as the
    // samples, so it matches them bit for bit: green at 16 bits is 00A5 FFA5 00A5.
    if (v.keyed) {
        const Color4B key =
            *std::find_if(set.begin(), set.end(), [](Color4B c) { return c.a == 0; });
        out += png::chunk("tRNS", v.type == png::kGrey ? be16(scaled(key.r, v.depth))
                                                       : be16(scaled(key.r, v.depth)) +
                                                             be16(scaled(key.g, v.depth)) +
                                                             be16(scaled(key.b, v.depth)));
    }
    return out;
}

// A small made-up ICC profile: a header of the right size and signature, no tags.
std::string iccProfile() {
    // 132 bytes are the 128-byte header and a four-byte tag count left at zero. The first field
    // repeats the total length.
    std::string p(132, '\0');
    p.replace(0, 4, png::be32(132));
    p.replace(12, 8, "mntrRGB ");
    p.replace(20, 4, "XYZ ");
    p.replace(36, 4, "acsp");
    return p;
}

std::string sideChunks(Side side) {
    switch (side) {
        case Side::Text:
            // The length is passed because the text contains a zero byte, at which a plain C
            // string would end: 8 for the keyword, 1 for the zero and 5 for the value make 14.
            return png::chunk("tEXt", std::string("Software\0Krita", 14)) +
                   png::chunk("zTXt",
                              std::string("Comment\0\0", 9) + png::zlibbed("made for tests")) +
                   png::chunk("iTXt", std::string("Title\0\0\0en\0Titel\0", 18) + "Bild");
        case Side::Colour:
            return png::chunk("gAMA", png::be32(45455)) +
                   png::chunk("cHRM", png::be32(31270) + png::be32(32900) + png::be32(64000) +
                                          png::be32(33000) + png::be32(30000) + png::be32(60000) +
                                          png::be32(15000) + png::be32(6000)) +
                   png::chunk("iCCP", std::string("Test RGB\0\0", 10) + png::zlibbed(iccProfile()));
        case Side::Srgb:
            return png::chunk("sRGB", std::string(1, '\0')) + png::chunk("gAMA", png::be32(45455));
        case Side::None:
        case Side::SplitIdat:
            break;
    }
    return {};
}

// Turns a variant into a whole PNG file. The samples are indexed by row, then column, then
// channel.
std::string encode(const Variant& v) {
    png::Samples s(kH, std::vector<std::vector<uint16_t>>(kW));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) s[y][x] = samplesOf(v, expectedAt(v.colours, x, y));
    // The order of the parts matters: PNG wants colour chunks such as gAMA and iCCP ahead of PLTE,
    // and PLTE and tRNS ahead of the image data. A chunk size of 7 cuts the compressed stream at
    // places that have nothing to do with rows, while 0 asks for no such cutting.
    return std::string(png::kSignature) + png::ihdr(kW, kH, v.depth, v.type, v.adam7) +
           sideChunks(v.side) + paletteChunks(v) +
           png::idat(png::scanlines(s, v.depth, v.adam7), v.side == Side::SplitIdat ? 7 : 0) +
           png::iend();
}

// SDL_image's decoding of a file, as RGBA bytes.
std::vector<Color4B> sdlImagePixels(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    // A file that cannot be loaded gives an empty list, so the comparison fails with a message
    // instead of reading through a null surface.
    if (!loaded) return {};
    // Converted first, because SDL_image may return a palette or three-byte surface. After this
    // each pixel is four bytes in the order red, green, blue, alpha.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    std::vector<Color4B> out;
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are found by pitch, since SDL may pad a row beyond its pixels.
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            out.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
    }
    SDL_FreeSurface(rgba);
    return out;
}

std::vector<Color4B> texturePixels(const Texture* t) {
    std::vector<Color4B> out;
    for (int y = 0; y < t->height(); ++y)
        for (int x = 0; x < t->width(); ++x) out.push_back(t->pixelAt(x, y));
    return out;
}

// Pixels are compared as text so that a failure prints the colours themselves, for example
// (10,20,30,255).
std::string describe(const std::vector<Color4B>& pixels) {
    std::string out;
    for (Color4B c : pixels)
        out += "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
               "," + std::to_string(c.a) + ")";
    return out;
}

// For each variant three decodings must agree with the computed picture: the hand-built file, a
// plain RGBA file of the same pixels and, where the table allows it, SDL_image's own reading of
// the hand-built file.
TEST_F(TextureTest, EveryPngFormDecodesToThePixelsOfThePlainRgbaFile) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        std::vector<Color4B> expected;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) expected.push_back(expectedAt(v.colours, x, y));
        // The plain RGBA file of the same picture, as SDL_image writes it.
        const std::string plainName = std::string(v.name) + " plain.png";
        SDL_Surface* plain = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
        // Copied row by row, because the surface's pitch need not equal the 13 * 4 = 52 bytes of a
        // row. The copy relies on Color4B being four bytes in the order red, green, blue, alpha.
        for (int y = 0; y < kH; ++y)
            std::memcpy(static_cast<uint8_t*>(plain->pixels) + y * plain->pitch, &expected[y * kW],
                        kW * 4);
        ASSERT_EQ(IMG_SavePNG(plain, (root + "/" + plainName).c_str()), 0);
        SDL_FreeSurface(plain);

        const std::string name = std::string(v.name) + ".png";
        write(name, encode(v));
        Texture* t = TextureCache::get().add(name);
        // An assertion rather than an expectation, as the pixels of a placeholder say nothing
        // about the variant. The last log line tells why the file was refused.
        ASSERT_FALSE(t->isPlaceholder()) << (logLines.empty() ? "" : logLines.back());
        EXPECT_EQ(describe(texturePixels(t)), describe(expected));
        EXPECT_EQ(describe(texturePixels(TextureCache::get().add(plainName))), describe(expected));
        if (v.asSdlImage) {
            EXPECT_EQ(describe(sdlImagePixels(root + "/" + name)), describe(expected));
        }
    }
    EXPECT_TRUE(missing.empty());
}

// An uncompressed RGBA TIFF in one strip, alpha associated (libtiff hands it back unchanged),
// as a particle tool may embed it.
std::string tiff(uint16_t w, uint16_t h, const std::vector<Color4B>& pixels, bool little) {
    // Writes the low bytes of a number in the chosen byte order. The 42 of the header becomes 2A
    // 00 when little-endian and 00 2A when big-endian.
    auto number = [little](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += char(v >> (8 * (little ? i : bytes - 1 - i)));
        return out;
    };
    constexpr uint16_t kShort = 3, kLong = 4;
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    constexpr uint32_t kIfd = 8, kEntries = 11;
    // The directory has a two-byte count, 11 entries of 12 bytes and a four-byte link, so the
    // depths start at 8 + 2 + 132 + 4 = 146. Four depths of two bytes put the pixels at 154. The
    // writing below has to follow this same order for the offsets to hold.
    constexpr uint32_t kDepths = kIfd + 2 + kEntries * 12 + 4, kData = kDepths + 8;
    // TIFF wants the entries in rising order of tag. Changing their number means changing kEntries
    // too, from which the offsets are worked out.
    const std::array<Entry, kEntries> entries = {{{256, kShort, 1, w},
                                                  {257, kShort, 1, h},
                                                  {258, kShort, 4, kDepths},
                                                  {259, kShort, 1, 1},  // no compression
                                                  {262, kShort, 1, 2},  // RGB
                                                  {273, kLong, 1, kData},
                                                  {277, kShort, 1, 4},
                                                  {278, kShort, 1, h},
                                                  {279, kLong, 1, uint32_t(w) * h * 4},
                                                  {284, kShort, 1, 1},    // samples interleaved
                                                  {338, kShort, 1, 1}}};  // associated alpha
    std::string out = std::string(little ? "II" : "MM") + number(42, 2) + number(kIfd, 4);
    out += number(kEntries, 2);
    for (const Entry& e : entries) {
        out += number(e.tag, 2) + number(e.type, 2) + number(e.count, 4);
        // A single short sits in the first two bytes of the four-byte value field, with padding
        // after it. Written as a four-byte number it would land in the wrong half in a big-endian
        // file. The four depths do not fit in the field, so that entry holds their offset instead.
        const bool inline16 = e.type == kShort && e.count == 1;
        out += inline16 ? number(e.value, 2) + std::string(2, '\0') : number(e.value, 4);
    }
    out += number(0, 4);  // no further directory
    for (int i = 0; i < 4; ++i) out += number(8, 2);
    // The pixel count is not checked against w and h, which lets a test claim a huge size without
    // supplying the data.
    for (Color4B c : pixels) out += std::string{char(c.r), char(c.g), char(c.b), char(c.a)};
    return out;
}

// Pictures given as bytes go by a key instead of a path. Both byte orders of TIFF and a PNG must
// decode, and a refusal must name the key and the reason.
TEST_F(TextureTest, EmbeddedPicturesArePngOrTiffUnderTheSameLimits) {
    const std::vector<Color4B> pixels = {kFill, kCorner, {0, 0, 0, 0}, {255, 255, 255, 255},
                                         kFill, kFill};
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "II" : "MM");
        const std::string key = little ? "little tiff" : "big tiff";
        Texture* t = TextureCache::get().addFromBytes(key, tiff(3, 2, pixels, little));
        ASSERT_FALSE(t->isPlaceholder()) << (logLines.empty() ? "" : logLines.back());
        EXPECT_EQ(t->size(), eng::Size(3, 2));
        EXPECT_EQ(describe(texturePixels(t)), describe(pixels));
        // The empty bytes are not looked at: the key is already known, so the first texture comes
        // back.
        EXPECT_EQ(TextureCache::get().addFromBytes(key, ""), t) << "cached under its key";
    }
    const Variant& plain = kVariants[0];
    Texture* png = TextureCache::get().addFromBytes("png", encode(plain));
    EXPECT_EQ(png->pixelAt(1, 0), expectedAt(plain.colours, 1, 0));

    struct Refused {
        const char* key;
        std::string bytes;
        const char* why;
    };
    // The two oversized files carry no pixels, so the refusal must rest on the claimed size; 4097
    // is one past the limit. The TIFF cut at 60 bytes ends inside its directory, which runs to
    // byte 142. The one with no directory points to offset 255 in a file of 8 bytes. The PNG cut
    // at 40 bytes ends 7 bytes into the chunk after its 33 bytes of signature and IHDR.
    const Refused refused[] = {
        {"huge tiff", tiff(30000, 30000, {}, true),
         "claims 30000 x 30000 pixels, more than the 4096 x 4096 allowed"},
        {"wide tiff", tiff(4097, 1, {}, false), "claims 4097 x 1 pixels"},
        {"cut tiff", tiff(3, 2, pixels, true).substr(0, 60), "broken TIFF"},
        {"no directory", std::string("II*\0\xff\0\0\0", 8), "broken TIFF"},
        {"cut png", encode(plain).substr(0, 40), "cut short"},
        {"xcf", std::string("gimp xcf v011\0", 14), "not a PNG or TIFF (it starts like a GIMP XCF"},
        {"nothing", "", "an empty file, not a PNG or TIFF"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.key);
        EXPECT_TRUE(TextureCache::get().addFromBytes(r.key, r.bytes)->isPlaceholder());
        EXPECT_EQ(reportsOf(r.key), 1);
        EXPECT_TRUE(logged({std::string("'") + r.key + "'", r.why, "placeholder"}))
            << (logLines.empty() ? "" : logLines.back());
    }
}

TEST_F(TextureTest, PixelsOfTheWrongCountGiveThePlaceholder) {
    // 4 x 4 needs 16 pixels, one more than given. The log must name the texture, the size and the
    // count received.
    Texture* t = Texture::createFromPixels(4, 4, std::vector<uint32_t>(15), "short");
    EXPECT_TRUE(t->isPlaceholder());
    EXPECT_TRUE(logged({"short", "4 x 4", "15"}));
    Texture* good = Texture::createFromPixels(2, 1, {Texture::packPixel(kFill), 0}, "good");
    EXPECT_FALSE(good->isPlaceholder());
    EXPECT_EQ(good->pixelAt(0, 0), kFill);
    EXPECT_EQ(good->pixelAt(2, 0), (Color4B{0, 0, 0, 0}));  // outside
}

// The observer is where a renderer frees its copy of a texture. It is told about textures that
// have a handle, both when the cache is cleared and when the last reference goes.
TEST_F(TextureTest, DropObserverFreesHandlesOnClearAndWhenATextureDies) {
    std::vector<const Texture*> dropped;
    TextureCache::get().setDropObserver([&](Texture* t) {
        dropped.push_back(t);
        // Setting the handle to null marks the copy as freed. A texture without a handle is not
        // announced, so the kept one is not announced again when it dies later.
        t->rendererHandle = nullptr;
    });
    writePng("a.png", 2, 2);
    writePng("b.png", 2, 2);
    Texture* uploaded = TextureCache::get().add("a.png");
    Texture* never = TextureCache::get().add("b.png");
    // Any non-null address will do as a handle here, as the test never looks through it.
    uploaded->rendererHandle = &dropped;
    // This reference keeps the texture alive through clear(), so the notice must come from the
    // clearing and not from the texture's death.
    eng::RefPtr<Texture> kept = uploaded;
    TextureCache::get().clear();
    EXPECT_EQ(dropped, std::vector<const Texture*>{uploaded});  // b had no handle
    EXPECT_FALSE(TextureCache::get().contains("a.png"));
    (void)never;

    // A texture made outside the cache, uploaded, then released.
    Texture* own = Texture::createFromPixels(1, 1, {0}, "own");
    own->rendererHandle = &dropped;
    // Has to be emptied before the drain, as the texture dies in it. After that the pointer is
    // only compared, never followed.
    dropped.clear();
    eng::ReleasePool::drain();
    EXPECT_EQ(dropped, std::vector<const Texture*>{own});
}

// ---- memory: decoding on workers, released pixels, dropping what nothing holds ----

// A picture whose first row decodes and whose chunks are all whole and true, broken further in
// (only a full decode finds it).
std::string brokenPastTheFirstRow(bool badFilter) {
    constexpr int kRows = 40;
    // Four pixels a row, each with four 8-bit samples.
    png::Samples s(kRows, std::vector<std::vector<uint16_t>>(4, {10, 20, 30, 255}));
    std::string raw = png::scanlines(s, 8, false);
    // One filter byte and 4 * 4 bytes of pixels make 17 per scanline. Row 30 therefore starts at
    // byte 510 with its filter byte, and ten rows end at byte 170.
    const std::size_t rowBytes = 1 + 4 * 4;
    if (badFilter)
        raw[30 * rowBytes] = 7;  // no such filter
    else
        raw.resize(10 * rowBytes);  // the stream ends after ten rows
    // The damage is done before compression, so the zlib stream and the chunk checksums are right
    // for the damaged rows.
    return std::string(png::kSignature) + png::ihdr(4, kRows, 8, png::kRgba) + png::idat(raw) +
           png::iend();
}

// The thread count belongs to the shared cache and outlives a test. It is noted when the fixture
// is constructed, before the body can change it, and put back in TearDown even if an assertion
// ended the body early.
class TextureMemoryTest : public TextureTest {
protected:
    void TearDown() override {
        TextureCache::get().setDecodeThreads(threadsBefore);
        TextureTest::TearDown();
    }
    const int threadsBefore = TextureCache::get().decodeThreads();
};

// The run with no workers goes first and saves its pixels in inAdd; the run with two workers is
// compared with them.
TEST_F(TextureMemoryTest, AddKnowsTheSizeAtOnceAndAWorkerDecodesThePixelsAsAddItselfWould) {
    const Variant& v = kVariants[6];  // a palette picture with translucent tRNS
    write("p.png", encode(v));
    writePng("big.png", 640, 96, kFill, kCorner);
    std::vector<std::vector<uint32_t>> inAdd;
    for (int threads : {0, 2}) {
        SCOPED_TRACE(threads);
        // Without this the second pass would get the textures of the first from the cache and
        // decode nothing.
        TextureCache::get().clear();
        TextureCache::get().setDecodeThreads(threads);
        Texture* p = TextureCache::get().add("p.png");
        Texture* big = TextureCache::get().add("big.png");
        EXPECT_EQ(p->size(), eng::Size(kW, kH));
        EXPECT_EQ(big->size(), eng::Size(640, 96));
        EXPECT_EQ(big->hasPixels(), threads == 0) << "with workers, the pixels are on their way";
        if (threads == 0) {
            inAdd = {p->pixels(), big->pixels()};
            continue;
        }
        // pixels() waits for the worker if it has not finished. The later of the two pictures is
        // asked for first, so the answer must not depend on the order they were added in.
        EXPECT_EQ(big->pixels(), inAdd[1]);
        EXPECT_EQ(p->pixels(), inAdd[0]);
        EXPECT_TRUE(big->hasPixels());
    }
    EXPECT_TRUE(missing.empty());
}

// With no workers add decodes everything and refuses the file at once. With a worker add returns a
// texture of the right size, and the fault comes out when its pixels are first asked for.
TEST_F(TextureMemoryTest, ADecodeThatFailsLateReportsOnceWhenThePixelsAreAskedForAndShowsChecks) {
    for (bool badFilter : {false, true}) {
        SCOPED_TRACE(badFilter ? "bad filter" : "stream short");
        const std::string file = badFilter ? "filter.png" : "short.png";
        write(file, brokenPastTheFirstRow(badFilter));
        // Decoded in add: refused on the spot, as the asset checker wants it.
        TextureCache::get().setDecodeThreads(0);
        EXPECT_EQ(TextureCache::get().add(file), TextureCache::get().placeholder());
        EXPECT_EQ(reportsOf(file), 1);
        // The cache remembers refusals, the file layer what it has reported, and the fixture what
        // it has heard. All three are emptied so that the second half starts from zero reports.
        TextureCache::get().clear();
        eng::files::resetMissing();
        missing.clear();

        TextureCache::get().setDecodeThreads(1);
        Texture* t = TextureCache::get().add(file);
        EXPECT_FALSE(t->isPlaceholder()) << "add saw nothing wrong";
        EXPECT_EQ(t->size(), eng::Size(4, 40));
        EXPECT_EQ(reportsOf(file), 0);
        // This first read collects the worker's result, so the checks before it have to stay
        // before it. From here on the texture counts as a placeholder, and the cache no longer
        // contains the file.
        EXPECT_EQ(t->pixelAt(0, 0), kMagenta);
        // The picture is 4 wide, so a whole row lies within one 8-pixel check and the colour
        // changes only downwards: row 8 begins the black one.
        EXPECT_EQ(t->pixelAt(3, 8), kBlack) << "the checks at its own size";
        EXPECT_TRUE(t->isPlaceholder());
        EXPECT_FALSE(TextureCache::get().contains(file));
        (void)t->pixels();
        // Releasing and asking again must bring the checks back without trying the file's decode
        // into a second report.
        t->releasePixels();
        EXPECT_EQ(t->pixelAt(0, 0), kMagenta);
        EXPECT_EQ(reportsOf(file), 1);
        EXPECT_TRUE(logged({"'" + file + "'", badFilter ? "broken PNG" : "cut short",
                            "placeholder, play goes on"}));
    }
}

// Covers each source a texture can be made again from: a file, PNG or TIFF bytes, a generator and
// the placeholder. After that come a texture with no source and files that changed in the
// meantime.
TEST_F(TextureMemoryTest, ReleasedPixelsComeBackIdenticalFromWhereTheyWereMade) {
    writePng("pack.png", 7, 5, kFill, kCorner);
    const std::vector<Color4B> tiffPixels = {kFill, kCorner, kCorner, kFill};
    int made = 0;
    auto dot = [&made] {
        ++made;
        return Texture::createFromPixels(2, 1, {Texture::packPixel(kCorner), 0}, "dot");
    };
    struct Case {
        const char* name;
        Texture* texture;
    };
    const Case cases[] = {
        {"pack file", TextureCache::get().add("pack.png")},
        {"png bytes", TextureCache::get().addFromBytes("png", encode(kVariants[0]))},
        {"tiff bytes", TextureCache::get().addFromBytes("tiff", tiff(2, 2, tiffPixels, true))},
        {"generated", TextureCache::get().addGenerated("dot", dot)},
        {"placeholder", TextureCache::get().placeholder()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, since the texture's own pixels are about to be given up.
        const std::vector<uint32_t> before = c.texture->pixels();
        c.texture->releasePixels();
        EXPECT_FALSE(c.texture->hasPixels());
        EXPECT_EQ(c.texture->pixels(), before);
        EXPECT_TRUE(c.texture->hasPixels());
    }
    // Made once by addGenerated and once more by pixels() after the release.
    EXPECT_EQ(made, 2) << "the generator made the dot again";
    EXPECT_TRUE(missing.empty());

    // The only copy: nothing to make it again from.
    Texture* given = Texture::createFromPixels(1, 1, {Texture::packPixel(kFill)}, "given");
    // Giving these up would lose the picture, so the call leaves them in place.
    given->releasePixels();
    EXPECT_TRUE(given->hasPixels());
    EXPECT_EQ(given->pixelAt(0, 0), kFill);

    // The pack file gone (or swapped for another size) by the time it is needed again.
    Texture* pack = cases[0].texture;
    // Released before the file is removed, so the next read of a pixel has to go back to the disk.
    // It then shows the placeholder's checks at the size the texture already had, 7 x 5.
    pack->releasePixels();
    fs::remove(fs::path(root) / "pack.png");
    EXPECT_EQ(pack->pixelAt(0, 0), kMagenta);
    EXPECT_EQ(pack->size(), eng::Size(7, 5));
    EXPECT_EQ(reportsOf("pack.png"), 1);
    writePng("other.png", 7, 5);
    writePng("other size.png", 3, 3);
    Texture* other = TextureCache::get().add("other.png");
    (void)other->pixels();
    // The pixels were asked for just above, so the decode of the first file is over before it is
    // swapped. Without that a worker might read the replacement instead.
    other->releasePixels();
    fs::rename(fs::path(root) / "other size.png", fs::path(root) / "other.png");
    // The new file is a valid 3 x 3 picture, but the texture has already told its users 7 x 5, so
    // it is refused rather than resized.
    EXPECT_EQ(other->pixelAt(0, 0), kMagenta);
    EXPECT_TRUE(logged({"'other.png'", "changed size"}));
}

// A texture goes when the cache holds the last reference to it, and can be loaded again later.
// Generated textures and remembered refusals stay.
TEST_F(TextureMemoryTest, DropUnusedLetsGoOfWhatOnlyTheCacheHolds) {
    std::vector<const Texture*> observed;
    TextureCache::get().setDropObserver([&](Texture* t) {
        observed.push_back(t);
        t->rendererHandle = nullptr;
    });
    for (const char* file : {"held.png", "loose.png", "never drawn.png"})
        writePng(file, 3, 2, kFill, kCorner);
    TextureCache& cache = TextureCache::get();
    eng::RefPtr<Texture> held = cache.add("held.png");
    // A plain pointer does not count as a holder. After dropUnused it may be compared but no
    // longer followed.
    Texture* loose = cache.add("loose.png");
    const std::vector<uint32_t> loosePixels = loose->pixels();
    loose->rendererHandle = &observed;  // as if uploaded
    cache.add("never drawn.png");       // its decode may still be pending
    cache.add("absent.png");
    Texture* dot =
        cache.addGenerated("dot", [] { return Texture::createFromPixels(1, 1, {0}, "dot"); });
    cache.addFromBytes("embedded", encode(kVariants[0]));
    const std::size_t live = eng::Ref::liveCount();

    // The three are loose.png, never drawn.png and the embedded picture. Only the first has a
    // handle, so the observer hears of that one alone.
    EXPECT_EQ(cache.dropUnused(), 3u);
    EXPECT_EQ(observed, std::vector<const Texture*>{loose}) << "its upload freed";
    EXPECT_EQ(eng::Ref::liveCount(), live - 3);
    for (const char* gone : {"loose.png", "never drawn.png", "embedded"})
        EXPECT_FALSE(cache.contains(gone)) << gone;
    EXPECT_TRUE(cache.contains("held.png"));
    // This generator returns null and must not be called: the dot is still cached, so the old
    // texture comes back.
    EXPECT_EQ(cache.addGenerated("dot", [] { return nullptr; }), dot);
    EXPECT_EQ(cache.add("absent.png"), cache.placeholder()) << "the refusal is remembered";
    EXPECT_EQ(reportsOf("absent.png"), 1);

    // Asked for again, it is read and decoded again, to the same pixels.
    Texture* again = cache.add("loose.png");
    EXPECT_EQ(again->pixels(), loosePixels);
    EXPECT_EQ(cache.dropUnused(), 1u);
    // With the last outside reference gone, held.png becomes droppable like the rest.
    held = nullptr;
    EXPECT_EQ(cache.dropUnused(), 1u);
    EXPECT_FALSE(cache.contains("held.png"));

    // Replaced meanwhile by one whose pixels are no deflate stream: checked afresh.
    write("loose.png", std::string(png::kSignature) + png::ihdr(3, 2, 8, png::kRgba) +
                           png::chunk("IDAT", "\x78\x9c\xff\xff\xff\xff garbled") + png::iend());
    EXPECT_EQ(cache.add("loose.png"), cache.placeholder());
    EXPECT_EQ(reportsOf("loose.png"), 1);
}

// ---- decoding a coming screen's pictures ahead ----

TEST_F(TextureMemoryTest, PicturesQueuedAheadAreAddedOneAFrameHeldAndOfferedOnceEach) {
    TextureCache& cache = TextureCache::get();
    cache.setDecodeThreads(0);  // decoded in add(): ready as soon as added
    for (const char* file : {"a.png", "b.png"}) writePng(file, 8, 4, kFill, kCorner);
    cache.decodeAhead(7, {"a.png", "b.png", "absent.png"});
    EXPECT_FALSE(cache.contains("a.png")) << "nothing is read before the first step";

    std::vector<std::string> offered;
    // Five steps for three names: the steps left over must offer nothing, or a name would appear
    // twice in the list.
    for (int frame = 0; frame < 5; ++frame) {
        if (const Texture* t = cache.stepAhead()) offered.push_back(t->name());
        if (frame == 0) {
            EXPECT_FALSE(cache.contains("b.png")) << "one picture a frame";
        }
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"a.png", "b.png", cache.placeholder()->name()}))
        << "each once, the missing one as its stand-in";
    EXPECT_EQ(reportsOf("absent.png"), 1);

    EXPECT_EQ(cache.dropUnused(), 0u) << "held for the screen to come";
    cache.letGoAhead(8);
    EXPECT_EQ(cache.dropUnused(), 0u) << "another screen's letting go keeps them";
    // Taken before the queue lets go, so a.png passes from one holder to the next and stays
    // cached.
    eng::RefPtr<Texture> used = cache.add("a.png");  // the screen, made, takes one
    cache.letGoAhead(7);
    EXPECT_EQ(cache.dropUnused(), 1u) << "the one it did not take goes";
    EXPECT_TRUE(cache.contains("a.png"));

    // A new queue takes the old one's place, and lets go of what it held.
    cache.decodeAhead(1, {"b.png"});
    cache.stepAhead();
    // b.png was added by the step above and held by the first queue. Replacing that queue frees
    // it, so dropUnused finds one. aheadCount counts the single name now queued.
    cache.decodeAhead(2, {"a.png"});
    EXPECT_EQ(cache.aheadCount(), 1u);
    EXPECT_EQ(cache.dropUnused(), 1u);
    EXPECT_FALSE(cache.contains("b.png"));
}

// How fast the worker is cannot be known, so both outcomes of the first step are allowed. Offered
// at once, the picture must be ready; otherwise it must be offered by the step after its pixels
// have been waited for.
TEST_F(TextureMemoryTest, AWorkersDecodeIsOfferedOnlyOnceFinished) {
    TextureCache& cache = TextureCache::get();
    cache.setDecodeThreads(2);
    writePng("big.png", 640, 960, kFill, kCorner);
    cache.decodeAhead(1, {"big.png"});
    const Texture* offered = cache.stepAhead();
    Texture* big = cache.add("big.png");
    if (!offered) {
        EXPECT_FALSE(big->hasPixels()) << "not offered while it decodes";
        big->pixels();  // the first draw would wait for it
        offered = cache.stepAhead();
    }
    EXPECT_EQ(offered, big);
    EXPECT_TRUE(big->ready());
    // Offered once already, so the queue has nothing more to give.
    EXPECT_EQ(cache.stepAhead(), nullptr);
}

// The director steps the queue while it draws, and hands what is ready to the renderer.
TEST_F(TextureMemoryTest, TheDirectorPreparesPicturesAheadOnlyWhenItDraws) {
    // Adds to the recording renderer a list of the textures it was asked to prepare, in order.
    struct Preparing : plumbrix_test::RecordingRenderer {
        void prepare(const Texture& t) override { prepared.push_back(t.name()); }
        std::vector<std::string> prepared;
    } renderer;
    TextureCache& cache = TextureCache::get();
    cache.setDecodeThreads(0);
    for (const char* file : {"a.png", "b.png"}) writePng(file, 8, 4, kFill, kCorner);
    eng::Director& director = eng::Director::get();
    // This fixture does not set up the director itself, so the test clears it here and again at
    // the end, while the local renderer it was given still exists.
    director.reset();
    director.runWithScene(eng::Scene::create());
    cache.decodeAhead(3, {"a.png", "b.png"});
    director.mainLoop(1.0f / 60);
    EXPECT_FALSE(cache.contains("a.png")) << "a run that draws nothing decodes nothing ahead";
    director.setRenderer(&renderer);
    // Three frames for two pictures, so the last would show a picture being prepared a second
    // time.
    for (int frame = 0; frame < 3; ++frame) director.mainLoop(1.0f / 60);
    EXPECT_EQ(renderer.prepared, (std::vector<std::string>{"a.png", "b.png"}));
    director.reset();
}

// A picture a screen shows later (the consent popup slides in from off screen) is uploaded in
// an early frame, not in the one that first shows it.
TEST_F(TextureMemoryTest, TheDirectorUploadsTheRunningScenesPicturesBeforeTheyShow) {
    struct Preparing : plumbrix_test::RecordingRenderer {
        void prepare(const Texture& t) override { prepared.push_back(t.name()); }
        std::vector<std::string> prepared;
    } renderer;
    TextureCache::get().setDecodeThreads(0);
    for (const char* file : {"shown.png", "later.png"}) writePng(file, 8, 4, kFill, kCorner);
    eng::Director& director = eng::Director::get();
    director.reset();
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(eng::Sprite::create("shown.png"));
    eng::Sprite* later = eng::Sprite::create("later.png");
    later->setVisible(false);
    scene->addChild(later);
    director.runWithScene(scene);
    director.setRenderer(&renderer);  // as a host does, after the first scene is made
    for (int frame = 0; frame < 3; ++frame) director.mainLoop(1.0f / 60);
    // The shown one the recording renderer keeps as it was drawn; both are offered once.
    EXPECT_EQ(renderer.prepared.size(), 2u);
    EXPECT_NE(std::find(renderer.prepared.begin(), renderer.prepared.end(), "later.png"),
              renderer.prepared.end());
    // The quads are not cleared between frames, so one visible sprite drawn in three frames makes
    // three.
    EXPECT_EQ(renderer.quads.size(), 3u) << "the hidden one is not drawn";
    director.reset();
}

}  // namespace
