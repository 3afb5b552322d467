#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Scene.h"
#include "tests/engine/ResourceFixture.h"

namespace plumbrix_test {
namespace {

using namespace eng;

class SpriteTest : public ResourceFixture {
protected:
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
    EXPECT_EQ(s->getBoundingBox(), Rect(260, 456, 120, 48));

    auto quads = drawFrame();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, s->getTexture());
    EXPECT_FALSE(quads[0].texture->isPlaceholder());
    EXPECT_EQ(quads[0].source, Rect(0, 0, 120, 48));
    EXPECT_EQ(quads[0].size, Size(120, 48));
    EXPECT_EQ(quads[0].color, (Color4B{10, 20, 30, 128}));
    EXPECT_TRUE(quads[0].flipX);
    EXPECT_EQ(quadCentre(quads[0]), Vec2(320, 480));
}

TEST_F(SpriteTest, AMissingFileGivesAVisiblePlaceholderReportedOnce) {
    Sprite* a = Sprite::create("curescene/nothing here.png");
    Sprite* b = Sprite::create("curescene/nothing here.png");
    scene->addChild(a);
    scene->addChild(b);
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
    EXPECT_EQ(s->getTextureRect(), Rect(10, 0, 30, 20));
    EXPECT_EQ(s->imageName(), "2.png");
    ASSERT_NE(s->getSpriteFrame(), nullptr);

    Sprite* unknown = Sprite::createWithSpriteFrameName("99.png");
    EXPECT_TRUE(unknown->getTexture()->isPlaceholder());
    EXPECT_EQ(reportsOf("99.png"), 1);
    EXPECT_EQ(unknown->imageName(), "99.png");
}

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
