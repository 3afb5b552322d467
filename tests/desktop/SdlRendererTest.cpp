/*
 * Tests the SDL renderer by the pixels it leaves: scenes or bare quads are drawn to an offscreen
 * target or a hidden window, read back, and compared with worked-out colours or with the same
 * picture drawn another way. The renderer's counters, which describe the last frame, show which
 * drawing path was taken. Scene tests come first, then sprite sheet formats, blend sums, texture
 * uploads, and shortcuts checked against a second renderer that has them turned off. The asset
 * root, the texture and frame caches and SDL's hints are shared by the whole process, so tests
 * that change them put them back.
 */
#include "engine/render/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/base/Files.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "tests/desktop/Process.h"
#include "tests/engine/PngBytes.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace desktop {
namespace {

using eng::SdlRenderer;
using eng::Vec2;

// Written as 0xRRGGBB without alpha; rgba() turns them into texture pixels.
constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff,
                   kBlack = 0x000000;

// R, G, B, A bytes per pixel, as the engine keeps textures.
uint32_t rgba(uint32_t rgb, uint8_t a = 255) {
    // The bytes are laid out in memory order and copied whole, so the result does not depend on
    // the machine's byte order. Red becomes ff 00 00 ff in memory, which a little-endian machine
    // reads as 0xff0000ff.
    uint8_t bytes[4] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), a};
    uint32_t out;
    std::memcpy(&out, bytes, 4);
    return out;
}

eng::Texture* solid(uint32_t rgb, int w = 40, int h = 40) {
    return eng::Texture::createFromPixels(w, h, std::vector<uint32_t>(size_t(w * h), rgba(rgb)),
                                          "solid");
}

// Left half green, right half blue: shows mirroring and turning.
eng::Texture* twoTone(int size = 40) {
    // With the default size, columns 0 to 19 are green and 20 to 39 blue. The rows are alike, so a
    // vertical flip alone would not show.
    std::vector<uint32_t> px(size_t(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            px[size_t(y * size + x)] = rgba(x < size / 2 ? kGreen : kBlue);
    return eng::Texture::createFromPixels(size, size, std::move(px), "two-tone");
}

eng::Sprite* sprite(eng::Texture* t, Vec2 at) {
    eng::Sprite* s = eng::Sprite::create();
    s->setTexture(t);
    s->setPosition(at);
    return s;
}

::testing::AssertionResult near(uint32_t argb, uint32_t rgb, int tolerance = 3) {
    // Pixels read back carry alpha in their top byte, which is left out of the comparison. The
    // tolerance holds for each channel by itself, not for their sum.
    for (int shift : {16, 8, 0}) {
        int got = int((argb >> shift) & 0xff), want = int((rgb >> shift) & 0xff);
        if (std::abs(got - want) > tolerance) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "got %06x, want %06x", argb & 0xffffff, rgb);
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

// Base of the scene tests: an offscreen renderer of 640 x 960, the same size as the design, so one
// design point is one pixel, and a root node that draw() visits. Tests add their nodes to the
// root, call draw() once or more and read colours with at().
class SdlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        renderer = SdlRenderer::offscreen(640, 960, error);
        ASSERT_TRUE(renderer) << error;
        root = eng::Node::create();
    }
    void TearDown() override {
        // The scene goes before the renderer, and the pool is drained last, so that objects
        // waiting in it do not live on into the next test.
        root = nullptr;
        renderer.reset();
        eng::ReleasePool::drain();
    }
    void draw() {
        // The visit has to lie between beginFrame and endFrame; the pixels are read after that.
        renderer->beginFrame();
        root->visit(*renderer, eng::AffineTransform::identity());
        renderer->endFrame();
    }
    // A design point (y up) read back from the 640 x 960 target (y down).
    uint32_t at(float x, float y) { return renderer->pixelAt(int(x), int(960 - y)); }

    std::unique_ptr<SdlRenderer> renderer;
    eng::RefPtr<eng::Node> root;
};

TEST_F(SdlRendererTest, PlacesScalesFlipsTurnsAndBlendsSprites) {
    // The sprites stand far enough apart to be judged separately in a single frame. Positions name
    // a sprite's centre, so the ranges noted are the position plus and minus half the drawn size.
    root->addChild(sprite(solid(kRed), {100, 860}));  // 80..120 x 840..880

    eng::Sprite* wide = sprite(solid(kRed), {300, 860});
    wide->setScale(2.0f, 0.5f);  // 260..340 x 850..870
    root->addChild(wide);

    eng::Sprite* flipped = sprite(twoTone(), {100, 700});
    flipped->setFlipX(true);
    root->addChild(flipped);

    eng::Sprite* turned = sprite(twoTone(), {300, 700});
    turned->setRotation(90);  // clockwise: the green left side ends on top
    root->addChild(turned);

    eng::Sprite* ghost = sprite(solid(kWhite), {500, 700});
    ghost->setOpacity(128);
    root->addChild(ghost);

    eng::Sprite* tinted = sprite(solid(kWhite), {500, 860});
    tinted->setColor({0, 255, 0});
    root->addChild(tinted);

    eng::Sprite* plain = eng::Sprite::create();  // untextured: a rectangle of its colour
    plain->setTextureRect(eng::Rect(0, 0, 30, 20));
    plain->setColor({0, 0, 255});
    plain->setPosition(100, 550);  // 85..115 x 540..560
    root->addChild(plain);
    draw();

    EXPECT_TRUE(near(at(100, 860), kRed));
    // Near a corner, to catch a size or place off by a few pixels: x 81 is the second column of
    // 80..120, and y 841 reads row 119, the last one covered.
    EXPECT_TRUE(near(at(81, 841), kRed));
    EXPECT_TRUE(near(at(123, 860), kBlack));
    EXPECT_TRUE(near(at(338, 860), kRed));
    EXPECT_TRUE(near(at(300, 874), kBlack));
    EXPECT_TRUE(near(at(258, 860), kBlack));
    EXPECT_TRUE(near(at(90, 700), kBlue));  // mirrored: blue on the left
    EXPECT_TRUE(near(at(110, 700), kGreen));
    // The turn is told by points 12 above and 12 below the centre, where the unturned picture
    // would have the same colour at both.
    EXPECT_TRUE(near(at(300, 712), kGreen));
    EXPECT_TRUE(near(at(300, 688), kBlue));
    // White at opacity 128 over black leaves 128 in each channel, which is 0x80.
    EXPECT_TRUE(near(at(500, 700), 0x808080, 2));
    EXPECT_TRUE(near(at(500, 860), kGreen));
    EXPECT_TRUE(near(at(100, 550), kBlue));
    EXPECT_TRUE(near(at(100, 565), kBlack));

    // The colours alone would not tell a slow path from a fast one. The counters add up to the
    // seven sprites: four plain copies, two rotated ones and one rectangle.
    const SdlRenderer::Counts& n = renderer->counts();
    EXPECT_EQ(n.copies, 4u);         // plain, wide, half-transparent, tinted
    EXPECT_EQ(n.rotatedCopies, 2u);  // flipped and turned
    EXPECT_EQ(n.geometry, 0u);
    EXPECT_EQ(n.rects, 1u);
}

TEST_F(SdlRendererTest, OnlyASkewingParentNeedsTriangles) {
    eng::Node* stretched = eng::Node::create();
    stretched->setPosition(320, 480);
    stretched->setScale(3.0f, 1.0f);
    // The child's half diagonal is 14.1. The parent triples it along x to 42.4 and leaves y alone,
    // so (350, 480) is inside the rhombus while (320, 496), 16 above the centre, is outside.
    eng::Sprite* child = sprite(solid(kRed, 20, 20), {0, 0});
    child->setRotation(45);  // turned inside a non-uniform scale: a rhombus
    stretched->addChild(child);
    root->addChild(stretched);

    eng::Node* even = eng::Node::create();
    even->setPosition(100, 200);
    even->setScale(2.0f);
    eng::Sprite* evenChild = sprite(solid(kGreen, 20, 20), {0, 0});
    evenChild->setRotation(30);  // a uniform scale keeps it a rectangle
    even->addChild(evenChild);
    root->addChild(even);

    eng::Node* mirror = eng::Node::create();
    mirror->setPosition(500, 200);
    // A negative scale mirrors without skewing, so this goes as a rotated copy and not as
    // triangles. The picture covers 490..510, with the halves swapped around 500.
    mirror->setScale(-1.0f, 1.0f);
    mirror->addChild(sprite(twoTone(20), {0, 0}));
    root->addChild(mirror);
    draw();

    EXPECT_EQ(renderer->counts().geometry, 1u);
    // The evenly scaled child and the mirrored one.
    EXPECT_EQ(renderer->counts().rotatedCopies, 2u);
    EXPECT_TRUE(near(at(320, 480), kRed));
    EXPECT_TRUE(near(at(350, 480), kRed));  // the skewed quad reaches out along x
    EXPECT_TRUE(near(at(320, 496), kBlack));
    EXPECT_TRUE(near(at(100, 200), kGreen));
    EXPECT_TRUE(near(at(495, 200), kBlue));  // the parent's mirror shows blue on the left
    EXPECT_TRUE(near(at(505, 200), kGreen));
}

TEST_F(SdlRendererTest, ScrollViewClipsItsContainer) {
    eng::Node* container = eng::Node::create();
    eng::ScrollView* view = eng::ScrollView::create(eng::Size(100, 100), container);
    view->setPosition(400, 100);
    // Anchored at its lower left corner, the strip runs from x 400 to 700 and y 130 to 170, far
    // past the view's right edge at 500.
    eng::Sprite* strip = sprite(solid(kRed, 300, 40), {0, 30});
    strip->setAnchorPoint({0, 0});
    container->addChild(strip);
    root->addChild(view);
    root->addChild(sprite(solid(kGreen, 20, 20), {600, 150}));  // after the view: unclipped
    draw();

    EXPECT_TRUE(near(at(450, 150), kRed));
    EXPECT_TRUE(near(at(497, 150), kRed));
    EXPECT_TRUE(near(at(550, 150), kBlack));  // the strip goes on, the view does not
    // This sprite lies where the clipped part of the strip would be. Seeing it shows both that the
    // strip was cut and that the clip was taken off again after the view.
    EXPECT_TRUE(near(at(600, 150), kGreen));
}

TEST_F(SdlRendererTest, LabelsDrawTheirGlyphs) {
    test::TempDir dir;
    // RGBA32 names a byte order, R first, whatever the machine. The page is cleared to transparent
    // and gets one white 10 x 10 block, the glyph of 'A' (id 65), so the test needs no font file
    // from outside.
    SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(page, nullptr, 0);
    SDL_Rect glyph{0, 0, 10, 10};
    SDL_FillRect(page, &glyph, SDL_MapRGBA(page->format, 255, 255, 255, 255));
    ASSERT_EQ(IMG_SavePNG(page, dir.file("page.png").c_str()), 0);
    SDL_FreeSurface(page);
    test::writeFile(dir.file("f.fnt"),
                    "info face=\"t\" size=10\n"
                    "common lineHeight=10 base=10 scaleW=32 scaleH=32 pages=1\n"
                    "page id=0 file=\"page.png\"\n"
                    "chars count=1\n"
                    "char id=65 x=0 y=0 width=10 height=10 xoffset=0 yoffset=0 xadvance=10 "
                    "page=0\n");
    // The font and the page it names are looked up under the asset root. That setting belongs to
    // the process, so the end of the test puts it back to ".".
    eng::files::setAssetRoot(dir.path());
    eng::Label* label = eng::Label::createWithBMFont("f.fnt", "AAA");
    label->setPosition(320, 300);  // 30 x 10, centred: 305..335 x 295..305
    label->setColor({255, 0, 0});
    root->addChild(label);
    draw();

    // Three glyphs of 10 with an advance of 10 stand side by side. Points near both ends must
    // carry the label's colour, and points just past the right end and above the top must stay
    // black.
    EXPECT_TRUE(near(at(307, 300), kRed));
    EXPECT_TRUE(near(at(333, 302), kRed));
    EXPECT_TRUE(near(at(340, 300), kBlack));
    EXPECT_TRUE(near(at(320, 310), kBlack));
    eng::files::setAssetRoot(".");
}

TEST_F(SdlRendererTest, ClipsIntersectAndFillsCoverTheTarget) {
    // The quad holds a bare pointer, so this reference keeps the texture alive until the frame is
    // done.
    eng::RefPtr<eng::Texture> white = solid(kWhite, 8, 8);
    eng::DrawQuad q;
    q.texture = white.get();
    q.source = eng::Rect(0, 0, 8, 8);
    q.size = eng::Size(640, 960);
    renderer->beginFrame();
    // Covers 100..300 in both directions. The next clip spans 200..600 x 0..250, and what the two
    // share is the area drawn.
    renderer->pushClip(eng::Rect(100, 100, 200, 200));
    renderer->pushClip(eng::Rect(200, 0, 400, 250));  // leaves 200..300 x 100..250
    renderer->drawQuad(q);
    renderer->pushClip(eng::Rect(500, 500, 10, 10));  // nothing in common: draws nothing
    renderer->drawQuad(q);
    // One pop for each of the three pushes, so the quads that follow are drawn on the whole target
    // again.
    renderer->popClip();
    renderer->popClip();
    renderer->popClip();
    q.size = eng::Size(50, 50);
    q.transform = eng::AffineTransform::translation(0, 900);
    // Each of the two additive quads adds 128 of red to black; 256 is held at 255.
    q.color = {255, 0, 0, 128};
    q.blend = eng::Blend::Additive;
    renderer->drawQuad(q);
    renderer->drawQuad(q);  // two half reds add up to red
    renderer->fillScreen({0, 0, 255, 128});
    renderer->endFrame();

    // The half blue fill keeps 127/255 of what was there and adds 128 to blue. White becomes 7f 7f
    // ff, black 00 00 80 and the full red 7f 00 80.
    EXPECT_TRUE(near(at(250, 200), 0x7f7fff, 3));  // white under the half blue
    EXPECT_TRUE(near(at(150, 200), 0x000080, 2));  // outside the inner clip
    EXPECT_TRUE(near(at(250, 280), 0x000080, 2));
    EXPECT_TRUE(near(at(505, 505), 0x000080, 2));
    EXPECT_TRUE(near(at(25, 925), 0x7f0080, 4));
    // The quad drawn under the empty clip is counted here and nowhere on the screen.
    EXPECT_EQ(renderer->counts().skipped, 1u);
}

TEST_F(SdlRendererTest, StretchesTheDesignToAnyTarget) {
    std::string error;
    auto small = SdlRenderer::offscreen(320, 240, error);  // half as wide, a quarter as tall
    ASSERT_TRUE(small) << error;
    // In target pixels the sprite is 320 / 2 = 160 wide and 480 / 4 = 120 tall, so it covers
    // columns 0 to 159 and rows 120 to 239. (158, 122) is just inside its upper right corner.
    root->addChild([] {
        eng::Sprite* s = sprite(solid(kRed), {0, 0});
        s->setAnchorPoint({0, 0});
        s->setScale(8.0f, 12.0f);  // 320 x 480 design points: the bottom-left quarter
        return s;
    }());
    small->beginFrame();
    root->visit(*small, eng::AffineTransform::identity());
    small->endFrame();
    EXPECT_TRUE(near(small->pixelAt(80, 200), kRed));
    EXPECT_TRUE(near(small->pixelAt(158, 122), kRed));
    EXPECT_TRUE(near(small->pixelAt(80, 100), kBlack));
    EXPECT_TRUE(near(small->pixelAt(200, 200), kBlack));
}

TEST_F(SdlRendererTest, UploadsFollowTheTextureCache) {
    test::TempDir dir;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(s, dir.file("red.png").c_str()), 0);
    SDL_FreeSurface(s);
    eng::files::setAssetRoot(dir.path());
    // This reference keeps the texture alive after the cache has dropped it, so the handle can
    // still be looked at.
    eng::RefPtr<eng::Texture> red = eng::TextureCache::get().add("red.png");
    root->addChild(sprite(red.get(), {50, 50}));
    draw();
    EXPECT_NE(red->rendererHandle, nullptr);
    EXPECT_TRUE(near(at(50, 50), kRed));

    // The sprite lets go of the texture first, which leaves the cache and the test as its holders.
    root->removeAllChildren();
    eng::TextureCache::get().clear();  // the cache lets go: the upload goes with it
    EXPECT_EQ(red->rendererHandle, nullptr);

    // A renderer that went away leaves no handle a new one would trust.
    root->addChild(sprite(red.get(), {50, 50}));
    draw();
    // The scene and the texture outlive this renderer. The next one has to upload the picture anew
    // and must not take up the old handle, whose SDL texture went with the renderer.
    renderer.reset();
    std::string error;
    renderer = SdlRenderer::offscreen(640, 960, error);
    draw();
    EXPECT_TRUE(near(at(50, 50), kRed));
    eng::files::setAssetRoot(".");
}

// ---- frame sheets as packers write them, drawn against the plain form ----

namespace sheets {

// The picture every form packs: 20 x 16, its visible part 11 x 7 at (3, 4) (top-left), each
// pixel a colour of its own (neighbours a step of 15 to 20 apart) and a block inside it half
// transparent, so a pixel out of place shows.
constexpr int kW = 20, kH = 16, kTrimX = 3, kTrimY = 4, kTrimW = 11, kTrimH = 7;
// The largest step between neighbours, green from row to row; red changes by 15 from column to
// column. The check at free angles allows twice this.
constexpr int kColourStep = 20;

eng::Color4B picture(int x, int y) {
    // Only columns 3 to 13 and rows 4 to 10 are visible. Within them red reaches 235 and green
    // 230, and blue stays at 36 or more, so no channel wraps around its byte.
    if (x < kTrimX || y < kTrimY || x >= kTrimX + kTrimW || y >= kTrimY + kTrimH)
        return {0, 0, 0, 0};
    // The half transparent block is 3 x 3 and lies off the centre along x. It also makes blending
    // part of the comparison, not just the place of the pixels.
    uint8_t a = x >= 6 && x < 9 && y >= 6 && y < 9 ? 128 : 255;
    return {uint8_t(40 + 15 * x), uint8_t(30 + kColourStep * y), uint8_t(200 - 8 * x - 6 * y), a};
}

// Where each packing of the picture lies in the one 64 x 64 page.
struct Placement {
    // The top left corner on the page. A trimmed placement stores the visible part alone; a
    // rotated one stores the picture a quarter turn clockwise, so width and height change places
    // on the page.
    int x, y;
    bool trimmed, rotated;
};
// None of the four overlap: rotated, the whole picture takes 16 x 20 from (0, 20), and the trimmed
// part 7 x 11 from (24, 20). At least four clear pixels lie between neighbours, so reading past a
// frame's edge shows up as a gap.
constexpr Placement kPlain{0, 0, false, false}, kTrimmed{24, 0, true, false},
    kRotated{0, 20, false, true}, kTrimmedRotated{24, 20, true, true};
constexpr int kPage = 64;

eng::Color4B premultiply(eng::Color4B c) {
    // Adding 127 before dividing rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 =
    // 100. Alpha 255 leaves a channel as it is.
    auto times = [&](uint8_t v) { return uint8_t((v * c.a + 127) / 255); };
    return {times(c.r), times(c.g), times(c.b), c.a};
}

// The page with every placement; premultiplied when asked.
void writePage(const std::string& path, bool premultiplied) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kPage, kPage, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, 0);
    auto put = [&](int x, int y, eng::Color4B c) {
        if (premultiplied) c = premultiply(c);
        // Rows are addressed by the surface's pitch, in bytes, which SDL may make larger than the
        // width times 4.
        uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    };
    for (const Placement& at : {kPlain, kTrimmed, kRotated, kTrimmedRotated}) {
        // The size before turning, and the place in the full picture where the stored part begins.
        // The turn is applied per pixel further down.
        int w = at.trimmed ? kTrimW : kW, h = at.trimmed ? kTrimH : kH;
        int x0 = at.trimmed ? kTrimX : 0, y0 = at.trimmed ? kTrimY : 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Turned a quarter clockwise: the picture's top row becomes the right column.
                int px = at.rotated ? at.x + (h - 1 - y) : at.x + x;
                // For the trimmed, rotated placement (h = 7, at 24, 20) the part's first pixel
                // goes to (30, 20), the upper right corner, and the last of its top row to (30,
                // 30).
                int py = at.rotated ? at.y + x : at.y + y;
                put(px, py, picture(x0 + x, y0 + y));
            }
    }
    // A failed assertion leaves just this helper, not the test that called it.
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

std::string plistWith(const std::string& frames, const std::string& metadata) {
    // The arguments are finished runs of key and value elements, put in as they are. Nothing is
    // escaped, so names must not contain '<' or '&'.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>frames</key><dict>" +
           frames + "</dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>";
}

// Metadata for one sheet: the format number, the page's file name beside the sheet, and whether
// its colours are already multiplied by alpha.
std::string meta(int format, const std::string& page, bool premultiplied = false) {
    return "<key>format</key><integer>" + std::to_string(format) +
           "</integer><key>textureFileName</key><string>" + page +
           "</string><key>premultiplyAlpha</key>" + (premultiplied ? "<true/>" : "<false/>");
}

std::string key(const std::string& k, const std::string& v) {
    return "<key>" + k + "</key>" + v;
}
std::string str(const std::string& v) {
    return "<string>" + v + "</string>";
}

// Offset of the trimmed part's centre from the untrimmed centre, y up: {-1.5, 0.5}.
const std::string kOffset = "{-1.5,0.5}";
const std::string kSource = "{20,16}";

// Each form of the picture, by frame name, in sheets of formats 0 to 3.
void writeSheets(const std::string& dir) {
    // Format 0 spells each number out under a key of its own. The trimmed frame writes whole
    // numbers as reals and its original height as -16, and neither may change what is drawn.
    const std::string f0 =
        key("f0 plain.png", "<dict>" + key("x", "<integer>0</integer>") +
                                key("y", "<integer>0</integer>") +
                                key("width", "<integer>20</integer>") +
                                key("height", "<integer>16</integer>") + "</dict>") +
        key("f0 trimmed.png",
            "<dict>" + key("x", "<real>24</real>") + key("y", "<real>0</real>") +
                key("width", "<real>11</real>") + key("height", "<real>7</real>") +
                key("offsetX", "<real>-1.5</real>") + key("offsetY", "<real>0.5</real>") +
                key("originalWidth", "<integer>20</integer>") +
                key("originalHeight", "<integer>-16</integer>") + "</dict>");
    // Format 1 writes rectangles and points as strings. For the rotated frame the size is given as
    // before the turn: {20,16}, although it takes 16 x 20 on the page.
    const std::string f1 = key("f1 trimmed.png", "<dict>" + key("frame", str("{{24,0},{11,7}}")) +
                                                     key("offset", str(kOffset)) +
                                                     key("sourceSize", str(kSource)) + "</dict>") +
                           key("f1 rotated.png", "<dict>" + key("frame", str("{{0,20},{20,16}}")) +
                                                     key("rotated", "<true/>") + "</dict>");
    // Used twice with different prefixes, so that the frames over the straight page and those over
    // the premultiplied page can be in the frame cache together.
    auto f2 = [&](const std::string& prefix) {
        return key(prefix + "plain.png",
                   "<dict>" + key("frame", str("{{0,0},{20,16}}")) + key("offset", str("{0,0}")) +
                       key("rotated", "<false/>") + key("sourceColorRect", str("{{0,0},{20,16}}")) +
                       key("sourceSize", str(kSource)) + "</dict>") +
               key(prefix + "trimmed rotated.png",
                   "<dict>" + key("frame", str("{{24,20},{11,7}}")) + key("offset", str(kOffset)) +
                       key("rotated", "<true/>") + key("sourceColorRect", str("{{3,4},{11,7}}")) +
                       key("sourceSize", str(kSource)) + "</dict>");
    };
    // Format 3 has its own key names and can list further names for a frame. "f3 alias.png" has to
    // give the same picture as the frame that lists it. The plain trimmed frame leaves out its
    // size and its rotation.
    const std::string f3 =
        key("f3 trimmed rotated.png",
            "<dict>" + key("aliases", "<array>" + str("f3 alias.png") + "</array>") +
                key("spriteOffset", str(kOffset)) + key("spriteSize", str("{11,7}")) +
                key("spriteSourceSize", str(kSource)) +
                key("textureRect", str("{{24,20},{11,7}}")) + key("textureRotated", "<true/>") +
                "</dict>") +
        key("f3 trimmed.png", "<dict>" + key("spriteOffset", str(kOffset)) +
                                  key("spriteSourceSize", str(kSource)) +
                                  key("textureRect", str("{{24,0},{11,7}}")) + "</dict>");
    // Made before any file is written into it, including the pages, which the fixture writes after
    // the sheets.
    std::filesystem::create_directories(dir + "/sheets");
    test::writeFile(dir + "/sheets/f0.plist", plistWith(f0, meta(0, "page.png")));
    test::writeFile(dir + "/sheets/f1.plist", plistWith(f1, meta(1, "page.png")));
    test::writeFile(dir + "/sheets/f2.plist", plistWith(f2("f2 "), meta(2, "page.png")));
    // The real file's name wins over the name the tool's settings gave it.
    test::writeFile(dir + "/sheets/f3.plist",
                    plistWith(f3,
                              "<key>format</key><integer>3</integer>"
                              "<key>realTextureFileName</key><string>page.png</string>"
                              "<key>textureFileName</key><string>page-{v}.png</string>"));
    // Format 2 again over the same picture premultiplied.
    test::writeFile(dir + "/sheets/premultiplied.plist",
                    plistWith(f2("pm "), meta(2, "premultiplied.png", true)));
}

}  // namespace sheets

// Adds to the scene fixture a temporary asset folder with the sheets and their two pages, loads
// all five sheets into the frame cache, and collects the names of assets reported missing. drawn()
// then gives the pixels of a named frame in a chosen pose, ready to be compared with another frame
// in the same pose.
class SheetFormsTest : public SdlRendererTest {
protected:
    void SetUp() override {
        SdlRendererTest::SetUp();
        // The order matters: writeSheets makes the folder the pages go into, and the asset root
        // must point there before the sheets are loaded.
        sheets::writeSheets(dir.path());
        sheets::writePage(dir.file("sheets/page.png"), false);
        sheets::writePage(dir.file("sheets/premultiplied.png"), true);
        eng::files::setAssetRoot(dir.path());
        // What earlier tests missed is forgotten first, so the list holds the names reported
        // during this test.
        eng::files::resetMissing();
        eng::files::setMissingObserver([this](std::string_view f) { missing.emplace_back(f); });
        for (const char* sheet : {"f0", "f1", "f2", "f3", "premultiplied"})
            ASSERT_TRUE(eng::SpriteFrameCache::get().addSpriteFramesWithFile(
                std::string("sheets/") + sheet + ".plist"))
                << sheet;
    }
    void TearDown() override {
        // The nodes and the renderer go first, then the caches that hold the frames and their
        // textures.
        SdlRendererTest::TearDown();
        eng::SpriteFrameCache::get().clear();
        eng::TextureCache::get().clear();
        // The observer writes into this object, so it must be gone before the object is.
        eng::files::setMissingObserver(nullptr);
        eng::files::resetMissing();
        eng::files::setAssetRoot(".");
    }

    // The area around the design centre after drawing `frame` there, looking as `look` says,
    // over a background of one colour.
    struct Look {
        // A pose for drawn(). `at` places the parent and the sprite sits at its origin, so scale,
        // rotation and mirroring work around that point.
        const char* what;
        float scaleX = 1, scaleY = 1, rotation = 0;
        bool flipX = false;
        Vec2 at{320, 480};
        uint8_t opacity = 255;
        eng::Color3B tint{255, 255, 255};
        float parentScaleX = 1;  ///< a parent stretching x skews a turned sprite
    };
    std::vector<uint32_t> drawn(const std::string& frame, const Look& look) {
        // Each call builds its scene from scratch, so nothing from the last frame is left under
        // the new one.
        root->removeAllChildren();
        eng::Sprite* ground = eng::Sprite::create();
        // The coloured ground fills exactly the area read back. Transparent pixels then show a
        // known colour, and a frame put down in the wrong place shows against it.
        ground->setTextureRect(eng::Rect(0, 0, kArea, kArea));
        ground->setColor({40, 90, 140});
        ground->setPosition(320, 480);
        root->addChild(ground);
        eng::Node* parent = eng::Node::create();
        parent->setPosition(look.at);
        parent->setScale(look.parentScaleX, 1);
        root->addChild(parent);
        eng::Sprite* s = eng::Sprite::createWithSpriteFrameName(frame);
        s->setScale(look.scaleX, look.scaleY);
        s->setRotation(look.rotation);
        s->setFlipX(look.flipX);
        s->setOpacity(look.opacity);
        s->setColor(look.tint);
        parent->addChild(s);
        draw();
        std::vector<uint32_t> px(size_t(kArea * kArea));
        // The area is centred on the middle of the target, row 480 of 960, so it is the same
        // whether y counts up or down.
        SDL_Rect area{320 - kArea / 2, 480 - kArea / 2, kArea, kArea};
        EXPECT_EQ(SDL_RenderReadPixels(renderer->sdl(), &area, SDL_PIXELFORMAT_ARGB8888, px.data(),
                                       kArea * 4),
                  0);
        return px;
    }
    // Room for the largest pose: 20 pixels stretched three times is 60, half of this.
    static constexpr int kArea = 120;
    test::TempDir dir;
    std::vector<std::string> missing;
};

// Pixels that differ by more than `tolerance` in a channel: "" when none, else the first few.
std::string differences(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want,
                        int width, int tolerance = 0) {
    // Both pictures must have the same size, as one index walks through both; the index is split
    // into column and row for the message. Alpha is not compared. At most four pixels are spelled
    // out while the count covers them all, so a wholly wrong picture still gives a short text.
    std::string out;
    int count = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        bool same = true;
        for (int shift : {16, 8, 0})
            same = same && std::abs(int((got[i] >> shift) & 0xff) -
                                    int((want[i] >> shift) & 0xff)) <= tolerance;
        if (same) continue;
        if (++count <= 4) {
            char buf[96];
            std::snprintf(buf, sizeof buf, " (%zu,%zu) %06x not %06x", i % size_t(width),
                          i / size_t(width), got[i] & 0xffffff, want[i] & 0xffffff);
            out += buf;
        }
    }
    return count ? std::to_string(count) + " pixels differ:" + out : "";
}

// Pixels of `got` with no pixel of `want` within `reach` pixels that is within `tolerance` of
// its colour in each channel.
std::string strays(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width,
                   int reach, int tolerance) {
    // Works one way: it finds pixels of `got` that `want` has nothing like nearby, but not parts
    // of `want` that `got` lacks. Callers that need both call it twice with the pictures swapped.
    const int height = int(got.size()) / width;
    auto close = [&](uint32_t a, uint32_t b) {
        for (int shift : {16, 8, 0})
            if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance)
                return false;
        return true;
    };
    int count = 0;
    std::string out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = got[size_t(y * width + x)];
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    // The bounds are tested first and cut the expression short, so `want` is not
                    // read outside the picture. At the border the search simply covers fewer
                    // pixels.
                    near = nx >= 0 && ny >= 0 && nx < width && ny < height &&
                           close(want[size_t(ny * width + nx)], c);
                }
            if (near) continue;
            if (++count <= 4) {
                char buf[64];
                std::snprintf(buf, sizeof buf, " (%d,%d) %06x", x, y, c & 0xffffff);
                out += buf;
            }
        }
    return count ? std::to_string(count) + " pixels astray:" + out : "";
}

TEST_F(SheetFormsTest, EveryFormDrawsThePlainFramesPixelsWhereverTheSpriteGoes) {
    // In these poses the renderer is held to the very same pixels. Quarter turns, whole scales and
    // mirrors map texels to whole blocks of pixels, and the position between pixels checks that a
    // trimmed frame is rounded to the same place as the full one.
    const Look kLooks[] = {
        {"as it is"},
        {"flipped", 1, 1, 0, true},
        {"scaled", 2, 3},
        {"mirrored by its scale", -1, 1},
        {"turned 90", 1, 1, 90},
        {"turned 180", 1, 1, 180},
        {"turned 270 and scaled", 2, 2, 270},
        {"flipped and turned 90", 1, 1, 90, true},
        {"flipped, scaled and turned -90", 3, 1, -90, true},
        {"between pixels", 1, 1, 0, false, {320.5f, 479.25f}},
        {"faded and tinted", 1, 1, 0, false, {320, 480}, 100, {255, 128, 0}},
    };
    // At other angles (and skewed) SDL picks the texel for each pixel from its own grid: a
    // smaller or turned source may take the neighbouring texel where the plain frame does
    // not. So there each pixel is checked to be the plain frame's within one texel.
    const Look kFreeAngles[] = {
        {"turned 30", 1, 1, 30},
        {"flipped, scaled and turned 200", 2, 1, 200, true},
        {"skewed by its parent", 1, 1, 40, false, {320.3f, 480.2f}, 255, {255, 255, 255}, 2},
    };
    const char* kForms[] = {"f0 plain.png",   "f0 trimmed.png",         "f1 trimmed.png",
                            "f1 rotated.png", "f2 trimmed rotated.png", "f3 trimmed rotated.png",
                            "f3 alias.png",   "f3 trimmed.png"};
    // The plain frame is drawn once per pose, and each other form is compared with that one
    // picture.
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.what);
        std::vector<uint32_t> plain = drawn("f2 plain.png", look);
        for (const char* form : kForms) {
            SCOPED_TRACE(form);
            EXPECT_EQ(differences(drawn(form, look), plain, kArea), "");
        }
    }
    for (const Look& look : kFreeAngles) {
        SCOPED_TRACE(look.what);
        std::vector<uint32_t> plain = drawn("f2 plain.png", look);
        for (const char* form : kForms) {
            SCOPED_TRACE(form);
            std::vector<uint32_t> got = drawn(form, look);
            // One texel in pixels, rounded up: for the skewed pose 2 x 1 = 2, for the one scaled
            // by 2 along x also 2, for the one merely turned 1.
            const int texel =
                int(std::ceil(look.parentScaleX * std::max(look.scaleX, look.scaleY)));
            // Asked in both directions: the first finds colours that do not belong there, the
            // second parts of the picture that are gone.
            EXPECT_EQ(strays(got, plain, kArea, texel, 2 * sheets::kColourStep), "");
            EXPECT_EQ(strays(plain, got, kArea, texel, 2 * sheets::kColourStep), "");
        }
    }
    // No lookup may have failed, including for "page-{v}.png", which sheet f3 names and which is
    // not on disk.
    EXPECT_TRUE(missing.empty());
    // The counters describe the last frame drawn, which was a skewed one.
    EXPECT_EQ(renderer->counts().geometry, 1u) << "the skewed one took the triangles";
}

TEST_F(SheetFormsTest, ASpriteOfATrimmedOrRotatedFrameHasTheUntrimmedBox) {
    for (const char* form : {"f2 plain.png", "f1 trimmed.png", "f1 rotated.png",
                             "f2 trimmed rotated.png", "f3 alias.png"}) {
        SCOPED_TRACE(form);
        eng::Sprite* s = eng::Sprite::createWithSpriteFrameName(form);
        s->setPosition(100, 100);
        s->setScale(2);
        EXPECT_EQ(s->getContentSize(), eng::Size(20, 16));
        EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
        // 20 x 16 doubled is 40 x 32, and around (100, 100) that begins at (80, 84). Layout and
        // hit areas built on this box stay the same when a packer trims or turns a frame.
        EXPECT_EQ(s->getBoundingBox(), eng::Rect(80, 84, 40, 32));
    }
}

TEST_F(SheetFormsTest, APremultipliedPageDrawsAsItsStraightTwin) {
    const Look kLooks[] = {
        {"as it is"},
        {"faded and tinted", 1, 1, 0, false, {320, 480}, 100, {255, 128, 0}},
        {"turned and flipped", 2, 1, 90, true},
    };
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.what);
        // One step of difference is allowed because the premultiplied page was already rounded to
        // whole bytes when it was written.
        EXPECT_EQ(differences(drawn("pm plain.png", look), drawn("f2 plain.png", look), kArea, 1),
                  "");
        EXPECT_EQ(differences(drawn("pm trimmed rotated.png", look), drawn("f2 plain.png", look),
                              kArea, 1),
                  "");
    }
}

// ---- blends ----

struct BlendCase {
    // One quad and the sum it should give: the texel, the tint and the opacity go both to the
    // renderer and to expected(), which works the colour out by itself.
    const char* what;
    eng::Blend blend;
    bool textured;
    eng::Color4B texel;  ///< as the texture holds it (premultiplied for the premultiplied pairs)
    eng::Color3B tint;
    uint8_t opacity;
    bool skewed = false;  ///< drawn as triangles
};

constexpr eng::Color3B kGround{40, 90, 140};
// The same colour in both forms: 200, 100 and 50 times 128/255 round to 100, 50 and 25.
constexpr eng::Color4B kStraight{200, 100, 50, 128}, kPremultiplied{100, 50, 25, 128};
constexpr eng::Color3B kWhiteTint{255, 255, 255}, kOrange{255, 128, 0};

// What each pair stands for, per channel, over kGround (channels 0 to 1).
uint32_t expected(const BlendCase& c) {
    // A quad without a texture counts as opaque white, so its tint alone gives the colour.
    const eng::Color4B texel = c.textured ? c.texel : eng::Color4B{255, 255, 255, 255};
    const double o = c.opacity / 255.0, a = texel.a / 255.0;
    auto channel = [&](uint8_t t, uint8_t tint, uint8_t ground) {
        double src = t / 255.0 * tint / 255.0, dst = ground / 255.0, out = 0;
        // Red of kStraight over the ground's 40, untinted at full opacity: alpha gives 200 x 0.502
        // + 40 x 0.498 = 120, additive 100 + 40 = 140. For kPremultiplied the texel's 100 is not
        // multiplied by alpha again: 100 + 20 = 120, and one-one gives 140.
        switch (c.blend) {
            case eng::Blend::Alpha:
                out = src * a * o + dst * (1 - a * o);
                break;
            case eng::Blend::Additive:
                out = src * a * o + dst;
                break;
            case eng::Blend::PremultipliedAlpha:
                out = src * o + dst * (1 - a * o);
                break;
            case eng::Blend::One:
                out = src * o + dst;
                break;
        }
        // A sum past full brightness is cut off there, as a colour channel of the target is.
        return uint32_t(std::lround(std::min(out, 1.0) * 255));
    };
    return channel(texel.r, c.tint.r, kGround.r) << 16 |
           channel(texel.g, c.tint.g, kGround.g) << 8 | channel(texel.b, c.tint.b, kGround.b);
}

// Each case drawn over the ground in a cell of its own; the cells' centres read back.
std::vector<uint32_t> drawBlends(SdlRenderer& r, const std::vector<BlendCase>& cases) {
    constexpr float kCell = 20;
    // Holds the textures until the frame has ended and been read, since the quads carry bare
    // pointers.
    std::vector<eng::RefPtr<eng::Texture>> textures;
    // One row of cells, 20 wide each, stretched over whatever target the renderer has. The 15
    // cases make a design of 300 x 20.
    r.setDesignSize(eng::Size(kCell * float(cases.size()), kCell));
    // The colours are read after endFrame, and SDL does not keep the back buffer's contents once
    // it has been presented.
    r.holdPresent(true);
    r.beginFrame();
    eng::DrawQuad ground;
    ground.size = eng::Size(kCell * float(cases.size()), kCell);
    ground.color = {kGround.r, kGround.g, kGround.b, 255};
    r.drawQuad(ground);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const BlendCase& c = cases[i];
        eng::DrawQuad q;
        if (c.textured) {
            textures.emplace_back(eng::Texture::createFromPixels(
                8, 8, std::vector<uint32_t>(64, eng::Texture::packPixel(c.texel)), "texel"));
            q.texture = textures.back().get();
            q.source = eng::Rect(0, 0, 8, 8);
        }
        q.size = eng::Size(10, 10);
        // The quad takes the middle 10 x 10 of its cell, so its centre lies 10 into the cell and
        // ground shows around it.
        q.transform = eng::AffineTransform::translation(kCell * float(i) + 5, 5);
        // Slanted by 0.3 along x per unit of y and moved back by 1.5. At half height, 0.3 x 5
        // cancels the move, so the centre read below stays inside.
        if (c.skewed) q.transform = q.transform * eng::AffineTransform{1, 0, 0.3f, 1, -1.5f, 0};
        q.color = {c.tint.r, c.tint.g, c.tint.b, c.opacity};
        q.blend = c.blend;
        r.drawQuad(q);
    }
    r.endFrame();
    std::vector<uint32_t> centres;
    // From design units to pixels: on a target 640 wide the factor is 2.13 and the first centre is
    // column 21; on the 300 wide window it is 1.
    const float toTarget = float(r.targetWidth()) / (kCell * float(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i)
        centres.push_back(
            r.pixelAt(int((kCell * float(i) + 10) * toTarget), int(float(r.targetHeight()) / 2)));
    return centres;
}

// Textured cases come untinted and also tinted and faded, as those factors enter the sums in
// different places. "Brighter than its alpha" has colours above its alpha, which a proper
// premultiplied texel does not, so a renderer that limited colour by alpha would be found out.
const std::vector<BlendCase> kBlendCases = {
    {"alpha", eng::Blend::Alpha, true, kStraight, kWhiteTint, 255},
    {"alpha, tinted and faded", eng::Blend::Alpha, true, kStraight, kOrange, 200},
    {"additive", eng::Blend::Additive, true, kStraight, kWhiteTint, 255},
    {"additive, tinted and faded", eng::Blend::Additive, true, kStraight, kOrange, 200},
    {"premultiplied", eng::Blend::PremultipliedAlpha, true, kPremultiplied, kWhiteTint, 255},
    {"premultiplied, tinted and faded", eng::Blend::PremultipliedAlpha, true, kPremultiplied,
     kOrange, 200},
    {"premultiplied as triangles", eng::Blend::PremultipliedAlpha, true, kPremultiplied, kOrange,
     200, true},
    {"one", eng::Blend::One, true, kPremultiplied, kWhiteTint, 255},
    {"one, tinted and faded", eng::Blend::One, true, kPremultiplied, kOrange, 200},
    {"one, brighter than its alpha", eng::Blend::One, true, kStraight, kWhiteTint, 128},
    {"one as triangles", eng::Blend::One, true, kStraight, kOrange, 200, true},
    {"solid alpha", eng::Blend::Alpha, false, {}, {200, 100, 50}, 128},
    {"solid additive", eng::Blend::Additive, false, {}, {200, 100, 50}, 128},
    {"solid premultiplied", eng::Blend::PremultipliedAlpha, false, {}, {200, 100, 50}, 128},
    {"solid one", eng::Blend::One, false, {}, {200, 100, 50}, 128},
};

void expectBlends(SdlRenderer& r) {
    std::vector<uint32_t> got = drawBlends(r, kBlendCases);
    // Two steps are allowed per channel, as renderers multiply and round in whole bytes where
    // expected() rounds once at the end.
    for (std::size_t i = 0; i < kBlendCases.size(); ++i)
        EXPECT_TRUE(near(got[i], expected(kBlendCases[i]), 2)) << kBlendCases[i].what;
}

TEST_F(SdlRendererTest, EachBlendIsItsOwnSumOnTheSoftwareRenderer) {
    expectBlends(*renderer);
    // The two skewed cases.
    EXPECT_EQ(renderer->counts().geometry, 2u);
}

TEST(SdlRendererAcceleratedTest, EachBlendIsItsOwnSumWhereModesCompose) {
#if defined(__SANITIZE_ADDRESS__)
    // The GL driver keeps allocations past its unloading: its own, not ours (the software
    // test above runs the same engine paths under the leak checker).
    __lsan::ScopedDisabler driverAllocations;
#endif
    // SDL reads this hint when the video subsystem starts, so it has to be set before that.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no offscreen video driver: " << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("blends", 0, 0, 300, 20, SDL_WINDOW_HIDDEN);
    std::string error;
    // Without a window no renderer is tried, and r stays null for the checks below.
    std::unique_ptr<SdlRenderer> r = window ? SdlRenderer::forWindow(window, error) : nullptr;
    SDL_RendererInfo info{};
    if (r) SDL_GetRendererInfo(r->sdl(), &info);
    // Where SDL falls back to a software renderer the test is skipped, since that one is covered
    // by the test above.
    if (r && (info.flags & SDL_RENDERER_ACCELERATED)) {
        expectBlends(*r);
    } else {
        // The renderer is given up before its window is destroyed, and the window before video is
        // shut down. The successful path below keeps the same order.
        r.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "no accelerated renderer here: " << (window ? error : SDL_GetError());
    }
    r.reset();
    eng::ReleasePool::drain();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(SdlRendererUploadsTest, RenderersSharingATextureKeepAnUploadEach) {
    std::string error;
    auto first = SdlRenderer::offscreen(64, 64, error),
         second = SdlRenderer::offscreen(64, 64, error);
    ASSERT_TRUE(first && second) << error;
    eng::RefPtr<eng::Texture> t = solid(kRed, 8, 8);
    // Asking makes the upload if this renderer has none yet. The pointers are kept to see whether
    // later calls give the same one.
    SDL_Texture* mine = first->textureFor(*t);
    SDL_Texture* theirs = second->textureFor(*t);
    ASSERT_TRUE(mine && theirs);
    EXPECT_EQ(first->textureFor(*t), mine);  // not uploaded again for taking turns
    EXPECT_EQ(second->textureFor(*t), theirs);
    first.reset();
    // The first renderer takes its own upload away and must leave the other's alone. Only when the
    // second has gone too is the texture's handle expected to be null.
    EXPECT_EQ(second->textureFor(*t), theirs);
    second.reset();
    EXPECT_EQ(t->rendererHandle, nullptr);
    t = nullptr;
    eng::ReleasePool::drain();
}

// A window's renderer holds the picture once uploaded and keeps what it reads of its pixels
// (which frames are opaque), so the CPU copy goes there too.
TEST(SdlRendererUploadsTest, AWindowsRendererLetsThePixelsGoAndStillKnowsTheOpaqueFrames) {
    // The dummy driver's window and SDL's own renderer for it: the path under test is the
    // window's, and a GL driver keeps allocations of its own past its unloading.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // Both hints stand before the subsystem and the renderer are made, and are reset at the end so
    // that later tests get SDL's own choice.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no dummy video driver: " << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("pixels", 0, 0, 160, 80, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    std::string error;
    std::unique_ptr<SdlRenderer> r = SdlRenderer::forWindow(window, error);
    ASSERT_TRUE(r) << error;
    // As large as the window, so quads are drawn at their own size.
    r->setDesignSize(eng::Size(160, 80));
    // A page: the left frame opaque green, the right one see-through blue.
    namespace png = plumbrix_test::png;
    // Rows first, then columns, then the samples of one pixel: 40 rows of 80 pixels, split at
    // column 40.
    png::Samples page(40, std::vector<std::vector<uint16_t>>(80));
    for (auto& row : page)
        for (std::size_t x = 0; x < row.size(); ++x)
            row[x] = x < 40 ? std::vector<uint16_t>{0, 255, 0, 255}
                            : std::vector<uint16_t>{0, 0, 255, 100};
    const std::string bytes = std::string(png::kSignature) + png::ihdr(80, 40, 8, png::kRgba) +
                              png::idat(png::scanlines(page, 8, false)) + png::iend();
    // The cache gets an encoded PNG and not bare pixels, so there is something to make the pixels
    // from again once they have been let go.
    eng::Texture* t = eng::TextureCache::get().addFromBytes("page", bytes);
    // Copied before the first draw, after which the texture no longer holds its pixels.
    const std::vector<uint32_t> before = t->pixels();
    struct Case {
        eng::Rect frame;
        std::size_t unblended;
    };
    // After the first case the CPU pixels are gone, so the other three are answered from what the
    // renderer kept. The frame from 20 to 60 takes in see-through columns and must be blended; the
    // 39 wide one lies within the opaque half.
    for (const Case& c : {Case{eng::Rect(0, 0, 40, 40), 1}, Case{eng::Rect(40, 0, 40, 40), 0},
                          Case{eng::Rect(20, 0, 40, 40), 0}, Case{eng::Rect(0, 0, 39, 40), 1}}) {
        eng::DrawQuad q;
        q.texture = t;
        q.source = c.frame;
        q.size = c.frame.size;
        r->beginFrame();
        r->drawQuad(q);
        r->endFrame();
        EXPECT_EQ(r->counts().unblended, c.unblended)
            << c.frame.origin.x << " " << c.frame.size.width;
        EXPECT_FALSE(t->hasPixels()) << "the renderer holds them";
    }
    // Asking for the pixels brings them back, equal to those copied at the start.
    EXPECT_EQ(t->pixels(), before) << "made again, as they were";
    r.reset();
    eng::TextureCache::get().clear();
    eng::ReleasePool::drain();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

// ---- shortcuts: the same frame drawn with them and without ----

// A soft round puff, white, its alpha falling off to the rim (as particle pictures are).
eng::Texture* puff(int size = 64) {
    // d is the distance from the middle as a share of the radius, measured from pixel centres so
    // that the picture is symmetric. Halfway out alpha is 0.8 x 0.25 = 0.2, or 51. Pixels outside
    // the circle stay white with alpha 0, so colour does not change at the rim.
    std::vector<uint32_t> px(size_t(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(float(x) + 0.5f - size / 2.0f, float(y) + 0.5f - size / 2.0f) /
                      (size / 2.0f);
            float a = d < 1 ? 0.8f * (1 - d) * (1 - d) : 0;
            px[size_t(y * size + x)] = rgba(kWhite, uint8_t(std::lround(255 * a)));
        }
    return eng::Texture::createFromPixels(size, size, std::move(px), "puff");
}

// Every pixel a different colour and alpha: any change of sampling or sums shows.
eng::Texture* busy(int w, int h, uint8_t alphaFloor = 0) {
    // An alphaFloor of 255 lifts every alpha to 255 and gives an opaque picture; at 0 the alphas
    // run over the whole range.
    std::vector<uint32_t> px(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t rgb = uint32_t((x * 37 + y * 11) & 255) << 16 |
                           uint32_t((x * 5 + y * 29) & 255) << 8 | uint32_t((x * y * 3) & 255);
            px[size_t(y * w + x)] =
                rgba(rgb, uint8_t(std::max<int>(alphaFloor, (x * 13 + y * 7) & 255)));
        }
    return eng::Texture::createFromPixels(w, h, std::move(px), "busy");
}

// The largest change of a white picture between two neighbouring pixels: how far apart a
// picture and its turned self sampled a pixel apart can be.
int neighbourStep(const eng::Texture& t) {
    int most = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            // Alpha alone is compared because the colour is white throughout. Looking to the right
            // and below meets each pair of neighbours once.
            int a = t.pixelAt(x, y).a;
            if (x + 1 < t.width()) most = std::max(most, std::abs(a - t.pixelAt(x + 1, y).a));
            if (y + 1 < t.height()) most = std::max(most, std::abs(a - t.pixelAt(x, y + 1).a));
        }
    return most;
}

eng::DrawQuad quadOf(eng::Texture* t, eng::Rect at, eng::Color4B color = {255, 255, 255, 255},
                     eng::Blend blend = eng::Blend::Alpha) {
    // Puts the whole texture into a rectangle whose origin is its lower left corner. A size other
    // than the texture's stretches it; tests that want part of a page change the source
    // afterwards.
    eng::DrawQuad q;
    q.texture = t;
    q.source = eng::Rect(eng::Vec2(), t->size());
    q.size = at.size;
    q.transform = eng::AffineTransform::translation(at.origin.x, at.origin.y);
    q.color = color;
    q.blend = blend;
    return q;
}

// A rectangle of one colour (no texture), as a blank piece or a colour layer draws.
eng::DrawQuad fillOf(eng::Rect at, eng::Color4B color) {
    eng::DrawQuad q;
    q.size = at.size;
    q.transform = eng::AffineTransform::translation(at.origin.x, at.origin.y);
    q.color = color;
    return q;
}

eng::DrawQuad turned(eng::DrawQuad q, float degrees) {
    const float w = q.size.width, h = q.size.height;
    // Read from right to left: the centre is moved to the origin, the turn is made there, and the
    // centre is moved back. The quad thus turns in place.
    q.transform = q.transform * eng::AffineTransform::translation(w / 2, h / 2) *
                  eng::AffineTransform::rotation(degrees) *
                  eng::AffineTransform::translation(-w / 2, -h / 2);
    return q;
}

struct Frame {
    // Drawn in order, the first at the bottom.
    std::vector<eng::DrawQuad> quads;
    std::vector<eng::Rect> clips;  ///< pushed before the quads
};

// Two renderers alike but for one thing: `without` has the shortcuts turned off and serves as the
// yardstick. Tests draw the same frame on both, ask for the largest difference in a channel, and
// look at the counters to see that the shortcut was in fact used, since equal pixels alone would
// also come from a shortcut that does nothing.
class ShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        with = SdlRenderer::offscreen(640, 960, error);
        without = SdlRenderer::offscreen(640, 960, error);
        ASSERT_TRUE(with && without) << error;
        without->setShortcuts(SdlRenderer::Shortcuts::none());
        backdrop = busy(640, 960, 255);
    }
    void TearDown() override { eng::ReleasePool::drain(); }
    static std::vector<uint32_t> draw(SdlRenderer& r, const Frame& f) {
        r.beginFrame();
        // The clips lie around the whole frame, backdrop included, and as many are popped as were
        // pushed before the frame ends.
        for (const eng::Rect& c : f.clips) r.pushClip(c);
        for (const eng::DrawQuad& q : f.quads) r.drawQuad(q);
        for (std::size_t i = 0; i < f.clips.size(); ++i) r.popClip();
        r.endFrame();
        std::vector<uint32_t> px(640 * 960);
        SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), 640 * 4);
        return px;
    }
    // The largest difference of one channel between the frame drawn with and without.
    int difference(const Frame& f) {
        // Draws the frame on both renderers, so the counters read after this call belong to it.
        // Unlike the colour checks above, this one compares all four bytes, alpha too.
        std::vector<uint32_t> a = draw(*with, f), b = draw(*without, f);
        int most = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                most = std::max(most,
                                std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
        return most;
    }
    // A frame over an opaque busy picture, so every blend has something to show on.
    Frame over(std::vector<eng::DrawQuad> quads) {
        // The backdrop becomes quad 0, so the caller's quads start at 1 and counts over the frame
        // include one more than were passed in.
        quads.insert(quads.begin(), quadOf(backdrop.get(), eng::Rect(0, 0, 640, 960)));
        return Frame{std::move(quads), {}};
    }
    // A quad over the backdrop (inside `clips`): drawn with the shortcuts and without, the
    // same pixels, `counter` counting it only where the renderer's own loop was to draw it.
    struct OwnCase {
        // `own` is what the counter has to show: true where the shortcut takes the quad, false
        // where it is left to SDL. Pixels are compared in both cases.
        const char* what;
        eng::DrawQuad quad;
        std::vector<eng::Rect> clips;
        bool own;
    };
    // The counter is passed as a pointer to a member, so the same loop serves the tests for spans,
    // edge stretches and turns.
    void expectOwn(const std::vector<OwnCase>& cases, std::size_t SdlRenderer::Counts::*counter) {
        for (const OwnCase& c : cases) {
            // The backdrop fits the target without stretching or turning, so it must not raise the
            // counter: the total is 1 or 0 for the quad alone.
            Frame f{{quadOf(backdrop.get(), eng::Rect(0, 0, 640, 960)), c.quad}, c.clips};
            EXPECT_EQ(difference(f), 0) << c.what;
            EXPECT_EQ(with->counts().*counter, c.own ? 1u : 0u) << c.what;
            EXPECT_EQ(without->counts().*counter, 0u) << c.what;
        }
    }
    std::unique_ptr<SdlRenderer> with, without;
    eng::RefPtr<eng::Texture> backdrop;
};

TEST_F(ShortcutsTest, OpaquePixelsAtFullOpacityAreCopiedWithoutBlending) {
    eng::RefPtr<eng::Texture> red = solid(kRed, 40, 40), holed = solid(kRed, 40, 40);
    std::vector<uint32_t> px = holed->pixels();
    // A single texel at alpha 254 is enough for the texture to count as not opaque.
    px[5] = rgba(kRed, 254);
    holed = eng::Texture::createFromPixels(40, 40, std::move(px), "holed");
    // The left half opaque, the right half not: a sheet's page with an opaque frame on it.
    std::vector<uint32_t> page(80 * 40, rgba(kGreen));
    // Opacity has to be known per frame and not per texture: this page as a whole is see-through,
    // yet its left half may be copied.
    for (int y = 0; y < 40; ++y)
        for (int x = 40; x < 80; ++x) page[size_t(y * 80 + x)] = rgba(kBlue, 100);
    eng::RefPtr<eng::Texture> sheet =
        eng::Texture::createFromPixels(80, 40, std::move(page), "page");
    auto frameOf = [&](eng::Rect source, eng::Rect at) {
        eng::DrawQuad q = quadOf(sheet.get(), at);
        q.source = source;
        return q;
    };
    struct Case {
        const char* what;
        eng::DrawQuad quad;
        std::size_t unblended;
    };
    // At alpha 255 the blend keeps nothing of what lies below, so a copy gives the same result.
    // Tint and stretching leave that true; a quad alpha below 255, a see-through texel in the
    // frame or another blend does not.
    const Case cases[] = {
        {"opaque", quadOf(red.get(), eng::Rect(10, 10, 40, 40)), 1},
        {"opaque, stretched and tinted",
         quadOf(red.get(), eng::Rect(10, 10, 90, 30), {200, 90, 30, 255}), 1},
        {"opaque but faded", quadOf(red.get(), eng::Rect(10, 10, 40, 40), {255, 255, 255, 200}), 0},
        {"one pixel short of opaque", quadOf(holed.get(), eng::Rect(10, 10, 40, 40)), 0},
        {"opaque but added",
         quadOf(red.get(), eng::Rect(10, 10, 40, 40), {255, 255, 255, 255}, eng::Blend::Additive),
         0},
        {"the opaque frame of a page", frameOf(eng::Rect(0, 0, 40, 40), eng::Rect(10, 10, 40, 40)),
         1},
        {"the see-through frame of a page",
         frameOf(eng::Rect(40, 0, 40, 40), eng::Rect(10, 10, 40, 40)), 0},
        {"a frame across both", frameOf(eng::Rect(20, 0, 40, 40), eng::Rect(10, 10, 40, 40)), 0},
        {"the whole page", frameOf(eng::Rect(0, 0, 80, 40), eng::Rect(10, 10, 80, 40)), 0},
        {"an opaque fill", fillOf(eng::Rect(10.5f, 10, 90, 30.7f), {20, 200, 90, 255}), 1},
        {"a see-through fill", fillOf(eng::Rect(10, 10, 90, 30), {20, 200, 90, 254}), 0},
    };
    for (const Case& c : cases) {
        Frame f = over({c.quad});
        EXPECT_EQ(difference(f), 0) << c.what;
        EXPECT_EQ(with->counts().unblended, c.unblended + 1) << c.what;  // and the backdrop
        EXPECT_EQ(without->counts().unblended, 0u) << c.what;
    }
}

TEST_F(ShortcutsTest, QuadsOutsideTheTargetOrTheClipAreNotSent) {
    eng::RefPtr<eng::Texture> p = puff();
    struct Case {
        const char* what;
        eng::DrawQuad quad;
        std::vector<eng::Rect> clips;
        std::size_t culled;
    };
    // What counts is the area a quad covers once it is turned. At 30 degrees the 64 square reaches
    // 43.7 from its centre at y -68, so its top, near -24, is still below the target. Starting at
    // x -63 it ends at 1, and that one column has to be drawn.
    const Case cases[] = {
        {"left of the target", quadOf(p.get(), eng::Rect(-70, 100, 64, 64)), {}, 1},
        {"right of it", quadOf(p.get(), eng::Rect(650, 100, 64, 64)), {}, 1},
        {"above it", quadOf(p.get(), eng::Rect(100, 970, 64, 64)), {}, 1},
        {"below it, turned", turned(quadOf(p.get(), eng::Rect(100, -100, 64, 64)), 30), {}, 1},
        {"over the edge", quadOf(p.get(), eng::Rect(-32, 100, 64, 64)), {}, 0},
        {"touching the edge", quadOf(p.get(), eng::Rect(-63, 100, 64, 64)), {}, 0},
        {"outside the clip",
         quadOf(p.get(), eng::Rect(300, 300, 64, 64)),
         {eng::Rect(0, 0, 200, 200)},
         1},
        {"inside the clip",
         quadOf(p.get(), eng::Rect(100, 100, 64, 64)),
         {eng::Rect(0, 0, 200, 200)},
         0},
    };
    for (const Case& c : cases) {
        // Built by hand and not with over(), because the clips have to be part of the frame.
        Frame f{{quadOf(backdrop.get(), eng::Rect(0, 0, 640, 960)), c.quad}, c.clips};
        EXPECT_EQ(difference(f), 0) << c.what;
        EXPECT_EQ(with->counts().culled, c.culled) << c.what;
        EXPECT_EQ(without->counts().culled, 0u) << c.what;
    }
    // A fully transparent quad is not sent either way.
    draw(*with, over({quadOf(p.get(), eng::Rect(100, 100, 64, 64), {255, 255, 255, 0})}));
    // Counted apart from culling: the quad lies inside the target, but at alpha 0 there is nothing
    // to draw.
    EXPECT_EQ(with->counts().skipped, 1u);
}

TEST_F(ShortcutsTest, TheClearIsLeftOutOnlyUnderAnOpaqueCover) {
    eng::RefPtr<eng::Texture> red = solid(kRed, 8, 8), p = puff();
    struct Case {
        const char* what;
        Frame frame;
        std::size_t skipped;
    };
    // The clear may go when the first quad hides all that the last frame left: it has to be
    // opaque, reach past or up to each edge, and lie under no clip. An opaque quad in second place
    // comes too late, as the first one has already been blended onto the target.
    const Case cases[] = {
        {"an opaque picture over the target", over({}), 1},
        {"a stretched one, a pixel past every edge",
         Frame{{quadOf(red.get(), eng::Rect(-1, -1, 642, 962))}, {}}, 1},
        {"one a pixel short", Frame{{quadOf(red.get(), eng::Rect(1, 0, 640, 960))}, {}}, 0},
        {"a see-through one", Frame{{quadOf(p.get(), eng::Rect(0, 0, 640, 960))}, {}}, 0},
        {"a faded one",
         Frame{{quadOf(red.get(), eng::Rect(0, 0, 640, 960), {255, 255, 255, 254})}, {}}, 0},
        {"an opaque one second",
         Frame{{quadOf(p.get(), eng::Rect(0, 0, 64, 64)),
                quadOf(red.get(), eng::Rect(0, 0, 640, 960))},
               {}},
         0},
        {"an opaque fill over the target",
         Frame{{fillOf(eng::Rect(-0.5f, 0, 640.7f, 960), {1, 2, 3, 255})}, {}}, 1},
        {"an opaque fill a pixel short",
         Frame{{fillOf(eng::Rect(0, 0.6f, 640, 959.2f), {1, 2, 3, 255})}, {}}, 0},
        {"a see-through fill over the target",
         Frame{{fillOf(eng::Rect(0, 0, 640, 960), {1, 2, 3, 200})}, {}}, 0},
        {"an opaque one under a clip",
         Frame{{quadOf(red.get(), eng::Rect(0, 0, 640, 960))}, {eng::Rect(0, 0, 320, 960)}}, 0},
        {"nothing at all", Frame{}, 0},
    };
    for (const Case& c : cases) {
        // What the last frame left must not show through.
        draw(*with, Frame{{quadOf(solid(kBlue, 4, 4), eng::Rect(0, 0, 640, 960))}, {}});
        draw(*without, Frame{{quadOf(solid(kBlue, 4, 4), eng::Rect(0, 0, 640, 960))}, {}});
        // A clear wrongly left out shows as blue on one side and black on the other.
        EXPECT_EQ(difference(c.frame), 0) << c.what;
        EXPECT_EQ(with->counts().clearsSkipped, c.skipped) << c.what;
        EXPECT_EQ(without->counts().clearsSkipped, 0u) << c.what;
    }
}

TEST_F(ShortcutsTest, TheOwnBlenderDrawsWhatSdlDraws) {
    // One picture where neighbouring texels differ, so a sample taken one texel off is seen, and
    // one with soft alpha as particles have.
    eng::RefPtr<eng::Texture> b = busy(50, 40), p = puff();
    // Tint alone, opacity alone and the two together, since SDL treats modulated colour and
    // modulated alpha as separate cases.
    const eng::Color4B tint{250, 120, 30, 255}, faded{255, 255, 255, 100}, both{90, 200, 240, 77};
    // own: drawn by the renderer's blender
    expectOwn(
        {
            {"tinted", quadOf(b.get(), eng::Rect(100, 100, 50, 40), tint), {}, true},
            {"faded", quadOf(b.get(), eng::Rect(100, 100, 50, 40), faded), {}, true},
            {"stretched", quadOf(b.get(), eng::Rect(100, 100, 173, 61)), {}, true},
            {"shrunk, tinted and faded",
             quadOf(b.get(), eng::Rect(100.7f, 100.2f, 31.5f, 17.9f), both),
             {},
             true},
            {"a puff stretched and faded",
             quadOf(p.get(), eng::Rect(300, 300, 117, 117), both),
             {},
             true},
            {"added",
             quadOf(b.get(), eng::Rect(100, 100, 50, 40), {255, 255, 255, 255},
                    eng::Blend::Additive),
             {},
             true},
            {"added, stretched and faded",
             quadOf(b.get(), eng::Rect(100, 100, 90, 90), both, eng::Blend::Additive),
             {},
             true},
            {"premultiplied and faded",
             quadOf(b.get(), eng::Rect(100, 100, 70, 40), faded, eng::Blend::PremultipliedAlpha),
             {},
             true},
            {"one-one and tinted",
             quadOf(b.get(), eng::Rect(100, 100, 70, 40), tint, eng::Blend::One),
             {},
             true},
            {"stretched and faded past the left edge",
             quadOf(b.get(), eng::Rect(-30.5f, 100, 90, 70), both),
             {},
             true},
            {"past the top edge", quadOf(b.get(), eng::Rect(300, 930, 90, 70), both), {}, true},
            {"past the right edge, added",
             quadOf(b.get(), eng::Rect(600, 100, 90, 70), {}, eng::Blend::Additive),
             {},
             true},
            {"faded across a clip",
             quadOf(b.get(), eng::Rect(100, 100, 50, 40), faded),
             {eng::Rect(120, 90, 100, 30)},
             true},
            {"stretched inside a clip",
             quadOf(b.get(), eng::Rect(100, 100, 90, 70), both),
             {eng::Rect(50, 50, 300, 300)},
             true},
            // SDL's own cases: its fast loop (which sums otherwise), and its placements.
            {"plain", quadOf(b.get(), eng::Rect(100, 100, 50, 40)), {}, false},
            {"stretched past the edge, plain",
             quadOf(b.get(), eng::Rect(-30, 100, 90, 70)),
             {},
             false},
            {"stretched across a clip",
             quadOf(b.get(), eng::Rect(100, 100, 90, 70), both),
             {eng::Rect(120, 90, 100, 30)},
             false},
        },
        &SdlRenderer::Counts::spans);
}

TEST_F(ShortcutsTest, APlainCopyStretchedPastTheEdgeIsStretchedWhereItShows) {
    // Covers quads with neither tint nor fading. The second picture is opaque, so these rows test
    // plain copying as well as blending; at 667 x 981 from (-13, -7.5) it reaches over all four
    // sides of the target.
    eng::RefPtr<eng::Texture> b = busy(50, 40), opaque = busy(64, 96, 255);
    expectOwn(
        {
            {"blended, past the left edge",
             quadOf(b.get(), eng::Rect(-30.5f, 100, 90, 70)),
             {},
             true},
            {"blended, past the top and right",
             quadOf(b.get(), eng::Rect(600, 930, 97, 53)),
             {},
             true},
            {"shrunk past the bottom", quadOf(b.get(), eng::Rect(200, -11.3f, 31, 23)), {}, true},
            {"opaque, past every edge",
             quadOf(opaque.get(), eng::Rect(-13, -7.5f, 667, 981)),
             {},
             true},
            {"opaque, a backdrop one pixel over",
             quadOf(opaque.get(), eng::Rect(0, 0, 641, 960)),
             {},
             true},
            {"blended past the edge, inside a clip",
             quadOf(b.get(), eng::Rect(-20, 100, 90, 70)),
             {eng::Rect(10, 90, 40, 50)},
             true},
            {"opaque past the edge, across a clip",
             quadOf(opaque.get(), eng::Rect(-20, 100, 90, 70)),
             {eng::Rect(0, 120, 30, 20)},
             true},
            // SDL's own: modulated (its second step modulates), unstretched, or inside the target.
            {"faded past the edge",
             quadOf(opaque.get(), eng::Rect(-20, 100, 90, 70), {255, 255, 255, 200}),
             {},
             false},
            {"unstretched past the edge", quadOf(b.get(), eng::Rect(-20, 100, 50, 40)), {}, false},
            {"stretched inside", quadOf(opaque.get(), eng::Rect(20, 100, 90, 70)), {}, false},
        },
        &SdlRenderer::Counts::edgeStretches);
}

TEST_F(ShortcutsTest, ATurnedCopyIsTurnedAndBlendedAsSdlDoes) {
    eng::RefPtr<eng::Texture> b = busy(50, 40);
    // Clear margins, left out by the turn: what is left must land where SDL puts it.
    std::vector<uint32_t> px = b->pixels();
    // What stays visible is columns 7 to 40 and rows 5 to 32. The margins differ from side to
    // side, so a cut part placed as though it were centred would be off.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            if (x < 7 || x >= 41 || y < 5 || y >= 33) px[size_t(y * 50 + x)] = rgba(kWhite, 0);
    eng::RefPtr<eng::Texture> margined = eng::Texture::createFromPixels(50, 40, std::move(px), "m");
    const eng::Color4B tint{250, 120, 30, 255}, faded{255, 255, 255, 100}, both{90, 200, 240, 77};
    // Takes the quad by value, so the mirrored copy leaves the caller's quad as it was.
    auto mirrored = [](eng::DrawQuad q) {
        q.flipX = true;
        return q;
    };
    // A 20 x 30 piece from inside the picture: the turn must take its texels from the frame and
    // not from the page around it.
    eng::DrawQuad frame = quadOf(b.get(), eng::Rect(100, 100, 20, 30));
    frame.source = eng::Rect(10, 5, 20, 30);
    expectOwn(
        {
            {"plain", turned(quadOf(b.get(), eng::Rect(100, 100, 50, 40)), 37), {}, true},
            {"tinted and faded",
             turned(quadOf(b.get(), eng::Rect(100, 100, 50, 40), both), -120),
             {},
             true},
            {"stretched", turned(quadOf(b.get(), eng::Rect(100, 100, 173, 61)), 13.7f), {}, true},
            {"shrunk, off the pixel grid",
             turned(quadOf(b.get(), eng::Rect(100.7f, 100.2f, 31.5f, 17.9f), tint), 200),
             {},
             true},
            {"mirrored",
             turned(mirrored(quadOf(b.get(), eng::Rect(100, 100, 50, 40))), 65),
             {},
             true},
            {"added",
             turned(quadOf(b.get(), eng::Rect(100, 100, 50, 40), {}, eng::Blend::Additive), 80),
             {},
             true},
            {"premultiplied and faded",
             turned(quadOf(b.get(), eng::Rect(100, 100, 50, 40), faded,
                           eng::Blend::PremultipliedAlpha),
                    10),
             {},
             true},
            {"one-one and tinted",
             turned(quadOf(b.get(), eng::Rect(100, 100, 50, 40), tint, eng::Blend::One), 300),
             {},
             true},
            {"a frame of a page", turned(frame, 25), {}, true},
            {"clear margins, stretched",
             turned(quadOf(margined.get(), eng::Rect(100, 100, 97, 55)), 21),
             {},
             true},
            {"clear margins, shrunk and mirrored",
             turned(mirrored(quadOf(margined.get(), eng::Rect(100, 100, 31, 27), faded)), -70),
             {},
             true},
            {"past the left edge",
             turned(quadOf(b.get(), eng::Rect(-30.5f, 100, 90, 70)), 45),
             {},
             true},
            {"across a clip",
             turned(quadOf(b.get(), eng::Rect(100, 100, 90, 70), faded), 30),
             {eng::Rect(120, 90, 100, 30)},
             true},
            // SDL's own: a quarter turn, a mirror alone (rows and columns swapped), nothing to
            // draw.
            {"a quarter turn", turned(quadOf(b.get(), eng::Rect(100, 100, 50, 40)), 90), {}, false},
            {"mirrored upright", mirrored(quadOf(b.get(), eng::Rect(100, 100, 50, 40))), {}, false},
            {"under a pixel wide",
             turned(quadOf(b.get(), eng::Rect(100, 100, 0.8f, 40)), 20),
             {},
             false},
        },
        &SdlRenderer::Counts::turns);

    // Any size, place, turn, mirror and colour: rounding shows as soon as it differs.
    std::srand(7);
    // Gives whole numbers from 0 to n - 1. The fixed seed keeps the sequence the same from run to
    // run, so a failing frame can be drawn again.
    auto any = [](int n) { return float(std::rand() % n); };
    for (int frameNo = 0; frameNo < 8; ++frameNo) {
        std::vector<eng::DrawQuad> quads;
        for (int i = 0; i < 40; ++i) {
            // Places run from -30 to 670 and from -20 to 979, so some quads hang over an edge or
            // lie outside. Widths start at 1 and carry hundredths, to exercise the rounding.
            eng::DrawQuad q = quadOf(i % 2 ? b.get() : margined.get(),
                                     eng::Rect(any(700) - 30 + any(100) / 100, any(1000) - 20,
                                               1 + any(150) + any(100) / 100, 1 + any(90)),
                                     {uint8_t(155 + any(101)), 255, uint8_t(200 + any(56)),
                                      uint8_t(i % 3 ? 255 : any(256))},
                                     i % 5 ? eng::Blend::Alpha : eng::Blend::Additive);
            // The remainders mix the cases: pictures alternate, every fourth quad is mirrored,
            // every fifth is added, and every third gets a random opacity.
            q.flipX = i % 4 == 0;
            quads.push_back(turned(q, any(36000) / 100 - 180));
        }
        EXPECT_EQ(difference(over(quads)), 0) << "frame " << frameNo;
        // Most of the 40 must have gone through the renderer's own turning. Not all are expected
        // to, since some may lie outside the target.
        EXPECT_GT(with->counts().turns, 30u);
    }
}

// SDL turns a picture by sampling it at the nearest pixel, so the turned picture is itself up
// to a pixel off; drawn upright instead, a round picture differs from it by at most its change
// between two neighbouring pixels (times the quad's opacity), and a rounding.
TEST_F(ShortcutsTest, ARoundPictureTurnedIsDrawnUprightWithinAPixelsChange) {
    eng::RefPtr<eng::Texture> p = puff(), b = busy(64, 64), dot = puff(32);
    // Measured from the pictures themselves, so the limits below follow if a puff's shape is
    // changed.
    const int puffStep = neighbourStep(*p), dotStep = neighbourStep(*dot);
    struct Case {
        const char* what;
        eng::DrawQuad quad;
        bool upright;
        int most;  ///< the largest channel difference allowed
    };
    // The first puff is drawn at opacity 127, which halves the step; 2 is added for rounding. The
    // last two must match exactly, because they are really turned: an uneven stretch is no longer
    // round, and the busy picture never was.
    const Case cases[] = {
        {"a puff turned",
         turned(quadOf(p.get(), eng::Rect(200, 200, 130, 130), {245, 250, 242, 127}), 37), true,
         puffStep / 2 + 2},
        {"a small dot turned and mirrored",
         [&] {
             eng::DrawQuad q =
                 turned(quadOf(dot.get(), eng::Rect(200, 200, 60, 60), {200, 200, 200, 255}), 200);
             q.flipX = true;
             return q;
         }(),
         true, dotStep + 2},
        {"a puff stretched unevenly", turned(quadOf(p.get(), eng::Rect(200, 200, 130, 60)), 37),
         false, 0},
        {"a busy picture", turned(quadOf(b.get(), eng::Rect(200, 200, 130, 130)), 37), false, 0},
    };
    for (const Case& c : cases) {
        // The backdrop adds nothing to the difference, being drawn alike on both sides.
        int most = difference(over({c.quad}));
        EXPECT_LE(most, c.most) << c.what;
        if (c.upright) {
            // Some difference has to be there, or the yardstick would not have turned the picture
            // and the limit above would prove nothing.
            EXPECT_GT(most, 0) << c.what << ": the turn was the plain path's";
        }
        // An upright copy is counted as unturned and no longer as rotated, so the two counters
        // swap between the cases.
        EXPECT_EQ(with->counts().unturned, c.upright ? 1u : 0u) << c.what;
        EXPECT_EQ(with->counts().rotatedCopies, c.upright ? 0u : 1u) << c.what;
    }
}

TEST_F(ShortcutsTest, ParticlesDrawAsTheyDidUprightAndWithinAPixelsChangeTurned) {
    // The built-in smoke does not turn its puffs: the very same pixels.
    eng::RefPtr<eng::ParticleSystem> smoke = eng::ParticleSmoke::create();
    // The same smoke, but with angles spread up to 180 degrees either way at start and end, and
    // colours that begin at half opacity and fade to nothing.
    eng::EmitterSettings steam = eng::ParticleSmoke::defaults();
    steam.startSpin = 0;
    steam.startSpinVar = steam.endSpinVar = 180;
    steam.endSize = 130;
    steam.startColor.a = 0.5f;
    steam.endColor = {1, 1, 1, 0};
    eng::RefPtr<eng::ParticleSystem> turning = eng::ParticleSystem::createWithSettings(steam);
    for (eng::ParticleSystem* s : {smoke.get(), turning.get()}) {
        s->setPosition(320, 300);
        // 90 steps of 1/60 s, a second and a half, so that particles of different ages are on the
        // screen.
        for (int i = 0; i < 90; ++i) s->update(1.0f / 60);
    }
    auto frameOf = [&](eng::ParticleSystem& s) {
        // A renderer that draws nothing and keeps the quads it is handed. Both real renderers can
        // then be given the very same particles, which the random emission would not repeat.
        struct Tape : eng::Renderer {
            void beginFrame() override {}
            void drawQuad(const eng::DrawQuad& q) override { quads.push_back(q); }
            void pushClip(const eng::Rect&) override {}
            void popClip() override {}
            void fillScreen(eng::Color4B) override {}
            void endFrame() override {}
            std::vector<eng::DrawQuad> quads;
        } tape;
        s.visit(tape, eng::AffineTransform::identity());
        return over(tape.quads);
    };
    Frame upright = frameOf(*smoke), spinning = frameOf(*turning);
    // Guards against an empty comparison: with no particles out, the checks below would hold
    // without testing anything.
    ASSERT_GT(upright.quads.size(), 20u);
    EXPECT_EQ(difference(upright), 0);
    // One less than the quads, for the backdrop that over() put first. Each puff has gone through
    // the renderer's own blender.
    EXPECT_EQ(with->counts().spans, upright.quads.size() - 1);
    // Each puff within its dot's change over a pixel (at half opacity or less); where puffs
    // overlap, their differences add up.
    EXPECT_LE(difference(spinning), neighbourStep(*spinning.quads[1].texture));
    // Again without the backdrop: not one of the puffs was really turned.
    EXPECT_EQ(with->counts().unturned, spinning.quads.size() - 1);
}

}  // namespace
}  // namespace desktop
