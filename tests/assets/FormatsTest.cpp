// Frame sheets, particle descriptions and bitmap fonts: each parses, names a page that exists
// and decodes, and keeps its rectangles inside that page.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "tests/assets/PackFiles.h"

using assetgen::Kind;
using namespace packtest;

namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

std::string folderOf(const std::string& p) {
    size_t s = p.rfind('/');
    return s == std::string::npos ? "" : p.substr(0, s + 1);
}

// A plist dict as key -> value node.
std::map<std::string, pugi::xml_node> dictOf(pugi::xml_node dict) {
    std::map<std::string, pugi::xml_node> out;
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
        out[k.text().get()] = k.next_sibling();
    return out;
}

struct Rect {
    int x, y, w, h;
};

bool inside(const Rect& r, int w, int h) {
    return r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= w && r.y + r.h <= h;
}

// Pixels of one frame, for telling frames apart.
std::vector<unsigned char> pixelsOf(SDL_Surface* page, const Rect& r) {
    Surface rgba(SDL_ConvertSurfaceFormat(page, SDL_PIXELFORMAT_RGBA32, 0));
    std::vector<unsigned char> out;
    auto* p = static_cast<const unsigned char*>(rgba->pixels);
    for (int y = r.y; y < r.y + r.h; ++y)
        out.insert(out.end(), p + size_t(y) * size_t(rgba->pitch) + size_t(r.x) * 4,
                   p + size_t(y) * size_t(rgba->pitch) + size_t(r.x + r.w) * 4);
    return out;
}

}  // namespace

TEST(Sheets, FramesAreNamedAndLieInsideTheirPage) {
    auto sheets = entriesOf(Kind::Sheet);
    ASSERT_EQ(sheets.size(), 2u);
    for (const auto* e : sheets) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(assetPath(e->path).c_str())) << e->path;
        auto root = dictOf(doc.child("plist").child("dict"));
        auto meta = dictOf(root["metadata"]);
        ASSERT_EQ(meta["format"].text().as_int(), 2) << e->path;
        std::string page = folderOf(e->path) + meta["textureFileName"].text().get();
        EXPECT_EQ(page, e->option("page"));
        Surface tex(IMG_Load(assetPath(page).c_str()));
        ASSERT_TRUE(tex) << page;
        int w = 0, h = 0;
        ASSERT_EQ(std::sscanf(meta["size"].text().get(), "{%d,%d}", &w, &h), 2);
        EXPECT_EQ(w, tex->w);
        EXPECT_EQ(h, tex->h);

        std::vector<std::vector<unsigned char>> looks;
        auto frames = dictOf(root["frames"]);
        EXPECT_FALSE(frames.empty()) << e->path;
        for (auto& [name, node] : frames) {
            auto f = dictOf(node);
            Rect r{};
            ASSERT_EQ(
                std::sscanf(f["frame"].text().get(), "{{%d,%d},{%d,%d}}", &r.x, &r.y, &r.w, &r.h),
                4)
                << name;
            EXPECT_TRUE(inside(r, tex->w, tex->h)) << e->path << " " << name;
            EXPECT_EQ(r.w, e->width) << name;
            EXPECT_EQ(r.h, e->height) << name;
            EXPECT_STREQ(f["rotated"].name(), "false") << name;
            if (inside(r, tex->w, tex->h)) looks.push_back(pixelsOf(tex.get(), r));
        }
        for (size_t i = 1; i < looks.size(); ++i)
            EXPECT_NE(looks[i], looks[i - 1])
                << e->path << ": frames " << i << " and " << i + 1 << " look the same";
    }
}

TEST(Particles, DescriptionsHoldEveryKeyAndATexture) {
    const char* reals[] = {"duration",
                           "particleLifespan",
                           "particleLifespanVariance",
                           "angle",
                           "angleVariance",
                           "speed",
                           "speedVariance",
                           "gravityx",
                           "gravityy",
                           "radialAcceleration",
                           "radialAccelVariance",
                           "tangentialAcceleration",
                           "tangentialAccelVariance",
                           "startParticleSize",
                           "startParticleSizeVariance",
                           "finishParticleSize",
                           "finishParticleSizeVariance",
                           "rotationStart",
                           "rotationStartVariance",
                           "rotationEnd",
                           "rotationEndVariance",
                           "sourcePositionVariancex",
                           "sourcePositionVariancey"};
    const char* integers[] = {"maxParticles", "emitterType", "blendFuncSource",
                              "blendFuncDestination"};
    auto particles = entriesOf(Kind::Particle);
    ASSERT_EQ(particles.size(), 3u);
    for (const auto* e : particles) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(assetPath(e->path).c_str())) << e->path;
        auto d = dictOf(doc.child("plist").child("dict"));
        for (const char* k : reals) EXPECT_STREQ(d[k].name(), "real") << e->path << " " << k;
        for (const char* k : integers) EXPECT_STREQ(d[k].name(), "integer") << e->path << " " << k;
        for (const char* when : {"start", "finish"})
            for (const char* c : {"Red", "Green", "Blue", "Alpha"})
                for (const char* var : {"", "Variance"}) {
                    std::string k = std::string(when) + "Color" + var + c;
                    ASSERT_STREQ(d[k].name(), "real") << e->path << " " << k;
                    double v = d[k].text().as_double();
                    EXPECT_TRUE(v >= 0 && v <= 1) << e->path << " " << k << " = " << v;
                }
        EXPECT_GT(d["maxParticles"].text().as_int(), 0);
        EXPECT_GT(d["particleLifespan"].text().as_double(), 0);
        EXPECT_EQ(d["blendFuncSource"].text().as_int(), 770);
        int dst = d["blendFuncDestination"].text().as_int();
        EXPECT_TRUE(dst == 1 || dst == 771) << dst;
        std::string texture = folderOf(e->path) + d["textureFileName"].text().get();
        EXPECT_EQ(texture, e->option("texture"));
        Surface tex(IMG_Load(assetPath(texture).c_str()));
        ASSERT_TRUE(tex) << texture;
        // The emitter tints the texture with its colours, so the texture itself is white.
        Surface rgba(SDL_ConvertSurfaceFormat(tex.get(), SDL_PIXELFORMAT_RGBA32, 0));
        auto* p = static_cast<const unsigned char*>(rgba->pixels);
        int seen = 0;
        for (int y = 0; y < rgba->h; ++y)
            for (int x = 0; x < rgba->w; ++x) {
                const unsigned char* q = p + size_t(y) * size_t(rgba->pitch) + size_t(x) * 4;
                if (q[3] == 0) continue;
                ++seen;
                ASSERT_GE(std::min({q[0], q[1], q[2]}), 200) << texture << " at " << x << "," << y;
            }
        EXPECT_GT(seen, 0) << texture << " is empty";
    }
}

TEST(Fonts, CoverPrintableAsciiInsideTheirPage) {
    auto fonts = entriesOf(Kind::Font);
    ASSERT_EQ(fonts.size(), 2u);
    for (const auto* e : fonts) {
        std::istringstream in(readFile(assetPath(e->path)));
        ASSERT_TRUE(in.rdbuf()->in_avail() > 0) << e->path;
        std::string line, pageFile;
        int scaleW = 0, scaleH = 0, lineHeight = 0, count = -1;
        std::map<int, Rect> glyphs;
        while (std::getline(in, line)) {
            if (line.rfind("common ", 0) == 0)
                std::sscanf(line.c_str(), "common lineHeight=%d %*s scaleW=%d scaleH=%d",
                            &lineHeight, &scaleW, &scaleH);
            if (line.rfind("page ", 0) == 0) {
                size_t q = line.find('"');
                pageFile = line.substr(q + 1, line.rfind('"') - q - 1);
            }
            if (line.rfind("chars ", 0) == 0) std::sscanf(line.c_str(), "chars count=%d", &count);
            int id;
            Rect r{};
            if (std::sscanf(line.c_str(), "char id=%d x=%d y=%d width=%d height=%d", &id, &r.x,
                            &r.y, &r.w, &r.h) == 5)
                glyphs[id] = r;
        }
        EXPECT_GT(lineHeight, 0) << e->path;
        EXPECT_EQ(count, int(glyphs.size())) << e->path;
        EXPECT_EQ(folderOf(e->path) + pageFile, e->option("page"));
        Surface page(IMG_Load(assetPath(folderOf(e->path) + pageFile).c_str()));
        ASSERT_TRUE(page) << pageFile;
        EXPECT_EQ(scaleW, page->w);
        EXPECT_EQ(scaleH, page->h);
        for (int c = 32; c <= 126; ++c) {
            ASSERT_TRUE(glyphs.count(c)) << e->path << " lacks '" << char(c) << "'";
            EXPECT_TRUE(inside(glyphs[c], page->w, page->h)) << e->path << " '" << char(c) << "'";
        }
    }
}
