#pragma once
// What sprite-sheet packers and particle tools do to pictures before they write them: frames
// trimmed of their transparent borders, some stored a quarter turn clockwise, packed into a
// page; pictures embedded as base64 text, gzip-packed or not.
#include <string>
#include <string_view>
#include <vector>

#include "tools/assetgen/Canvas.h"

namespace assetgen {

/// One frame as a packer stores it. Pixels, origin top-left.
struct PackedFrame {
    int width = 0, height = 0;                       ///< the untrimmed frame
    int trimX = 0, trimY = 0, trimW = 0, trimH = 0;  ///< the part kept, in the untrimmed frame
    bool rotated = false;                            ///< stored a quarter turn clockwise
    int x = 0, y = 0;                                ///< top-left of the stored part in the page
    int pageW() const { return rotated ? trimH : trimW; }
    int pageH() const { return rotated ? trimW : trimH; }
};

/// The smallest box holding every pixel of `frame` that is not fully transparent once written
/// (a frame with none keeps one pixel, as packers do).
PackedFrame trimmed(const Canvas& frame);

/// A frame of `width` x `height` kept whole.
PackedFrame whole(int width, int height);

/// Places the frames in a page of `width` x `height` in columns, in order, `gap` pixels apart;
/// false when they do not fit.
bool packColumns(std::vector<PackedFrame>& frames, int width, int height, int gap);

/// Copies the kept part of `frame` into `page` where `f` says, turned when it is rotated.
void place(Canvas& page, const Canvas& frame, const PackedFrame& f);

/// True when unpacking `f` from `page` (turning it back, putting it where it was trimmed
/// from) gives `frame` again, byte for byte as written.
bool unpacksTo(const Canvas& page, const PackedFrame& f, const Canvas& frame);

std::string toBase64(std::string_view bytes);
/// One gzip member (no name, time 0), so the same bytes always give the same stream.
bool gzip(std::string_view bytes, std::string& out, std::string& error);

}  // namespace assetgen
