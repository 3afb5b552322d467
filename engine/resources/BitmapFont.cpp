/*
 * Turns the bytes of a .fnt file into a usable font and keeps loaded fonts in a cache keyed by
 * path. The build step has the rows read, runs the checks over them, and only then fetches page
 * textures and fills the lookup tables, so its casts and indexing rest on those checks. Parsing
 * directly logs a failure and bypasses the cache, while loading stores the outcome, failed or not,
 * so later calls for that path do no file work. Lookups afterwards answer an absent glyph or page
 * with nullptr and an absent kerning pair with 0.
 */
#include "engine/resources/BitmapFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/resources/BitmapFontFormats.h"
#include "engine/resources/Plist.h"
#include "engine/resources/Texture.h"

namespace eng {
namespace {

using fnt::FontData;

constexpr double kMaxCodePoint = 0x10FFFF;
constexpr double kMaxPages = 256;  // a binary glyph names its page in one byte

bool fail(std::string& why, std::string what) {
    why = std::move(what);
    return false;
}

bool isWhole(double v, double max) {
    // NaN fails these comparisons and infinity exceeds a finite max, so both are refused along
    // with fractions: 65 passes, 65.5 does not.
    return v >= 0 && v <= max && v == std::floor(v);
}

std::string number(double v) {
    // The 1e15 bound keeps the cast to long long in range. 3 prints as "3", 2.5 as "2.500000".
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return std::to_string(v);
}

std::string pagesText(double count) {
    return number(count) + (count == 1 ? " page" : " pages");
}

// Expects an id that already passed isWhole against kMaxCodePoint, which keeps the cast in range
// and the text inside the buffer: 65 gives "U+0041".
std::string codePoint(double id) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(id));
    return text;
}

// The first character fills the upper 32 bits and the second the lower, so A before V and V before
// A get different keys.
unsigned long long pairKey(char32_t first, char32_t second) {
    return (static_cast<unsigned long long>(first) << 32) | second;
}

bool checkCommon(const FontData& font, std::string& why) {
    if (!font.common) return fail(why, "no common block with lineHeight");
    const std::string at = font.at(font.common->where);
    if (font.lineHeight <= 0) return fail(why, at + "lineHeight must be above 0");
    if (font.packed) {
        return fail(why, at + "packed fonts (glyphs in single colour channels) are not drawn; "
                              "write the font unpacked");
    }
    return true;
}

// Page ids must run 0, 1, ... without gaps, below the page count the common block gives.
bool checkPages(const FontData& font, std::string& why) {
    const double limit = font.pageCount ? std::min(font.pageCount->value, kMaxPages) : kMaxPages;
    const std::string range = font.pageCount
                                  ? "the common block says " + pagesText(font.pageCount->value)
                                  : "a font has at most " + pagesText(kMaxPages);
    std::vector<bool> seen(size_t(kMaxPages), false);
    for (const fnt::PageRow& page : font.pages) {
        const std::string at = font.at(page.where);
        // This maximum lets through any finite whole number, leaving the range to the next test
        // and its own message.
        if (!isWhole(page.id, std::numeric_limits<double>::max())) {
            return fail(why, at + "page id " + number(page.id) + " is not a page number");
        }
        if (page.id >= limit) {
            return fail(
                why, at + "page id " + number(page.id) + " is out of range (" + range + " pages)");
        }
        if (seen[size_t(page.id)]) return fail(why, at + "page id " + number(page.id) + " repeats");
        seen[size_t(page.id)] = true;
    }
    // n different ids below n are exactly 0 .. n-1.
    const auto used = seen.begin() + ptrdiff_t(font.pages.size());
    // Ids 0 and 2 make two rows but leave seen[1] unset, so they fail here, as does a font without
    // pages.
    if (font.pages.empty() || !std::all_of(seen.begin(), used, [](bool s) { return s; })) {
        return fail(why, "pages must be numbered 0, 1, ... without gaps");
    }
    // Surplus pages were already refused by the limit above, so only a shortfall is left: a count
    // of 3 with ids 0 and 1 fails here.
    if (font.pageCount && font.pageCount->value > double(font.pages.size())) {
        return fail(why, font.at(font.pageCount->where) + "the common block says " +
                             pagesText(font.pageCount->value) + " but the file holds " +
                             std::to_string(font.pages.size()));
    }
    return true;
}

bool checkChars(const FontData& font, std::string& why) {
    for (const fnt::CharRow& c : font.chars) {
        const std::string at = font.at(c.where);
        if (!isWhole(c.id, kMaxCodePoint)) return fail(why, at + "bad char id " + number(c.id));
        if (!isWhole(c.page, double(font.pages.size()) - 1)) {
            return fail(why, at + "glyph " + codePoint(c.id) + " is on page " + number(c.page) +
                                 ", which does not exist");
        }
        // Only the near edges are tested here. The far edges need the texture sizes, so build
        // tests them with glyphFits once the pages are loaded.
        const Rect& r = c.glyph.rect;
        if (r.origin.x < 0 || r.origin.y < 0 || r.size.width < 0 || r.size.height < 0) {
            return fail(why, at + "negative glyph rectangle");
        }
    }
    return true;
}

bool checkKerning(const FontData& font, std::string& why) {
    for (const fnt::KerningRow& k : font.kerning) {
        if (!isWhole(k.first, kMaxCodePoint) || !isWhole(k.second, kMaxCodePoint)) {
            return fail(why, font.at(k.where) + "bad kerning pair");
        }
    }
    return true;
}

// A count above the rows present means a cut file (or a wrong count); counts size nothing.
bool checkCount(const FontData& font, const std::optional<fnt::Count>& count, size_t present,
                const char* what, std::string& why) {
    if (!count || count->value <= double(present)) return true;
    return fail(why, font.at(count->where) + what + " count=" + number(count->value) +
                         " but the file holds " + std::to_string(present));
}

// The first failure ends the chain and its message stays in why. checkPages must run before
// checkChars, which takes pages.size() as the number of valid page ids.
bool checkFont(const FontData& font, std::string& why) {
    return checkCommon(font, why) && checkPages(font, why) && checkChars(font, why) &&
           checkKerning(font, why) &&
           checkCount(font, font.charCount, font.chars.size(), "chars", why) &&
           checkCount(font, font.kerningCount, font.kerning.size(), "kernings", why);
}

// Touching the edge still fits: x 200 with width 56 ends at 256, which a page 256 wide accepts.
bool glyphFits(const BitmapFont::Glyph& g, const Texture& page) {
    return g.rect.maxX() <= float(page.width()) && g.rect.maxY() <= float(page.height());
}

std::unordered_map<std::string, RefPtr<BitmapFont>>& fontCache() {
    static std::unordered_map<std::string, RefPtr<BitmapFont>> cache;
    return cache;
}

}  // namespace

BitmapFont* BitmapFont::build(const std::string& file, const std::string& bytes, std::string& why) {
    const fnt::Form form = fnt::formOf(bytes);
    FontData data;
    if (!fnt::read(form, bytes, data, why) || !checkFont(data, why)) {
        why = std::string(fnt::formName(form)) + " font, " + why;
        return nullptr;
    }
    const std::string folder = plist::folderOf(file);
    std::vector<RefPtr<Texture>> pages(data.pages.size());
    for (const fnt::PageRow& row : data.pages) {
        // checkPages proved the ids are exactly 0 to n-1, so each slot is in range and assigned
        // once, whatever order the rows came in.
        pages[size_t(row.id)] = TextureCache::get().add(folder + row.file);
    }
    for (fnt::CharRow& c : data.chars) {
        c.glyph.page = int(c.page);
        const Texture& page = *pages[size_t(c.glyph.page)];
        // A missing page is reported by the texture cache and drawn as the placeholder.
        if (!page.isPlaceholder() && !glyphFits(c.glyph, page)) {
            why = std::string(fnt::formName(form)) + " font, " + data.at(c.where) +
                  "glyph lies outside its page";
            return nullptr;
        }
    }
    auto* font = new BitmapFont();
    font->lineHeight_ = data.lineHeight;
    font->base_ = data.base;
    font->pages_ = std::move(pages);
    // When an id occurs twice the later row replaces the earlier one; kerning pairs below behave
    // the same way.
    for (const fnt::CharRow& c : data.chars) font->glyphs_[char32_t(c.id)] = c.glyph;
    for (const fnt::KerningRow& k : data.kerning) {
        font->kerning_[pairKey(char32_t(k.first), char32_t(k.second))] = k.amount;
    }
    // The reference from new is given up here, so whoever wants to keep the font must hold its
    // own, as the cache slot in load does.
    font->autorelease();
    return font;
}

BitmapFont* BitmapFont::parse(const std::string& file, const std::string& bytes) {
    std::string why;
    BitmapFont* font = build(file, bytes, why);
    if (!font) logError("bitmap font '%s': %s", file.c_str(), why.c_str());
    return font;
}

BitmapFont* BitmapFont::load(const std::string& file) {
    auto& cache = fontCache();
    if (auto it = cache.find(file); it != cache.end()) return it->second.get();
    // The slot exists before the file is read, so the early return below leaves it empty and the
    // next call finds it.
    RefPtr<BitmapFont>& slot = cache[file];  // a failure is remembered too: reported once
    std::optional<std::string> bytes = files::readOrReport(file);
    if (!bytes) return nullptr;
    std::string why;
    slot = build(file, *bytes, why);
    if (!slot) files::reportMissing(file, why);
    return slot.get();
}

std::size_t BitmapFont::cacheSize() {
    std::size_t held = 0;
    for (const auto& [file, font] : fontCache()) held += font ? 1 : 0;
    return held;
}

// Remembered failures go too, so the next load of such a path tries the file again.
void BitmapFont::clearCache() {
    fontCache().clear();
}

// Defined here because destroying pages_ may need the full Texture type, which the header only
// declares.
BitmapFont::~BitmapFont() = default;

const BitmapFont::Glyph* BitmapFont::glyph(char32_t c) const {
    auto it = glyphs_.find(c);
    return it == glyphs_.end() ? nullptr : &it->second;
}

Texture* BitmapFont::page(int index) const {
    if (index < 0 || size_t(index) >= pages_.size()) return nullptr;
    return pages_[size_t(index)].get();
}

float BitmapFont::kerning(char32_t first, char32_t second) const {
    auto it = kerning_.find(pairKey(first, second));
    return it == kerning_.end() ? 0.0f : it->second;
}

}  // namespace eng
