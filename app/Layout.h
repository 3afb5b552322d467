#pragma once
// Small types several screens' layout tables share.
#include "engine/base/Geometry.h"

namespace plumbrix {

/// Where a random point may fall, as fractions of the window: x = from.x + r * span.x, then
/// y = from.y + r' * span.y, r and r' uniform in [0, 1) and drawn in that order.
struct RandomArea {
    eng::Vec2 from;
    eng::Vec2 span;
};

}  // namespace plumbrix
