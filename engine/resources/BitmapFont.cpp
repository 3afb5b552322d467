#include "engine/resources/BitmapFont.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/resources/Plist.h"
#include "engine/resources/Texture.h"

namespace eng {
namespace {

// One line of the .fnt: a tag and its key=value fields (quoted values keep their spaces).
struct FntLine {
    std::string tag;
    std::map<std::string, std::string, std::less<>> fields;
};

bool fail(std::string& why, std::string what) {
    why = std::move(what);
    return false;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool splitLine(std::string_view text, FntLine& line, std::string& why) {
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < text.size() && isSpace(text[i])) ++i;
    };
    skipSpaces();
    while (i < text.size() && !isSpace(text[i])) line.tag += text[i++];
    for (skipSpaces(); i < text.size(); skipSpaces()) {
        size_t eq = text.find('=', i);
        size_t space = text.find_first_of(" \t\r", i);
        if (eq == std::string_view::npos || eq > space || eq == i) {
            why = "expected key=value at '" + std::string(text.substr(i, space - i)) + "'";
            return false;
        }
        std::string key(text.substr(i, eq - i));
        i = eq + 1;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) {
                why = "unterminated quote in " + key;
                return false;
            }
            value = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < text.size() && !isSpace(text[i])) value += text[i++];
        }
        line.fields[key] = std::move(value);
    }
    return true;
}

// Reads the numeric field `key`; `required` fields must be present.
std::optional<float> field(const FntLine& line, std::string_view key, bool required,
                           std::string& why) {
    auto it = line.fields.find(key);
    if (it == line.fields.end()) {
        if (required) why = "'" + line.tag + "' has no " + std::string(key);
        return required ? std::nullopt : std::optional<float>(0.0f);
    }
    const std::string& text = it->second;
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        why = std::string(key) + " is not a number: '" + text + "'";
        return std::nullopt;
    }
    return value;
}

struct CharLine {
    char32_t id;
    BitmapFont::Glyph glyph;
    int lineNumber;
};

struct FontData {
    float lineHeight = 0, base = 0;
    bool haveCommon = false;
    std::map<int, std::string> pages;  // id -> asset-relative file
    std::vector<CharLine> chars;
    std::vector<std::pair<unsigned long long, float>> kerning;
};

unsigned long long pairKey(char32_t first, char32_t second) {
    return (static_cast<unsigned long long>(first) << 32) | second;
}

constexpr float kMaxCodePoint = 0x10FFFF;
constexpr float kMaxPage = 255;

bool isWhole(float v, float max) {
    return v >= 0 && v <= max && v == std::floor(v);
}

bool readCommon(const FntLine& line, FontData& font, std::string& why) {
    auto lineHeight = field(line, "lineHeight", true, why);
    auto base = field(line, "base", false, why);
    if (!lineHeight || !base) return false;
    if (*lineHeight <= 0) return fail(why, "lineHeight must be above 0");
    font.lineHeight = *lineHeight;
    font.base = line.fields.count("base") ? *base : *lineHeight;
    font.haveCommon = true;
    return true;
}

bool readPage(const FntLine& line, const std::string& folder, FontData& font, std::string& why) {
    auto id = field(line, "id", true, why);
    if (!id) return false;
    auto file = line.fields.find("file");
    if (file == line.fields.end() || file->second.empty()) return fail(why, "page has no file");
    if (!isWhole(*id, kMaxPage) || font.pages.count(int(*id))) {
        return fail(why, "bad or repeated page id");
    }
    font.pages[int(*id)] = folder + file->second;
    return true;
}

bool readChar(const FntLine& line, int number, FontData& font, std::string& why) {
    constexpr std::string_view kRequired[] = {"id", "x", "y", "width", "height", "xadvance"};
    float v[6];
    for (size_t k = 0; k < 6; ++k) {
        auto value = field(line, kRequired[k], true, why);
        if (!value) return false;
        v[k] = *value;
    }
    auto xOffset = field(line, "xoffset", false, why);
    auto yOffset = field(line, "yoffset", false, why);
    auto page = field(line, "page", false, why);
    if (!xOffset || !yOffset || !page) return false;
    if (!isWhole(v[0], kMaxCodePoint) || !isWhole(*page, kMaxPage)) {
        return fail(why, "bad char id or page");
    }
    if (v[1] < 0 || v[2] < 0 || v[3] < 0 || v[4] < 0) {
        return fail(why, "negative glyph rectangle");
    }
    BitmapFont::Glyph glyph{Rect(v[1], v[2], v[3], v[4]), *xOffset, *yOffset, v[5], int(*page)};
    font.chars.push_back({static_cast<char32_t>(v[0]), glyph, number});
    return true;
}

bool readKerning(const FntLine& line, FontData& font, std::string& why) {
    auto first = field(line, "first", true, why);
    auto second = field(line, "second", true, why);
    auto amount = field(line, "amount", true, why);
    if (!first || !second || !amount) return false;
    if (!isWhole(*first, kMaxCodePoint) || !isWhole(*second, kMaxCodePoint)) {
        return fail(why, "bad kerning pair");
    }
    font.kerning.emplace_back(pairKey(char32_t(*first), char32_t(*second)), *amount);
    return true;
}

bool readLine(const FntLine& line, int number, const std::string& folder, FontData& font,
              std::string& why) {
    if (line.tag == "info" || line.tag == "chars" || line.tag == "kernings") return true;
    if (line.tag == "common") return readCommon(line, font, why);
    if (line.tag == "page") return readPage(line, folder, font, why);
    if (line.tag == "char") return readChar(line, number, font, why);
    if (line.tag == "kerning") return readKerning(line, font, why);
    why = "unknown line '" + line.tag + "'";
    return false;
}

// Reads every line; on failure `why` names the line.
std::optional<FontData> readFont(const std::string& file, const std::string& text,
                                 std::string& why) {
    FontData font;
    const std::string folder = plist::folderOf(file);
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view raw(text.data() + start, end - start);
        start = end + 1;
        ++number;
        FntLine line;
        std::string lineWhy;
        if (!splitLine(raw, line, lineWhy) ||
            (!line.tag.empty() && !readLine(line, number, folder, font, lineWhy))) {
            why = "line " + std::to_string(number) + ": " + lineWhy;
            return std::nullopt;
        }
    }
    if (!font.haveCommon) {
        fail(why, "no 'common' line with lineHeight");
        return std::nullopt;
    }
    if (font.pages.empty() || font.pages.rbegin()->first != int(font.pages.size()) - 1) {
        fail(why, "pages must be numbered 0, 1, ... without gaps");
        return std::nullopt;
    }
    return font;
}

bool glyphFits(const BitmapFont::Glyph& g, const Texture& page) {
    return g.rect.maxX() <= float(page.width()) && g.rect.maxY() <= float(page.height());
}

std::unordered_map<std::string, RefPtr<BitmapFont>>& fontCache() {
    static std::unordered_map<std::string, RefPtr<BitmapFont>> cache;
    return cache;
}

}  // namespace

BitmapFont* BitmapFont::build(const std::string& file, const std::string& text, std::string& why) {
    std::optional<FontData> data = readFont(file, text, why);
    if (!data) return nullptr;
    std::vector<RefPtr<Texture>> pages;
    for (auto& [id, pageFile] : data->pages) pages.emplace_back(TextureCache::get().add(pageFile));
    for (const CharLine& c : data->chars) {
        if (size_t(c.glyph.page) >= pages.size()) {
            why = "line " + std::to_string(c.lineNumber) + ": page " +
                  std::to_string(c.glyph.page) + " does not exist";
            return nullptr;
        }
        const Texture& page = *pages[size_t(c.glyph.page)];
        // A missing page is reported by the texture cache and drawn as the placeholder.
        if (!page.isPlaceholder() && !glyphFits(c.glyph, page)) {
            why = "line " + std::to_string(c.lineNumber) + ": glyph lies outside its page";
            return nullptr;
        }
    }
    auto* font = new BitmapFont();
    font->lineHeight_ = data->lineHeight;
    font->base_ = data->base;
    font->pages_ = std::move(pages);
    for (const CharLine& c : data->chars) font->glyphs_[c.id] = c.glyph;
    for (auto& [key, amount] : data->kerning) font->kerning_[key] = amount;
    font->autorelease();
    return font;
}

BitmapFont* BitmapFont::parse(const std::string& file, const std::string& text) {
    std::string why;
    BitmapFont* font = build(file, text, why);
    if (!font) logError("bitmap font '%s': %s", file.c_str(), why.c_str());
    return font;
}

BitmapFont* BitmapFont::load(const std::string& file) {
    auto& cache = fontCache();
    if (auto it = cache.find(file); it != cache.end()) return it->second.get();
    RefPtr<BitmapFont>& slot = cache[file];  // a failure is remembered too: reported once
    std::optional<std::string> text = files::readAsset(file);
    if (!text) {
        files::reportMissing(file, "cannot be read");
        return nullptr;
    }
    std::string why;
    slot = build(file, *text, why);
    if (!slot) files::reportMissing(file, why);
    return slot.get();
}

std::size_t BitmapFont::cacheSize() {
    std::size_t held = 0;
    for (const auto& [file, font] : fontCache()) held += font ? 1 : 0;
    return held;
}

void BitmapFont::clearCache() {
    fontCache().clear();
}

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
