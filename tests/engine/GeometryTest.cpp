/*
 * Checks the transforms and rectangles with small numbers that can be worked out by hand: points
 * are turned, moved and scaled, alone or combined, and boxes are tested for edges and overlap.
 */
#include "engine/base/Geometry.h"

#include <gtest/gtest.h>

namespace plumbrix_test {
namespace {

using namespace eng;

TEST(GeometryTest, RotationIsClockwiseWithYUpAndExactOnQuarterTurns) {
    struct Case {
        float degrees;
        Vec2 image;  // of (1, 0)
    };
    // Turning is clockwise, so 90 takes (1, 0) to (0, -1); 450 gives the same after a full turn.
    const Case cases[] = {{0, {1, 0}},   {90, {0, -1}}, {180, {-1, 0}},
                          {270, {0, 1}}, {-90, {0, 1}}, {450, {0, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(AffineTransform::rotation(c.degrees).apply(Vec2(1, 0)), c.image);
    }
    Vec2 p = AffineTransform::rotation(45).apply(Vec2(1, 0));
    EXPECT_NEAR(p.x, 0.70710678f, 1e-6);
    EXPECT_NEAR(p.y, -0.70710678f, 1e-6);
}

TEST(GeometryTest, CompositionAppliesTheInnerFirstAndInverseUndoesIt) {
    AffineTransform move = AffineTransform::translation(10, 20);
    AffineTransform grow = AffineTransform::scale(2, 3);
    // The right factor acts first: (1, 1) grows to (2, 3) and moves to (12, 23).
    EXPECT_EQ((move * grow).apply(Vec2(1, 1)), Vec2(12, 23));
    EXPECT_EQ((grow * move).apply(Vec2(1, 1)), Vec2(22, 63));
    AffineTransform t = move * AffineTransform::rotation(30) * grow;
    Vec2 back = t.inverse().apply(t.apply(Vec2(5, -7)));
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, -7, 1e-4);
    EXPECT_TRUE(t.isRotationWithAxisScales());
    EXPECT_TRUE((AffineTransform::rotation(30) * grow).isRotationWithAxisScales());
    // Uneven scaling after a turn of 30 degrees skews the axes, so they no longer meet at right
    // angles.
    EXPECT_FALSE((grow * AffineTransform::rotation(30)).isRotationWithAxisScales());
    // A zero scale cannot be undone; identity is returned instead.
    EXPECT_EQ(AffineTransform::scale(0, 1).inverse(), AffineTransform::identity());
}

TEST(GeometryTest, RectangleEdgesCountAsInsideAndTransformedBoxesAreAxisAligned) {
    Rect r(10, 20, 30, 40);
    EXPECT_TRUE(r.containsPoint({10, 20}));
    EXPECT_TRUE(r.containsPoint({40, 60}));
    EXPECT_FALSE(r.containsPoint({40.01f, 60}));
    EXPECT_TRUE(r.intersectsRect(Rect(40, 60, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(41, 60, 5, 5)));
    // (x, y) goes to (y, -x): x 10..40 becomes y -40..-10, and y 20..60 becomes x 20..60.
    EXPECT_EQ(AffineTransform::rotation(90).apply(r), Rect(20, -40, 40, 30));
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5);
    EXPECT_FLOAT_EQ(Vec2(1, 1).distance({4, 5}), 5);
}

}  // namespace
}  // namespace plumbrix_test
