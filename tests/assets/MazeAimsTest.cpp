// The capsule maze's aims depend on picture sizes: capsules must fit the 30-point tubes and a
// capsule dragged to the end of a tube must reach the pipe mouth there (a mouth's trigger is
// the box of "minigame/particle.png" at scale 0.5).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "tests/assets/PackFiles.h"

using namespace packtest;

namespace {

// A tube (size, centre, rotation clockwise), the heading a capsule takes in it, and the mouth
// that one of its pipe entries tests, as the maze lays them out.
struct TubeMouth {
    const char* name;
    float w, h, x, y, rotation, heading, mouthX, mouthY;
};
constexpr std::array<TubeMouth, 24> kEntries{{
    {"rec12 M3", 210, 30, 318, 806, 0, 0, 234.419f, 823.825f},
    {"rec12 M1", 210, 30, 318, 806, 0, 0, 382.419f, 811.825f},
    {"rec15 M12", 240, 30, 298, 96, 10, 0, 196.419f, 109.825f},
    {"rec15 M13", 240, 30, 298, 96, 10, 0, 398.419f, 81.825f},
    {"rec26 M4", 30, 130, 22, 582, -10, 65, -1.581f, 663.825f},
    {"rec26 M9", 30, 130, 22, 582, -10, 65, 32.419f, 509.825f},
    {"rec27 M10", 30, 150, 36, 316, 5, -65, 44.419f, 385.825f},
    {"rec27 M11", 30, 150, 36, 316, 5, -65, 30.419f, 263.825f},
    {"rec28 M2", 30, 150, 594, 612, 10, -65, 612.419f, 699.825f},
    {"rec28 M5", 30, 150, 594, 612, 10, -65, 580.419f, 525.825f},
    {"rec11 M15", 250, 30, 306, 706, -5, -5, 260.419f, 733.826f},
    {"rec11 M16", 250, 30, 306, 706, -5, -5, 388.419f, 737.825f},
    {"rec16 M7", 180, 30, 284, 184, 8, 8, 212.419f, 197.825f},
    {"rec16 M6", 180, 30, 284, 184, 8, 8, 368.419f, 181.825f},
    {"rec23 M9", 30, 75, 62, 544, 15, -75, 32.419f, 509.825f},
    {"rec23 M14", 30, 75, 62, 544, 15, -75, 74.419f, 575.825f},
    {"rec24 M17", 30, 100, 572, 564, -15, 90, 536.419f, 611.825f},
    {"rec24 M5", 30, 100, 572, 564, -15, 90, 580.419f, 525.825f},
    {"rec25 M10", 30, 100, 64, 348, -15, 75, 44.419f, 385.825f},
    {"rec25 M8", 30, 100, 64, 348, -15, 75, 88.419f, 329.825f},
    {"rec18 M21", 30, 210, 180, 338, -40, 47, 130.419f, 395.825f},
    {"rec20 M19", 170, 30, 458, 328, -50, -40, 468.419f, 339.825f},
    {"rec21 M18", 80, 30, 442, 608, 25, 20, 472.419f, 589.825f},
    {"rec22 M20", 140, 30, 184, 586, -40, -40, 146.419f, 549.825f},
}};

float radians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180;
}

// How far the capsule's box stays from the mouth's centre at best, over finger points along
// the tube's middle and edges (4 points inside its ends), per axis beyond the capsule's box.
float closestGap(const TubeMouth& t, float capsuleW, float capsuleH) {
    float a = radians(t.heading),
          hx = (capsuleW * std::fabs(std::cos(a)) + capsuleH * std::fabs(std::sin(a))) / 2;
    float hy = (capsuleW * std::fabs(std::sin(a)) + capsuleH * std::fabs(std::cos(a))) / 2;
    float r = radians(-t.rotation), best = 1e9f;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 4; ++j) {
            float u = (float(i) / 40 - 0.5f) * (t.w - 8), v = (float(j) / 4 - 0.5f) * (t.h - 8);
            float px = t.x + u * std::cos(r) - v * std::sin(r);
            float py = t.y + u * std::sin(r) + v * std::cos(r);
            best = std::min(best,
                            std::max(std::fabs(px - t.mouthX) - hx, std::fabs(py - t.mouthY) - hy));
        }
    return best;
}

}  // namespace

TEST(MazeAims, CapsulesFitTheTubes) {
    for (const char* path :
         {"minigame/life/p-1.png", "minigame/life/p-2.png", "minigame/life/p-3.png"}) {
        const auto* e = manifest().find(path);
        ASSERT_TRUE(e) << path;
        EXPECT_LE(e->height, 30) << path;
        EXPECT_LE(e->width * 0.7f, 60.0f) << path << " is too long to turn at the tube corners";
    }
}

TEST(MazeAims, ACapsuleDraggedAlongATubeReachesItsPipeMouth) {
    const auto* capsule = manifest().find("minigame/life/p-1.png");
    const auto* mouth = manifest().find("minigame/particle.png");
    ASSERT_TRUE(capsule && mouth);
    const float capsuleW = float(capsule->width) * 0.7f, capsuleH = float(capsule->height);
    const float mouthHalfW = float(mouth->width) * 0.5f / 2,
                mouthHalfH = float(mouth->height) * 0.5f / 2;
    for (const auto& t : kEntries) {
        float gap = closestGap(t, capsuleW, capsuleH);
        // Some slack: a player's finger does not reach the very end of a tube.
        EXPECT_LT(gap + 6, std::min(mouthHalfW, mouthHalfH)) << t.name;
    }
}
