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

// Lets a unique_ptr release surfaces through SDL. The pointer does not call its deleter on null,
// so a failed load simply tests as false.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The slash is kept so that a file name can be appended directly: "fx/a.plist" gives "fx/", and a
// path without a folder gives an empty string.
std::string folderOf(const std::string& p) {
    size_t s = p.rfind('/');
    return s == std::string::npos ? "" : p.substr(0, s + 1);
}

// A plist dict as key -> value node.
std::map<std::string, pugi::xml_node> dictOf(pugi::xml_node dict) {
    std::map<std::string, pugi::xml_node> out;
    // In a plist each key is followed by its value as a sibling. The value is taken by position
    // because its element name varies with its type. A repeated key keeps the last value, and a
    // missing dict gives an empty map.
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
        out[k.text().get()] = k.next_sibling();
    return out;
}

struct Rect {
    int x, y, w, h;
};

bool inside(const Rect& r, int w, int h) {
    // Right and bottom edges are exclusive: on a page 100 wide, x 90 with width 10 fits and width
    // 11 does not. Empty rectangles are refused.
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

// Returns false as soon as a needed field does not parse. The map is taken non-const because
// operator[] inserts an empty node for an absent key; its text reads as "", which then fails the
// sscanf count. Any format other than 3 is read with the keys of format 2.
bool readStored(std::map<std::string, pugi::xml_node>& f, int format, StoredFrame& out) {
    const bool three = format == 3;
    const char* rect = three ? "textureRect" : "frame";
    const char* turned = three ? "textureRotated" : "rotated";
    const char* offset = three ? "spriteOffset" : "offset";
    const char* source = three ? "spriteSourceSize" : "sourceSize";
    Rect& r = out.rect;
    // Offsets are doubles because centres can fall on half pixels. A part 41 wide in a frame 100
    // wide with offset 0.5 starts at 50 + 0.5 - 20.5 = 30. Vertically the sign turns: height 80,
    // part 20, offset 10 gives 40 - 10 - 10 = 20.
    double ox = 0, oy = 0;
    if (std::sscanf(f[rect].text().get(), "{{%d,%d},{%d,%d}}", &r.x, &r.y, &r.w, &r.h) != 4 ||
        std::sscanf(f[offset].text().get(), "{%lf,%lf}", &ox, &oy) != 2 ||
        std::sscanf(f[source].text().get(), "{%d,%d}", &out.sourceW, &out.sourceH) != 2)
        return false;
    // A plist boolean is an empty element called true or false, so the value is in the element's
    // name and not in its text.
    out.rotated = std::string(f[turned].name()) == "true";
    out.aliases = std::string(f["aliases"].name()) == "array";
    // The offset is the kept part's centre from the untrimmed centre, y up.
    out.trim = {int(out.sourceW / 2.0 + ox - r.w / 2.0), int(out.sourceH / 2.0 - oy - r.h / 2.0),
                r.w, r.h};
    // Format 2 also states the kept part outright, so the rectangle computed from the offset must
    // equal it; a disagreement counts as unreadable.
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
    // Rows are stepped by pitch, not by width times 4, since SDL may pad them. Callers must
    // convert the surface to RGBA32 first.
    return static_cast<const unsigned char*>(s->pixels) + size_t(y) * size_t(s->pitch) +
           size_t(x) * 4;
}

// The untrimmed frame, turned back upright, as the game draws it: the format says a rotated
// frame lies a quarter turn clockwise, so its upright left column is its stored top row.
std::vector<unsigned char> uprightFrame(SDL_Surface* page, const StoredFrame& f,
                                        bool clockwise = true) {
    // The buffer starts fully transparent, so the trimmed border stays clear and frames trimmed
    // differently can still be compared pixel by pixel.
    std::vector<unsigned char> out(size_t(f.sourceW) * size_t(f.sourceH) * 4, 0);
    for (int v = 0; v < f.trim.h; ++v)
        for (int u = 0; u < f.trim.w; ++u) {
            int x = f.rect.x + u, y = f.rect.y + v;
            // Here u and v are upright coordinates, while the stored block is trim.h wide and
            // trim.w high. For a part 3 wide and 5 high, upright (0,0) is read from stored (4,0)
            // and upright (0,4) from stored (0,0).
            if (f.rotated && clockwise) x = f.rect.x + f.trim.h - 1 - v, y = f.rect.y + u;
            // The opposite turn, used only for contrast: in the same 3 by 5 part, upright (0,0) is
            // read from stored (0,2).
            if (f.rotated && !clockwise) x = f.rect.x + v, y = f.rect.y + f.trim.w - 1 - u;
            std::copy_n(
                pixel(page, x, y), 4,
                &out[(size_t(f.trim.y + v) * size_t(f.sourceW) + size_t(f.trim.x + u)) * 4]);
        }
    return out;
}

// A trimmed frame keeps no transparent border: each edge of its kept part shows something.
bool tight(SDL_Surface* page, const StoredFrame& f) {
    // The edges are walked as they lie in the page, so a turned frame swaps width and height.
    // Turning only changes which edge is which, and all four are tested anyway.
    const int w = f.rotated ? f.rect.h : f.rect.w, h = f.rotated ? f.rect.w : f.rect.h;
    // Walks n pixels from (x0, y0) in steps of (dx, dy) and stops at the first with a non-zero
    // alpha; one such pixel is enough for an edge.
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
    // Both buffers must have the same length, as b is indexed by a's size. A pixel counts once,
    // however many of its four channels differ.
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
    // These totals run across both sheets and are judged after the loop, so a single sheet need
    // not contain every case.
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
        // The sheet names its page relative to its own folder, whereas the manifest option holds
        // the path within the pack, hence the folder in front.
        EXPECT_EQ(page, e->option("page"));
        EXPECT_EQ(folderOf(e->path) + meta["realTextureFileName"].text().get(), page);
        Surface loaded(IMG_Load(assetPath(page).c_str()));
        ASSERT_TRUE(loaded) << page;
        // pixel() assumes four bytes in RGBA order, which the loaded picture need not have.
        Surface tex(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        int w = 0, h = 0;
        ASSERT_EQ(std::sscanf(meta["size"].text().get(), "{%d,%d}", &w, &h), 2);
        EXPECT_EQ(w, tex->w);
        EXPECT_EQ(h, tex->h);

        std::vector<std::vector<unsigned char>> looks;
        auto frames = dictOf(root["frames"]);
        EXPECT_FALSE(frames.empty());
        // The map yields frames in text order of their names, so the neighbours compared below are
        // neighbours in that order.
        for (auto& [name, node] : frames) {
            SCOPED_TRACE(name);
            auto keys = dictOf(node);
            StoredFrame f;
            ASSERT_TRUE(readStored(keys, format, f));
            EXPECT_EQ(f.aliases, format == 3);
            EXPECT_EQ(f.sourceW, e->width);
            EXPECT_EQ(f.sourceH, e->height);
            // A turned frame takes up its height across the page and its width down it, so the
            // sizes are swapped before the bounds test.
            const Rect laid{f.rect.x, f.rect.y, f.rotated ? f.rect.h : f.rect.w,
                            f.rotated ? f.rect.w : f.rect.h};
            // These two must stop the test on failure: the pixel loops below read the page and
            // write the upright buffer without bounds checks of their own.
            ASSERT_TRUE(inside(laid, tex->w, tex->h));
            ASSERT_TRUE(inside(f.trim, f.sourceW, f.sourceH));
            rotated += f.rotated;
            // A frame kept at full size was not trimmed and may have a clear border, so only the
            // others are tested for tightness.
            if (f.trim.w == f.sourceW && f.trim.h == f.sourceH) {
                ++whole;
            } else {
                ++trimmed;
                EXPECT_TRUE(tight(tex.get(), f)) << "trimmed, yet a border is clear";
            }
            // Added before the comparison, so back() is this frame and the one before it is its
            // neighbour. The first frame of a sheet has none and is passed over.
            looks.push_back(uprightFrame(tex.get(), f));
            // Turned back, a rotated frame looks like its upright neighbour (the plunger moves
            // a little between frames), and not when it is turned back the other way.
            if (f.rotated && looks.size() > 1) {
                EXPECT_LT(differing(looks.back(), looks[looks.size() - 2]),
                          differing(uprightFrame(tex.get(), f, false), looks[looks.size() - 2]));
            }
        }
        // Only consecutive frames have to differ; an animation may return to an earlier picture.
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
    // The keys are grouped by the plist element that must hold them. An absent key yields an empty
    // element name, so one check catches both a missing key and a wrong type.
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
                    // The loops build 16 names, from "startColorRed" to
                    // "finishColorVarianceAlpha".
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
        // SDL reads straight from the string's memory without copying it, so bytes has to stay
        // alive during the load. The final 1 makes SDL_image close the stream.
        Surface tex(IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1));
        ASSERT_TRUE(tex) << texture;
        // The emitter tints the texture with its colours, so the texture itself is white.
        Surface rgba(SDL_ConvertSurfaceFormat(tex.get(), SDL_PIXELFORMAT_RGBA32, 0));
        auto* p = static_cast<const unsigned char*>(rgba->pixels);
        int seen = 0;
        for (int y = 0; y < rgba->h; ++y)
            for (int x = 0; x < rgba->w; ++x) {
                const unsigned char* q = p + size_t(y) * size_t(rgba->pitch) + size_t(x) * 4;
                // The colour of a fully transparent pixel never shows, so it may be anything. The
                // count of the others makes a wholly clear texture fail.
                if (q[3] == 0) continue;
                ++seen;
                // The darkest of the three channels decides, which admits near-white such as 210,
                // 255, 255 but not a tint such as 255, 255, 120.
                ASSERT_GE(std::min({q[0], q[1], q[2]}), 200) << texture << " at " << x << "," << y;
            }
        EXPECT_GT(seen, 0) << texture << " is empty";
    }
    // The pictures come in each way particle tools write them.
    EXPECT_EQ(embeddings[Embedding::None], 1);
    EXPECT_EQ(embeddings[Embedding::Base64], 1);
    EXPECT_EQ(embeddings[Embedding::Gzip], 1);
}

namespace {

// What the pack tests need of a .fnt, from any of its three forms.
struct FontFacts {
    std::string form;
    // A count of -1 means that none was read. It can never equal the number of glyphs, so a font
    // without a count fails.
    int scaleW = 0, scaleH = 0, lineHeight = 0, count = -1;
    std::string page;
    std::map<int, Rect> glyphs;
};

void readTextFont(const std::string& bytes, FontFacts& f) {
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 is a test for a prefix. In the format, %*s skips the one field
        // between lineHeight and scaleW.
        if (line.rfind("common ", 0) == 0)
            std::sscanf(line.c_str(), "common lineHeight=%d %*s scaleW=%d scaleH=%d", &f.lineHeight,
                        &f.scaleW, &f.scaleH);
        if (line.rfind("page ", 0) == 0) {
            // Cutting between the first and the last quote keeps spaces in the file name.
            size_t q = line.find('"');
            f.page = line.substr(q + 1, line.rfind('"') - q - 1);
        }
        if (line.rfind("chars ", 0) == 0) std::sscanf(line.c_str(), "chars count=%d", &f.count);
        int id;
        Rect r{};
        // Tried on every line, as only a glyph line fills all five fields; "chars count=" already
        // stops matching after "char".
        if (std::sscanf(line.c_str(), "char id=%d x=%d y=%d width=%d height=%d", &id, &r.x, &r.y,
                        &r.w, &r.h) == 5)
            f.glyphs[id] = r;
    }
}

void readXmlFont(const std::string& bytes, FontFacts& f) {
    pugi::xml_document doc;
    // On a parse failure the facts keep their defaults, and the zero line height then fails the
    // test. Further down, pugixml answers missing nodes with null handles, so no step needs its
    // own check.
    if (!doc.load_buffer(bytes.data(), bytes.size())) return;
    pugi::xml_node font = doc.child("font");
    pugi::xml_node common = font.child("common");
    f.lineHeight = common.attribute("lineHeight").as_int();
    f.scaleW = common.attribute("scaleW").as_int();
    f.scaleH = common.attribute("scaleH").as_int();
    f.page = font.child("pages").child("page").attribute("file").value();
    f.count = font.child("chars").attribute("count").as_int(-1);
    for (pugi::xml_node c : font.child("chars").children("char"))
        f.glyphs[c.attribute("id").as_int()] = {
            c.attribute("x").as_int(), c.attribute("y").as_int(), c.attribute("width").as_int(),
            c.attribute("height").as_int()};
}

// Version 3: "BMF", 3, then blocks of a type byte and a little-endian length.
void readBinaryFont(const std::string& bytes, FontFacts& f) {
    // Reads n bytes from the highest down: 0x00 0x01 gives 1, then 1 << 8 | 0 = 256. The cast
    // keeps bytes above 127 from being sign-extended.
    auto u = [&](size_t at, int n) {
        unsigned v = 0;
        for (int k = n; k-- > 0;) v = v << 8 | uint8_t(bytes[at + size_t(k)]);
        return int(v);
    };
    if (bytes.size() < 4 || bytes[3] != 3) return;
    for (size_t at = 4; at + 5 <= bytes.size();) {
        const int type = u(at, 1), length = u(at + 1, 4);
        const size_t body = at + 5;
        // A block that claims more bytes than remain ends the reading; what earlier blocks gave is
        // kept.
        if (body + size_t(length) > bytes.size()) return;
        if (type == 2)
            f.lineHeight = u(body, 2), f.scaleW = u(body + 4, 2), f.scaleH = u(body + 6, 2);
        if (type == 3) f.page = bytes.substr(body, bytes.find('\0', body) - body);
        // Glyph records are 20 bytes each. The type is part of the loop condition, so for other
        // blocks the body never runs.
        for (size_t c = body; type == 4 && c + 20 <= body + size_t(length); c += 20)
            f.glyphs[u(c, 4)] = {u(c + 4, 2), u(c + 6, 2), u(c + 8, 2), u(c + 10, 2)};
        // The count comes from the block's length, 40 bytes giving 2, and not from the map, so a
        // repeated id shows up as a mismatch.
        if (type == 4) f.count = length / 20;
        // Moves on by the stated length, which also steps over block types that are not read here.
        at = body + size_t(length);
    }
}

FontFacts readFont(const std::string& bytes) {
    FontFacts f;
    // The form is told from the first bytes and not from the file name; anything that matches
    // neither test is read as text.
    if (bytes.rfind("BMF", 0) == 0) {
        f.form = "binary";
        readBinaryFont(bytes, f);
    } else if (bytes.rfind("<", 0) == 0) {
        f.form = "xml";
        readXmlFont(bytes, f);
    } else {
        f.form = "text";
        readTextFont(bytes, f);
    }
    return f;
}

}  // namespace

// Fonts come in the forms font generators write; each covers printable ASCII on its page.
TEST(Fonts, CoverPrintableAsciiInsideTheirPageInEachForm) {
    auto fonts = entriesOf(Kind::Font);
    ASSERT_EQ(fonts.size(), 2u);
    std::set<std::string> forms;
    for (const auto* e : fonts) {
        SCOPED_TRACE(e->path);
        const std::string bytes = readFile(assetPath(e->path));
        ASSERT_FALSE(bytes.empty());
        const FontFacts f = readFont(bytes);
        forms.insert(f.form);
        EXPECT_GT(f.lineHeight, 0);
        // Glyphs are keyed by character, so this fails if the font lists one twice or states a
        // wrong count.
        EXPECT_EQ(f.count, int(f.glyphs.size()));
        EXPECT_EQ(folderOf(e->path) + f.page, e->option("page"));
        Surface page(IMG_Load(assetPath(folderOf(e->path) + f.page).c_str()));
        ASSERT_TRUE(page) << f.page;
        EXPECT_EQ(f.scaleW, page->w);
        EXPECT_EQ(f.scaleH, page->h);
        // The range includes the space, whose glyph must therefore also have a width and height
        // above zero to pass inside().
        for (int c = 32; c <= 126; ++c) {
            // Fatal, because at() on the next line would throw for a missing glyph.
            ASSERT_TRUE(f.glyphs.count(c)) << "no '" << char(c) << "'";
            EXPECT_TRUE(inside(f.glyphs.at(c), page->w, page->h)) << "'" << char(c) << "'";
        }
    }
    EXPECT_EQ(forms, (std::set<std::string>{"xml", "binary"}));
}
