#include "engine/render/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/base/Files.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "tests/desktop/Process.h"

namespace desktop {
namespace {

using eng::SdlRenderer;
using eng::Vec2;

constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff,
                   kBlack = 0x000000;

// R, G, B, A bytes per pixel, as the engine keeps textures.
uint32_t rgba(uint32_t rgb, uint8_t a = 255) {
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

class SdlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        renderer = SdlRenderer::offscreen(640, 960, error);
        ASSERT_TRUE(renderer) << error;
        root = eng::Node::create();
    }
    void TearDown() override {
        root = nullptr;
        renderer.reset();
        eng::ReleasePool::drain();
    }
    void draw() {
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
    EXPECT_TRUE(near(at(81, 841), kRed));
    EXPECT_TRUE(near(at(123, 860), kBlack));
    EXPECT_TRUE(near(at(338, 860), kRed));
    EXPECT_TRUE(near(at(300, 874), kBlack));
    EXPECT_TRUE(near(at(258, 860), kBlack));
    EXPECT_TRUE(near(at(90, 700), kBlue));  // mirrored: blue on the left
    EXPECT_TRUE(near(at(110, 700), kGreen));
    EXPECT_TRUE(near(at(300, 712), kGreen));
    EXPECT_TRUE(near(at(300, 688), kBlue));
    EXPECT_TRUE(near(at(500, 700), 0x808080, 2));
    EXPECT_TRUE(near(at(500, 860), kGreen));
    EXPECT_TRUE(near(at(100, 550), kBlue));
    EXPECT_TRUE(near(at(100, 565), kBlack));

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
    mirror->setScale(-1.0f, 1.0f);
    mirror->addChild(sprite(twoTone(20), {0, 0}));
    root->addChild(mirror);
    draw();

    EXPECT_EQ(renderer->counts().geometry, 1u);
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
    eng::Sprite* strip = sprite(solid(kRed, 300, 40), {0, 30});
    strip->setAnchorPoint({0, 0});
    container->addChild(strip);
    root->addChild(view);
    root->addChild(sprite(solid(kGreen, 20, 20), {600, 150}));  // after the view: unclipped
    draw();

    EXPECT_TRUE(near(at(450, 150), kRed));
    EXPECT_TRUE(near(at(497, 150), kRed));
    EXPECT_TRUE(near(at(550, 150), kBlack));  // the strip goes on, the view does not
    EXPECT_TRUE(near(at(600, 150), kGreen));
}

TEST_F(SdlRendererTest, LabelsDrawTheirGlyphs) {
    test::TempDir dir;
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
    eng::files::setAssetRoot(dir.path());
    eng::Label* label = eng::Label::createWithBMFont("f.fnt", "AAA");
    label->setPosition(320, 300);  // 30 x 10, centred: 305..335 x 295..305
    label->setColor({255, 0, 0});
    root->addChild(label);
    draw();

    EXPECT_TRUE(near(at(307, 300), kRed));
    EXPECT_TRUE(near(at(333, 302), kRed));
    EXPECT_TRUE(near(at(340, 300), kBlack));
    EXPECT_TRUE(near(at(320, 310), kBlack));
    eng::files::setAssetRoot(".");
}

TEST_F(SdlRendererTest, ClipsIntersectAndFillsCoverTheTarget) {
    eng::RefPtr<eng::Texture> white = solid(kWhite, 8, 8);
    eng::DrawQuad q;
    q.texture = white.get();
    q.source = eng::Rect(0, 0, 8, 8);
    q.size = eng::Size(640, 960);
    renderer->beginFrame();
    renderer->pushClip(eng::Rect(100, 100, 200, 200));
    renderer->pushClip(eng::Rect(200, 0, 400, 250));  // leaves 200..300 x 100..250
    renderer->drawQuad(q);
    renderer->pushClip(eng::Rect(500, 500, 10, 10));  // nothing in common: draws nothing
    renderer->drawQuad(q);
    renderer->popClip();
    renderer->popClip();
    renderer->popClip();
    q.size = eng::Size(50, 50);
    q.transform = eng::AffineTransform::translation(0, 900);
    q.color = {255, 0, 0, 128};
    q.blend = eng::Blend::Additive;
    renderer->drawQuad(q);
    renderer->drawQuad(q);  // two half reds add up to red
    renderer->fillScreen({0, 0, 255, 128});
    renderer->endFrame();

    EXPECT_TRUE(near(at(250, 200), 0x7f7fff, 3));  // white under the half blue
    EXPECT_TRUE(near(at(150, 200), 0x000080, 2));  // outside the inner clip
    EXPECT_TRUE(near(at(250, 280), 0x000080, 2));
    EXPECT_TRUE(near(at(505, 505), 0x000080, 2));
    EXPECT_TRUE(near(at(25, 925), 0x7f0080, 4));
    EXPECT_EQ(renderer->counts().skipped, 1u);
}

TEST_F(SdlRendererTest, StretchesTheDesignToAnyTarget) {
    std::string error;
    auto small = SdlRenderer::offscreen(320, 240, error);  // half as wide, a quarter as tall
    ASSERT_TRUE(small) << error;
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
    eng::RefPtr<eng::Texture> red = eng::TextureCache::get().add("red.png");
    root->addChild(sprite(red.get(), {50, 50}));
    draw();
    EXPECT_NE(red->rendererHandle, nullptr);
    EXPECT_TRUE(near(at(50, 50), kRed));

    root->removeAllChildren();
    eng::TextureCache::get().clear();  // the cache lets go: the upload goes with it
    EXPECT_EQ(red->rendererHandle, nullptr);

    // A renderer that went away leaves no handle a new one would trust.
    root->addChild(sprite(red.get(), {50, 50}));
    draw();
    renderer.reset();
    std::string error;
    renderer = SdlRenderer::offscreen(640, 960, error);
    draw();
    EXPECT_TRUE(near(at(50, 50), kRed));
    eng::files::setAssetRoot(".");
}

}  // namespace
}  // namespace desktop
