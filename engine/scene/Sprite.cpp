/*
 * Draws a node as one quad, showing a whole texture, a part of it, a packed sheet frame or a plain
 * colour. The setters record the source rectangle and the content size together, and draw builds
 * the quad from them. Frames stored trimmed, rotated or premultiplied take an extra step through
 * applyPacking.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/Files.h"
#include "engine/render/Renderer.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture.h"

namespace eng {

Sprite* Sprite::create(const std::string& file) {
    auto* sprite = static_cast<Sprite*>((new Sprite())->autorelease());
    // The cache reports a missing or broken file once and hands back the placeholder.
    sprite->setTexture(TextureCache::get().add(file));
    sprite->imageName_ = file;
    return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    auto* sprite = static_cast<Sprite*>((new Sprite())->autorelease());
    if (SpriteFrame* frame = SpriteFrameCache::get().getSpriteFrameByName(frameName)) {
        sprite->setSpriteFrame(frame);
    } else {
        files::reportMissing(frameName, "no loaded frame sheet has this frame");
        sprite->setTexture(TextureCache::get().placeholder());
    }
    // The requested name is kept even when the placeholder is shown.
    sprite->imageName_ = frameName;
    return sprite;
}

Sprite* Sprite::create() {
    return static_cast<Sprite*>((new Sprite())->autorelease());
}

Sprite::Sprite() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Sprite::~Sprite() = default;

void Sprite::setTextureRect(const Rect& rect) {
    textureRect_ = rect;
    // A plain rectangle is drawn as it lies, without the layout of an earlier frame.
    packed_ = false;
    setContentSize(rect.size);
}

void Sprite::setTexture(Texture* texture) {
    texture_ = texture;
    frame_ = nullptr;
    if (texture) setTextureRect(Rect(Vec2(), texture->size()));
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Keeps the frame alive through the assignments below, should one of them release the last
    // other reference.
    RefPtr<SpriteFrame> hold(frame);
    texture_ = frame->getTexture();
    frame_ = frame;
    imageName_ = frame->getName();
    const SpriteFrame::Layout& l = frame->layout();
    textureRect_ = l.rect;
    packed_ = l.rotated || l.premultiplied || l.trim != Rect(Vec2(), l.original);
    // The untrimmed size, so trimming a picture in its sheet does not shift the sprite's anchor or
    // layout.
    setContentSize(l.original);
}

void Sprite::draw(Renderer& renderer, const AffineTransform& world) {
    const Size size = getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    DrawQuad quad;
    quad.texture = texture_.get();
    quad.source = textureRect_;
    quad.size = size;
    quad.transform = world;
    quad.color = Color4B{color_.r, color_.g, color_.b, getOpacity()};
    quad.flipX = flipX_;
    if (packed_) applyPacking(quad, size);
    renderer.drawQuad(quad);
}

// A packed frame's quad: a trimmed one covers only its stored part, where the untrimmed
// picture has it (mirrored with the picture), stretched with the content size as a whole
// frame would be; a rotated one reads its source turned.
void Sprite::applyPacking(DrawQuad& quad, Size size) const {
    const SpriteFrame::Layout& l = frame_->layout();
    quad.sourceRotated = l.rotated;
    quad.blend = l.premultiplied ? Blend::PremultipliedAlpha : Blend::Alpha;
    // Rotation and blend are set before this return because they also apply to untrimmed frames.
    if (l.trim == Rect(Vec2(), l.original)) return;
    const Rect& trim = l.trim;
    const Size full = l.original;
    float sx = full.width > 0 ? size.width / full.width : 1;
    float sy = full.height > 0 ? size.height / full.height : 1;
    // In a picture 100 wide with stored columns 10 to 40, the part starts at 10, or at 100 - 40 =
    // 60 when mirrored.
    float x = flipX_ ? full.width - trim.maxX() : trim.minX();
    quad.size = Size(trim.size.width * sx, trim.size.height * sy);
    // Multiplied on the right, so the shift happens in the sprite's own space, before its rotation
    // and scale. At twice the original width, an x of 10 becomes 20.
    quad.transform = quad.transform * AffineTransform::translation(x * sx, trim.minY() * sy);
}

}  // namespace eng
