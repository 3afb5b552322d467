#pragma once
// Measuring frames (--frame-times): a renderer in front of the real one that times each
// frame's drawing on a steady clock, from the start of the frame to the end of its present
// (the scene walk, every SDL call, the flush), and can count the target pixels its quads
// cover; and the writer of the frame lines.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/Renderer.h"

namespace eng {
class SdlRenderer;
}

namespace desktop {

/// A clip in target pixels (origin top-left), as the renderer rounds it.
struct PixelBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// Target pixels a quad of `size` (node space, corner at the origin) covers through
/// `toTarget` (node space to target pixels), inside `clip`: its clipped area on the target.
double coveredArea(eng::Size size, const eng::AffineTransform& toTarget, PixelBox clip);

class FrameClock final : public eng::Renderer {
public:
    /// Times (and optionally counts) what `inner` draws; `inner` outlives it.
    FrameClock(eng::SdlRenderer& inner, bool countPixels);

    void beginFrame() override;
    void drawQuad(const eng::DrawQuad& quad) override;
    void pushClip(const eng::Rect& designRect) override;
    void popClip() override;
    void fillScreen(eng::Color4B color) override;
    void endFrame() override;
    void prepare(const eng::Texture& texture) override;

    struct Drawn {
        double seconds = 0;       ///< wall-clock time of the drawing
        double pixels = 0;        ///< target pixels the quads and fills covered (when counted)
        std::size_t uploads = 0;  ///< pictures the renderer uploaded (when counted)
    };
    /// What was drawn since the last take; starts again from nothing.
    Drawn take();

private:
    eng::SdlRenderer& inner_;
    bool countPixels_;
    std::chrono::steady_clock::time_point started_;
    eng::AffineTransform toTarget_;
    std::vector<PixelBox> clips_;  ///< the target first, then each pushed clip within it
    Drawn drawn_;
};

/// The --frame-times file: one line a frame, "FRAME SCREEN UPDATE_MS DRAW_MS" (and
/// " PIXELS UPLOADS" when asked), flushed line by line on standard output, at the end in a file.
class FrameTimes {
public:
    /// "-" is standard output. nullptr with `error` when the file cannot be opened.
    static std::unique_ptr<FrameTimes> open(const std::string& path, bool pixels,
                                            std::string& error);
    FrameTimes(std::FILE* out, bool owned, bool pixels);
    ~FrameTimes();
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    /// `screen` "" (no screen) is written "-"; spaces in it become '_', so fields stay fields.
    void frame(unsigned long number, std::string_view screen, double updateSeconds,
               FrameClock::Drawn drawn);

private:
    std::FILE* out_;
    bool owned_;
    bool pixels_;
    bool failed_ = false;
};

}  // namespace desktop
