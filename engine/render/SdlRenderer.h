#pragma once
// Draws the engine's quads with SDL_Renderer: into a window, or into an offscreen software
// surface (headless screenshots, tests, benchmarks). Design space (640 x 960, y up) is
// stretched to the target in both directions.
//
// Per quad, SDL's cheapest call that draws it exactly: a plain copy for axis-aligned quads,
// a rotated copy where the quad is a turned (or mirrored) rectangle on the target, triangles
// only where a skew (or a non-uniform window stretch of a turned node) leaves a
// parallelogram. Textures are uploaded on first use and again when their version changes;
// an upload is freed when the texture cache drops the texture, or with the renderer.
// SDL's types are only declared here, so including this header pulls in no SDL header.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace eng {

class SdlRenderer : public Renderer {
public:
    /// Which SDL call drew how many quads this frame (tests check the path chosen).
    struct Counts {
        std::size_t copies = 0, rotatedCopies = 0, geometry = 0, rects = 0, skipped = 0;
    };

    /// A renderer for the window (vsync'd when the driver can); nullptr with `error`.
    static std::unique_ptr<SdlRenderer> forWindow(SDL_Window* window, std::string& error);
    /// A software renderer into its own surface of `width` x `height` pixels.
    static std::unique_ptr<SdlRenderer> offscreen(int width, int height, std::string& error);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame() override;
    void drawQuad(const DrawQuad& quad) override;
    void pushClip(const Rect& designRect) override;
    void popClip() override;
    void fillScreen(Color4B color) override;
    void endFrame() override;

    /// The design size mapped onto the whole target (default 640 x 960).
    void setDesignSize(Size design) { design_ = design; }
    /// While held, endFrame finishes drawing without showing it (for reading it back).
    void holdPresent(bool hold) { holdPresent_ = hold; }
    /// Writes what was drawn last as a PNG (temporary file, then rename); "" or the reason.
    std::string savePng(const std::string& path);
    /// One pixel of the last drawn frame as 0xAARRGGBB (target pixels, origin top-left).
    uint32_t pixelAt(int x, int y);

    SDL_Renderer* sdl() const { return renderer_; }
    /// The uploaded texture for an engine texture (uploading it if needed); benchmarks use it.
    SDL_Texture* textureFor(const Texture& texture);
    const Counts& counts() const { return counts_; }
    int targetWidth() const { return targetW_; }
    int targetHeight() const { return targetH_; }

    /// Frees the upload of a texture the cache is dropping.
    void forget(const Texture* texture);

    /// An uploaded texture (defined in the source; the slots outlive renderers).
    struct Upload;
    /// One SDL texture of an upload, and which pixels it holds.
    struct Face;
    enum class Pixels : unsigned char;

private:
    struct BlendPlan;
    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* surface);
    Upload* upload(const Texture& texture);
    Face* faceFor(const Texture& texture, Pixels kind);
    BlendPlan blendPlan(Blend blend) const;
    void drawSolid(const DrawQuad& q, const AffineTransform& m);
    void drawTextured(const DrawQuad& q, const AffineTransform& m, Face& f, Color4B color);
    void drawTriangles(const DrawQuad& q, const AffineTransform& m, Face* f, Color4B color);
    void applyClip();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  ///< owned, offscreen only
    Size design_{640, 960};
    AffineTransform toTarget_;
    int targetW_ = 0, targetH_ = 0;
    struct Clip {
        int x, y, w, h;
    };
    std::vector<Clip> clips_;
    bool holdPresent_ = false;
    Counts counts_;
    std::vector<Upload*> uploads_;
    bool composes_[4] = {};  ///< by Blend: the renderer takes the pair's composed blend mode
};

}  // namespace eng
