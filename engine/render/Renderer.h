#pragma once
// The drawing contract. The scene walk turns visible nodes into quads in design space; a
// backend maps design space (640 x 960, y up) to its target (exact fit) and draws them.
// Backends: SdlRenderer (SdlRenderer.h: window or offscreen software surface) and
// NullRenderer (counts, draws nothing).
#include <cstddef>

#include "engine/base/Geometry.h"

namespace eng {

class Texture;

/// How a quad's colour meets what is already drawn; the pairs particle and sheet tools write.
enum class Blend : unsigned char {
    Alpha,               ///< src * a + dst * (1 - a): straight alpha, the default
    Additive,            ///< src * a + dst: light
    PremultipliedAlpha,  ///< src + dst * (1 - a): pixels already multiplied by their alpha
    One,                 ///< src + dst: one/one
};

struct DrawQuad {
    const Texture* texture = nullptr;  ///< nullptr: a solid rectangle of `color`
    Rect source;                       ///< texture pixels, origin top-left
    Size size;                         ///< quad size in the node's own space
    AffineTransform transform;         ///< node space -> design space; the quad is (0,0)-size
    Color4B color;                     ///< tint and opacity (a = node opacity)
    bool flipX = false;
    /// The source lies a quarter turn clockwise in the texture (as packers store frames):
    /// `source` is the rectangle as it lies, so the upright picture is source.height wide.
    bool sourceRotated = false;
    /// With PremultipliedAlpha and One the texture's colours are taken as multiplied by their
    /// alpha, so the quad's opacity scales them too.
    Blend blend = Blend::Alpha;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame() = 0;
    virtual void drawQuad(const DrawQuad& quad) = 0;
    /// Clips later quads to a design-space rectangle (nested clips intersect).
    virtual void pushClip(const Rect& designRect) = 0;
    virtual void popClip() = 0;
    /// Covers the whole target with a colour (transitions).
    virtual void fillScreen(Color4B color) = 0;
    virtual void endFrame() = 0;
    /// Gets `texture` ready to draw before any quad of it comes (a picture of the coming
    /// screen, decoded ahead): a backend that uploads does so now. Called between beginFrame
    /// and endFrame, at most once a frame; by default nothing.
    virtual void prepare(const Texture& texture) { (void)texture; }
};

class NullRenderer : public Renderer {
public:
    void beginFrame() override { quads_ = 0; }
    void drawQuad(const DrawQuad&) override { ++quads_; }
    void pushClip(const Rect&) override {}
    void popClip() override {}
    void fillScreen(Color4B) override {}
    void endFrame() override {}
    std::size_t quadsLastFrame() const { return quads_; }

private:
    std::size_t quads_ = 0;
};

}  // namespace eng
