#pragma once
// Text in a bitmap font (an AngelCode .fnt in any of its forms, see BitmapFont): each glyph
// drawn from its own page, a kerning pair's amount added to the advance between the two.
// Default anchor (0.5, 0.5); the content size is the laid-out text's.
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace eng {

class BitmapFont;
class Texture;

class Label : public Node {
public:
    /// `fontFile` is an asset-relative .fnt path. A missing font still gives a label (its
    /// text drawn as placeholder boxes), never nullptr.
    static Label* createWithBMFont(const std::string& fontFile, const std::string& text);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }

    void draw(Renderer& renderer, const AffineTransform& world) override;
    std::string_view imageName() const override { return fontFile_; }

    /// One laid-out glyph: where it sits in the label's own space (bottom-left corner, y up)
    /// and what part of which texture it shows.
    struct PlacedGlyph {
        Vec2 origin;
        Size size;
        Rect source;  ///< texture pixels, origin top-left
        Texture* texture = nullptr;
    };
    /// The glyphs as laid out for the current text (tests, hit checks).
    const std::vector<PlacedGlyph>& placedGlyphs() const { return placed_; }

protected:
    Label();
    ~Label() override;

private:
    void layout();
    void layoutPlaceholder();
    std::vector<PlacedGlyph> placed_;
    RefPtr<Texture> box_;  ///< holds the placeholder the boxes show while the font is missing
    RefPtr<BitmapFont> font_;
    std::string fontFile_;
    std::string text_;
    Color3B color_;
};

}  // namespace eng
