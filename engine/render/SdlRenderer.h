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
//
// It saves what work it can (see Shortcuts): opaque pictures are copied without blending,
// the clear under an opaque picture that covers the target is left out, quads wholly outside
// the target or clip are not sent, a round picture is not turned, and into its offscreen
// surface the tinted, faded, stretched and additive copies are blended by its own loops
// (SpanBlend.h) instead of SDL's generic ones, a plain copy stretched past the edge is
// stretched only where it shows (SDL stretches all of it into a picture made for the copy),
// and a turned copy is stretched, turned and blended in one pass (SDL makes two pictures for
// it and takes three).
// SDL's types are only declared here, so including this header pulls in no SDL header.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/SpanBlend.h"

struct SDL_FRect;
struct SDL_Rect;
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
        std::size_t unblended = 0;      ///< of the copies: opaque, drawn without blending
        std::size_t spans = 0;          ///< copies blended by the renderer's own loops
        std::size_t unturned = 0;       ///< turned quads of a round picture, drawn upright
        std::size_t culled = 0;         ///< quads wholly outside the target or clip
        std::size_t clearsSkipped = 0;  ///< frames whose first quad covered the target opaquely
        std::size_t uploads = 0;        ///< pictures uploaded (new, or changed)
        std::size_t edgeStretches = 0;  ///< plain copies stretched past the edge, by the renderer
        std::size_t turns = 0;          ///< of the turned copies: turned by the renderer
    };

    /// The work the renderer saves, each on by default; benchmarks turn them off to measure
    /// each against what it replaces. All but `unturnRound` draw the very same pixels: a
    /// round picture drawn upright instead of turned is sampled at positions up to a pixel
    /// apart, so its pixels differ by the picture's change over a pixel.
    struct Shortcuts {
        bool opaqueCopies = true;      ///< SDL_BLENDMODE_NONE for opaque pixels at full opacity
        bool skipCoveredClear = true;  ///< no clear under an opaque quad covering the target
        bool cull = true;              ///< quads wholly outside the target or clip not sent
        bool spans = true;             ///< offscreen: tinted, faded, stretched, added copies
        bool unturnRound = true;       ///< a round picture's turn left out
        bool edgeStretches = true;     ///< offscreen: a plain copy stretched past the edge
                                       ///< stretched only where it shows
        bool turns = true;             ///< offscreen: a turned copy turned and blended at once
        static Shortcuts none() { return {false, false, false, false, false, false, false}; }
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
    /// Uploads the picture as it is drawn with the alpha blend (the common case).
    void prepare(const Texture& texture) override;

    void setShortcuts(const Shortcuts& s) { shortcuts_ = s; }
    /// Keeps a picture's CPU pixels after uploading it (by default they go): for a benchmark
    /// whose renderers take turns drawing the same pictures.
    void keepPixels(bool keep) { keepPixels_ = keep; }
    const Shortcuts& shortcuts() const { return shortcuts_; }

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
    void drawUpright(const DrawQuad& q, Face& f, Color4B color, const SDL_FRect& dst);
    void setMods(Face& f, Color4B color);
    bool drawSpans(Face& f, Color4B color, const SDL_FRect& dst, const SDL_Rect& src);
    bool drawTurned(Face& f, Color4B color, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                    bool mirror);
    bool drawEdgeStretch(Face& f, Color4B color, const SDL_Rect& at, const SDL_Rect& src);
    void blendStretched(const uint32_t* source, int pitch, spans::Copy copy, const SDL_Rect& shown);
    /// The offscreen surface's pixels, for the renderer's own loops.
    spans::Pixels surfacePixels() const;
    /// The target's part the innermost clip leaves (all of it without one), in target pixels.
    SDL_Rect clipRect() const;
    void drawTriangles(const DrawQuad& q, const AffineTransform& m, Face* f, Color4B color);
    bool outside(const DrawQuad& q, const AffineTransform& m) const;
    bool isOpaque(Face& f, const SDL_Rect& src, const Texture& texture);
    bool isRound(Face& f, const Texture& texture);
    /// Clears the target if this frame's clear is still owed; `covering` (the destination of
    /// an opaque copy about to be drawn) lets it off when it covers the whole target.
    void settleClear(const SDL_Rect* covering = nullptr);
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
    bool clearOwed_ = false;
    bool readable_ = false;  ///< offscreen: faces are streaming, their pixels read in place
    bool software_ = false;  ///< SDL's software renderer: turning a copy costs passes
    Shortcuts shortcuts_;
    bool keepPixels_ = false;
    Counts counts_;
    std::vector<Upload*> uploads_;
    std::vector<uint32_t> stretched_;  ///< blendStretched's buffer, kept between copies
    bool composes_[4] = {};  ///< by Blend: the renderer takes the pair's composed blend mode
};

}  // namespace eng
