#include "engine/render/SpanBlend.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::spans {
namespace {

// x / 255 rounded down, exact for 0 <= x <= 65534 (every product of two channels).
inline uint32_t div255(uint32_t x) {
    return (x + 1 + (x >> 8)) >> 8;
}

struct Mod {
    uint32_t r, g, b, a;
};

inline uint32_t blendOne(uint32_t s, uint32_t d, Mod m) {
    const uint32_t sa = div255((s >> 24) * m.a), ia = 255 - sa;
    const uint32_t r = div255(div255(((s >> 16) & 255) * m.r) * sa);
    const uint32_t g = div255(div255(((s >> 8) & 255) * m.g) * sa);
    const uint32_t b = div255(div255((s & 255) * m.b) * sa);
    return (sa + div255(ia * (d >> 24))) << 24 | (r + div255(ia * ((d >> 16) & 255))) << 16 |
           (g + div255(ia * ((d >> 8) & 255))) << 8 | (b + div255(ia * (d & 255)));
}

inline uint32_t addOne(uint32_t s, uint32_t d, Mod m) {
    const uint32_t sa = div255((s >> 24) * m.a);
    const uint32_t r =
        std::min(255u, div255(div255(((s >> 16) & 255) * m.r) * sa) + ((d >> 16) & 255));
    const uint32_t g =
        std::min(255u, div255(div255(((s >> 8) & 255) * m.g) * sa) + ((d >> 8) & 255));
    const uint32_t b = std::min(255u, div255(div255((s & 255) * m.b) * sa) + (d & 255));
    return (d & 0xff000000u) | r << 16 | g << 8 | b;
}

#if defined(__SSE2__)
// Two pixels at a time, a channel in each 16-bit lane; the same sums as blendOne / addOne.
inline __m128i div255(__m128i x) {
    const __m128i one = _mm_set1_epi16(1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
}

// Two pixels, a channel in each 16-bit lane.
template <Mode M>
inline __m128i pair(__m128i s, __m128i d, __m128i mod) {
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    __m128i t = div255(_mm_mullo_epi16(s, mod));
    __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, 0xff), 0xff);
    // Colours times their alpha; the alpha lane times 255 keeps it.
    __m128i by = _mm_or_si128(_mm_andnot_si128(alphaLanes, sa), _mm_and_si128(alphaLanes, c255));
    __m128i c = div255(_mm_mullo_epi16(t, by));
    if constexpr (M == Mode::Blend)
        return _mm_add_epi16(c, div255(_mm_mullo_epi16(_mm_sub_epi16(c255, sa), d)));
    return _mm_or_si128(_mm_andnot_si128(alphaLanes, _mm_min_epi16(_mm_add_epi16(c, d), c255)),
                        _mm_and_si128(alphaLanes, d));
}

template <Mode M>
void row(uint32_t* dst, const uint32_t* src, const uint32_t* cols, int n, Mod m) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i mod = _mm_setr_epi16(short(m.b), short(m.g), short(m.r), short(m.a), short(m.b),
                                       short(m.g), short(m.r), short(m.a));
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        __m128i s = _mm_setr_epi32(int(src[cols[x]]), int(src[cols[x + 1]]), int(src[cols[x + 2]]),
                                   int(src[cols[x + 3]]));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        __m128i lo = pair<M>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), mod);
        __m128i hi = pair<M>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), mod);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
    }
    for (; x < n; ++x)
        dst[x] =
            M == Mode::Blend ? blendOne(src[cols[x]], dst[x], m) : addOne(src[cols[x]], dst[x], m);
}
#else
template <Mode M>
void row(uint32_t* dst, const uint32_t* src, const uint32_t* cols, int n, Mod m) {
    for (int x = 0; x < n; ++x)
        dst[x] =
            M == Mode::Blend ? blendOne(src[cols[x]], dst[x], m) : addOne(src[cols[x]], dst[x], m);
}
#endif

// The source position of destination step i of `steps` over `length` source pixels.
inline int sample(int i, int length, int steps) {
    const uint32_t step = (uint32_t(length) << 16) / uint32_t(steps);
    return int((step / 2 + uint32_t(i) * step) >> 16);
}

// The copy's destination clipped, and the source column of each of its pixels.
struct Spans {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const uint32_t* cols = nullptr;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Spans spansOf(const Copy& c) {
    Spans s{std::max(c.dest.x, c.clip.x), std::min(c.dest.x + c.dest.w, c.clip.x + c.clip.w),
            std::max(c.dest.y, c.clip.y), std::min(c.dest.y + c.dest.h, c.clip.y + c.clip.h)};
    if (s.empty()) return s;
    // Kept between copies: a frame makes hundreds of small ones.
    static thread_local std::vector<uint32_t> cols;
    cols.resize(std::size_t(s.x1 - s.x0));
    for (int x = s.x0; x < s.x1; ++x)
        cols[std::size_t(x - s.x0)] =
            uint32_t(c.source.x + sample(x - c.dest.x, c.source.w, c.dest.w));
    s.cols = cols.data();
    return s;
}

const uint32_t* sourceRow(const Copy& c, int y, const uint32_t* source, int sourcePitch) {
    const int sy = c.source.y + sample(y - c.dest.y, c.source.h, c.dest.h);
    return source + std::ptrdiff_t(sy) * sourcePitch;
}

}  // namespace

void draw(Pixels target, const uint32_t* source, int sourcePitch, const Copy& c) {
    const Spans s = spansOf(c);
    if (s.empty()) return;
    const Mod m{c.r, c.g, c.b, c.a};
    for (int y = s.y0; y < s.y1; ++y) {
        const uint32_t* src = sourceRow(c, y, source, sourcePitch);
        // A pixel whose alpha the fade takes to 0 leaves the target as it is: the row's clear
        // ends are not blended.
        auto clear = [&](int i) { return (src[s.cols[i]] >> 24) * m.a < 255; };
        int first = 0, last = s.x1 - s.x0;
        while (first < last && clear(first)) ++first;
        while (last > first && clear(last - 1)) --last;
        if (first == last) continue;
        uint32_t* dst = target.data + std::ptrdiff_t(y) * target.pitch + s.x0 + first;
        if (c.mode == Mode::Blend)
            row<Mode::Blend>(dst, src, s.cols + first, last - first, m);
        else
            row<Mode::Add>(dst, src, s.cols + first, last - first, m);
    }
}

void stretch(Pixels target, const uint32_t* source, int sourcePitch, const Copy& c) {
    const Spans s = spansOf(c);
    if (s.empty()) return;
    const int n = s.x1 - s.x0;
    for (int y = s.y0; y < s.y1; ++y) {
        const uint32_t* src = sourceRow(c, y, source, sourcePitch);
        uint32_t* dst = target.data + std::ptrdiff_t(y) * target.pitch + s.x0;
        for (int i = 0; i < n; ++i) dst[i] = src[s.cols[i]];
    }
}

}  // namespace eng::spans
