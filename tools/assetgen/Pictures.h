#pragma once
// Draws the placeholder pictures: one style per kind of thing (backdrops, tools, blemishes,
// patients, germs ...), chosen by the manifest's look column.
#include <string>

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/Manifest.h"

namespace assetgen {

/// Draws `entry` on a transparent canvas of its size. `frame` picks the frame of a sheet
/// (0-based; 0 for plain images). False with `error` set for an unknown style.
bool drawPicture(const Entry& entry, int frame, int frameCount, TextRenderer& fonts, Canvas& canvas,
                 std::string& error);

Rgba toRgba(Colour c, float alpha = 1);

}  // namespace assetgen
