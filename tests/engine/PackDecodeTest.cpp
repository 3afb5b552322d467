// Every image, frame sheet, particle description and bitmap font of the generated asset
// pack decodes with the engine's own loaders, every picture to exactly the pixels SDL_image
// gave it before the engine decoded PNG itself.
#include <cstring>
#include <string_view>

#include "engine/resources/ParticleDescription.h"
#include "tests/engine/ResourceFixture.h"

namespace {

namespace fs = std::filesystem;
using plumbrix_test::ResourceFixture;

#ifdef PLUMBRIX_ASSET_DIR
// The folder comes from the build as a macro, so the test reads the pack that was generated with
// this build rather than a path fixed in the source.
constexpr const char* kPackDir = PLUMBRIX_ASSET_DIR;
#else
constexpr const char* kPackDir = "";
#endif

// Characters the game's labels show: "Score: %d" and the "%d:%d" countdown.
constexpr std::u32string_view kLabelText = U"Score: 0123456789";

// SDL_image's decoding of a picture as RGBA bytes, rows top to bottom.
std::vector<uint32_t> sdlImagePixels(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return {};
    // RGBA32 fixes the order of the bytes in memory, whatever the machine's byte order, so the
    // result can be compared with the engine's pixels directly.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    std::vector<uint32_t> pixels(std::size_t(rgba->w) * std::size_t(rgba->h));
    // Copied row by row because a surface's pitch may exceed width times 4; one block copy would
    // then carry the padding into the picture.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&pixels[std::size_t(y) * std::size_t(rgba->w)],
                    static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    std::size_t(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    return pixels;
}

// Frame sheets and particle descriptions share the .plist extension, so the key is what tells them
// apart.
bool hasFrames(const std::string& xml) {
    return xml.find("<key>frames</key>") != std::string::npos;
}

class PackDecodeTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a tree without
        // the pack skips rather than fails.
        if (!*kPackDir || !fs::is_directory(kPackDir)) {
            GTEST_SKIP() << "no generated asset pack at '" << kPackDir
                         << "' (build the plumbrix_assets target)";
        }
        eng::files::setAssetRoot(kPackDir);
    }

    void decode(const std::string& file) {
        SCOPED_TRACE(file);
        const std::string ext = fs::path(file).extension().string();
        if (ext == ".png") {
            const eng::Texture* t = eng::TextureCache::get().add(file);
            EXPECT_FALSE(t->isPlaceholder());
            // Compared inside EXPECT_TRUE so that a mismatch prints the message below, not two
            // whole pixel arrays.
            EXPECT_TRUE(t->pixels() == sdlImagePixels(std::string(kPackDir) + "/" + file))
                << "not bit-identical to SDL_image's decoding";
            ++images;
        } else if (ext == ".plist") {
            decodePlist(file);
        } else if (ext == ".fnt") {
            decodeFont(file);
        }
    }
    // A failed ASSERT leaves just this helper: the file goes uncounted, and the walk carries on
    // with the next one.
    void decodePlist(const std::string& file) {
        std::optional<std::string> xml = eng::files::readAsset(file);
        ASSERT_TRUE(xml);
        if (hasFrames(*xml)) {
            EXPECT_TRUE(eng::SpriteFrameCache::get().addSpriteFramesWithFile(file));
            ++sheets;
            return;
        }
        std::optional<eng::EmitterSettings> s = eng::loadParticleDescription(file);
        ASSERT_TRUE(s);
        // The picture is either inside the description or named by it; with neither, there is no
        // picture to check.
        if (s->embeddedTexture) {
            EXPECT_FALSE(eng::TextureCache::get()
                             .addFromBytes(s->texture, *s->embeddedTexture)
                             ->isPlaceholder());
        } else if (!s->texture.empty()) {
            EXPECT_FALSE(eng::TextureCache::get().add(s->texture)->isPlaceholder());
        }
        ++particles;
    }
    void decodeFont(const std::string& file) {
        eng::BitmapFont* font = eng::BitmapFont::load(file);
        ASSERT_NE(font, nullptr);
        for (char32_t c : kLabelText) {
            const eng::BitmapFont::Glyph* g = font->glyph(c);
            ASSERT_NE(g, nullptr) << "no glyph for '" << char(c) << "'";
            // The page has to be there before the next line dereferences it.
            ASSERT_NE(font->page(g->page), nullptr);
            EXPECT_FALSE(font->page(g->page)->isPlaceholder());
        }
        ++fonts;
    }

    int images = 0, sheets = 0, particles = 0, fonts = 0;
};

TEST_F(PackDecodeTest, EveryPackFileDecodesWithTheEngineLoaders) {
    for (const auto& entry : fs::recursive_directory_iterator(kPackDir)) {
        if (!entry.is_regular_file()) continue;
        // The loaders take names relative to the asset root; generic_string gives them forward
        // slashes on every platform.
        decode(fs::relative(entry.path(), kPackDir).generic_string());
    }
    // The streamed text is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(missing.empty()) << missing.size() << " reported, first: " << missing.front();
    // The pack holds the game's two frame sheets, three particle descriptions, two fonts.
    EXPECT_GE(sheets, 2);
    EXPECT_GE(particles, 3);
    EXPECT_GE(fonts, 2);
    // Lower bounds keep an empty or half-built pack from passing simply because nothing was there
    // to fail.
    EXPECT_GT(images, 100);
}

}  // namespace
