#pragma once
// Bitmap fonts in the AngelCode .fnt format as font generators write it: the text, XML or
// binary (version 3) form, told apart by content, with one or more PNG pages. Cached by path.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Texture;

class BitmapFont : public Ref {
public:
    struct Glyph {
        Rect rect;  ///< in the page texture, pixels, origin top-left
        float xOffset = 0, yOffset = 0, xAdvance = 0;
        int page = 0;
        int channel = 15;  ///< colour channels holding the glyph (15: all of them)
    };
    /// Parses `bytes` (the .fnt contents, in any of its forms); pages are loaded relative to
    /// `file`'s folder. Returns nullptr with a message naming `file`, the form and the place
    /// (line or byte) when malformed.
    static BitmapFont* parse(const std::string& file, const std::string& bytes);
    /// Loads (once) an asset-relative .fnt; nullptr when missing or malformed (reported once).
    static BitmapFont* load(const std::string& file);
    /// Forgets every loaded font (tests, or after the asset root changed).
    static void clearCache();
    /// Fonts the cache holds (failures are remembered as empty slots and not counted).
    static std::size_t cacheSize();

    const Glyph* glyph(char32_t c) const;
    float lineHeight() const { return lineHeight_; }
    float base() const { return base_; }
    /// The picture of page `index`, or nullptr past the last page.
    Texture* page(int index) const;
    int pageCount() const { return int(pages_.size()); }
    /// Added to the advance between `first` and `second`; 0 when the font has no such pair.
    float kerning(char32_t first, char32_t second) const;

protected:
    BitmapFont() = default;
    ~BitmapFont() override;

private:
    /// The font, or nullptr with `why` naming the form and the place.
    static BitmapFont* build(const std::string& file, const std::string& bytes, std::string& why);
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<unsigned long long, float> kerning_;
    std::vector<RefPtr<Texture>> pages_;
    float lineHeight_ = 0, base_ = 0;
};

}  // namespace eng
