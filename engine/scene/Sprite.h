#pragma once
// A textured quad: from an image file, from a named frame of a loaded sheet, or untextured
// (a plain rectangle of a colour, or an invisible-in-practice hit area when hidden).
// Default anchor (0.5, 0.5).
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture;
class SpriteFrame;
struct DrawQuad;

class Sprite : public Node {
public:
    /// `file` is an asset-relative path. A missing or broken file gives a visible placeholder
    /// (logged once per file), never nullptr.
    static Sprite* create(const std::string& file);
    /// A frame from a sheet loaded into SpriteFrameCache; an unknown name gives a placeholder.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    /// Untextured and empty (size 0); give it a rectangle with setTextureRect.
    static Sprite* create();

    /// For an untextured sprite: its rectangle (the content size becomes rect.size; it draws
    /// as a solid rectangle of its colour). For a textured one: the texture's sub-rectangle in
    /// pixels, origin top-left, shown whole and upright.
    void setTextureRect(const Rect& rect);
    /// The texture pixels drawn, as they lie (a rotated frame's lie turned).
    const Rect& getTextureRect() const { return textureRect_; }
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_.get(); }
    /// Shows a frame: the content size becomes the frame's untrimmed size, and a trimmed or
    /// rotated frame draws its pixels where the untrimmed, upright picture has them.
    void setSpriteFrame(SpriteFrame* frame);
    /// The frame shown now (for sheet sprites), or nullptr.
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }

    /// Multiplies the texture; the whole colour of an untextured sprite. Default white.
    void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    /// Mirrors the picture horizontally (the bounding box stays as it is).
    void setFlipX(bool flip) { flipX_ = flip; }
    bool isFlipX() const { return flipX_; }

    void draw(Renderer& renderer, const AffineTransform& world) override;
    std::string_view imageName() const override { return imageName_; }
    Texture* shownTexture() const override { return getTexture(); }

protected:
    Sprite();
    ~Sprite() override;

private:
    void applyPacking(DrawQuad& quad, Size size) const;
    RefPtr<Texture> texture_;
    RefPtr<SpriteFrame> frame_;
    Rect textureRect_;
    Color3B color_;
    bool flipX_ = false;
    bool packed_ = false;  ///< frame_ is trimmed, rotated or premultiplied: see its layout
    std::string imageName_;
};

}  // namespace eng
