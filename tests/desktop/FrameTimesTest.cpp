/*
 * Checks how a frame's drawing time and covered pixels are measured and written out. coveredArea
 * is tried on bare quads first. FrameClock is then put in front of a real offscreen renderer: draw
 * calls go through the clock between beginFrame and endFrame, and take hands over the totals and
 * clears them. The last test feeds such totals to FrameTimes and compares the text it writes. The
 * expected pixel counts are worked out by hand and depend on the fixture's target being half the
 * design's size.
 */
#include "platform/desktop/FrameTimes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/render/SdlRenderer.h"
#include "engine/resources/Texture.h"

namespace desktop {
namespace {

using eng::AffineTransform;

TEST(FrameTimesTest, CoveredAreaIsTheQuadOnTheTargetInsideTheClip) {
    const PixelBox screen{0, 0, 640, 960};
    // Read from the right: the 10 x 10 quad is centred on the origin, turned by 45 degrees, then
    // moved to (320, 480). Its centre so lies exactly on x = 320, the right edge of the clip that
    // halves it below.
    const AffineTransform turned45 = AffineTransform::translation(320, 480) *
                                     AffineTransform::rotation(45) *
                                     AffineTransform::translation(-5, -5);
    struct Case {
        const char* what;
        eng::Size size;
        AffineTransform toTarget;
        // The four numbers are edges, not a corner and a size: {25, 50, 75, 200} leaves a 100 x
        // 100 quad 75 - 25 = 50 across and 100 - 50 = 50 up, which is 2500.
        PixelBox clip;
        double pixels;
    } cases[] = {
        {"upright, inside", {100, 50}, AffineTransform::translation(10, 10), screen, 5000},
        {"scaled by two", {100, 50}, AffineTransform::scale(2, 2), screen, 20000},
        {"mirrored and flipped",
         {100, 50},
         AffineTransform::scale(-1, -1),
         {-200, -200, 0, 0},
         5000},
        {"half off the left edge", {100, 10}, AffineTransform::translation(-50, 0), screen, 500},
        {"wholly off", {100, 10}, AffineTransform::translation(700, 0), screen, 0},
        {"cut by a clip", {100, 100}, AffineTransform::identity(), {25, 50, 75, 200}, 2500},
        {"an empty clip", {100, 100}, AffineTransform::identity(), {50, 50, 50, 50}, 0},
        {"no size", {0, 100}, AffineTransform::identity(), screen, 0},
        {"turned, inside", {10, 10}, turned45, screen, 100},
        // A diamond with its middle on the clip's edge: half of it.
        {"turned, halved by the clip", {10, 10}, turned45, {0, 0, 320, 960}, 50},
        {"skewed", {10, 10}, AffineTransform{1, 0, 1, 1, 100, 100}, screen, 100},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(coveredArea(c.size, c.toTarget, c.clip), c.pixels, 1e-3) << c.what;
}

class FrameClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::get().reset();  // the design: 640 x 960
        std::string error;
        // Half the design's size either way: a design point is half a pixel across.
        renderer = eng::SdlRenderer::offscreen(320, 480, error);
        ASSERT_TRUE(renderer) << error;
    }
    void TearDown() override {
        renderer.reset();
        eng::ReleasePool::drain();  // the pictures a test made
    }
    // The position is the quad's lower left corner in design points, with y going up.
    eng::DrawQuad quad(eng::Size size, eng::Vec2 at, uint8_t alpha = 255) {
        eng::DrawQuad q;
        q.size = size;
        q.transform = AffineTransform::translation(at.x, at.y);
        q.color = eng::Color4B{255, 255, 255, alpha};
        return q;
    }
    std::unique_ptr<eng::SdlRenderer> renderer;
};

TEST_F(FrameClockTest, CountsWhatTheFrameDrewAndTimesItWhole) {
    FrameClock clock(*renderer, true);
    clock.beginFrame();
    clock.drawQuad(quad({100, 100}, {0, 0}));     // 50 x 50 pixels
    clock.drawQuad(quad({100, 100}, {0, 0}, 0));  // transparent: not drawn
    clock.pushClip(eng::Rect(0, 0, 40, 960));     // 20 pixels wide
    clock.drawQuad(quad({100, 100}, {0, 0}));     // 20 x 50
    clock.pushClip(eng::Rect(500, 0, 40, 960));   // outside the outer clip: nothing
    clock.drawQuad(quad({100, 100}, {500, 0}));
    clock.popClip();
    clock.fillScreen(eng::Color4B{0, 0, 0, 128});  // the clip, 20 x 480
    clock.popClip();
    clock.drawQuad(quad({2000, 100}, {-100, 900}));  // the top 60 points of the target
    clock.endFrame();
    // Overlaps count again: the 20 x 50 piece lies on the first quad and still adds 1000, and the
    // half-transparent fill adds its whole 9600. With the first 2500 and the last quad's 320 x 30
    // the sum is 22700.
    FrameClock::Drawn drawn = clock.take();
    EXPECT_DOUBLE_EQ(drawn.pixels, 2500 + 1000 + 20 * 480 + 320 * 30);
    EXPECT_GT(drawn.seconds, 0);
    FrameClock::Drawn again = clock.take();
    EXPECT_EQ(again.seconds, 0);
    EXPECT_EQ(again.pixels, 0);

    // What is drawn is what the renderer drew.
    EXPECT_EQ(renderer->pixelAt(30, 470) & 0xffffff, 0xffffffu);
    // Row 470 of 480 is 20 design points above the bottom, level with the first quad. Column 30
    // above is inside its 50 pixels yet right of the 20 that the fill darkens; column 100 is past
    // the quad.
    EXPECT_EQ(renderer->pixelAt(100, 470) & 0xffffff, 0u);

    // Pictures uploaded: one prepared ahead, one drawn (twice); none the next frame.
    eng::RefPtr<eng::Texture> ahead =
        eng::Texture::createFromPixels(4, 4, std::vector<uint32_t>(16, 0xff0000ffu), "a");
    eng::RefPtr<eng::Texture> drawnOnce =
        eng::Texture::createFromPixels(4, 4, std::vector<uint32_t>(16, 0xff00ff00u), "b");
    eng::DrawQuad textured = quad({100, 100}, {0, 0});
    textured.texture = drawnOnce.get();
    textured.source = eng::Rect(0, 0, 4, 4);
    // The second round draws the same texture again, so its 0 shows that an upload outlasts its
    // frame.
    for (std::size_t expected : {2u, 0u}) {
        clock.beginFrame();
        if (expected) clock.prepare(*ahead);
        clock.drawQuad(textured);
        clock.drawQuad(textured);
        clock.endFrame();
        EXPECT_EQ(clock.take().uploads, expected);
    }
}

TEST_F(FrameClockTest, WithoutCountingOnlyTimes) {
    FrameClock clock(*renderer, false);
    clock.beginFrame();
    clock.drawQuad(quad({100, 100}, {0, 0}));
    clock.endFrame();
    FrameClock::Drawn drawn = clock.take();
    EXPECT_EQ(drawn.pixels, 0);
    EXPECT_GT(drawn.seconds, 0);
}

TEST(FrameTimesTest, LinesHoldFrameScreenUpdateDrawingAndPixelsWhenAsked) {
    for (bool pixels : {false, true}) {
        std::FILE* f = std::tmpfile();
        ASSERT_TRUE(f);
        {
            // The inner block ends the object's life before the file is read back. The test closes
            // the file itself, so the object must leave it open.
            FrameTimes times(f, false, pixels);
            // Seconds go in and milliseconds come out: 0.0015 gives 1.500. Pixels are rounded,
            // 1234.6 to 1235. An empty name becomes a dash and a space an underscore, which keeps
            // the number of space-separated fields fixed.
            times.frame(7, "CureScene", 0.0015, {0.01225, 1234.6, 2});
            times.frame(8, "", 0, {});
            times.frame(9, "odd name", 2.5e-7, {0.0001, 0});
        }
        std::rewind(f);
        char buffer[256] = {};
        // fread fills the buffer while the arguments are evaluated, before the string copies from
        // it.
        std::string text(buffer, std::fread(buffer, 1, sizeof buffer - 1, f));
        std::fclose(f);
        EXPECT_EQ(text, pixels ? "7 CureScene 1.500 12.250 1235 2\n8 - 0.000 0.000 0 0\n"
                                 "9 odd_name 0.000 0.100 0 0\n"
                               : "7 CureScene 1.500 12.250\n8 - 0.000 0.000\n"
                                 "9 odd_name 0.000 0.100\n");
    }
}

}  // namespace
}  // namespace desktop
