/*
 * Checks how bitmap-font labels turn text into placed glyphs and drawn quads. The fixture writes a
 * small font and its page image to disk. The tests then build labels from it and compare glyph
 * origins, sizes and textures with numbers worked out from the font text. Drawing is checked by
 * visiting a label with a recording renderer, without a running scene. Missing fonts and missing
 * characters are checked through the reports and log lines the fixture collects.
 */
#include "engine/scene/Label.h"

#include <array>

#include "tests/engine/ResourceFixture.h"

namespace {

using eng::Label;
using eng::Rect;
using eng::Size;
using eng::Vec2;
using plumbrix_test::RecordingRenderer;
using plumbrix_test::ResourceFixture;

// Two glyphs and a kerning pair, so every layout rule shows in the numbers.
const char* kFont =
    "info face=\"Test\" size=24\n"
    "common lineHeight=28 base=22 scaleW=64 scaleH=32 pages=1\n"
    "page id=0 file=\"test page.png\"\n"
    "char id=65 x=0 y=0 width=10 height=20 xoffset=1 yoffset=2 xadvance=12 page=0\n"
    "char id=66 x=10 y=0 width=8 height=18 xoffset=-1 yoffset=4 xadvance=9 page=0\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0\n"
    "kerning first=65 second=66 amount=-2\n";

class LabelTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        // The image is 64 x 32 to agree with scaleW and scaleH in the font text. The spaces in the
        // folder and file names make the quoted page name part of the test.
        writePng("fonts dir/test page.png", 64, 32);
        write("fonts dir/test font.fnt", kFont);
    }
};

TEST_F(LabelTest, LaysOutGlyphsByOffsetAdvanceKerningAndLines) {
    Label* label = Label::createWithBMFont("fonts dir/test font.fnt", "AB\nA");
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getContentSize(), Size(19, 56));  // widest line: 12 - 2 + 9; two lines
    const auto& glyphs = label->placedGlyphs();
    ASSERT_EQ(glyphs.size(), 3u);
    // Bottom-left corners, y up: line top minus yoffset minus height.
    EXPECT_EQ(glyphs[0].origin, Vec2(1, 34));
    // The pen stands at 12 after "A", kerning takes 2 and the xoffset of -1 one more, giving x 9.
    // The first line's top is at 56, so y is 56 - 4 - 18 = 34. The "A" on the second line starts
    // again at x 1, with y 28 - 2 - 20 = 6.
    EXPECT_EQ(glyphs[1].origin, Vec2(9, 34));
    EXPECT_EQ(glyphs[2].origin, Vec2(1, 6));
    EXPECT_EQ(glyphs[1].size, Size(8, 18));
    EXPECT_EQ(glyphs[1].source, Rect(10, 0, 8, 18));
    // Adding the page again returns the same pointer, so the label draws with the cached texture
    // and not a second copy.
    EXPECT_EQ(glyphs[0].texture, eng::TextureCache::get().add("fonts dir/test page.png"));

    label->setString("A A");  // the space advances but draws nothing
    ASSERT_EQ(label->placedGlyphs().size(), 2u);
    EXPECT_EQ(label->placedGlyphs()[1].origin.x, 12 + 6 + 1);
    // The width is the sum of the advances, 12 + 6 + 12 = 30. The space between the letters also
    // means the A-B kerning pair never applies.
    EXPECT_EQ(label->getContentSize(), Size(30, 28));
    label->setString("");
    // An empty string has no size at all, not the height of one empty line.
    EXPECT_EQ(label->getContentSize(), Size());
    EXPECT_TRUE(missing.empty());
}

TEST_F(LabelTest, DrawsOneQuadPerGlyphWithColourAndOpacity) {
    Label* label = Label::createWithBMFont("fonts dir/test font.fnt", "AB");
    label->setPosition(100, 200);
    label->setColor({255, 0, 0});
    label->setOpacity(128);
    RecordingRenderer renderer;
    // The label is visited directly with an identity parent transform, so the recorded transforms
    // are its own position and anchor and nothing else.
    label->visit(renderer, eng::AffineTransform::identity());
    ASSERT_EQ(renderer.quads.size(), 2u);
    const eng::DrawQuad& a = renderer.quads[0];
    EXPECT_EQ(a.texture, label->placedGlyphs()[0].texture);
    EXPECT_EQ(a.source, Rect(0, 0, 10, 20));
    EXPECT_EQ(a.size, Size(10, 20));
    // Opacity arrives as the quad's alpha, and the red channel stays at 255 instead of being
    // scaled by it.
    EXPECT_EQ(a.color, (eng::Color4B{255, 0, 0, 128}));
    // Size 19 x 28 anchored at its middle: the box starts at (90.5, 186).
    EXPECT_EQ(a.transform.apply(Vec2()), Vec2(91.5f, 192));
    // "B" has origin (9, 6) in a one-line label, and the box starts at (90.5, 186), which gives
    // (99.5, 192).
    EXPECT_EQ(renderer.quads[1].transform.apply(Vec2()), Vec2(99.5f, 192));
}

TEST_F(LabelTest, MissingFontDrawsVisibleBoxesAndIsReportedOnce) {
    Label* a = Label::createWithBMFont("fonts/none.fnt", "AB C");
    Label* b = Label::createWithBMFont("fonts/none.fnt", "Score: 00");
    // Two labels ask for the same missing font, yet it is reported once, not once per label.
    EXPECT_EQ(reportsOf("fonts/none.fnt"), 1);
    ASSERT_EQ(a->placedGlyphs().size(), 3u);  // no box for the space
    // The text has nine characters, one of them a space, so eight boxes remain.
    EXPECT_EQ(b->placedGlyphs().size(), 8u);
    for (const auto& g : a->placedGlyphs()) {
        ASSERT_NE(g.texture, nullptr);
        EXPECT_TRUE(g.texture->isPlaceholder());
        EXPECT_GT(g.size.width, 0);
    }
    EXPECT_GT(a->getContentSize().width, 0);
    EXPECT_GT(a->getContentSize().height, 0);
    eng::TextureCache::get().clear();  // the label keeps its boxes' texture alive
    RecordingRenderer renderer;
    a->visit(renderer, eng::AffineTransform::identity());
    ASSERT_EQ(renderer.quads.size(), 3u);
    EXPECT_TRUE(renderer.quads[0].texture->isPlaceholder());
}

TEST_F(LabelTest, CharactersTheFontLacksAreLeftOutAndLoggedOnce) {
    Label* label = Label::createWithBMFont("fonts dir/test font.fnt", "AZ");
    // "Z" is now missing from two strings in turn. The log must still name it, as U+005A, a single
    // time.
    label->setString("ZA");
    EXPECT_EQ(label->placedGlyphs().size(), 1u);
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const std::string& l) { return l.find("U+005A") != l.npos; }),
              1);
    label->setString("A\xff");  // a broken UTF-8 byte is one missing character, not a crash
    EXPECT_EQ(label->placedGlyphs().size(), 1u);
}

TEST_F(LabelTest, EachGlyphDrawsFromItsOwnPageAndAKerningPairMovesOnlyTheSecondGlyph) {
    writePng("fonts dir/second page.png", 32, 32);
    const std::string twoPages =
        "common lineHeight=28 base=22 pages=2\n"
        "page id=0 file=\"test page.png\"\npage id=1 file=\"second page.png\"\n"
        "char id=65 x=0 y=0 width=10 height=20 xoffset=1 yoffset=2 xadvance=12 page=0\n"
        "char id=66 x=4 y=0 width=8 height=18 xoffset=-1 yoffset=4 xadvance=9 page=1\n";
    struct Pair {
        const char* line;
        float amount;
    };
    // The first entry has no kerning line and gives the unkerned layout that the others are
    // measured against.
    const std::array<Pair, 4> kPairs = {{
        {"", 0},
        {"kerning first=65 second=66 amount=-5\n", -5},
        {"kerning first=65 second=66 amount=7\n", 7},
        {"kerning first=66 second=65 amount=7\n", 0},  // the other order kerns "BA" only
    }};
    for (size_t i = 0; i < kPairs.size(); ++i) {
        SCOPED_TRACE(kPairs[i].line);
        // Each case gets its own file name, so a font already loaded for an earlier case cannot
        // stand in for this one.
        const std::string file = "fonts dir/pair " + std::to_string(i) + ".fnt";
        write(file, twoPages + kPairs[i].line);
        Label* label = Label::createWithBMFont(file, "AB");
        const auto& glyphs = label->placedGlyphs();
        ASSERT_EQ(glyphs.size(), 2u);
        EXPECT_EQ(glyphs[0].texture->name(), "fonts dir/test page.png");
        EXPECT_EQ(glyphs[1].texture->name(), "fonts dir/second page.png");
        EXPECT_EQ(glyphs[1].source, Rect(4, 0, 8, 18));
        // The first glyph stays at x 1 in every case, as kerning moves only what follows it.
        EXPECT_EQ(glyphs[0].origin, Vec2(1, 6));
        // With an amount of -5, "B" starts at 12 - 5 - 1 = 6 and the label is 16 wide. With 7 it
        // starts at 18 and the label is 28 wide.
        EXPECT_EQ(glyphs[1].origin, Vec2(12 + kPairs[i].amount - 1, 6));
        EXPECT_EQ(label->getContentSize(), Size(12 + kPairs[i].amount + 9, 28));
    }
    EXPECT_TRUE(missing.empty());
}

}  // namespace
