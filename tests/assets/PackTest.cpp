// The generated pack against the manifest: the same files, and every picture decodes at the
// size the manifest gives it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/assets/PackFiles.h"

namespace fs = std::filesystem;
using assetgen::Kind;
using namespace packtest;

namespace {

std::string trim(std::string s) {
    // A string of spaces alone ends up empty: here npos is the count and clears it, and below npos
    // + 1 wraps to 0, a valid position in an empty string.
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::vector<std::string> columns(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string c;
    while (std::getline(in, c, '|')) out.push_back(trim(c));
    return out;
}

std::vector<std::string> framesOf(const assetgen::Entry& sheet) {
    std::string spec = sheet.option("frames");
    // The option is a name pattern, a colon and a range such as 1-12. The last colon splits it, so
    // the pattern may hold colons of its own.
    size_t colon = spec.rfind(':');
    int first = 0, last = 0;
    std::sscanf(spec.c_str() + colon + 1, "%d-%d", &first, &last);
    return assetgen::expandNumbered(spec.substr(0, colon), first, last);
}

// Lets unique_ptr free surfaces, so an assertion that leaves a test early does not leak the
// decoded picture.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

bool hasClearPixel(SDL_Surface* s) {
    // RGBA32 puts the bytes in the order R, G, B, A on either endianness, which makes offset 3 the
    // alpha. Rows are stepped by pitch, since a row may be padded beyond width * 4.
    Surface rgba(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0));
    auto* p = static_cast<const unsigned char*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x)
            if (p[size_t(y) * size_t(rgba->pitch) + size_t(x) * 4 + 3] == 0) return true;
    return false;
}

}  // namespace

TEST(Pack, HoldsExactlyTheManifestFiles) {
    ASSERT_FALSE(manifest().entries.empty());
    // A particle picture embedded in its description has no file of its own.
    std::set<std::string> listed, found, inside;
    // Keeping embedded pages out of listed also means that a stray file for one of them is
    // reported below as not in the manifest.
    for (const auto& e : manifest().entries) (embedded(e) ? inside : listed).insert(e.path);
    const fs::path root(PLUMBRIX_ASSET_DIR);
    ASSERT_TRUE(fs::is_directory(root)) << root << " missing: build the plumbrix_assets target";
    // Paths are taken relative to the root and with forward slashes, so they compare equal to the
    // manifest's on every platform.
    for (const auto& f : fs::recursive_directory_iterator(root))
        if (f.is_regular_file()) found.insert(fs::relative(f.path(), root).generic_string());
    for (const auto& p : listed) EXPECT_TRUE(found.count(p)) << "not generated: " << p;
    for (const auto& p : found) EXPECT_TRUE(listed.count(p)) << "not in the manifest: " << p;
    EXPECT_EQ(inside.size(), 2u) << "one gzip-packed and one plain embedded particle picture";
}

TEST(Pack, ManifestHoldsEveryNameTheGameAsksFor) {
    std::ifstream in(PLUMBRIX_NAMED_PATHS);
    ASSERT_TRUE(in) << PLUMBRIX_NAMED_PATHS;
    std::string line;
    int names = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // A line has up to three columns: a name or pattern, a range or "-", and the sheet that
        // holds the name as a frame. A range of 1-3 passes 1 and 3 to expandNumbered(); without a
        // range the name stands for itself.
        std::vector<std::string> c = columns(line);
        std::vector<std::string> expanded{c[0]};
        if (c.size() > 1 && c[1] != "-") {
            int first = 0, last = 0;
            ASSERT_EQ(std::sscanf(c[1].c_str(), "%d-%d", &first, &last), 2) << line;
            expanded = assetgen::expandNumbered(c[0], first, last);
        }
        for (const auto& name : expanded) {
            ++names;
            if (c.size() > 2) {  // a frame of a sheet
                // The sheet's path follows the first space of the column. With no space, npos + 1
                // is 0 and the whole column is the path.
                const auto* sheet = manifest().find(c[2].substr(c[2].find(' ') + 1));
                ASSERT_TRUE(sheet && sheet->kind == Kind::Sheet) << line;
                auto frames = framesOf(*sheet);
                EXPECT_NE(std::find(frames.begin(), frames.end(), name), frames.end())
                    << name << " is no frame of " << sheet->path;
            } else {
                EXPECT_TRUE(manifest().find(name)) << "missing from the manifest: " << name;
            }
        }
    }
    // A list that is empty or cut short would pass the loop with little or nothing checked; this
    // floor catches that.
    EXPECT_GT(names, 300);
}

// Backgrounds, the patient figure and the hair machine cover the 640 x 960 window.
TEST(Pack, FullScreenPicturesAreWindowSized) {
    const char* fullScreen[] = {"main/bg.png",
                                "selection/bg.png",
                                "curescene/bg.png",
                                "curescene/character/1.png",
                                "curescene/character/2.png",
                                "germminigame/minigame/bg.png",
                                "haircutscene/chracter.png",
                                "haircutscene/chracter2.png",
                                "haircutscene/machine/machine.png",
                                "hairtransplantscene/bg.png",
                                "hairtransplantscene/skin.png",
                                "minigame/bg.png",
                                "lastscene/bg1.png",
                                "lastscene/bg2.png"};
    for (const char* path : fullScreen) {
        // This compares only the manifest's size; PicturesDecodeAtTheirSizeWithAlpha ties that
        // size to the decoded picture.
        const auto* e = manifest().find(path);
        ASSERT_TRUE(e) << path;
        EXPECT_EQ(e->width, 640) << path;
        EXPECT_EQ(e->height, 960) << path;
    }
}

TEST(Pack, PicturesDecodeAtTheirSizeWithAlpha) {
    int checked = 0;
    for (const auto& e : manifest().entries) {
        if (e.kind != Kind::Image && e.kind != Kind::Page) continue;
        const std::string bytes = pictureBytes(e);
        // The reader points into bytes without copying them, so the string must outlive the
        // decode. The 1 has SDL_image close the reader, also on failure. Empty bytes from
        // pictureBytes() give no surface and stop the test at the assertion.
        Surface s(IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1));
        ASSERT_TRUE(s) << e.path << ": " << IMG_GetError();
        EXPECT_EQ(s->w, e.width) << e.path;
        EXPECT_EQ(s->h, e.height) << e.path;
        // Asked of the format as decoded, because hasClearPixel() converts to a format that has
        // alpha in any case.
        EXPECT_TRUE(SDL_ISPIXELFORMAT_ALPHA(s->format->format)) << e.path;
        // Sprites lie over other pictures, so they must not bring a background of their own.
        bool sprite = e.kind == Kind::Image && (e.width != 640 || e.height != 960);
        // An image of exactly 640 x 960 counts as a backdrop and may be opaque; pages are not
        // asked for a clear pixel either.
        if (sprite) {
            EXPECT_TRUE(hasClearPixel(s.get())) << e.path << " has no transparent pixel";
        }
        ++checked;
    }
    EXPECT_GT(checked, 250);
}
