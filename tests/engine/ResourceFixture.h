/*
 * Runs engine resource code against real files and records what it reports. SetUp points the asset
 * root at a fresh folder and hooks the log and the missing-file reports; a test then writes its
 * files, calls the engine and asks logged() or reportsOf() what was said. The asset root, caches
 * and hooks outlive a single test, so TearDown empties or resets them. The renderer stands apart
 * from this: it copies the draw calls of a visit into lists, so order and position can be compared
 * without a window.
 */
#pragma once
// Shared by the resource and scene tests: a temporary asset folder, captured log lines and
// missing-asset reports, PNG writing, and a renderer that keeps what it was asked to draw.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture.h"

namespace plumbrix_test {

namespace fs = std::filesystem;

class ResourceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string; root
        // is copied from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "plumbrix-res-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        eng::files::setAssetRoot(root);
        eng::files::resetMissing();
        // The line arrives as a view of the caller's text, so a copy is stored.
        eng::setLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        eng::files::setMissingObserver(
            [this](std::string_view file) { missing.emplace_back(file); });
    }
    void TearDown() override {
        // Drained before the caches are cleared, so that objects waiting in the pool first give up
        // what they hold.
        eng::ReleasePool::drain();
        eng::SpriteFrameCache::get().clear();
        eng::BitmapFont::clearCache();
        eng::TextureCache::get().clear();
        eng::TextureCache::get().setDropObserver(nullptr);
        // Both hooks capture this fixture and must be off before it is destroyed.
        eng::setLogSink(nullptr);
        eng::files::setMissingObserver(nullptr);
        eng::files::resetMissing();
        eng::files::setAssetRoot(".");
        fs::remove_all(root);
    }

    void write(const std::string& relative, const std::string& bytes) {
        fs::path path = fs::path(root) / relative;
        fs::create_directories(path.parent_path());
        // The unnamed stream closes at the end of this statement, so the file is complete when
        // write returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A PNG of one colour, with the top-left pixel `corner` so row order can be checked.
    void writePng(const std::string& relative, int w, int h, eng::Color4B fill,
                  eng::Color4B corner) {
        fs::path path = fs::path(root) / relative;
        fs::create_directories(path.parent_path());
        // RGBA32 lays the bytes in memory as r, g, b, a on either byte order, matching the array
        // copied below.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < h; ++y) {
            // Rows lie pitch bytes apart, which may be more than w * 4.
            auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < w; ++x) {
                eng::Color4B c = x == 0 && y == 0 ? corner : fill;
                uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
                std::copy(bytes, bytes + 4, row + x * 4);
            }
        }
        ASSERT_EQ(IMG_SavePNG(s, path.string().c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
    }
    void writePng(const std::string& relative, int w, int h) {
        writePng(relative, w, h, {255, 255, 255, 255}, {255, 255, 255, 255});
    }

    int reportsOf(const std::string& file) const {
        return int(std::count(missing.begin(), missing.end(), file));
    }
    // True when some log line holds every one of `parts`.
    bool logged(std::initializer_list<std::string> parts) const {
        // The parts may come in any order, but must all be in the same line; parts spread over two
        // lines do not count.
        return std::any_of(logLines.begin(), logLines.end(), [&](const std::string& line) {
            return std::all_of(parts.begin(), parts.end(), [&](const std::string& p) {
                return line.find(p) != std::string::npos;
            });
        });
    }

    std::string root;
    std::vector<std::string> logLines;
    std::vector<std::string> missing;
};

// Keeps every quad and clip it is given.
class RecordingRenderer : public eng::Renderer {
public:
    struct Clip {
        eng::Rect rect;
        // Also the index in quads of the first quad drawn after this clip was pushed.
        size_t quadsBefore;
    };
    void beginFrame() override {}
    void drawQuad(const eng::DrawQuad& quad) override { quads.push_back(quad); }
    void pushClip(const eng::Rect& r) override {
        clips.push_back({r, quads.size()});
        ++depth;
    }
    void popClip() override {
        --depth;
        pops.push_back(quads.size());
    }
    void fillScreen(eng::Color4B) override {}
    void endFrame() override {}

    std::vector<eng::DrawQuad> quads;
    std::vector<Clip> clips;
    std::vector<size_t> pops;  ///< quads drawn before each popClip
    // Pushes minus pops: 0 after a balanced visit, negative after one pop too many.
    int depth = 0;
};

// Where a quad's centre lands in design space.
inline eng::Vec2 quadCentre(const eng::DrawQuad& q) {
    return q.transform.apply(eng::Vec2(q.size.width / 2, q.size.height / 2));
}

}  // namespace plumbrix_test
