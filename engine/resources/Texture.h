#pragma once
// Decoded images and the texture cache. Paths are asset-relative (engine/base/Files.h).
// Pack pictures are PNG only, told by their signature, and decoded under limits: a picture
// whose header claims more than kMaxPictureSide either way is refused before any pixel is
// allocated. A missing or broken file is reported once (files::reportMissing) and gives a
// visible placeholder texture (magenta and black checks, 64 x 64), never nullptr.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

/// Widest and tallest picture decoded, in pixels (a 640 x 960 screen's art at twice its size
/// fits many times over).
inline constexpr int kMaxPictureSide = 4096;
/// Picture files (and embedded pictures) larger than this are refused unread.
inline constexpr std::size_t kMaxPictureBytes = std::size_t(64) << 20;

class Texture : public Ref {
public:
    /// RGBA, 8 bits a channel, rows top to bottom.
    static Texture* createFromPixels(int width, int height, std::vector<uint32_t> rgba,
                                     std::string name);
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return Size(float(width_), float(height_)); }
    const std::string& name() const { return name_; }
    bool isPlaceholder() const { return placeholder_; }
    /// Pixels as R, G, B, A bytes per pixel (see packPixel), rows top to bottom.
    const std::vector<uint32_t>& pixels() const { return pixels_; }
    /// One pixel as the R, G, B, A bytes of `pixels()` hold it.
    static uint32_t packPixel(Color4B c);
    /// The pixel at column x, row y (row 0 at the top); transparent black outside.
    Color4B pixelAt(int x, int y) const;

    /// A renderer keeps its own handle (an uploaded texture) here; it frees it itself.
    void* rendererHandle = nullptr;
    /// Bumped whenever the pixels change, so a renderer re-uploads.
    unsigned version = 0;

protected:
    Texture() = default;
    ~Texture() override;

private:
    friend class TextureCache;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
    std::string name_;
    bool placeholder_ = false;
};

class TextureCache {
public:
    static TextureCache& get();
    /// Loads (once) and returns the texture for an asset-relative PNG path. Anything but a PNG
    /// (whatever its name) is refused.
    Texture* add(const std::string& file);
    /// Decodes a picture held in memory (an embedded particle picture: PNG, or TIFF as some
    /// particle tools embed) once and caches it under `key`; `bytes` that do not decode are
    /// reported under `key` and give the placeholder.
    Texture* addFromBytes(const std::string& key, std::string_view bytes);
    /// The shared placeholder (magenta/black checks).
    Texture* placeholder();
    bool contains(const std::string& file) const;
    /// Textures the cache holds (the placeholder included): a soak's leak count leaves them out.
    std::size_t size() const { return textures_.size() + (placeholder_ ? 1 : 0); }
    void clear();
    /// A texture the engine draws itself (the particle dot), made once by `make` and cached
    /// under `key` until clear().
    Texture* addGenerated(const std::string& key, const std::function<Texture*()>& make);
    /// Called before a texture that has a renderer handle is dropped: by clear() for cached
    /// ones, and when any such texture dies. The observer frees the handle and sets
    /// rendererHandle to nullptr (a texture still held elsewhere is then uploaded again).
    void setDropObserver(std::function<void(Texture*)> observer);
    ~TextureCache();

private:
    friend class Texture;
    TextureCache() = default;
    void dropped(Texture* texture);
    Texture* refused(const std::string& key, const std::string& why);
    Texture* keep(const std::string& file, int width, int height, std::vector<uint32_t> pixels);
    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    RefPtr<Texture> placeholder_;
    std::function<void(Texture*)> dropObserver_;
};

}  // namespace eng
