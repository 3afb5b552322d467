/*
 * Checks what a sprite reports about itself and what it hands to the renderer, by running frames
 * through the director into a renderer that records quads. The tests write their own pictures and
 * sheets under the fixture's root, build sprites from them and add those to be drawn to the
 * fixture's scene. They then compare sizes, boxes and names on the sprite with the texture, source
 * rectangle, colour and transform of the recorded quads. The director is shared by the whole
 * process, so it is reset around each test and must have both a scene and a renderer before a
 * frame is drawn.
 */
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Scene.h"
#include "tests/engine/ResourceFixture.h"

namespace plumbrix_test {
namespace {

using namespace eng;

// The director is handed the address of the renderer member, so TearDown resets the director while
// that member still exists; members are destroyed only after TearDown has run.
class SpriteTest : public ResourceFixture {
protected:
    // The reset comes first, so that a scene or renderer left by an earlier test cannot reach this
    // one.
    void SetUp() override {
        Director::get().reset();
        ResourceFixture::SetUp();
        scene = Scene::create();
        Director::get().runWithScene(scene);
        Director::get().setRenderer(&renderer);
    }
    void TearDown() override {
        Director::get().reset();
        ResourceFixture::TearDown();
    }
    /// The quads one frame draws.
    std::vector<DrawQuad> drawFrame() {
        // Cleared before the step, so the result holds the quads of this one frame. It is returned
        // by value, and a later frame does not change what a test already keeps.
        renderer.quads.clear();
        Director::get().mainLoop(1.0f / 60);
        return renderer.quads;
    }
    Scene* scene = nullptr;
    RecordingRenderer renderer;
};

TEST_F(SpriteTest, FromAFileItIsTheImagesSizeCentredAndDrawsOneQuad) {
    writePng("main/play button.png", 120, 48);
    Sprite* s = Sprite::create("main/play button.png");
    s->setPosition(320, 480);
    s->setColor({10, 20, 30});
    s->setOpacity(128);
    s->setFlipX(true);
    scene->addChild(s);
    EXPECT_EQ(s->getContentSize(), Size(120, 48));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(s->imageName(), "main/play button.png");
    // The position is where the anchor lies, here the centre: 320 - 120 / 2 = 260 and 480 - 48 / 2
    // = 456.
    EXPECT_EQ(s->getBoundingBox(), Rect(260, 456, 120, 48));

    auto quads = drawFrame();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, s->getTexture());
    EXPECT_FALSE(quads[0].texture->isPlaceholder());
    EXPECT_EQ(quads[0].source, Rect(0, 0, 120, 48));
    EXPECT_EQ(quads[0].size, Size(120, 48));
    // The sprite's opacity arrives as the alpha of the quad's colour, next to the unchanged red,
    // green and blue.
    EXPECT_EQ(quads[0].color, (Color4B{10, 20, 30, 128}));
    EXPECT_TRUE(quads[0].flipX);
    EXPECT_EQ(quadCentre(quads[0]), Vec2(320, 480));
}

TEST_F(SpriteTest, AMissingFileGivesAVisiblePlaceholderReportedOnce) {
    Sprite* a = Sprite::create("curescene/nothing here.png");
    Sprite* b = Sprite::create("curescene/nothing here.png");
    scene->addChild(a);
    scene->addChild(b);
    // Two sprites ask for the same absent file, yet it counts as one report. Both still draw,
    // which the two quads below confirm.
    EXPECT_EQ(reportsOf("curescene/nothing here.png"), 1);
    EXPECT_TRUE(a->getTexture()->isPlaceholder());
    EXPECT_EQ(a->getContentSize(), Size(64, 64));
    EXPECT_EQ(a->imageName(), "curescene/nothing here.png") << "scripts still find it";
    EXPECT_EQ(drawFrame().size(), 2u);
}

TEST_F(SpriteTest, FramesOfASheetAndUnknownFrameNames) {
    writePng("sheet.png", 40, 20);
    write("sheet.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><dict>
<key>2.png</key><dict><key>frame</key><string>{{10,0},{30,20}}</string>
<key>offset</key><string>{0,0}</string><key>rotated</key><false/>
<key>sourceSize</key><string>{30,20}</string></dict></dict>
<key>metadata</key><dict><key>format</key><integer>2</integer>
<key>textureFileName</key><string>sheet.png</string><key>size</key><string>{40,20}</string>
</dict></dict></plist>)");
    ASSERT_TRUE(SpriteFrameCache::get().addSpriteFramesWithFile("sheet.plist"));
    Sprite* s = Sprite::createWithSpriteFrameName("2.png");
    EXPECT_EQ(s->getContentSize(), Size(30, 20));
    // The texture rectangle is the frame's place inside the 40 x 20 sheet, while the content size
    // is that of the frame alone.
    EXPECT_EQ(s->getTextureRect(), Rect(10, 0, 30, 20));
    EXPECT_EQ(s->imageName(), "2.png");
    ASSERT_NE(s->getSpriteFrame(), nullptr);

    // A name that no loaded sheet has still gives a usable sprite, one that keeps the name it was
    // asked for.
    Sprite* unknown = Sprite::createWithSpriteFrameName("99.png");
    EXPECT_TRUE(unknown->getTexture()->isPlaceholder());
    EXPECT_EQ(reportsOf("99.png"), 1);
    EXPECT_EQ(unknown->imageName(), "99.png");
}

// Three frames of one 30 x 20 picture as a packer trims them: each keeps a different part.
const char* kTrimmedSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><dict>
<key>walk1.png</key><dict><key>frame</key><string>{{0,0},{10,8}}</string>
<key>offset</key><string>{-10,6}</string><key>sourceSize</key><string>{30,20}</string></dict>
<key>walk2.png</key><dict><key>frame</key><string>{{10,0},{10,8}}</string>
<key>rotated</key><true/><key>sourceColorRect</key><string>{{20,10},{10,8}}</string>
<key>sourceSize</key><string>{30,20}</string></dict>
<key>walk3.png</key><dict><key>frame</key><string>{{20,0},{30,20}}</string>
<key>sourceSize</key><string>{30,20}</string></dict>
</dict><key>metadata</key><dict><key>format</key><integer>2</integer>
<key>textureFileName</key><string>walk.png</string><key>premultiplyAlpha</key><true/>
</dict></dict></plist>)";

// One sprite is taken through differently trimmed frames. Its content size and bounding box must
// stay those of the untrimmed 30 x 20 picture, while the quad shrinks to the kept part and moves
// to where that part was in the picture.
TEST_F(SpriteTest, TrimmedFramesKeepTheUntrimmedBoxAndDrawTheirPartWhereItBelongs) {
    writePng("walk.png", 64, 32);
    write("walk.plist", kTrimmedSheet);
    ASSERT_TRUE(SpriteFrameCache::get().addSpriteFramesWithFile("walk.plist"));
    Sprite* s = Sprite::createWithSpriteFrameName("walk1.png");
    s->setPosition(100, 200);  // the untrimmed box: 85..115 x 190..210
    scene->addChild(s);
    EXPECT_EQ(s->getContentSize(), Size(30, 20));
    EXPECT_EQ(s->getBoundingBox(), Rect(85, 190, 30, 20));

    struct Case {
        const char* frame;
        bool flipX;
        Rect drawn;  // where the quad lands, design space
        Rect source;
        bool rotated;
    };
    // For walk1 the box centre (100, 200) plus the offset (-10, 6) gives (90, 206), so a 10 x 8
    // part starts at (85, 202). Flipping negates the x offset: centre 110, left edge 105. For
    // walk2 the sourceColorRect counts from the top left: its centre (25, 14) is 10 right of and 4
    // below the picture's centre (15, 10), hence (105, 192). Being rotated, its source is 8 x 10
    // in the sheet.
    const Case kCases[] = {
        {"walk1.png", false, {85, 202, 10, 8}, {0, 0, 10, 8}, false},   // top left
        {"walk1.png", true, {105, 202, 10, 8}, {0, 0, 10, 8}, false},   // mirrored: top right
        {"walk2.png", false, {105, 192, 10, 8}, {10, 0, 8, 10}, true},  // bottom right, turned
        {"walk3.png", false, {85, 190, 30, 20}, {20, 0, 30, 20}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.frame);
        s->setSpriteFrame(SpriteFrameCache::get().getSpriteFrameByName(c.frame));
        s->setFlipX(c.flipX);
        auto quads = drawFrame();
        ASSERT_EQ(quads.size(), 1u);
        // The quad's transform maps a rectangle that starts at the origin, so applying it to the
        // quad's size gives the area covered in the scene.
        EXPECT_EQ(quads[0].transform.apply(Rect(Vec2(), quads[0].size)), c.drawn);
        EXPECT_EQ(quads[0].source, c.source);
        EXPECT_EQ(quads[0].sourceRotated, c.rotated);
        EXPECT_EQ(quads[0].flipX, c.flipX);
        EXPECT_EQ(quads[0].blend, Blend::PremultipliedAlpha) << "the sheet says so";
        EXPECT_EQ(s->getBoundingBox(), Rect(85, 190, 30, 20));
    }
}

// Runs an animation on a scaled sprite and checks in every drawn frame that box, size and position
// hold still while the source rectangle changes.
TEST_F(SpriteTest, AFrameAnimationOverTrimmedFramesStaysPut) {
    writePng("walk.png", 64, 32);
    write("walk.plist", kTrimmedSheet);
    ASSERT_TRUE(SpriteFrameCache::get().addSpriteFramesWithFile("walk.plist"));
    Sprite* s = Sprite::createWithSpriteFrameName("walk3.png");
    s->setPosition(100, 200);
    s->setScale(2);
    scene->addChild(s);
    std::vector<SpriteFrame*> frames;
    for (const char* name : {"walk1.png", "walk2.png", "walk3.png"})
        frames.push_back(SpriteFrameCache::get().getSpriteFrameByName(name));
    s->runAction(Animate::create(Animation::create(frames, 0.1f, true)));
    std::vector<Rect> sources;
    // 24 steps of 1/60 s make 0.4 s, longer than the 0.3 s that three frames of 0.1 s take, so the
    // loop also covers the time after the end.
    for (int frame = 0; frame < 24; ++frame) {
        auto quads = drawFrame();
        ASSERT_EQ(quads.size(), 1u);
        // Records changes only, so the list does not depend on how many steps a picture stays up.
        // The sprite started on walk3, which is also the animation's last frame, so returning to
        // it adds no fourth entry.
        if (sources.empty() || sources.back() != quads[0].source)
            sources.push_back(quads[0].source);
        EXPECT_EQ(s->getContentSize(), Size(30, 20));
        // Scale 2 makes the box 60 x 40 around (100, 200), so it starts at (70, 180).
        EXPECT_EQ(s->getBoundingBox(), Rect(70, 180, 60, 40));
        EXPECT_EQ(s->getPosition(), Vec2(100, 200));
    }
    const std::vector<Rect> kShown = {
        {0, 0, 10, 8}, {10, 0, 8, 10}, {20, 0, 30, 20}};  // each frame, then back to the first
    EXPECT_EQ(sources, kShown);
    EXPECT_EQ(s->getSpriteFrame()->getName(), "walk3.png");
}

// A sprite with no texture takes its size from its texture rectangle. With an area and visible it
// draws a plain coloured quad; without an area, or hidden, it draws none, though a hidden one
// still has a bounding box.
TEST_F(SpriteTest, BlankRectanglesAndUntexturedColourSprites) {
    Sprite* empty = Sprite::create();
    Sprite* area = Sprite::create();
    area->setTextureRect(Rect(0, 0, 90, 30));
    area->setPosition(100, 100);
    Sprite* hidden = Sprite::create();
    hidden->setTextureRect(Rect(0, 0, 10, 10));
    hidden->setVisible(false);
    for (Sprite* s : {empty, area, hidden}) scene->addChild(s);
    area->setColor({0, 200, 0});
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
    EXPECT_EQ(area->getBoundingBox(), Rect(55, 85, 90, 30));
    EXPECT_EQ(hidden->getBoundingBox(), Rect(-5, -5, 10, 10)) << "an invisible hit area";

    auto quads = drawFrame();
    ASSERT_EQ(quads.size(), 1u) << "the empty and the hidden one draw nothing";
    EXPECT_EQ(quads[0].texture, nullptr);
    EXPECT_EQ(quads[0].size, Size(90, 30));
    EXPECT_EQ(quads[0].color, (Color4B{0, 200, 0, 255}));
}

}  // namespace
}  // namespace plumbrix_test
