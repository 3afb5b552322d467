/*
 * Fits animation frames into one page and checks that they can be taken out again. A frame is
 * described by trimmed or whole, packColumns gives it a position, place copies its pixels there
 * and unpacksTo compares page and frame. The last two share stored for the turned layout, so they
 * agree on where a pixel lies. Separate helpers turn bytes into base64 text and gzip streams.
 */
#include "tools/assetgen/Packing.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace assetgen {
namespace {

// A channel as the PNG writer stores it.
int written(float v) {
    // An alpha of 0.001 gives 0.255 and rounds to 0, so it counts as transparent; 0.002 gives 0.51
    // and counts as 1.
    return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

std::array<int, 4> writtenPixel(Rgba c) {
    return {written(c.r), written(c.g), written(c.b), written(c.a)};
}

// Where the upright pixel (u, v) of the kept part lies in the page: turned a quarter turn
// clockwise, the kept part's left column becomes the stored part's top row.
void stored(const PackedFrame& f, int u, int v, int& x, int& y) {
    if (f.rotated) {
        // With trimH 2, the left column's bottom pixel (0, 1) lands at f.x and its top pixel (0,
        // 0) at f.x + 1, both in row f.y.
        x = f.x + (f.trimH - 1 - v);
        y = f.y + u;
    } else {
        x = f.x + u;
        y = f.y + v;
    }
}

struct Column {
    int x, width, used;
};

}  // namespace

PackedFrame trimmed(const Canvas& frame) {
    PackedFrame f;
    f.width = frame.width(), f.height = frame.height();
    int x0 = frame.width(), y0 = frame.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (written(frame.at(x, y).a) > 0)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x),
                y1 = std::max(y1, y);
    // No visible pixel was found, so the box becomes the single pixel (0, 0), with trimW and trimH
    // 1.
    if (x1 < 0) x0 = y0 = x1 = y1 = 0;
    f.trimX = x0, f.trimY = y0, f.trimW = x1 - x0 + 1, f.trimH = y1 - y0 + 1;
    return f;
}

PackedFrame whole(int width, int height) {
    PackedFrame f;
    f.width = f.trimW = width;
    f.height = f.trimH = height;
    return f;
}

// First fit: a column keeps the width of the frame that opened it, so a wider frame opens another.
// Rotation must be set beforehand, since pageW and pageH depend on it.
bool packColumns(std::vector<PackedFrame>& frames, int width, int height, int gap) {
    std::vector<Column> columns;
    for (PackedFrame& f : frames) {
        const int w = f.pageW(), h = f.pageH();
        auto fits = [&](const Column& c) { return c.width >= w && c.used + h <= height; };
        auto column = std::find_if(columns.begin(), columns.end(), fits);
        if (column == columns.end()) {
            const int x = columns.empty() ? 0 : columns.back().x + columns.back().width + gap;
            if (x + w > width || h > height) return false;
            columns.push_back({x, w, 0});
            column = columns.end() - 1;
        }
        f.x = column->x, f.y = column->used;
        // The gap is counted in advance. In a page 100 high with gap 2, two frames of height 40
        // bring used to 84, and one of height 20 needs a new column.
        column->used += h + gap;
    }
    return true;
}

void place(Canvas& page, const Canvas& frame, const PackedFrame& f) {
    for (int v = 0; v < f.trimH; ++v)
        for (int u = 0; u < f.trimW; ++u) {
            int x = 0, y = 0;
            stored(f, u, v, x, y);
            page.blend(x, y, frame.at(f.trimX + u, f.trimY + v), 1);
        }
}

bool unpacksTo(const Canvas& page, const PackedFrame& f, const Canvas& frame) {
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const int u = x - f.trimX, v = y - f.trimY;
            if (u < 0 || v < 0 || u >= f.trimW || v >= f.trimH) {
                if (written(frame.at(x, y).a) != 0) return false;  // trimmed away, yet seen
                continue;
            }
            int px = 0, py = 0;
            stored(f, u, v, px, py);
            const Rgba want = frame.at(x, y), got = page.at(px, py);
            // Colour under zero alpha is invisible, so it may differ.
            if (written(want.a) == 0 && written(got.a) == 0) continue;
            if (writtenPixel(want) != writtenPixel(got)) return false;
        }
    return true;
}

std::string toBase64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        unsigned v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // One leftover byte yields two digits and two signs of padding: "A" becomes "QQ==".
        for (size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

bool gzip(std::string_view bytes, std::string& out, std::string& error) {
    z_stream z{};
    constexpr int kGzipWindow = 15 + 16;  // 16 asks zlib for the gzip wrapper
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        error = "zlib would not start";
        return false;
    }
    // A single Z_FINISH call must take the whole input, so the buffer starts at zlib's upper bound
    // and shrinks to total_out afterwards.
    out.resize(deflateBound(&z, uLong(bytes.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END) error = "zlib could not pack the picture";
    return result == Z_STREAM_END;
}

}  // namespace assetgen
