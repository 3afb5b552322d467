#include "engine/resources/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

#include "engine/base/Files.h"
#include "engine/base/Log.h"

namespace eng {
namespace {

constexpr int kPlaceholderSize = 64;
constexpr int kPlaceholderCheck = 8;  // pixels per check square
constexpr Color4B kPlaceholderLight{255, 0, 255, 255};
constexpr Color4B kPlaceholderDark{0, 0, 0, 255};
constexpr const char* kPlaceholderName = "<placeholder>";

// The cache while it exists; textures that die after it (static teardown) skip the observer.
TextureCache* liveCache = nullptr;

using SurfacePtr = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

std::vector<uint32_t> checks() {
    std::vector<uint32_t> pixels(kPlaceholderSize * kPlaceholderSize);
    for (int y = 0; y < kPlaceholderSize; ++y) {
        for (int x = 0; x < kPlaceholderSize; ++x) {
            bool light = ((x / kPlaceholderCheck) + (y / kPlaceholderCheck)) % 2 == 0;
            pixels[y * kPlaceholderSize + x] =
                Texture::packPixel(light ? kPlaceholderLight : kPlaceholderDark);
        }
    }
    return pixels;
}

// Decodes an opened picture to RGBA bytes; empty with `why` set on failure. Closes `rw`.
std::vector<uint32_t> decode(SDL_RWops* rw, int& width, int& height, std::string& why) {
    SurfacePtr loaded(rw ? IMG_Load_RW(rw, 1) : nullptr, SDL_FreeSurface);
    if (!loaded) {
        why = IMG_GetError();
        return {};
    }
    // Pictures with alpha mostly decode as RGBA already: no second copy for those.
    SurfacePtr converted(nullptr, SDL_FreeSurface);
    SDL_Surface* rgba = loaded.get();
    if (rgba->format->format != SDL_PIXELFORMAT_RGBA32) {
        converted.reset(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        rgba = converted.get();
    }
    if (!rgba || rgba->w <= 0 || rgba->h <= 0) {
        why = rgba ? "image has no pixels" : SDL_GetError();
        return {};
    }
    width = rgba->w;
    height = rgba->h;
    const auto* rows = static_cast<const uint8_t*>(rgba->pixels);
    const size_t rowBytes = size_t(width) * 4;
    if (size_t(rgba->pitch) == rowBytes) {
        const auto* first = reinterpret_cast<const uint32_t*>(rows);
        return std::vector<uint32_t>(first, first + size_t(width) * size_t(height));
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[size_t(y) * size_t(width)], rows + size_t(y) * size_t(rgba->pitch),
                    rowBytes);
    return pixels;
}

}  // namespace

Texture* Texture::createFromPixels(int width, int height, std::vector<uint32_t> rgba,
                                   std::string name) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height)) {
        logError("texture '%s': %d x %d pixels expected, %zu given; using the placeholder",
                 name.c_str(), width, height, rgba.size());
        return TextureCache::get().placeholder();
    }
    auto* texture = new Texture();
    texture->width_ = width;
    texture->height_ = height;
    texture->pixels_ = std::move(rgba);
    texture->name_ = std::move(name);
    texture->autorelease();
    return texture;
}

Texture::~Texture() {
    if (rendererHandle && liveCache) liveCache->dropped(this);
}

uint32_t Texture::packPixel(Color4B c) {
    const uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
    uint32_t pixel = 0;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

Color4B Texture::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color4B{0, 0, 0, 0};
    uint8_t bytes[4];
    std::memcpy(bytes, &pixels_[size_t(y) * size_t(width_) + size_t(x)], sizeof bytes);
    return Color4B{bytes[0], bytes[1], bytes[2], bytes[3]};
}

TextureCache& TextureCache::get() {
    static TextureCache cache;
    liveCache = &cache;
    return cache;
}

TextureCache::~TextureCache() {
    liveCache = nullptr;
}

Texture* TextureCache::add(const std::string& file) {
    if (auto it = textures_.find(file); it != textures_.end()) return it->second.get();
    std::string path = files::assetPath(file);  // refuses (and reports) paths outside the root
    int width = 0, height = 0;
    std::string why;
    std::vector<uint32_t> pixels;
    if (!path.empty()) pixels = decode(SDL_RWFromFile(path.c_str(), "rb"), width, height, why);
    if (pixels.empty()) {
        if (!path.empty()) files::reportMissing(file, why);
        // Remembered, so a missing file is looked for once, not every frame.
        textures_[file] = placeholder();
        return placeholder();
    }
    return keep(file, width, height, std::move(pixels));
}

Texture* TextureCache::addFromBytes(const std::string& key, std::string_view bytes) {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    int width = 0, height = 0;
    std::string why;
    std::vector<uint32_t> pixels =
        decode(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), width, height, why);
    if (pixels.empty()) {
        files::reportMissing(key, why);
        textures_[key] = placeholder();
        return placeholder();
    }
    return keep(key, width, height, std::move(pixels));
}

Texture* TextureCache::keep(const std::string& file, int width, int height,
                            std::vector<uint32_t> pixels) {
    auto* texture = new Texture();
    texture->width_ = width;
    texture->height_ = height;
    texture->pixels_ = std::move(pixels);
    texture->name_ = file;
    textures_[file] = texture;
    texture->release();  // the cache's RefPtr holds it now
    return texture;
}

Texture* TextureCache::placeholder() {
    if (!placeholder_) {
        auto* texture = new Texture();
        texture->width_ = kPlaceholderSize;
        texture->height_ = kPlaceholderSize;
        texture->pixels_ = checks();
        texture->name_ = kPlaceholderName;
        texture->placeholder_ = true;
        placeholder_ = texture;
        texture->release();
    }
    return placeholder_.get();
}

Texture* TextureCache::addGenerated(const std::string& key, const std::function<Texture*()>& make) {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    Texture* texture = make();
    textures_[key] = texture;
    return texture;
}

bool TextureCache::contains(const std::string& file) const {
    auto it = textures_.find(file);
    return it != textures_.end() && !it->second->isPlaceholder();
}

void TextureCache::clear() {
    // Taken out first: observers may look at the cache while textures go.
    auto textures = std::move(textures_);
    textures_.clear();
    RefPtr<Texture> placeholder = std::move(placeholder_);
    for (auto& [file, texture] : textures) dropped(texture.get());
    if (placeholder) dropped(placeholder.get());
}

void TextureCache::setDropObserver(std::function<void(Texture*)> observer) {
    dropObserver_ = std::move(observer);
}

void TextureCache::dropped(Texture* texture) {
    if (texture->rendererHandle && dropObserver_) dropObserver_(texture);
}

}  // namespace eng
