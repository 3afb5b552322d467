/*
 * Turns a label's UTF-8 text into positioned quads and draws them. Creation and each change of
 * text run layout(), which decodes the string, splits it into lines and fills placed_ with one
 * entry per visible glyph, in the label's own space with y growing upwards. Without a font,
 * layoutPlaceholder() fills the same list with boxes, so draw() need not know which path ran. Both
 * paths also set the content size, so font_ and text_ must be set before layout() runs.
 */
#include "engine/scene/Label.h"

#include <algorithm>
#include <set>
#include <utility>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/Texture.h"

namespace eng {
namespace {

// Without its font a label shows one box per character, so the missing text is plain to see.
constexpr Size kBoxSize{16, 24};
constexpr float kBoxAdvance = 20;
// A 24-high box in a 30-high line leaves 3 above and 3 below; the advance of 20 leaves 4 between
// boxes 16 wide.
constexpr float kBoxLineHeight = 30;

constexpr char32_t kReplacement = 0xFFFD;

// Bytes in the UTF-8 sequence that starts with `lead`; 0 for a byte that cannot start one.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 0;
}

// Decodes UTF-8; each byte of a malformed sequence gives one replacement character.
std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t length = sequenceLength(lead);
        bool ok = length > 0 && i + length <= text.size();
        // The shift keeps just the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. E2 82 AC starts as 2, becomes 130 and ends as 0x20AC.
        char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; ok && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3Fu);
        }
        out.push_back(ok ? c : kReplacement);
        // Stepping one byte after a failure lets decoding pick up at the next valid lead: E2 82 41
        // gives two replacements, then 'A'.
        i += ok ? length : 1;
    }
    return out;
}

std::vector<std::vector<char32_t>> splitLines(const std::string& text) {
    // Starting with one line means there is always a row, and "a\n" gives two, the second empty
    // but still counted in the height.
    std::vector<std::vector<char32_t>> lines(1);
    for (char32_t c : decodeUtf8(text)) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    return lines;
}

void reportMissingGlyph(const std::string& fontFile, char32_t c) {
    // Kept across calls and labels, since layout() meets the same missing glyph again at every
    // change of text.
    static std::set<std::pair<std::string, char32_t>> reported;
    if (!reported.emplace(fontFile, c).second) return;
    logError("bitmap font '%s' has no glyph for U+%04X; it is left out", fontFile.c_str(),
             unsigned(c));
}

}  // namespace

Label* Label::createWithBMFont(const std::string& fontFile, const std::string& text) {
    ENG_ASSERT(!fontFile.empty(), "a label names its font file");
    auto* label = new Label();
    label->fontFile_ = fontFile;
    label->font_ = BitmapFont::load(fontFile);  // reports a missing or broken font once
    label->text_ = text;
    label->layout();
    label->autorelease();
    return label;
}

Label::Label() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Label::~Label() = default;

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    layout();
}

void Label::layout() {
    placed_.clear();
    if (!font_) return layoutPlaceholder();
    if (text_.empty()) return Node::setContentSize(Size());
    auto lines = splitLines(text_);
    const float lineHeight = font_->lineHeight();
    const float height = lineHeight * float(lines.size());
    float width = 0;
    for (size_t row = 0; row < lines.size(); ++row) {
        // Row 0 is the highest: three lines of 30 have their tops at 90, 60 and 30.
        const float top = height - lineHeight * float(row);
        float pen = 0;
        char32_t previous = 0;
        for (char32_t c : lines[row]) {
            if (previous) pen += font_->kerning(previous, c);
            previous = c;
            const BitmapFont::Glyph* g = font_->glyph(c);
            if (!g) {
                reportMissingGlyph(fontFile_, c);
                // A missing glyph moves the pen by no advance, yet it stays `previous` for the
                // next kerning lookup.
                continue;
            }
            const Size size = g->rect.size;
            // A glyph with an empty rect, as a space may have, gets no quad but still advances the
            // pen below.
            if (size.width > 0 && size.height > 0) {
                // yOffset runs down from the line's top, while the origin is the glyph's lower
                // left corner: top 60, offset 5 and height 20 give y 35.
                Vec2 origin(pen + g->xOffset, top - g->yOffset - size.height);
                placed_.push_back({origin, size, g->rect, font_->page(g->page)});
            }
            pen += g->xAdvance;
        }
        width = std::max(width, pen);
    }
    Node::setContentSize(Size(width, height));
}

void Label::layoutPlaceholder() {
    if (text_.empty()) return Node::setContentSize(Size());
    auto lines = splitLines(text_);
    box_ = TextureCache::get().placeholder();
    Texture* box = box_.get();
    const float height = kBoxLineHeight * float(lines.size());
    float width = 0;
    for (size_t row = 0; row < lines.size(); ++row) {
        const float bottom = height - kBoxLineHeight * float(row + 1);
        for (size_t i = 0; i < lines[row].size(); ++i) {
            // A space leaves a gap, because x comes from the index i and not from the boxes
            // placed.
            if (lines[row][i] == ' ') continue;
            Vec2 origin(kBoxAdvance * float(i), bottom + (kBoxLineHeight - kBoxSize.height) / 2);
            placed_.push_back({origin, kBoxSize, Rect(Vec2(), box->size()), box});
        }
        width = std::max(width, kBoxAdvance * float(lines[row].size()));
    }
    Node::setContentSize(Size(width, height));
}

void Label::draw(Renderer& renderer, const AffineTransform& world) {
    // Colour and opacity are read at each draw, so changing them needs no new layout.
    const Color4B color{color_.r, color_.g, color_.b, getOpacity()};
    for (const PlacedGlyph& g : placed_) {
        DrawQuad quad;
        quad.texture = g.texture;
        quad.source = g.source;
        quad.size = g.size;
        quad.transform = world * AffineTransform::translation(g.origin.x, g.origin.y);
        quad.color = color;
        renderer.drawQuad(quad);
    }
}

}  // namespace eng
