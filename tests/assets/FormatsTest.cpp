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
#include <set>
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

}  // namespace

namespace {

// One frame as its sheet stores it, read by the keys of the sheet's format (2 or 3).
struct StoredFrame {
    Rect rect;  ///< in the page, upright size (turned: it lies rect.h wide)
    Rect trim;  ///< the kept part in the untrimmed frame, origin top-left
    int sourceW = 0, sourceH = 0;
    bool rotated = false;
    bool aliases = false;  ///< format 3 carries an aliases array
};

bool readStored(std::map<std::string, pugi::xml_node>& f, int format, StoredFrame& out) {
    const bool three = format == 3;
    const char* rect = three ? "textureRect" : "frame";
    const char* turned = three ? "textureRotated" : "rotated";
    const char* offset = three ? "spriteOffset" : "offset";
    const char* source = three ? "spriteSourceSize" : "sourceSize";
    Rect& r = out.rect;
    double ox = 0, oy = 0;
    if (std::sscanf(f[rect].text().get(), "{{%d,%d},{%d,%d}}", &r.x, &r.y, &r.w, &r.h) != 4 ||
        std::sscanf(f[offset].text().get(), "{%lf,%lf}", &ox, &oy) != 2 ||
        std::sscanf(f[source].text().get(), "{%d,%d}", &out.sourceW, &out.sourceH) != 2)
        return false;
    out.rotated = std::string(f[turned].name()) == "true";
    out.aliases = std::string(f["aliases"].name()) == "array";
    // The offset is the kept part's centre from the untrimmed centre, y up.
    out.trim = {int(out.sourceW / 2.0 + ox - r.w / 2.0), int(out.sourceH / 2.0 - oy - r.h / 2.0),
                r.w, r.h};
    if (!three) {
        Rect c{};
        if (std::sscanf(f["sourceColorRect"].text().get(), "{{%d,%d},{%d,%d}}", &c.x, &c.y, &c.w,
                        &c.h) != 4 ||
            c.x != out.trim.x || c.y != out.trim.y || c.w != r.w || c.h != r.h)
            return false;
    }
    return true;
}

// RGBA of pixel (x, y) of a 32-bit RGBA surface.
const unsigned char* pixel(SDL_Surface* s, int x, int y) {
    return static_cast<const unsigned char*>(s->pixels) + size_t(y) * size_t(s->pitch) +
           size_t(x) * 4;
}

// The untrimmed frame, turned back upright, as the game draws it: the format says a rotated
// frame lies a quarter turn clockwise, so its upright left column is its stored top row.
std::vector<unsigned char> uprightFrame(SDL_Surface* page, const StoredFrame& f,
                                        bool clockwise = true) {
    std::vector<unsigned char> out(size_t(f.sourceW) * size_t(f.sourceH) * 4, 0);
    for (int v = 0; v < f.trim.h; ++v)
        for (int u = 0; u < f.trim.w; ++u) {
            int x = f.rect.x + u, y = f.rect.y + v;
            if (f.rotated && clockwise) x = f.rect.x + f.trim.h - 1 - v, y = f.rect.y + u;
            if (f.rotated && !clockwise) x = f.rect.x + v, y = f.rect.y + f.trim.w - 1 - u;
            std::copy_n(
                pixel(page, x, y), 4,
                &out[(size_t(f.trim.y + v) * size_t(f.sourceW) + size_t(f.trim.x + u)) * 4]);
        }
    return out;
}

// A trimmed frame keeps no transparent border: each edge of its kept part shows something.
bool tight(SDL_Surface* page, const StoredFrame& f) {
    const int w = f.rotated ? f.rect.h : f.rect.w, h = f.rotated ? f.rect.w : f.rect.h;
    auto seen = [&](int x0, int y0, int dx, int dy, int n) {
        for (int i = 0; i < n; ++i)
            if (pixel(page, f.rect.x + x0 + i * dx, f.rect.y + y0 + i * dy)[3]) return true;
        return false;
    };
    return seen(0, 0, 1, 0, w) && seen(0, h - 1, 1, 0, w) && seen(0, 0, 0, 1, h) &&
           seen(w - 1, 0, 0, 1, h);
}

// Pixels in which two frames of the same size differ.
int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) n += !std::equal(&a[i], &a[i] + 4, &b[i]);
    return n;
}

}  // namespace

// Sheets come as packers write them: trimmed frames, some rotated, formats 2 and 3. Each frame
// lies inside its page, fits its untrimmed size, and the frames differ from one another.
TEST(Sheets, FramesArePackedAsPackersPackThem) {
    auto sheets = entriesOf(Kind::Sheet);
    ASSERT_EQ(sheets.size(), 2u);
    std::set<int> formats;
    int rotated = 0, trimmed = 0, whole = 0;
    for (const auto* e : sheets) {
        SCOPED_TRACE(e->path);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(assetPath(e->path).c_str()));
        auto root = dictOf(doc.child("plist").child("dict"));
        auto meta = dictOf(root["metadata"]);
        const int format = meta["format"].text().as_int();
        formats.insert(format);
        std::string page = folderOf(e->path) + meta["textureFileName"].text().get();
        EXPECT_EQ(page, e->option("page"));
        EXPECT_EQ(folderOf(e->path) + meta["realTextureFileName"].text().get(), page);
        Surface loaded(IMG_Load(assetPath(page).c_str()));
        ASSERT_TRUE(loaded) << page;
        Surface tex(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        int w = 0, h = 0;
        ASSERT_EQ(std::sscanf(meta["size"].text().get(), "{%d,%d}", &w, &h), 2);
        EXPECT_EQ(w, tex->w);
        EXPECT_EQ(h, tex->h);

        std::vector<std::vector<unsigned char>> looks;
        auto frames = dictOf(root["frames"]);
        EXPECT_FALSE(frames.empty());
        for (auto& [name, node] : frames) {
            SCOPED_TRACE(name);
            auto keys = dictOf(node);
            StoredFrame f;
            ASSERT_TRUE(readStored(keys, format, f));
            EXPECT_EQ(f.aliases, format == 3);
            EXPECT_EQ(f.sourceW, e->width);
            EXPECT_EQ(f.sourceH, e->height);
            const Rect laid{f.rect.x, f.rect.y, f.rotated ? f.rect.h : f.rect.w,
                            f.rotated ? f.rect.w : f.rect.h};
            ASSERT_TRUE(inside(laid, tex->w, tex->h));
            ASSERT_TRUE(inside(f.trim, f.sourceW, f.sourceH));
            rotated += f.rotated;
            if (f.trim.w == f.sourceW && f.trim.h == f.sourceH) {
                ++whole;
            } else {
                ++trimmed;
                EXPECT_TRUE(tight(tex.get(), f)) << "trimmed, yet a border is clear";
            }
            looks.push_back(uprightFrame(tex.get(), f));
            // Turned back, a rotated frame looks like its upright neighbour (the plunger moves
            // a little between frames), and not when it is turned back the other way.
            if (f.rotated && looks.size() > 1) {
                EXPECT_LT(differing(looks.back(), looks[looks.size() - 2]),
                          differing(uprightFrame(tex.get(), f, false), looks[looks.size() - 2]));
            }
        }
        for (size_t i = 1; i < looks.size(); ++i)
            EXPECT_NE(looks[i], looks[i - 1])
                << "frames " << i << " and " << i + 1 << " look the same";
    }
    EXPECT_EQ(formats, (std::set<int>{2, 3}));
    EXPECT_GT(rotated, 0);
    EXPECT_GT(trimmed, rotated);
    EXPECT_EQ(whole, 1) << "the injection's first frame, shown scaled in the gallery";
}

TEST(Particles, DescriptionsHoldEveryKeyAndAPictureInEachForm) {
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
    std::map<Embedding, int> embeddings;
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
        ++embeddings[embeddingOf(e->path)];
        const assetgen::Entry* page = manifest().find(texture);
        ASSERT_TRUE(page) << texture;
        const std::string bytes = pictureBytes(*page);
        Surface tex(IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1));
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
    // The pictures come in each way particle tools write them.
    EXPECT_EQ(embeddings[Embedding::None], 1);
    EXPECT_EQ(embeddings[Embedding::Base64], 1);
    EXPECT_EQ(embeddings[Embedding::Gzip], 1);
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
