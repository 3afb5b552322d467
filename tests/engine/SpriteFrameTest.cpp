#include "engine/resources/SpriteFrame.h"

#include <array>

#include "tests/engine/ResourceFixture.h"

namespace {

using eng::Rect;
using eng::SpriteFrame;
using eng::SpriteFrameCache;
using plumbrix_test::ResourceFixture;

std::string frameEntry(const std::string& name, const std::string& rect,
                       const std::string& extra = "<key>rotated</key><false/>") {
    return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
           "</string><key>offset</key><string>{0,0}</string>" + extra +
           "<key>sourceSize</key><string>{10,10}</string></dict>";
}

std::string sheet(const std::string& frames, const std::string& texture) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>frames</key><dict>)" +
           frames + R"(</dict>
  <key>metadata</key><dict>
    <key>format</key><integer>2</integer>
    <key>textureFileName</key><string>)" +
           texture + R"(</string>
    <key>size</key><string>{40,20}</string>
  </dict>
</dict></plist>)";
}

class SpriteFrameTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        writePng("sheets dir/my sheet.png", 40, 20);
    }
};

TEST_F(SpriteFrameTest, LoadsNamedFramesWithTheTextureBesideThePlist) {
    write("sheets dir/my sheet.plist", sheet(frameEntry("1.png", "{{0,0},{10,10}}") +
                                                 frameEntry("2.png", "{ { 10, 5 }, { 30, 15 } }"),
                                             "my sheet.png"));
    ASSERT_TRUE(SpriteFrameCache::get().addSpriteFramesWithFile("sheets dir/my sheet.plist"));
    SpriteFrame* one = SpriteFrameCache::get().getSpriteFrameByName("1.png");
    SpriteFrame* two = SpriteFrameCache::get().getSpriteFrameByName("2.png");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->getRect(), Rect(0, 0, 10, 10));
    EXPECT_EQ(two->getRect(), Rect(10, 5, 30, 15));
    EXPECT_EQ(two->getName(), "2.png");
    EXPECT_EQ(one->getTexture(), eng::TextureCache::get().add("sheets dir/my sheet.png"));
    EXPECT_FALSE(one->getTexture()->isPlaceholder());
    EXPECT_EQ(SpriteFrameCache::get().getSpriteFrameByName("3.png"), nullptr);
    EXPECT_TRUE(missing.empty());
}

struct BadSheet {
    const char* what;
    std::string xml;
    const char* reason;  // part of the message
};

TEST_F(SpriteFrameTest, MalformedSheetsAreRefusedNamingTheFileAndKeepOtherSheets) {
    write("sheets dir/good.plist",
          sheet(frameEntry("kept.png", "{{0,0},{10,10}}"), "my sheet.png"));
    ASSERT_TRUE(SpriteFrameCache::get().addSpriteFramesWithFile("sheets dir/good.plist"));
    const std::string good = frameEntry("fresh.png", "{{0,0},{10,10}}");
    const std::array<BadSheet, 11> kBad = {{
        {"bad xml", "<plist><dict><key>frames</key>", "XML"},
        {"no dict", "<plist><array/></plist>", "dict"},
        {"no frames", sheet("", "my sheet.png"), "empty"},
        {"no texture", sheet(good, ""), "textureFileName"},
        {"frame key missing",
         sheet(good + "<key>x.png</key><dict><key>rotated</key><false/></dict>", "my sheet.png"),
         "x.png"},
        {"bad rect", sheet(good + frameEntry("x.png", "{{0,0},{10}}"), "my sheet.png"), "x.png"},
        {"rotated",
         sheet(good + frameEntry("x.png", "{{0,0},{10,10}}", "<key>rotated</key><true/>"),
               "my sheet.png"),
         "rotated"},
        {"outside", sheet(good + frameEntry("x.png", "{{35,0},{10,10}}"), "my sheet.png"),
         "outside"},
        {"texture missing", sheet(good, "nowhere.png"), "nowhere.png"},
        {"key without value", sheet(good + "<key>x.png</key>", "my sheet.png"), "x.png"},
        {"trimmed",
         sheet(good + "<key>x.png</key><dict><key>frame</key><string>{{0,0},{5,5}}</string>"
                      "<key>offset</key><string>{1,2}</string></dict>",
               "my sheet.png"),
         "trimmed"},
    }};
    for (const BadSheet& bad : kBad) {
        SCOPED_TRACE(bad.what);
        const std::string file = std::string("sheets dir/bad ") + bad.what + ".plist";
        write(file, bad.xml);
        EXPECT_FALSE(SpriteFrameCache::get().addSpriteFramesWithFile(file));
        EXPECT_FALSE(SpriteFrameCache::get().addSpriteFramesWithFile(file));
        EXPECT_EQ(reportsOf(file), 1);
        EXPECT_TRUE(logged({file, bad.reason}));
        // Nothing of a refused sheet is added, not even its good frames.
        EXPECT_EQ(SpriteFrameCache::get().getSpriteFrameByName("fresh.png"), nullptr);
        EXPECT_NE(SpriteFrameCache::get().getSpriteFrameByName("kept.png"), nullptr);
    }
}

TEST_F(SpriteFrameTest, MissingSheetIsReportedOnceAndClearForgetsFrames) {
    EXPECT_FALSE(SpriteFrameCache::get().addSpriteFramesWithFile("no sheet.plist"));
    EXPECT_FALSE(SpriteFrameCache::get().addSpriteFramesWithFile("no sheet.plist"));
    EXPECT_EQ(reportsOf("no sheet.plist"), 1);

    write("sheets dir/s.plist", sheet(frameEntry("a.png", "{{0,0},{4,4}}"), "my sheet.png"));
    ASSERT_TRUE(SpriteFrameCache::get().addSpriteFramesWithFile("sheets dir/s.plist"));
    SpriteFrameCache::get().clear();
    EXPECT_EQ(SpriteFrameCache::get().getSpriteFrameByName("a.png"), nullptr);
    EXPECT_TRUE(SpriteFrameCache::get().addSpriteFramesWithFile("sheets dir/s.plist"));
    EXPECT_NE(SpriteFrameCache::get().getSpriteFrameByName("a.png"), nullptr);
}

TEST_F(SpriteFrameTest, AnimationTimesItsFramesAndLeavesUnknownOnesOut) {
    eng::Texture* t = eng::TextureCache::get().add("sheets dir/my sheet.png");
    SpriteFrame* a = SpriteFrame::create(t, Rect(0, 0, 10, 10), "a");
    SpriteFrame* b = SpriteFrame::create(t, Rect(10, 0, 10, 10), "b");
    eng::Animation* anim = eng::Animation::create({a, nullptr, b}, 0.4f, true);
    ASSERT_EQ(anim->getFrames().size(), 2u);
    EXPECT_EQ(anim->getFrames()[1].get(), b);
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.8f);
    EXPECT_TRUE(anim->getRestoreOriginalFrame());
    EXPECT_TRUE(logged({"animation", "1 of 3"}));
}

}  // namespace
