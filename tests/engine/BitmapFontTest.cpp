#include "engine/resources/BitmapFont.h"

#include <array>

#include "tests/engine/ResourceFixture.h"

namespace {

using eng::BitmapFont;
using eng::Rect;
using plumbrix_test::ResourceFixture;

const std::string kHeader =
    "info face=\"Placeholder Sans\" size=24 bold=0 italic=0 charset=\"\" unicode=1 "
    "padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=28 base=22 scaleW=64 scaleH=32 pages=1 packed=0\n"
    "page id=0 file=\"my page.png\"\n";
const std::string kChars =
    "chars count=2\n"
    "char id=65   x=0     y=0     width=10    height=20    xoffset=1     yoffset=2     "
    "xadvance=12    page=0  chnl=15\n"
    "char id=66 x=10 y=0 width=8 height=18 xoffset=-1 yoffset=4 xadvance=9 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=66 amount=-2\n";

class BitmapFontTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        writePng("font dir/my page.png", 64, 32);
    }
};

TEST_F(BitmapFontTest, ParsesGlyphsKerningAndPagesBesideTheFont) {
    write("font dir/my font.fnt", kHeader + kChars);
    BitmapFont* font = BitmapFont::load("font dir/my font.fnt");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->lineHeight(), 28);
    EXPECT_EQ(font->base(), 22);
    const BitmapFont::Glyph* a = font->glyph(U'A');
    const BitmapFont::Glyph* b = font->glyph(U'B');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->rect, Rect(0, 0, 10, 20));
    EXPECT_EQ(a->xOffset, 1);
    EXPECT_EQ(a->yOffset, 2);
    EXPECT_EQ(a->xAdvance, 12);
    EXPECT_EQ(b->xOffset, -1);
    EXPECT_EQ(font->glyph(U'C'), nullptr);
    EXPECT_EQ(font->kerning(U'A', U'B'), -2);
    EXPECT_EQ(font->kerning(U'B', U'A'), 0);
    ASSERT_NE(font->page(0), nullptr);
    EXPECT_EQ(font->page(0)->name(), "font dir/my page.png");
    EXPECT_FALSE(font->page(0)->isPlaceholder());
    EXPECT_EQ(font->page(1), nullptr);
    EXPECT_EQ(BitmapFont::load("font dir/my font.fnt"), font);  // cached
    EXPECT_TRUE(missing.empty());
}

TEST_F(BitmapFontTest, WindowsLineEndsAndBlankLinesAreFine) {
    std::string text = kHeader + "\n" + kChars;
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    eng::RefPtr<BitmapFont> font = BitmapFont::parse("font dir/crlf.fnt", crlf);
    ASSERT_TRUE(font);
    EXPECT_NE(font->glyph(U'B'), nullptr);
}

struct BadFont {
    const char* what;
    std::string text;
    const char* where;  // the line the message names
};

TEST_F(BitmapFontTest, MalformedFontsAreRefusedNamingFileAndLine) {
    const std::string page = "page id=0 file=\"my page.png\"\n";
    const std::string common = "common lineHeight=28 base=22\n";
    const std::array<BadFont, 11> kBad = {{
        {"unterminated quote", "info face=\"Sans size=24\n" + common + page, "line 1"},
        {"no equals", common + "page id=0 file\n", "line 2"},
        {"not a number", common + page + "char id=65 x=zero y=0 width=1 height=1 xadvance=1\n",
         "line 3"},
        {"char without width", common + page + "char id=65 x=0 y=0 height=1 xadvance=1\n",
         "line 3"},
        {"unknown line", common + page + "glyph id=65\n", "line 3"},
        {"no common", page + "char id=65 x=0 y=0 width=1 height=1 xadvance=1\n", "common"},
        {"zero line height", "common lineHeight=0 base=0\n" + page, "line 1"},
        {"page gap", common + "page id=1 file=\"my page.png\"\n", "pages"},
        {"glyph page missing",
         common + page + "char id=65 x=0 y=0 width=1 height=1 xadvance=1 page=3\n", "line 3"},
        {"glyph outside page",
         common + page + "\nchar id=65 x=60 y=0 width=10 height=1 xadvance=1\n", "line 4"},
        {"bad kerning", common + page + "kerning first=-1 second=66 amount=1\n", "line 3"},
    }};
    for (const BadFont& bad : kBad) {
        SCOPED_TRACE(bad.what);
        const std::string file = std::string("font dir/") + bad.what + ".fnt";
        logLines.clear();
        EXPECT_EQ(BitmapFont::parse(file, bad.text), nullptr);
        EXPECT_TRUE(logged({file, bad.where}));
        write(file, bad.text);
        EXPECT_EQ(BitmapFont::load(file), nullptr);
        EXPECT_EQ(BitmapFont::load(file), nullptr);
        EXPECT_EQ(reportsOf(file), 1);
    }
}

TEST_F(BitmapFontTest, MissingFontIsReportedOnceAndAMissingPageDrawsThePlaceholder) {
    EXPECT_EQ(BitmapFont::load("fonts/none.fnt"), nullptr);
    EXPECT_EQ(BitmapFont::load("fonts/none.fnt"), nullptr);
    EXPECT_EQ(reportsOf("fonts/none.fnt"), 1);

    write("fonts/no page.fnt",
          "common lineHeight=20 base=16\npage id=0 file=\"gone.png\"\n"
          "char id=65 x=0 y=0 width=100 height=100 xadvance=12\n");
    BitmapFont* font = BitmapFont::load("fonts/no page.fnt");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->page(0)->isPlaceholder());
    EXPECT_EQ(reportsOf("fonts/gone.png"), 1);
}

}  // namespace
