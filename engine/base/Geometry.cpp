/*
 * Builds, combines and inverts 2D affine transforms and carries rectangles through them. Rotation
 * draws on one sine and cosine helper; the rectangle overload maps corners through the point
 * overload. No state is kept between calls.
 */
#include "engine/base/Geometry.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

struct CosSin {
    float c, s;
};

// Quarter turns come out exact, so a node turned by 90 degrees has an exact bounding box.
CosSin cosSin(float degrees) {
    // fmod keeps the sign, so -90 becomes 270 and still meets an exact case; computed through
    // radians, its cosine would be slightly off zero.
    double turn = std::fmod(double(degrees), 360.0);
    if (turn < 0) turn += 360.0;
    if (turn == 0) return {1, 0};
    if (turn == 90) return {0, 1};
    if (turn == 180) return {-1, 0};
    if (turn == 270) return {0, -1};
    double rad = turn * 3.14159265358979323846 / 180.0;
    return {float(std::cos(rad)), float(std::sin(rad))};
}

}  // namespace

float Vec2::length() const {
    return std::sqrt(x * x + y * y);
}

AffineTransform AffineTransform::translation(float x, float y) {
    return {1, 0, 0, 1, x, y};
}

AffineTransform AffineTransform::scale(float sx, float sy) {
    return {sx, 0, 0, sy, 0, 0};
}

AffineTransform AffineTransform::rotation(float degrees) {
    // Clockwise with y up: (1, 0) turns towards (0, -1).
    CosSin r = cosSin(degrees);
    return {r.c, -r.s, r.s, r.c, 0, 0};
}

Rect AffineTransform::apply(const Rect& r) const {
    // Rotation or mirroring can make any corner the extreme, so all four are compared.
    const Vec2 corners[] = {apply(Vec2(r.minX(), r.minY())), apply(Vec2(r.maxX(), r.minY())),
                            apply(Vec2(r.minX(), r.maxY())), apply(Vec2(r.maxX(), r.maxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

AffineTransform AffineTransform::operator*(const AffineTransform& in) const {
    return {a * in.a + c * in.b, b * in.a + d * in.b,        a * in.c + c * in.d,
            b * in.c + d * in.d, a * in.tx + c * in.ty + tx, b * in.tx + d * in.ty + ty};
}

AffineTransform AffineTransform::inverse() const {
    float det = a * d - b * c;
    if (det == 0) return identity();  // a node scaled to 0 maps everything to one point
    float inv = 1 / det;
    // The offset goes back through the inverted matrix: scale 2 with tx 10 becomes scale 0.5 with
    // tx -5.
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

bool AffineTransform::isRotationWithAxisScales(float epsilon) const {
    float lenX = std::sqrt(a * a + b * b), lenY = std::sqrt(c * c + d * d);
    // The axes' images (a, b) and (c, d) must stay perpendicular, so their dot product is near
    // zero. The floor of 1 stops the tolerance vanishing at tiny scales.
    return std::fabs(a * c + b * d) <= epsilon * std::max(1.f, lenX * lenY);
}

}  // namespace eng
