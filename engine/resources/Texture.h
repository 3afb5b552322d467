#pragma once
// Decoded images and the texture cache. Paths are asset-relative (engine/base/Files.h).
// A missing or broken file is reported once (files::reportMissing) and gives a visible
// placeholder texture (magenta and black checks, 64 x 64), never nullptr.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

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
    /// Pixels as R, G, B, A bytes per pixel (see pixelBytes), rows top to bottom.
    const std::vector<uint32_t>& pixels() const { return pixels_; }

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
    /// Loads (once) and returns the texture for an asset-relative PNG path.
    Texture* add(const std::string& file);
    /// The shared placeholder (magenta/black checks).
    Texture* placeholder();
    bool contains(const std::string& file) const;
    void clear();
    /// Called before a cached texture is dropped (renderers free their handle).
    void setDropObserver(std::function<void(Texture*)> observer);

private:
    TextureCache() = default;
    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    RefPtr<Texture> placeholder_;
    std::function<void(Texture*)> dropObserver_;
};

}  // namespace eng
