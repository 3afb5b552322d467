#pragma once
// A small RGBA canvas with anti-aliased shapes and text, saved as PNG through SDL2_image.
// Pixel space: origin top-left, y down, one unit per pixel.
#include <functional>
#include <string>
#include <vector>

struct _TTF_Font;

namespace assetgen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

Rgba mix(Rgba a, Rgba b, float t);
Rgba lighter(Rgba c, float t);  ///< towards white
Rgba darker(Rgba c, float t);   ///< towards black
Rgba withAlpha(Rgba c, float a);

struct Point {
    float x = 0, y = 0;
};

/// Renders text with SDL2_ttf from one font file, at any size (fonts opened on demand).
class TextRenderer {
public:
    explicit TextRenderer(std::string fontFile);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;
    _TTF_Font* font(int points);  ///< nullptr when the file cannot be opened
    const std::string& file() const { return file_; }

private:
    std::string file_;
    std::vector<std::pair<int, _TTF_Font*>> fonts_;
};

class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return w_; }
    int height() const { return h_; }

    void fill(Rgba c);
    void verticalGradient(Rgba top, Rgba bottom);
    /// Paints `c` wherever the signed distance `sdf` (negative inside) is below 0.5,
    /// with a one-pixel soft edge, inside the box [x0, x1) x [y0, y1).
    void shape(float x0, float y0, float x1, float y1, const std::function<float(Point)>& sdf,
               Rgba c);

    void ellipse(float cx, float cy, float rx, float ry, Rgba c);
    void circle(float cx, float cy, float r, Rgba c) { ellipse(cx, cy, r, r, c); }
    void roundRect(float x0, float y0, float x1, float y1, float radius, Rgba c);
    /// A rectangle of size w x h centred on (cx, cy), turned by `degrees` clockwise.
    void turnedRect(float cx, float cy, float w, float h, float degrees, float radius, Rgba c);
    void line(float x0, float y0, float x1, float y1, float width, Rgba c);
    void ring(float cx, float cy, float r, float width, Rgba c);
    void polygon(const std::vector<Point>& points, Rgba c);

    /// Centred text, as large as fits in maxWidth x maxHeight, with a dark outline.
    void text(TextRenderer& fonts, const std::string& s, float cx, float cy, float maxWidth,
              float maxHeight, Rgba c, bool outline = true);
    /// Copies another canvas onto this one at (x, y) (source over).
    void draw(const Canvas& other, int x, int y);

    Rgba at(int x, int y) const { return px_[size_t(y) * size_t(w_) + size_t(x)]; }
    void blend(int x, int y, Rgba c, float coverage);
    /// Writes an RGBA PNG; false with `error` set when it cannot.
    bool savePng(const std::string& path, std::string& error) const;

private:
    void blitAlpha(const unsigned char* alpha, int pitch, int bpp, int alphaIndex, int sw, int sh,
                   int x, int y, Rgba c);
    int w_, h_;
    std::vector<Rgba> px_;
};

/// A small deterministic random source for texture details (seeded per file).
class Dice {
public:
    explicit Dice(const std::string& seedText);
    float next();  ///< [0, 1)
    float range(float a, float b) { return a + (b - a) * next(); }

private:
    unsigned long long state_;
};

}  // namespace assetgen
