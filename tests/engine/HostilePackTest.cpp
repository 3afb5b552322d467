// A publisher's pack is outside input: forged, damaged or odd files in place of pictures each
// give one report naming the file and the placeholder, and the game goes on.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/engine/PngBytes.h"
#include "tests/engine/ResourceFixture.h"

namespace {

namespace fs = std::filesystem;
namespace png = plumbrix_test::png;
using eng::Texture;
using eng::TextureCache;
using plumbrix_test::ResourceFixture;

// A small valid RGBA picture, with `side` chunks after its header.
std::string picture(uint32_t w, uint32_t h, const std::string& side = "") {
    // The samples are rows of pixels, so the height comes first. `side` goes in as it is and has
    // to be made of whole chunks.
    png::Samples s(h, std::vector<std::vector<uint16_t>>(w, {10, 20, 30, 255}));
    return std::string(png::kSignature) + png::ihdr(w, h, 8, png::kRgba) + side +
           png::idat(png::scanlines(s, 8, false)) + png::iend();
}

// A header that claims `w` x `h` before a few bytes of pixel data.
std::string claim(uint32_t w, uint32_t h) {
    // The header is well formed; only the data is far too small for the size it claims.
    return std::string(png::kSignature) + png::ihdr(w, h, 8, png::kRgba) +
           png::idat(std::string(16, '\0')) + png::iend();
}

// 28 is the keyword with its zero byte (8) plus 20 characters; without a length the text would
// stop at that zero.
const std::string kText = png::chunk("tEXt", std::string("Comment\0from a paint program", 28));
const std::string kGamma = png::chunk("gAMA", png::be32(45455));

// The picture with side chunk `type` cut off in the middle of that chunk's data.
std::string cutInside(const std::string& side, std::string_view type) {
    const std::string whole = picture(4, 4, side);
    // A chunk begins with 4 bytes of length and 4 of type, so the cut comes after 2 bytes of data.
    // gAMA has only 4, so even there the end falls inside.
    return whole.substr(0, png::chunkAt(whole, type) + 8 + 2);
}

// The picture with one bit of chunk `type`'s CRC flipped.
std::string damaged(std::string_view type) {
    // `kText` is included so that a tEXt chunk is there to damage.
    std::string whole = picture(4, 4, kText);
    const std::size_t at = png::chunkAt(whole, type);
    // The CRC follows the 8 bytes of chunk head and the data, whose length is read from the chunk
    // itself. One flipped bit there leaves the data intact, so only a CRC check can notice.
    whole[at + 8 + png::be32At(whole, at)] ^= 0x01;
    return whole;
}

// Pixel data that is no deflate stream, in a chunk whose CRC fits.
std::string garbledPixels() {
    // The data starts with a valid zlib header and the chunk's CRC holds, so the failure comes
    // from inflating and not from the checksum.
    return std::string(png::kSignature) + png::ihdr(4, 4, 8, png::kRgba) +
           png::chunk("IDAT", "\x78\x9c\xff\xff\xff\xff garbled") + png::iend();
}

// A text chunk that inflates to 256 MB from about 250 KB.
std::string textBomb() {
    // The 9 bytes are the keyword, its zero byte and the compression method 0.
    return png::chunk("zTXt", std::string("Comment\0\0", 9) + png::zlibbedRepeat('a', 256 << 20));
}

// Adds a folder outside the asset root for links to point at. The helpers that the cases use are
// public because each lambda gets a `HostilePackTest&`, and the class that TEST_F derives could
// not reach protected members through it.
class HostilePackTest : public ResourceFixture {
public:
    using ResourceFixture::write;
    std::string at(const std::string& relative) const { return root + "/" + relative; }
    std::string outside;  // a folder beside the pack

protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        std::string pattern = (fs::temp_directory_path() / "plumbrix-outside-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        outside = pattern;
    }
    void TearDown() override {
        // Deleting does not follow links, so a link in here to the pack leaves the pack itself for
        // the base tear-down.
        fs::remove_all(outside);
        ResourceFixture::TearDown();
    }
    // The quotes keep a name from matching inside a longer one.
    int linesNaming(const std::string& file) const {
        return int(std::count_if(logLines.begin(), logLines.end(), [&](const std::string& l) {
            return l.find("'" + file + "'") != std::string::npos;
        }));
    }
};

// One case: `make` puts the file in place, `file` is then asked for and `why` has to appear in the
// log line.
struct Hostile {
    const char* file;
    const char* why;  // part of the report
    std::function<void(HostilePackTest&)> make;
};

TEST_F(HostilePackTest, EachHostileFileIsOneReportAndThePlaceholder) {
    // The limit holds for each side: 4097 x 1 is refused though it has few pixels. 4096 x 4096
    // passes that limit and is refused because its data cannot fill it. The kind of a file is told
    // from its first bytes, not from the .png in its name.
    const std::vector<Hostile> cases = {
        {"huge.png", "claims 30000 x 30000 pixels, more than the 4096 x 4096 allowed",
         [](auto& t) { t.write("huge.png", claim(30000, 30000)); }},
        {"wide.png", "claims 4097 x 1 pixels",
         [](auto& t) { t.write("wide.png", claim(4097, 1)); }},
        {"tall.png", "claims 1 x 4097 pixels",
         [](auto& t) { t.write("tall.png", claim(1, 4097)); }},
        {"forged.png", "claims 4096 x 4096 pixels, more than its",
         [](auto& t) { t.write("forged.png", claim(4096, 4096)); }},
        {"xcf.png", "not a PNG (it starts like a GIMP XCF file)",
         [](auto& t) {
             t.write("xcf.png",
                     std::string("gimp xcf v011\0", 14) + png::be32(1) + png::be32(3000000));
         }},
        {"svg.png", "not a PNG (it starts like an SVG)",
         [](auto& t) { t.write("svg.png", "<svg width=\"1\" height=\"3000000\"/>"); }},
        {"pnm.png", "not a PNG", [](auto& t) { t.write("pnm.png", "P6 1 3000000 255\nxyz"); }},
        {"tiff.png", "not a PNG (it starts like a TIFF)",
         [](auto& t) { t.write("tiff.png", std::string("II*\0\x08\0\0\0", 8)); }},
        {"cut in text.png", "cut short",
         [](auto& t) { t.write("cut in text.png", cutInside(kText, "tEXt")); }},
        {"cut in gamma.png", "cut short",
         [](auto& t) { t.write("cut in gamma.png", cutInside(kGamma, "gAMA")); }},
        {"cut in pixels.png", "cut short",
         [](auto& t) { t.write("cut in pixels.png", cutInside("", "IDAT")); }},
        {"cut after signature.png", "cut short",
         [](auto& t) { t.write("cut after signature.png", std::string(png::kSignature)); }},
        {"bad header crc.png", "checksum",
         [](auto& t) { t.write("bad header crc.png", damaged("IHDR")); }},
        {"bad text crc.png", "checksum",
         [](auto& t) { t.write("bad text crc.png", damaged("tEXt")); }},
        {"bad pixel crc.png", "checksum",
         [](auto& t) { t.write("bad pixel crc.png", damaged("IDAT")); }},
        {"bad pixel data.png", "broken PNG",
         [](auto& t) { t.write("bad pixel data.png", garbledPixels()); }},
        {"pipe.png", "a named pipe, not a regular file",
         [](auto& t) { ASSERT_EQ(::mkfifo(t.at("pipe.png").c_str(), 0644), 0); }},
        {"folder.png", "a folder, not a regular file",
         [](auto& t) { fs::create_directories(t.at("folder.png")); }},
        {"oversize.png", "67108865 bytes, more than the 67108864 allowed",
         [](auto& t) {
             // Sparse: refused from its size, never read.
             t.write("oversize.png", picture(2, 2));
             // A valid picture made one byte too long, so the size alone is the reason.
             fs::resize_file(t.at("oversize.png"), eng::kMaxPictureBytes + 1);
         }},
        {"link out.png", "a link that leads outside the asset folder",
         [](auto& t) {
             // The picture outside is valid, so it is refused only for where it lies.
             std::ofstream(t.outside + "/real.png", std::ios::binary) << picture(2, 2);
             fs::create_symlink(t.outside + "/real.png", t.at("link out.png"));
         }},
        {"linked folder/x.png", "a link that leads outside the asset folder",
         [](auto& t) {
             std::ofstream(t.outside + "/x.png", std::ios::binary) << picture(2, 2);
             fs::create_directory_symlink(t.outside, t.at("linked folder"));
         }},
        {"device.png", "a link that leads outside the asset folder",
         [](auto& t) { fs::create_symlink("/dev/zero", t.at("device.png")); }},
        {"dangling.png", "no such file",
         [](auto& t) { fs::create_symlink(t.at("gone.png"), t.at("dangling.png")); }},
        {"loop.png", "a loop of links",
         [](auto& t) { fs::create_symlink(t.at("loop.png"), t.at("loop.png")); }},
        {"../up.png", "path leaves the asset folder", [](auto&) {}},
    };
    for (const Hostile& h : cases) {
        SCOPED_TRACE(h.file);
        h.make(*this);
        Texture* placeholder = TextureCache::get().placeholder();
        EXPECT_EQ(TextureCache::get().add(h.file), placeholder);
        // Asked a second time to see that the failure is remembered: same placeholder, still one
        // report.
        EXPECT_EQ(TextureCache::get().add(h.file), placeholder);
        EXPECT_EQ(reportsOf(h.file), 1);
        EXPECT_EQ(linesNaming(h.file), 1);
        EXPECT_TRUE(logged({std::string("'") + h.file + "'", h.why, "placeholder, play goes on"}))
            << (logLines.empty() ? "nothing logged" : logLines.back());
    }
    // Also catches log lines that name none of the files, which the checks in the loop would pass
    // over.
    EXPECT_EQ(logLines.size(), cases.size()) << "one line each, nothing else";
}

TEST_F(HostilePackTest, LinksInsideThePackAndPicturesAtTheLimitAreFine) {
    write("real/a.png", picture(3, 2));
    fs::create_symlink(at("real/a.png"), at("link.png"));
    fs::create_directories(at("sub"));
    // Resolved from `sub`, where the link lies, so it stays inside the pack.
    fs::create_symlink("../real/a.png", at("sub/rel.png"));
    fs::create_directory_symlink(at("real"), at("alias"));
    // 4096 on a side is the largest allowed, one less than the 4097 refused above.
    write("wide.png", picture(4096, 1));
    write("tall.png", picture(1, 4096));
    write("chatty.png", picture(2, 2, kText + kGamma));
    // Its text is never inflated: side chunks do not reach the decoder.
    write("text bomb.png", picture(2, 2, textBomb()));
    for (const char* file : {"link.png", "sub/rel.png", "alias/a.png", "wide.png", "tall.png",
                             "chatty.png", "text bomb.png"}) {
        SCOPED_TRACE(file);
        Texture* t = TextureCache::get().add(file);
        ASSERT_FALSE(t->isPlaceholder()) << (logLines.empty() ? "" : logLines.back());
        // The pixel shows that the picture was really decoded.
        EXPECT_EQ(t->pixelAt(0, 0), (eng::Color4B{10, 20, 30, 255}));
    }
    EXPECT_EQ(TextureCache::get().add("wide.png")->width(), 4096);
    EXPECT_EQ(TextureCache::get().add("tall.png")->height(), 4096);

    // The pack folder itself reached through a link (--assets pointing at a link).
    fs::create_directory_symlink(root, outside + "/pack");
    eng::files::setAssetRoot(outside + "/pack");
    // This name has not been asked for before, so an earlier load under it cannot answer.
    EXPECT_FALSE(TextureCache::get().add("real/a.png")->isPlaceholder());
    EXPECT_TRUE(missing.empty());
}

}  // namespace
