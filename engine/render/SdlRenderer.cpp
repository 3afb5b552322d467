#include "engine/render/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <numbers>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/render/SpanBlend.h"
#include "engine/resources/Texture.h"

namespace eng {

// The faces an upload may hold: the pixels as they are, and two made for the premultiplied
// pairs where the renderer cannot compose their blend modes (see blendPlan).
enum class SdlRenderer::Pixels : unsigned char { AsIs, Straight, Opaque };

// One picture of a texture as SDL holds it, with what it is set to now (to skip calls that
// change nothing), and what its pixels are, found out once an upload.
struct SdlRenderer::Face {
    SDL_Texture* sdl = nullptr;
    unsigned version = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    Pixels kind = Pixels::AsIs;
    bool opaque = false;  ///< every pixel's alpha is 255
    int8_t round = -1;    ///< the same picture when turned: -1 not asked yet
    /// Offscreen: the smallest rectangle outside which every pixel is clear (alpha 0), found
    /// when the picture is first turned (a turned copy leaves the rest out); w < 0 not yet.
    SDL_Rect shows{0, 0, -1, -1};
    std::unordered_map<uint64_t, bool> opaqueRects;  ///< sub-rectangles asked so far
    /// A window's textures cannot be read back: a bit a pixel, set where its alpha is 255,
    /// kept at upload (a thirty-second of the pixels) so the pixels can go.
    std::vector<uint64_t> opaqueBits;
};
constexpr std::size_t kFaceCount = 3;

// One uploaded texture. Slots live in a process-wide pool and are never freed, so a handle
// left in a texture after its renderer went away still points at memory that says whose it
// is (the owner is checked on every use). The uploads of one texture by several renderers
// (a window's and a screenshot's, a benchmark's) hang in a chain from the texture's handle.
// clang-tidy 14 reports the loop counter of the implicit copy of `faces` as a reserved name.
struct SdlRenderer::Upload {  // NOLINT(bugprone-reserved-identifier)
    const Texture* owner = nullptr;
    const SdlRenderer* renderer = nullptr;
    Upload* next = nullptr;  ///< another renderer's upload of the same texture
    Face faces[kFaceCount];
    int width = 0, height = 0;
    std::size_t index = 0;  ///< position in the renderer's uploads_
    Face& face(Pixels p) { return faces[std::size_t(p)]; }
};

// How the SDL renderer draws each blend, and why:
// - Alpha and Additive are SDL's own BLEND and ADD, the same sums, on every renderer.
// - PremultipliedAlpha (one, one minus source alpha) and One (one, one) are composed blend
//   modes where the renderer takes them (SDL_SetTextureBlendMode succeeds: the accelerated
//   ones); the quad's tint is then multiplied by its opacity, as premultiplied colours are.
// - The software renderer refuses composed modes, so there the same sums come from its own
//   modes over a face of the texture made for the purpose, exact to rounding:
//   PremultipliedAlpha is BLEND over the pixels divided by their alpha (straight again), One
//   is ADD over the pixels with their alpha set to 255 (the quad's opacity still scales
//   them). A picture brighter than its alpha allows (not truly premultiplied) clamps at
//   white there.
// - Untextured quads need no composed mode: a solid colour times its opacity sums the same
//   under PremultipliedAlpha as under BLEND, and under One as under ADD.
struct SdlRenderer::BlendPlan {
    Pixels pixels;
    SDL_BlendMode mode;
    bool premultiplyColor;
};

namespace {

SDL_BlendMode sdlBlend(Blend blend) {
    switch (blend) {
        case Blend::Alpha:
        case Blend::PremultipliedAlpha:
            return SDL_BLENDMODE_BLEND;
        case Blend::Additive:
        case Blend::One:
            return SDL_BLENDMODE_ADD;
    }
    return SDL_BLENDMODE_BLEND;
}

SDL_BlendMode composedBlend(Blend blend) {
    SDL_BlendFactor dst =
        blend == Blend::One ? SDL_BLENDFACTOR_ONE : SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, dst, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ONE, dst, SDL_BLENDOPERATION_ADD);
}

bool premultipliedPair(Blend blend) {
    return blend == Blend::PremultipliedAlpha || blend == Blend::One;
}

uint8_t times(uint8_t c, uint8_t a) {
    return uint8_t((unsigned(c) * a + 127) / 255);
}

Color4B premultiplied(Color4B c) {
    return Color4B{times(c.r, c.a), times(c.g, c.a), times(c.b, c.a), c.a};
}

// False when SDL refuses the mode (a composed one on the software renderer).
bool setBlend(SdlRenderer::Face& f, SDL_BlendMode mode) {
    if (f.blend == mode) return true;
    if (SDL_SetTextureBlendMode(f.sdl, mode) != 0) return false;
    f.blend = mode;
    return true;
}

// The renderers alive, so the cache's one drop observer reaches each. This and the slot pool
// are never destroyed: textures held by statics may still be dropped while the process ends.
std::vector<SdlRenderer*>& liveRenderers() {
    static auto* live = new std::vector<SdlRenderer*>;
    return *live;
}

void watchTextureCache() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    TextureCache::get().setDropObserver([](Texture* texture) {
        for (SdlRenderer* r : liveRenderers()) r->forget(texture);
    });
}

// Quads whose target corners sit this close to an axis-aligned rectangle are copied.
constexpr float kSquareEpsilon = 1e-4f;

bool perpendicular(float ux, float uy, float vx, float vy) {
    float dot = ux * vx + uy * vy;
    return std::fabs(dot) <= kSquareEpsilon * std::hypot(ux, uy) * std::hypot(vx, vy);
}

// Engine textures are R, G, B, A bytes; the software renderer blends ARGB8888 fastest.
uint32_t argb(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

uint8_t straight(uint8_t c, uint8_t a) {
    return a == 0 ? 0 : uint8_t(std::min(255u, (unsigned(c) * 255 + a / 2) / a));
}

// `n` pixels of R, G, B, A bytes into ARGB words of the face `kind`.
void convert(const uint32_t* rgba, uint32_t* out, std::size_t n, SdlRenderer::Pixels kind) {
    using Pixels = SdlRenderer::Pixels;
    if (std::endian::native == std::endian::little && kind != Pixels::Straight) {
        // The bytes read as one little-endian word: swap R and B (a loop compilers turn into
        // vector code; uploads are a screen change's drawing work).
        const uint32_t alpha = kind == Pixels::Opaque ? 0xff000000u : 0;
        for (std::size_t i = 0; i < n; ++i) {
            const uint32_t v = rgba[i];
            out[i] = (v & 0xff00ff00u) | (v & 0xffu) << 16 | (v >> 16 & 0xffu) | alpha;
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t p[4];
        std::memcpy(p, &rgba[i], 4);
        if (kind == Pixels::Straight)
            out[i] = argb(straight(p[0], p[3]), straight(p[1], p[3]), straight(p[2], p[3]), p[3]);
        else
            out[i] = argb(p[0], p[1], p[2], kind == Pixels::Opaque ? 255 : p[3]);
    }
}

std::vector<uint32_t> toArgb(const std::vector<uint32_t>& rgba, SdlRenderer::Pixels kind) {
    std::vector<uint32_t> out(rgba.size());
    convert(rgba.data(), out.data(), rgba.size(), kind);
    return out;
}

SDL_Color sdlColor(Color4B c) {
    return SDL_Color{c.r, c.g, c.b, c.a};
}

std::deque<SdlRenderer::Upload>& slotPool() {
    static auto* pool = new std::deque<SdlRenderer::Upload>;
    return *pool;
}

std::deque<SdlRenderer::Upload*>& freeSlots() {
    static auto* slots = new std::deque<SdlRenderer::Upload*>;
    return *slots;
}

// The first upload of a texture's chain, or nullptr.
SdlRenderer::Upload* chainOf(const Texture& t) {
    auto* head = static_cast<SdlRenderer::Upload*>(t.rendererHandle);
    return head && head->owner == &t ? head : nullptr;
}

void unlink(SdlRenderer::Upload* u) {
    auto& t = const_cast<Texture&>(*u->owner);
    SdlRenderer::Upload* head = chainOf(t);
    if (head == u) {
        t.rendererHandle = u->next;
        return;
    }
    for (SdlRenderer::Upload* p = head; p; p = p->next) {
        if (p->next == u) {
            p->next = u->next;
            return;
        }
    }
}

SdlRenderer::Upload* takeSlot() {
    if (freeSlots().empty()) return &slotPool().emplace_back();
    SdlRenderer::Upload* slot = freeSlots().front();
    freeSlots().pop_front();
    return slot;
}

void destroyFaces(SdlRenderer::Upload& u) {
    for (auto& f : u.faces) {
        if (f.sdl) SDL_DestroyTexture(f.sdl);
        f = {};
    }
}

void releaseSlot(SdlRenderer::Upload* slot) {
    destroyFaces(*slot);
    *slot = SdlRenderer::Upload{};
    freeSlots().push_back(slot);
}

int bitWords(int width) {
    return (width + 63) / 64;
}

std::vector<uint64_t> opaqueBitsOf(const uint32_t* argb, int w, int h) {
    const int words = bitWords(w);
    std::vector<uint64_t> bits(std::size_t(words) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((argb[std::size_t(y) * std::size_t(w) + std::size_t(x)] >> 24) == 255)
                bits[std::size_t(y * words + x / 64)] |= uint64_t(1) << (x % 64);
    return bits;
}

bool allOpaque(const std::vector<uint64_t>& bits, int width, const SDL_Rect& r) {
    const int words = bitWords(width);
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (!(bits[std::size_t(y * words + x / 64)] >> (x % 64) & 1)) return false;
    return true;
}

// The smallest rectangle of a w x h picture outside which every pixel's alpha is 0 (empty
// for a wholly clear picture).
SDL_Rect shownPart(const uint32_t* px, int pitch, int w, int h) {
    int x0 = w, x1 = 0, y0 = h, y1 = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = px + std::ptrdiff_t(y) * pitch;
        uint32_t any = 0;
        for (int x = 0; x < w; ++x) any |= row[x];
        if ((any >> 24) == 0) continue;
        y0 = std::min(y0, y);
        y1 = y + 1;
        int first = 0, last = w;
        while ((row[first] >> 24) == 0) ++first;
        while ((row[last - 1] >> 24) == 0) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
    }
    return x0 < x1 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 0, 0};
}

bool allOpaque(const uint32_t* px, int pitch, const SDL_Rect& r) {
    for (int y = r.y; y < r.y + r.h; ++y) {
        uint32_t all = 0xff000000u;
        const uint32_t* row = px + std::ptrdiff_t(y) * pitch;
        for (int x = r.x; x < r.x + r.w; ++x) all &= row[x];
        if ((all >> 24) != 255) return false;
    }
    return true;
}

// A picture is round when it matches itself turned: every pixel's colour (times its alpha)
// and alpha within kRoundTolerance of the picture turned by each of kRoundAngles about its
// middle, sampled between pixels. A soft puff or dot passes (its pixels differ from their
// turned selves by rounding); a star, a drop or a picture with an edge does not.
constexpr float kRoundTolerance = 6;
constexpr float kRoundAngles[] = {15, 30, 45, 60, 75};
constexpr int kMaxRoundSide = 256;  // bigger pictures are not asked (and never particles)

float premultipliedChannel(const uint32_t* px, int pitch, int side, int x, int y, int c) {
    if (x < 0 || y < 0 || x >= side || y >= side) return 0;
    const uint32_t p = px[std::ptrdiff_t(y) * pitch + x];
    const float a = float(p >> 24);
    return c == 3 ? a : float((p >> (16 - 8 * c)) & 255) * a / 255;
}

float bilinear(const uint32_t* px, int pitch, int side, float sx, float sy, int c) {
    const float fx = std::floor(sx), fy = std::floor(sy);
    const int x = int(fx), y = int(fy);
    const float tx = sx - fx, ty = sy - fy;
    auto at = [&](int dx, int dy) {
        return premultipliedChannel(px, pitch, side, x + dx, y + dy, c);
    };
    return (at(0, 0) * (1 - tx) + at(1, 0) * tx) * (1 - ty) +
           (at(0, 1) * (1 - tx) + at(1, 1) * tx) * ty;
}

bool roundPicture(const uint32_t* px, int pitch, int side) {
    if (side < 2 || side > kMaxRoundSide) return false;
    const float half = float(side) / 2;
    for (float degrees : kRoundAngles) {
        const float t = degrees * std::numbers::pi_v<float> / 180;
        const float cs = std::cos(t), sn = std::sin(t);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const float cx = float(x) + 0.5f - half, cy = float(y) + 0.5f - half;
                const float sx = cs * cx - sn * cy + half - 0.5f,
                            sy = sn * cx + cs * cy + half - 0.5f;
                for (int c = 0; c < 4; ++c) {
                    const float turned = bilinear(px, pitch, side, sx, sy, c);
                    if (std::fabs(turned - premultipliedChannel(px, pitch, side, x, y, c)) >
                        kRoundTolerance)
                        return false;
                }
            }
        }
    }
    return true;
}

uint64_t rectKey(const SDL_Rect& r) {
    return uint64_t(uint16_t(r.x)) | uint64_t(uint16_t(r.y)) << 16 | uint64_t(uint16_t(r.w)) << 32 |
           uint64_t(uint16_t(r.h)) << 48;
}

// SDL's own test of a copy's float rectangle against the target (it draws nothing without).
bool meets(const SDL_FRect& a, float w, float h) {
    if (a.w <= 0 || a.h <= 0) return false;
    return std::max(a.x, 0.0f) < std::min(a.x + a.w, w) &&
           std::max(a.y, 0.0f) < std::min(a.y + a.h, h);
}

spans::Box boxOf(const SDL_Rect& r) {
    return {r.x, r.y, r.w, r.h};
}

// A copy of `src` onto `at`, inside `clip`, as the renderer's own loops take it.
spans::Copy copyOf(const SDL_Rect& src, const SDL_Rect& at, const SDL_Rect& clip,
                   Color4B color = {255, 255, 255, 255}, spans::Mode mode = spans::Mode::Blend) {
    return {boxOf(src), boxOf(at), boxOf(clip), color.r, color.g, color.b, color.a, mode};
}

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

// ---- creation ----

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* surface)
    : renderer_(renderer), surface_(surface) {
    watchTextureCache();
    liveRenderers().push_back(this);
    SDL_GetRendererOutputSize(renderer_, &targetW_, &targetH_);
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    // Which composed modes this renderer takes, asked once of a texture of one pixel.
    SDL_Texture* probe =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    for (Blend b : {Blend::PremultipliedAlpha, Blend::One})
        composes_[std::size_t(b)] = probe && SDL_SetTextureBlendMode(probe, composedBlend(b)) == 0;
    if (probe) SDL_DestroyTexture(probe);
}

std::unique_ptr<SdlRenderer> SdlRenderer::forWindow(SDL_Window* window, std::string& error) {
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(r, nullptr));
}

std::unique_ptr<SdlRenderer> SdlRenderer::offscreen(int width, int height, std::string& error) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (!r) {
        error = std::string("cannot make an offscreen surface: ") + SDL_GetError();
        if (s) SDL_FreeSurface(s);
        return nullptr;
    }
    auto renderer = std::unique_ptr<SdlRenderer>(new SdlRenderer(r, s));
    // The software renderer's streaming textures are its surfaces, read in place when locked.
    renderer->readable_ = true;
    return renderer;
}

SdlRenderer::~SdlRenderer() {
    // Every owner is alive: a texture that dies is forgotten first.
    for (Upload* u : uploads_) {
        unlink(u);
        releaseSlot(u);
    }
    auto& live = liveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

// ---- textures ----

SdlRenderer::Upload* SdlRenderer::upload(const Texture& texture) {
    for (Upload* u = chainOf(texture); u; u = u->next)
        if (u->renderer == this) return u;
    Upload* u = takeSlot();
    u->owner = &texture;
    u->renderer = this;
    u->next = chainOf(texture);
    u->index = uploads_.size();
    uploads_.push_back(u);
    // The texture keeps the handle for us: the one field the engine leaves to renderers.
    const_cast<Texture&>(texture).rendererHandle = u;
    return u;
}

SdlRenderer::Face* SdlRenderer::faceFor(const Texture& texture, Pixels kind) {
    Upload* u = upload(texture);
    Face& f = u->face(kind);
    if (f.sdl && f.version == texture.version) return &f;
    int w = texture.width(), h = texture.height();
    if (w <= 0 || h <= 0 || texture.pixels().size() != std::size_t(w) * std::size_t(h))
        return nullptr;
    if (u->width != w || u->height != h) {
        destroyFaces(*u);
        u->width = w;
        u->height = h;
    }
    if (!f.sdl) {
        auto access = readable_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC;
        f.sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, w, h);
        if (!f.sdl) {
            logError("cannot upload texture '%s': %s", texture.name().c_str(), SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(f.sdl, SDL_BLENDMODE_BLEND);
        SDL_Texture* made = f.sdl;
        f = Face{};
        f.sdl = made;
        f.kind = kind;
    }
    ++counts_.uploads;
    void* locked = nullptr;
    int pitch = 0;
    if (readable_ && SDL_LockTexture(f.sdl, nullptr, &locked, &pitch) == 0) {
        // Straight into the texture's own pixels, row by row.
        auto* out = static_cast<uint32_t*>(locked);
        for (int y = 0; y < h; ++y)
            convert(texture.pixels().data() + std::size_t(y) * std::size_t(w),
                    out + std::ptrdiff_t(y) * (pitch / 4), std::size_t(w), kind);
        f.opaque = allOpaque(out, pitch / 4, SDL_Rect{0, 0, w, h});
        SDL_UnlockTexture(f.sdl);
    } else {
        std::vector<uint32_t> pixels = toArgb(texture.pixels(), kind);
        SDL_UpdateTexture(f.sdl, nullptr, pixels.data(), w * 4);
        f.opaque = allOpaque(pixels.data(), w, SDL_Rect{0, 0, w, h});
        f.opaqueBits = f.opaque ? std::vector<uint64_t>{} : opaqueBitsOf(pixels.data(), w, h);
    }
    f.version = texture.version;
    f.round = -1;
    f.shows = SDL_Rect{0, 0, -1, -1};
    f.opaqueRects.clear();
    // The renderer holds the picture now, and what it needs to know of its pixels: the CPU
    // copy goes (made again from the pack if another face or a lost renderer asks for it).
    if (kind == Pixels::AsIs && !keepPixels_) const_cast<Texture&>(texture).releasePixels();
    return &f;
}

void SdlRenderer::prepare(const Texture& texture) {
    faceFor(texture, Pixels::AsIs);
}

SDL_Texture* SdlRenderer::textureFor(const Texture& texture) {
    Face* f = faceFor(texture, Pixels::AsIs);
    return f ? f->sdl : nullptr;
}

void SdlRenderer::forget(const Texture* texture) {
    Upload* u = chainOf(*texture);
    while (u && u->renderer != this) u = u->next;
    if (!u) return;
    unlink(u);
    Upload* last = uploads_.back();
    last->index = u->index;
    uploads_[u->index] = last;
    uploads_.pop_back();
    releaseSlot(u);
}

namespace {

// Calls use(pixels, pitch in pixels) with a face's pixels read in place (the offscreen
// renderer's textures are its surfaces); false when the face cannot be locked.
template <class Use>
bool readInPlace(SdlRenderer::Face& f, Use&& use) {
    void* p = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(f.sdl, nullptr, &p, &pitch) != 0) return false;
    use(static_cast<const uint32_t*>(p), pitch / 4);
    SDL_UnlockTexture(f.sdl);
    return true;
}

// Calls use(pixels, pitch in pixels) with a face's pixels as uploaded: read in place where
// the renderer's textures allow it, else made again from the texture while it keeps its
// pixels. False when neither can be had.
template <class Use>
bool readPixels(SdlRenderer::Face& f, const Texture& texture, bool inPlace, Use&& use) {
    if (inPlace) return readInPlace(f, use);
    const int w = texture.width(), h = texture.height();
    if (texture.pixels().size() != std::size_t(w) * std::size_t(h)) return false;
    std::vector<uint32_t> argb = toArgb(texture.pixels(), f.kind);
    use(argb.data(), w);
    return true;
}

}  // namespace

bool SdlRenderer::isOpaque(Face& f, const SDL_Rect& src, const Texture& texture) {
    if (f.opaque) return true;
    if (src.x == 0 && src.y == 0 && src.w == texture.width() && src.h == texture.height())
        return false;
    auto found = f.opaqueRects.try_emplace(rectKey(src), false);
    bool& opaque = found.first->second;
    if (!found.second) return opaque;
    if (!f.opaqueBits.empty())
        opaque = contains(SDL_Rect{0, 0, texture.width(), texture.height()}, src) &&
                 allOpaque(f.opaqueBits, texture.width(), src);
    else
        readPixels(f, texture, readable_,
                   [&](const uint32_t* px, int pitch) { opaque = allOpaque(px, pitch, src); });
    return opaque;
}

bool SdlRenderer::isRound(Face& f, const Texture& texture) {
    if (f.round < 0) {
        f.round = 0;
        if (texture.width() == texture.height())
            readPixels(f, texture, readable_, [&](const uint32_t* px, int pitch) {
                f.round = roundPicture(px, pitch, texture.width()) ? 1 : 0;
            });
    }
    return f.round == 1;
}

SdlRenderer::BlendPlan SdlRenderer::blendPlan(Blend blend) const {
    if (!premultipliedPair(blend)) return {Pixels::AsIs, sdlBlend(blend), false};
    if (composes_[std::size_t(blend)]) return {Pixels::AsIs, composedBlend(blend), true};
    return {blend == Blend::One ? Pixels::Opaque : Pixels::Straight, sdlBlend(blend), false};
}

// ---- frame ----

void SdlRenderer::beginFrame() {
    SDL_GetRendererOutputSize(renderer_, &targetW_, &targetH_);
    float sx = float(targetW_) / design_.width, sy = float(targetH_) / design_.height;
    // Design (y up) to target pixels (y down).
    toTarget_ = AffineTransform{sx, 0, 0, -sy, 0, float(targetH_)};
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    counts_ = Counts{};
    // The clear waits for the frame's first drawing, which may cover it.
    clearOwed_ = true;
    if (!shortcuts_.skipCoveredClear) settleClear();
}

void SdlRenderer::settleClear(const SDL_Rect* covering) {
    if (!clearOwed_) return;
    clearOwed_ = false;
    const SDL_Rect target{0, 0, targetW_, targetH_};
    bool clipped = !clips_.empty() && !contains(SDL_Rect{clips_.back().x, clips_.back().y,
                                                         clips_.back().w, clips_.back().h},
                                                target);
    if (shortcuts_.skipCoveredClear && covering && !clipped && contains(*covering, target)) {
        ++counts_.clearsSkipped;
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::endFrame() {
    settleClear();
    if (holdPresent_)
        SDL_RenderFlush(renderer_);
    else
        SDL_RenderPresent(renderer_);
}

namespace {

// The same quad over its source as it lies in the texture: the picture's x runs down the laid
// source and its y (up) along it, so a rotated frame takes SDL's turned and mirrored copies.
DrawQuad asLaid(const DrawQuad& q) {
    DrawQuad laid = q;
    const float w = q.size.width, h = q.size.height;
    // From the laid source's node space (x along it, y up) to the quad's.
    laid.transform = q.transform * (q.flipX ? AffineTransform{0, 1, 1, 0, 0, 0}
                                            : AffineTransform{0, 1, -1, 0, w, 0});
    laid.size = Size(h, w);
    laid.flipX = false;
    laid.sourceRotated = false;
    return laid;
}

// The source as SDL takes it: whole texture pixels.
SDL_Rect sourceRect(const DrawQuad& q) {
    return SDL_Rect{int(std::lround(q.source.origin.x)), int(std::lround(q.source.origin.y)),
                    int(std::lround(q.source.size.width)), int(std::lround(q.source.size.height))};
}

}  // namespace

void SdlRenderer::drawQuad(const DrawQuad& q) {
    bool clippedAway = !clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0);
    if (clippedAway || q.color.a == 0 || q.size.width <= 0 || q.size.height <= 0) {
        ++counts_.skipped;
        return;
    }
    if (q.texture && q.sourceRotated) return drawQuad(asLaid(q));
    AffineTransform m = toTarget_ * q.transform;
    if (shortcuts_.cull && outside(q, m)) {
        ++counts_.culled;
        return;
    }
    if (!q.texture) return drawSolid(q, m);
    BlendPlan plan = blendPlan(q.blend);
    Face* f = faceFor(*q.texture, plan.pixels);
    if (f && !setBlend(*f, plan.mode)) {
        // Refused after all (the probe said yes): the nearest way from now on.
        logError("the renderer refuses a composed blend mode; drawing it without (%s)",
                 SDL_GetError());
        composes_[std::size_t(q.blend)] = false;
        plan = blendPlan(q.blend);
        f = faceFor(*q.texture, plan.pixels);
        if (f) setBlend(*f, plan.mode);
    }
    if (!f) {
        ++counts_.skipped;
        return;
    }
    drawTextured(q, m, *f, plan.premultiplyColor ? premultiplied(q.color) : q.color);
}

namespace {

// The pixels SDL's software renderer fills for a rectangle: its corners cut towards 0.
SDL_Rect fillRect(const SDL_FRect& r) {
    return SDL_Rect{int(r.x), int(r.y), int(r.w), int(r.h)};
}

}  // namespace

void SdlRenderer::drawSolid(const DrawQuad& q, const AffineTransform& m) {
    if (m.b != 0 || m.c != 0) return drawTriangles(q, m, nullptr, q.color);
    Vec2 p0 = m.apply(Vec2(0, 0)), p1 = m.apply(Vec2(q.size.width, q.size.height));
    SDL_FRect r{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                std::fabs(p1.y - p0.y)};
    SDL_BlendMode mode = sdlBlend(q.blend);
    if (shortcuts_.opaqueCopies && q.color.a == 255 && mode == SDL_BLENDMODE_BLEND) {
        // An opaque colour replaces what is below: SDL's blended fill sums it pixel by pixel.
        mode = SDL_BLENDMODE_NONE;
        ++counts_.unblended;
        const SDL_Rect at = fillRect(r);
        settleClear(&at);
    } else {
        settleClear();
    }
    SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_SetRenderDrawColor(renderer_, q.color.r, q.color.g, q.color.b, q.color.a);
    SDL_RenderFillRectF(renderer_, &r);
    ++counts_.rects;
}

void SdlRenderer::drawTextured(const DrawQuad& q, const AffineTransform& m, Face& f,
                               Color4B color) {
    // Texture space: u runs along the quad's x, v down from its top edge.
    float w = q.size.width, h = q.size.height;
    float ux = m.a, uy = m.b, vx = -m.c, vy = -m.d;
    if (!perpendicular(ux, uy, vx, vy)) return drawTriangles(q, m, &f, color);
    Vec2 topLeft = m.apply(Vec2(0, h));
    if (uy == 0 && vx == 0 && ux > 0 && vy > 0 && !q.flipX)
        return drawUpright(q, f, color, SDL_FRect{topLeft.x, topLeft.y, ux * w, vy * h});
    // A turned rectangle: SDL rotates the destination about its centre, clockwise on screen.
    bool mirrored = ux * vy - uy * vx < 0;
    float angle =
        std::atan2(mirrored ? -uy : uy, mirrored ? -ux : ux) * 180.0f / std::numbers::pi_v<float>;
    float dw = std::hypot(ux, uy) * w, dh = std::hypot(vx, vy) * h;
    Vec2 centre = m.apply(Vec2(w / 2, h / 2));
    SDL_FRect dst{centre.x - dw / 2, centre.y - dh / 2, dw, dh};
    // A round picture turned, or mirrored, is the same picture: drawn upright, it takes the
    // cheap copies (where turning costs passes over its pixels: a GPU turns it for nothing).
    if (shortcuts_.unturnRound && software_ && std::fabs(dw - dh) <= kSquareEpsilon * dw &&
        isRound(f, *q.texture)) {
        ++counts_.unturned;
        return drawUpright(q, f, color, dst);
    }
    ++counts_.rotatedCopies;
    settleClear();
    SDL_Rect src = sourceRect(q);
    const bool flip = mirrored != q.flipX;
    if (shortcuts_.turns && readable_ && drawTurned(f, color, src, dst, double(angle), flip)) {
        ++counts_.turns;
        return;
    }
    setMods(f, color);
    SDL_RenderCopyExF(renderer_, f.sdl, &src, &dst, double(angle), nullptr,
                      flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

// A turned copy into the offscreen surface, with SDL's sampling and sums (spans::turn): SDL's
// software renderer stretches the source into a picture made for the copy, turns that into
// another and blends the second. False for a copy SDL turns otherwise (a quarter turn) or not
// at all (an empty rectangle), and for one too large for its 16.16 steps.
bool SdlRenderer::drawTurned(Face& f, Color4B color, const SDL_Rect& src, const SDL_FRect& dst,
                             double angle, bool mirror) {
    constexpr int kMaxSide = 8192;
    if (f.blend != SDL_BLENDMODE_BLEND && f.blend != SDL_BLENDMODE_ADD) return false;
    // SDL's whole-pixel rectangle, cut towards 0, and its centre, from the unrounded one.
    const SDL_Rect at{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
    if (at.w <= 0 || at.h <= 0 || at.w > kMaxSide || at.h > kMaxSide) return false;
    const spans::Copy copy =
        copyOf(src, at, clipRect(), color,
               f.blend == SDL_BLENDMODE_ADD ? spans::Mode::Add : spans::Mode::Blend);
    bool drawn = false;
    SDL_RenderFlush(renderer_);  // what is queued goes first
    readInPlace(f, [&](const uint32_t* source, int pitch) {
        if (f.shows.w < 0) {
            int w = 0, h = 0;
            SDL_QueryTexture(f.sdl, nullptr, nullptr, &w, &h);
            f.shows = shownPart(source, pitch, w, h);
        }
        const spans::Turn turn{copy, angle, dst.w / 2.0f, dst.h / 2.0f, mirror, boxOf(f.shows)};
        drawn = f.shows.w == 0 || spans::turn(surfacePixels(), source, pitch, turn);
    });
    return drawn;
}

void SdlRenderer::drawUpright(const DrawQuad& q, Face& f, Color4B color, const SDL_FRect& dst) {
    ++counts_.copies;
    SDL_Rect src = sourceRect(q);
    // SDL's software renderer places a copy at its rectangle's whole pixels, cut towards 0.
    const SDL_Rect at{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
    const bool covers = dst.x <= 0 && dst.y <= 0 && dst.x + dst.w >= float(targetW_) &&
                        dst.y + dst.h >= float(targetH_);
    if (shortcuts_.opaqueCopies && color.a == 255 && f.blend == SDL_BLENDMODE_BLEND &&
        isOpaque(f, src, *q.texture)) {
        // Opaque pixels at full opacity replace what is below: blending them changes nothing.
        setBlend(f, SDL_BLENDMODE_NONE);
        ++counts_.unblended;
        settleClear(covers ? &at : nullptr);
    } else if (shortcuts_.spans && readable_ && drawSpans(f, color, dst, src)) {
        ++counts_.spans;
        return;
    } else {
        settleClear();
    }
    if (shortcuts_.edgeStretches && readable_ && drawEdgeStretch(f, color, at, src)) {
        ++counts_.edgeStretches;
        return;
    }
    setMods(f, color);
    SDL_RenderCopyF(renderer_, f.sdl, &src, &dst);
}

// A copy stretched past the target's edge, SDL's software renderer stretches whole into a
// new picture of the copy's size (allocated and cleared for each copy, page by page for a
// screen-sized one) and then copies or blends that. Here only the part that shows is
// stretched, with the same sampling, straight into the target for a plain copy, or into a
// buffer kept between copies that SDL's own blit then blends: the very same pixels. False
// for any other copy, and for a modulated one (SDL's second step would modulate it).
bool SdlRenderer::drawEdgeStretch(Face& f, Color4B color, const SDL_Rect& at, const SDL_Rect& src) {
    const bool plain = (color.r & color.g & color.b & color.a) == 255;
    const bool blended = f.blend == SDL_BLENDMODE_BLEND;
    if (!plain || (!blended && f.blend != SDL_BLENDMODE_NONE)) return false;
    const SDL_Rect target{0, 0, targetW_, targetH_};
    if ((src.w == at.w && src.h == at.h) || contains(target, at) || at.w <= 0 || at.h <= 0)
        return false;
    const SDL_Rect clip = clipRect();
    SDL_Rect shown;
    if (!SDL_IntersectRect(&at, &clip, &shown)) return true;
    const spans::Copy copy = copyOf(src, at, shown);
    SDL_RenderFlush(renderer_);  // what is queued goes first
    return readInPlace(f, [&](const uint32_t* source, int pitch) {
        if (blended)
            blendStretched(source, pitch, copy, shown);
        else
            spans::stretch(surfacePixels(), source, pitch, copy);
    });
}

// The shown part of a stretched copy, stretched into the buffer and blended by SDL's blit.
void SdlRenderer::blendStretched(const uint32_t* source, int pitch, spans::Copy copy,
                                 const SDL_Rect& shown) {
    stretched_.resize(std::size_t(shown.w) * std::size_t(shown.h));
    copy.dest.x -= shown.x;
    copy.dest.y -= shown.y;
    copy.clip = {0, 0, shown.w, shown.h};
    spans::stretch({stretched_.data(), shown.w}, source, pitch, copy);
    SDL_Surface* part = SDL_CreateRGBSurfaceWithFormatFrom(stretched_.data(), shown.w, shown.h, 32,
                                                           shown.w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!part) return;
    SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_BLEND);
    // The renderer keeps the surface's clip as it last set it: blit inside `shown` only.
    SDL_Rect kept;
    SDL_GetClipRect(surface_, &kept);
    SDL_SetClipRect(surface_, &shown);
    SDL_Rect to = shown;
    SDL_BlitSurface(part, nullptr, surface_, &to);
    SDL_SetClipRect(surface_, &kept);
    SDL_FreeSurface(part);
}

spans::Pixels SdlRenderer::surfacePixels() const {
    return {static_cast<uint32_t*>(surface_->pixels), surface_->pitch / 4};
}

SDL_Rect SdlRenderer::clipRect() const {
    const SDL_Rect target{0, 0, targetW_, targetH_};
    SDL_Rect clip = target;
    if (!clips_.empty()) {
        const Clip& c = clips_.back();
        const SDL_Rect r{c.x, c.y, c.w, c.h};
        if (!SDL_IntersectRect(&r, &target, &clip)) clip = SDL_Rect{0, 0, 0, 0};
    }
    return clip;
}

// The copies SDL's software renderer would blend with its generic per-pixel loops, blended
// here with the same sums and sampling (SpanBlend.h); false for any other copy, which SDL
// draws as before: an untinted, unfaded, unstretched blend (SDL's own loop is fast, and sums
// differently), and the cases where SDL places a copy otherwise (see below).
bool SdlRenderer::drawSpans(Face& f, Color4B color, const SDL_FRect& dst, const SDL_Rect& src) {
    spans::Mode mode = spans::Mode::Blend;
    if (f.blend == SDL_BLENDMODE_ADD)
        mode = spans::Mode::Add;
    else if (f.blend != SDL_BLENDMODE_BLEND)
        return false;
    const SDL_Rect at{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
    const bool modulated = (color.r & color.g & color.b) != 255 || color.a != 255;
    const bool scaled = src.w != at.w || src.h != at.h;
    if (mode == spans::Mode::Blend && !modulated && !scaled) return false;
    const SDL_Rect target{0, 0, targetW_, targetH_};
    const SDL_Rect clip = clipRect();
    if (scaled) {
        // Stretched past the target's edge, SDL stretches into a picture of its own first and
        // copies that with its fast loop when there is nothing to modulate; stretched across a
        // clip inside the target, it moves the source by rounding.
        if (!contains(target, at) && mode == spans::Mode::Blend && !modulated) return false;
        if (contains(target, at) && !contains(clip, at)) return false;
    }
    settleClear();
    if (!meets(dst, float(targetW_), float(targetH_)) || at.w <= 0 || at.h <= 0) return true;
    const spans::Copy copy = copyOf(src, at, clip, color, mode);
    SDL_RenderFlush(renderer_);  // what is queued goes first
    return readInPlace(f, [&](const uint32_t* source, int pitch) {
        spans::draw(surfacePixels(), source, pitch, copy);
    });
}

void SdlRenderer::setMods(Face& f, Color4B color) {
    if (f.r != color.r || f.g != color.g || f.b != color.b)
        SDL_SetTextureColorMod(f.sdl, f.r = color.r, f.g = color.g, f.b = color.b);
    if (f.a != color.a) SDL_SetTextureAlphaMod(f.sdl, f.a = color.a);
}

// Wholly outside the target or the clip, with a pixel to spare for SDL's rounding.
bool SdlRenderer::outside(const DrawQuad& q, const AffineTransform& m) const {
    const float w = q.size.width, h = q.size.height;
    const Vec2 corners[4] = {m.apply(Vec2(0, 0)), m.apply(Vec2(w, 0)), m.apply(Vec2(w, h)),
                             m.apply(Vec2(0, h))};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    float cx0 = 0, cy0 = 0, cx1 = float(targetW_), cy1 = float(targetH_);
    if (!clips_.empty()) {
        const Clip& c = clips_.back();
        cx0 = std::max(cx0, float(c.x));
        cy0 = std::max(cy0, float(c.y));
        cx1 = std::min(cx1, float(c.x + c.w));
        cy1 = std::min(cy1, float(c.y + c.h));
    }
    constexpr float kSpare = 2;
    return x1 < cx0 - kSpare || x0 > cx1 + kSpare || y1 < cy0 - kSpare || y0 > cy1 + kSpare;
}

void SdlRenderer::drawTriangles(const DrawQuad& q, const AffineTransform& m, Face* f,
                                Color4B color) {
    float w = q.size.width, h = q.size.height;
    const Vec2 corners[4] = {{0, h}, {w, h}, {w, 0}, {0, 0}};  // TL, TR, BR, BL
    float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
    if (f) {
        const float tw = float(q.texture->width()), th = float(q.texture->height());
        s0 = q.source.minX() / tw;
        s1 = q.source.maxX() / tw;
        t0 = q.source.minY() / th;
        t1 = q.source.maxY() / th;
        if (q.flipX) std::swap(s0, s1);
        // Vertex colours carry tint and opacity here; keep the texture's own at white.
        if (f->r != 255 || f->g != 255 || f->b != 255)
            SDL_SetTextureColorMod(f->sdl, f->r = 255, f->g = 255, f->b = 255);
        if (f->a != 255) SDL_SetTextureAlphaMod(f->sdl, f->a = 255);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(q.blend));
    }
    settleClear();
    const float tex[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = m.apply(corners[i]);
        v[i] = SDL_Vertex{{p.x, p.y}, sdlColor(color), {tex[i][0], tex[i][1]}};
    }
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, f ? f->sdl : nullptr, v, 4, indices, 6);
    ++counts_.geometry;
}

// ---- clipping and fills ----

void SdlRenderer::pushClip(const Rect& designRect) {
    Rect r = toTarget_.apply(designRect);
    int x0 = int(std::lround(r.minX())), x1 = int(std::lround(r.maxX()));
    int y0 = int(std::lround(r.minY())), y1 = int(std::lround(r.maxY()));
    Clip c{x0, y0, x1 - x0, y1 - y0};
    if (!clips_.empty()) {
        const Clip& outer = clips_.back();
        int left = std::max(c.x, outer.x), top = std::max(c.y, outer.y);
        int right = std::min(c.x + c.w, outer.x + outer.w);
        int bottom = std::min(c.y + c.h, outer.y + outer.h);
        c = Clip{left, top, right - left, bottom - top};
    }
    clips_.push_back(c);
    applyClip();
}

void SdlRenderer::popClip() {
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

void SdlRenderer::applyClip() {
    // An empty clip would switch SDL's clipping off: such quads are dropped in drawQuad.
    if (clips_.empty() || clips_.back().w <= 0 || clips_.back().h <= 0) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Clip& c = clips_.back();
    SDL_Rect r{c.x, c.y, c.w, c.h};
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderer::fillScreen(Color4B color) {
    if (color.a == 0) return;
    settleClear();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderFillRect(renderer_, nullptr);
}

// ---- reading back ----

std::string SdlRenderer::savePng(const std::string& path) {
    SDL_Surface* shot =
        SDL_CreateRGBSurfaceWithFormat(0, targetW_, targetH_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return std::string("cannot make a screenshot: ") + SDL_GetError();
    std::string error;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                             shot->pitch) != 0) {
        error = std::string("cannot read the frame back: ") + SDL_GetError();
    }
    std::string temp = path + ".tmp.png";
    if (error.empty() && IMG_SavePNG(shot, temp.c_str()) != 0)
        error = "cannot write '" + path + "': " + IMG_GetError();
    if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0)
        error = "cannot write '" + path + "': " + std::strerror(errno);
    if (!error.empty()) std::remove(temp.c_str());
    SDL_FreeSurface(shot);
    return error;
}

uint32_t SdlRenderer::pixelAt(int x, int y) {
    uint32_t pixel = 0;
    SDL_Rect r{x, y, 1, 1};
    SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    return pixel;
}

}  // namespace eng
