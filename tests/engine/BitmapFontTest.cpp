/*
 * Feeds small bitmap fonts, written as text, XML and binary, to the loader and checks what it
 * reads, what it refuses and what it logs. The first tests use hand-written text fonts. The later
 * ones describe one font as plain rows and pass it through three writers, so the results and the
 * label quads can be compared across forms. Damaged fonts come from those same writers with one
 * thing changed or with the bytes cut. Pages are written as PNG files before a font is parsed,
 * because glyph rectangles are checked against the real page size.
 */
#include "engine/resources/BitmapFont.h"

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>

#include "engine/scene/Label.h"
#include "tests/engine/ResourceFixture.h"

namespace {

using eng::BitmapFont;
using eng::Rect;
using plumbrix_test::ResourceFixture;

// The face and the page name hold spaces inside quotes and charset is an empty quoted value, so
// splitting a line at spaces alone would break these lines.
const std::string kHeader =
    "info face=\"Placeholder Sans\" size=24 bold=0 italic=0 charset=\"\" unicode=1 "
    "padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=28 base=22 scaleW=64 scaleH=32 pages=1 packed=0\n"
    "page id=0 file=\"my page.png\"\n";
// The first char line pads its fields with runs of spaces and the second uses single ones, and
// both must parse alike. The negative xoffset and amount check that signs are kept.
const std::string kChars =
    "chars count=2\n"
    "char id=65   x=0     y=0     width=10    height=20    xoffset=1     yoffset=2     "
    "xadvance=12    page=0  chnl=15\n"
    "char id=66 x=10 y=0 width=8 height=18 xoffset=-1 yoffset=4 xadvance=9 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=66 amount=-2\n";

class BitmapFontTest : public ResourceFixture {
protected:
    // The page is 64 by 32, as scaleW and scaleH in kHeader say. The "glyph outside page" case
    // depends on this width too.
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
    // Kerning belongs to an ordered pair: A then B is -2, while B then A is not listed and so
    // gives 0.
    EXPECT_EQ(font->kerning(U'B', U'A'), 0);
    ASSERT_NE(font->page(0), nullptr);
    // The file names the page as "my page.png"; the folder of the font is put in front of it.
    EXPECT_EQ(font->page(0)->name(), "font dir/my page.png");
    EXPECT_FALSE(font->page(0)->isPlaceholder());
    EXPECT_EQ(font->page(1), nullptr);
    EXPECT_EQ(BitmapFont::load("font dir/my font.fnt"), font);  // cached
    EXPECT_TRUE(missing.empty());
}

TEST_F(BitmapFontTest, WindowsLineEndsAndBlankLinesAreFine) {
    std::string text = kHeader + "\n" + kChars;
    std::string crlf;
    // Turns each line feed into a carriage return and line feed. The "\n" added above becomes a
    // line holding a lone "\r", which must still count as blank.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    eng::RefPtr<BitmapFont> font = BitmapFont::parse("font dir/crlf.fnt", crlf);
    ASSERT_TRUE(font);
    EXPECT_NE(font->glyph(U'B'), nullptr);
}

// One refused font. The text in what also becomes the file name, so it must differ between rows,
// or the reports of two cases would be counted together.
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
        // Without this, a message left by an earlier case could satisfy the check below.
        logLines.clear();
        EXPECT_EQ(BitmapFont::parse(file, bad.text), nullptr);
        EXPECT_TRUE(logged({file, bad.where}));
        write(file, bad.text);
        EXPECT_EQ(BitmapFont::load(file), nullptr);
        // The second load repeats the failure on purpose: it must return null again without adding
        // a report.
        EXPECT_EQ(BitmapFont::load(file), nullptr);
        EXPECT_EQ(reportsOf(file), 1);
    }
}

TEST_F(BitmapFontTest, MissingFontIsReportedOnceAndAMissingPageDrawsThePlaceholder) {
    EXPECT_EQ(BitmapFont::load("fonts/none.fnt"), nullptr);
    EXPECT_EQ(BitmapFont::load("fonts/none.fnt"), nullptr);
    EXPECT_EQ(reportsOf("fonts/none.fnt"), 1);

    // The glyph is 100 by 100 and its page file does not exist. The font must still load, so the
    // size check that refuses a glyph beyond a real page must not refuse one on a placeholder.
    write("fonts/no page.fnt",
          "common lineHeight=20 base=16\npage id=0 file=\"gone.png\"\n"
          "char id=65 x=0 y=0 width=100 height=100 xadvance=12\n");
    BitmapFont* font = BitmapFont::load("fonts/no page.fnt");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->page(0)->isPlaceholder());
    // The report carries the resolved path, "fonts/gone.png", not the bare name from the page
    // line.
    EXPECT_EQ(reportsOf("fonts/gone.png"), 1);
}

// ---- One font, written in each of the three forms a font generator may choose ----

struct GlyphRow {
    // The fields stand in the order of the binary char record, which keeps the rows and
    // binaryBlocks easy to compare. page is a plain int, so a test can point a glyph at a page
    // that does not exist.
    uint32_t id;
    int x, y, width, height, xoffset, yoffset, xadvance, page;
};
// An ordered pair, as in the file; swapping first and second makes a different pair.
struct PairRow {
    uint32_t first, second;
    int amount;
};

// The defaults are a valid font, and fault cases start from them and change one thing. A and B
// share the same corner on different pages, so mixing up the pages shows in the quads. The second
// page lies in a subfolder, and the space has no area but still advances by 6.
struct TestFont {
    int lineHeight = 28, base = 22, scaleW = 64, scaleH = 32;
    std::vector<std::string> pages = {"page a.png", "more/page b.png"};
    std::vector<GlyphRow> glyphs = {
        {'A', 0, 0, 10, 20, 1, 2, 12, 0},
        {'B', 0, 0, 8, 18, -1, 4, 9, 1},
        {'C', 12, 0, 9, 20, 0, 2, 10, 0},
        {' ', 0, 0, 0, 0, 0, 0, 6, 0},
    };
    std::vector<PairRow> kerning = {{'A', 'B', -3}, {'B', 'C', 2}};
    // What the file claims; unset: the true numbers.
    std::optional<uint64_t> pageCount, charCount;
    // The text and XML writers print this as 0 or 1, while the binary one sets the top bit of a
    // flag byte. The binary fault list expects a font with this set to be refused.
    bool packed = false;

    // The writers call these two for the counts they state but loop over the real vectors, so a
    // claim can disagree with the content. The binary form uses only the page count, since its
    // chars block has a byte length instead of a number of glyphs.
    uint64_t pagesClaimed() const { return pageCount.value_or(pages.size()); }
    uint64_t charsClaimed() const { return charCount.value_or(glyphs.size()); }
};

// Writes one record per line, with uneven gaps between fields so that a reader has to accept runs
// of spaces.
std::string textForm(const TestFont& f) {
    std::ostringstream t;
    t << "info face=\"Test Sans\" size=24 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 "
         "smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n"
      << "common lineHeight=" << f.lineHeight << " base=" << f.base << " scaleW=" << f.scaleW
      << " scaleH=" << f.scaleH << " pages=" << f.pagesClaimed() << " packed=" << f.packed << "\n";
    for (size_t i = 0; i < f.pages.size(); ++i) {
        t << "page id=" << i << " file=\"" << f.pages[i] << "\"\n";
    }
    t << "chars count=" << f.charsClaimed() << "\n";
    for (const GlyphRow& g : f.glyphs) {
        t << "char id=" << g.id << "   x=" << g.x << "   y=" << g.y << "   width=" << g.width
          << "   height=" << g.height << "   xoffset=" << g.xoffset << "   yoffset=" << g.yoffset
          << "   xadvance=" << g.xadvance << "   page=" << g.page << "  chnl=15\n";
    }
    t << "kernings count=" << f.kerning.size() << "\n";
    for (const PairRow& k : f.kerning) {
        t << "kerning first=" << k.first << "  second=" << k.second << "  amount=" << k.amount
          << "\n";
    }
    return t.str();
}

std::string xmlForm(const TestFont& f) {
    std::ostringstream t;
    t << "<?xml version=\"1.0\"?>\n<font>\n"
      << "  <info face=\"Test Sans\" size=\"24\" bold=\"0\" italic=\"0\" charset=\"\" "
         "unicode=\"1\" stretchH=\"100\" smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" "
         "spacing=\"1,1\" outline=\"0\"/>\n"
      << "  <common lineHeight=\"" << f.lineHeight << "\" base=\"" << f.base << "\" scaleW=\""
      << f.scaleW << "\" scaleH=\"" << f.scaleH << "\" pages=\"" << f.pagesClaimed()
      << "\" packed=\"" << f.packed << "\"/>\n  <pages>\n";
    for (size_t i = 0; i < f.pages.size(); ++i) {
        t << "    <page id=\"" << i << "\" file=\"" << f.pages[i] << "\" />\n";
    }
    t << "  </pages>\n  <chars count=\"" << f.charsClaimed() << "\">\n";
    for (const GlyphRow& g : f.glyphs) {
        t << "    <char id=\"" << g.id << "\" x=\"" << g.x << "\" y=\"" << g.y << "\" width=\""
          << g.width << "\" height=\"" << g.height << "\" xoffset=\"" << g.xoffset
          << "\" yoffset=\"" << g.yoffset << "\" xadvance=\"" << g.xadvance << "\" page=\""
          << g.page << "\" chnl=\"15\" />\n";
    }
    t << "  </chars>\n  <kernings count=\"" << f.kerning.size() << "\">\n";
    for (const PairRow& k : f.kerning) {
        t << "    <kerning first=\"" << k.first << "\" second=\"" << k.second << "\" amount=\""
          << k.amount << "\" />\n";
    }
    t << "  </kernings>\n</font>\n";
    return t.str();
}

// The binary form: "BMF", version 3, then blocks of a type byte, a 32-bit length and the bytes.
struct Block {
    uint8_t type;
    std::string bytes;
    std::optional<uint32_t> length = {};  ///< what the header claims; unset: the true length
};
// These are positions in the vector from binaryBlocks, not the type bytes in the file, which are
// one higher: kCharsBlock is 3 but its type is 4.
enum BlockIndex : size_t { kInfoBlock, kCommonBlock, kPagesBlock, kCharsBlock, kKerningBlock };

// Appends the low bytes of the value, lowest first. 28 in two bytes becomes 1C 00. A negative
// value goes through uint64_t and keeps its two's complement bits, so -3 becomes FD FF.
void put(std::string& out, int64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out += char((uint64_t(value) >> (8 * k)) & 0xFF);
}

// Builds the block contents without headers. For the default font they take 24, 15, 27, 80 and 20
// bytes, and the offsets and sizes expected in the fault list follow from these. In the info loop
// the value 100 is what selects a two-byte field, which works because only stretchH holds 100;
// giving another field that value would shift the rest of the block.
std::vector<Block> binaryBlocks(const TestFont& f) {
    std::string info, common, pages, chars, kerning;
    put(info, 24, 2);    // font size
    put(info, 0x02, 1);  // unicode
    // charset, stretchH, aa, padding, spacing, outline
    for (int v : {0, 100, 1, 0, 0, 0, 0, 1, 1, 0}) put(info, v, v == 100 ? 2 : 1);
    info += std::string("Test Sans") + '\0';
    for (int v : {f.lineHeight, f.base, f.scaleW, f.scaleH}) put(common, v, 2);
    put(common, int64_t(f.pagesClaimed()), 2);
    put(common, f.packed ? 0x80 : 0, 1);
    put(common, 0, 4);  // channel contents
    // A zero byte ends each name and nothing else separates them, so dropping the last byte of the
    // block leaves the second name without an end.
    for (const std::string& page : f.pages) pages += page + '\0';
    // A record is 4 + 7 * 2 + 1 + 1 = 20 bytes, so four glyphs make 80.
    for (const GlyphRow& g : f.glyphs) {
        put(chars, g.id, 4);
        for (int v : {g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance}) {
            put(chars, v, 2);
        }
        put(chars, g.page, 1);
        put(chars, 15, 1);
    }
    for (const PairRow& k : f.kerning) {
        put(kerning, k.first, 4);
        put(kerning, k.second, 4);
        put(kerning, k.amount, 2);
    }
    // The order must match BlockIndex, because the fault cases pick a block by that index.
    return {{1, info}, {2, common}, {3, pages}, {4, chars}, {5, kerning}};
}

// Joins the blocks behind the four opening bytes. A set length replaces only the number in the
// header; the bytes that follow stay as they are, which is how a header comes to lie about its
// block.
std::string binaryForm(const std::vector<Block>& blocks) {
    std::string out = "BMF\x03";
    for (const Block& b : blocks) {
        put(out, b.type, 1);
        put(out, b.length.value_or(uint32_t(b.bytes.size())), 4);
        out += b.bytes;
    }
    return out;
}

std::string binaryForm(const TestFont& f) {
    return binaryForm(binaryBlocks(f));
}

// Where block `index` starts in the file.
size_t offsetOf(const std::vector<Block>& blocks, size_t index) {
    // Starts after the four opening bytes and adds a 5-byte header plus the contents for each
    // block before the index. For the default font the chars block starts at 4 + 29 + 20 + 32 =
    // 85. Real sizes are used, not claimed ones.
    size_t at = 4;
    for (size_t i = 0; i < index; ++i) at += 5 + blocks[i].bytes.size();
    return at;
}

struct Form {
    const char* name;
    const char* file;  // the names mislead on purpose: the content tells the form
    std::string (*write)(const TestFont&);
};
// Each form has its own folder, so the three fonts resolve their pages to different paths, and
// drawLabel has to strip the folder before they can be compared.
const std::array<Form, 3> kForms = {{
    {"text", "text form/font.xml", textForm},
    {"XML", "xml form/font.bin", xmlForm},
    {"binary", "binary form/font.txt", binaryForm},
}};

std::string folderOf(const std::string& file) {
    // Keeps the slash: "text form/font.xml" gives "text form/". For a name without a slash, npos +
    // 1 wraps to 0 and the result is empty.
    return file.substr(0, file.rfind('/') + 1);
}

// What one quad shows, with the page named relative to the font's folder.
struct Seen {
    std::string page;
    Rect source;
    eng::Size size;
    eng::AffineTransform transform;
    // Compares the fields exactly, floats included. That holds across forms because the same
    // numbers go through the same layout steps.
    bool operator==(const Seen&) const = default;
};

class BitmapFontFormsTest : public ResourceFixture {
protected:
    void writePages(const std::string& folder) {
        writePng(folder + "page a.png", 64, 32);
        writePng(folder + "more/page b.png", 64, 32);
    }
    // Draws a label into a recorder and returns its quads in drawing order. The position and the
    // root transform are fixed, so two results differ only if the fonts do.
    std::vector<Seen> drawLabel(const std::string& file, const std::string& text) {
        eng::Label* label = eng::Label::createWithBMFont(file, text);
        label->setPosition(100, 200);
        plumbrix_test::RecordingRenderer renderer;
        label->visit(renderer, eng::AffineTransform::identity());
        std::vector<Seen> seen;
        for (const eng::DrawQuad& q : renderer.quads) {
            std::string page = q.texture ? q.texture->name() : "";
            // Removes the folder only where the name starts with it, so a texture from elsewhere
            // keeps its full name and shows up as a difference.
            if (page.starts_with(folderOf(file))) page.erase(0, folderOf(file).size());
            seen.push_back({page, q.source, q.size, q.transform});
        }
        return seen;
    }
};

TEST_F(BitmapFontFormsTest, EveryFormReadsTheSameFontAndLabelsDrawTheSameQuads) {
    const TestFont kFont;
    std::vector<std::vector<Seen>> drawn;
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::string folder = folderOf(form.file);
        writePages(folder);
        write(form.file, form.write(kFont));
        BitmapFont* font = BitmapFont::load(form.file);
        // An assertion stops the test here, since the checks below would use a null font.
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->lineHeight(), 28);
        EXPECT_EQ(font->base(), 22);
        ASSERT_EQ(font->pageCount(), 2);
        EXPECT_EQ(font->page(1)->name(), folder + "more/page b.png");
        for (const GlyphRow& row : kFont.glyphs) {
            const BitmapFont::Glyph* g = font->glyph(row.id);
            ASSERT_NE(g, nullptr) << row.id;
            EXPECT_EQ(g->rect, Rect(row.x, row.y, row.width, row.height));
            EXPECT_EQ(g->xOffset, row.xoffset);
            EXPECT_EQ(g->yOffset, row.yoffset);
            EXPECT_EQ(g->xAdvance, row.xadvance);
            EXPECT_EQ(g->page, row.page);
            EXPECT_EQ(g->channel, 15);
        }
        for (const PairRow& k : kFont.kerning)
            EXPECT_EQ(font->kerning(k.first, k.second), k.amount);
        EXPECT_EQ(font->kerning('B', 'A'), 0);
        // The text covers both pages, both kerning pairs, a space and a line break.
        drawn.push_back(drawLabel(form.file, "ABC B\nCA"));
    }
    EXPECT_TRUE(missing.empty());
    // Six quads for A, B, C, B, C and A. The assertion also guards the indexes used below.
    ASSERT_EQ(drawn[0].size(), 6u);  // the space draws nothing
    EXPECT_EQ(drawn[0][1].page, "more/page b.png");
    EXPECT_EQ(drawn[0][0].page, "page a.png");
    EXPECT_EQ(drawn[1], drawn[0]);
    EXPECT_EQ(drawn[2], drawn[0]);

    // Some tools open the XML with a byte order mark or a comment instead of the declaration.
    std::string xml = xmlForm(kFont);
    // Replaces the declaration with the three bytes of a UTF-8 byte order mark and a comment,
    // keeping everything from the root element on. The reader therefore cannot rely on the file
    // starting with "<?xml".
    xml = "\xEF\xBB\xBF<!-- written by a tool -->\n" + xml.substr(xml.find("<font>"));
    write("xml form/commented.fnt", xml);
    EXPECT_EQ(drawLabel("xml form/commented.fnt", "ABC B\nCA"), drawn[0]);
    EXPECT_TRUE(missing.empty());
}

// Counts and lengths in these cases come near 2^32: a reader that sized memory by one would
// fail to allocate, so passing shows the memory is bounded by the bytes present.
struct Fault {
    // One damaged font: what names the case and its file, bytes builds the content when the case
    // runs, and says is a piece of the message that must be logged. The name must be unique and
    // hold no slash, so that the file lands beside the pages in "bad/".
    const char* what;
    std::function<std::string()> bytes;
    const char* says;
};

TestFont changed(const std::function<void(TestFont&)>& change) {
    TestFont f;
    change(f);
    return f;
}

// Changes the blocks after they are built but before their headers are written. Editing bytes
// alone keeps the header truthful, as in the 81-byte chars block; setting length makes it disagree
// with the content.
std::string binaryWith(const std::function<void(std::vector<Block>&)>& change) {
    std::vector<Block> blocks = binaryBlocks(TestFont{});
    change(blocks);
    return binaryForm(blocks);
}

// The standard fixes the sequence of mt19937 for a given seed, so the same garbage is made on each
// run and a failure can be repeated.
std::string randomBytes(unsigned seed, size_t count) {
    std::mt19937 random(seed);
    std::string out;
    for (size_t i = 0; i < count; ++i) out += char(random() & 0xFF);
    return out;
}

const std::vector<Fault>& faults() {
    // The three fonts are static so that the lambdas below can use them without a capture. Here
    // the file claims one page but still lists two, which puts id 1 out of range.
    static const auto onePage = changed([](TestFont& f) { f.pageCount = 1; });
    // glyphs[1] is B, hence U+0042 in the expected messages.
    static const auto lostPage = changed([](TestFont& f) { f.glyphs[1].page = 5; });
    static const auto manyChars = changed([](TestFont& f) { f.charCount = 4000000000u; });
    static const std::vector<Fault> kFaults = {
        {"page id out of range, text", [] { return textForm(onePage); },
         "page id 1 is out of range"},
        {"page id out of range, XML", [] { return xmlForm(onePage); }, "page id 1 is out of range"},
        {"page id out of range, binary", [] { return binaryForm(onePage); },
         "page id 1 is out of range"},
        {"glyph on a missing page, text", [] { return textForm(lostPage); },
         "U+0042 is on page 5, which does not exist"},
        {"glyph on a missing page, XML", [] { return xmlForm(lostPage); },
         "U+0042 is on page 5, which does not exist"},
        {"glyph on a missing page, binary", [] { return binaryForm(lostPage); },
         "U+0042 is on page 5, which does not exist"},
        {"chars count beyond the file, text", [] { return textForm(manyChars); },
         "chars count=4000000000 but the file holds 4"},
        {"chars count beyond the file, XML", [] { return xmlForm(manyChars); },
         "chars count=4000000000 but the file holds 4"},
        {"page count beyond the file, binary",
         [] { return binaryForm(changed([](TestFont& f) { f.pageCount = 65535; })); },
         "says 65535 pages but the file holds 2"},
        {"cut inside the chars block",
         [] {
             // Keeps the chars header and 30 of its 80 bytes. The message gives byte 85, where the
             // block header starts, not the place of the cut.
             auto blocks = binaryBlocks(TestFont{});
             return binaryForm(blocks).substr(0, offsetOf(blocks, kCharsBlock) + 5 + 30);
         },
         "byte 85: the chars block says 80 bytes but only 30 are left"},
        {"block length beyond the file",
         [] { return binaryWith([](auto& b) { b[kCharsBlock].length = 0x7FFFFFF0u; }); },
         "the chars block says 2147483632 bytes but only 105 are left"},
        {"block length of all ones",
         [] { return binaryWith([](auto& b) { b[kPagesBlock].length = 0xFFFFFFFFu; }); },
         "the pages block says 4294967295 bytes"},
        {"cut inside a block header", [] { return binaryForm(TestFont{}) + "\x05\x0a"; },
         "cut inside a block header (2 of 5 bytes)"},
        {"chars block not whole records",
         [] { return binaryWith([](auto& b) { b[kCharsBlock].bytes += '\0'; }); },
         "81 bytes, not a whole number of 20-byte records"},
        {"common block too short",
         [] { return binaryWith([](auto& b) { b[kCommonBlock].bytes.resize(10); }); },
         "the common block has 10 bytes, fewer than 15"},
        {"binary version 2",
         [] {
             std::string bytes = binaryForm(TestFont{});
             // Byte 3 follows the letters "BMF" and holds the version.
             bytes[3] = 2;
             return bytes;
         },
         "binary font, version 2 is not read"},
        {"unknown block type",
         [] { return binaryWith([](auto& b) { b[kKerningBlock].type = 9; }); },
         "unknown block type 9"},
        {"page name without its end",
         [] { return binaryWith([](auto& b) { b[kPagesBlock].bytes.pop_back(); }); },
         "page name has no end"},
        {"packed font, binary",
         [] { return binaryForm(changed([](TestFont& f) { f.packed = true; })); }, "packed"},
        {"XML cut short",
         [] {
             std::string xml = xmlForm(TestFont{});
             return xml.substr(0, xml.size() / 2);
         },
         "XML font, not valid XML"},
        {"XML of another kind",
         [] { return std::string("<?xml version=\"1.0\"?>\n<plist><dict/></plist>\n"); },
         "the root element is not <font>"},
        {"XML element out of place",
         [] {
             std::string xml = xmlForm(TestFont{});
             return xml.replace(xml.find("  </chars>"), 0, "<glyph id=\"1\"/>\n");
         },
         "line 14: unexpected <glyph> in <chars>"},
        {"garbage", [] { return randomBytes(7, 600); }, "text font, line 1"},
        {"garbage after a binary header", [] { return "BMF\x03" + randomBytes(8, 600); },
         "binary font, byte 4"},
    };
    return kFaults;
}

TEST_F(BitmapFontFormsTest, EachFaultIsOneReportNamingTheFileAndTheLabelDrawsTheStandIn) {
    writePages("bad/");
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.what);
        const std::string file = std::string("bad/") + fault.what + ".fnt";
        logLines.clear();
        write(file, fault.bytes());
        EXPECT_EQ(BitmapFont::load(file), nullptr);
        EXPECT_EQ(BitmapFont::load(file), nullptr);
        EXPECT_EQ(reportsOf(file), 1);
        // Two loads, one line in the log. This is checked before the label is made, so it covers
        // the loads alone.
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_TRUE(logged({file, fault.says})) << logLines[0];
        // A line break inside the message would make one report look like two.
        EXPECT_EQ(logLines[0].find('\n'), std::string::npos);

        // A label on a refused font must still place a glyph for each of the two letters, with the
        // placeholder texture.
        eng::Label* label = eng::Label::createWithBMFont(file, "AB");
        ASSERT_EQ(label->placedGlyphs().size(), 2u);
        for (const auto& g : label->placedGlyphs()) EXPECT_TRUE(g.texture->isPlaceholder());
    }
    // None of the refused fonts may stay in the cache, even though a second load adds no report.
    EXPECT_EQ(BitmapFont::cacheSize(), 0u);
}

// Only a cut between blocks can leave a whole font: the chars and kerning blocks may be absent.
TEST_F(BitmapFontFormsTest, AFontCutAtAnyByteIsRefusedUnlessWhatIsLeftIsWhole) {
    writePages("cut/");
    const std::vector<Block> blocks = binaryBlocks(TestFont{});
    const std::string binary = binaryForm(blocks);
    const std::string xml = xmlForm(TestFont{});
    // 7 is the length of "</font>". Only a line feed follows it, so a cut just before or just
    // after that line feed leaves a whole document.
    const size_t xmlEnd = xml.rfind("</font>") + 7;
    struct Cuts {
        // A reference to one of the strings above, which outlive the array.
        const std::string& bytes;
        std::function<bool(size_t)> whole;
    };
    const Cuts kCuts[] = {
        {binary,
         [&](size_t cut) {
             // For this font the whole cuts are at 85, 170 and 195 bytes. A cut before the pages
             // block falls on a block boundary too but is refused, as the common block has
             // promised two pages.
             return cut == offsetOf(blocks, kCharsBlock) ||
                    cut == offsetOf(blocks, kKerningBlock) || cut == binary.size();
         }},
        {xml, [&](size_t cut) { return cut >= xmlEnd; }},
    };
    for (const Cuts& c : kCuts) {
        // Runs from the empty input up to and including the full file, so both ends are tried.
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            logLines.clear();
            eng::RefPtr<BitmapFont> font =
                BitmapFont::parse("cut/font.fnt", c.bytes.substr(0, cut));
            ASSERT_EQ(font != nullptr, c.whole(cut)) << "cut at " << cut;
            // A refused cut logs exactly one line, and an accepted one logs nothing.
            ASSERT_EQ(logLines.size(), font ? 0u : 1u) << "cut at " << cut;
        }
    }
    EXPECT_TRUE(missing.empty());
}

}  // namespace
