#include "engine/resources/Texture.h"

#include <array>

#include "tests/engine/ResourceFixture.h"

namespace {

using eng::Color4B;
using eng::Texture;
using eng::TextureCache;
using plumbrix_test::ResourceFixture;
namespace fs = std::filesystem;

class TextureTest : public ResourceFixture {};

constexpr Color4B kFill{10, 20, 30, 255};
constexpr Color4B kCorner{200, 100, 50, 128};
constexpr Color4B kMagenta{255, 0, 255, 255};
constexpr Color4B kBlack{0, 0, 0, 255};

TEST_F(TextureTest, DecodesPngToRgbaRowsTopToBottom) {
    constexpr std::array<const char*, 3> kPaths = {"plain.png", "with space/my image.png",
                                                   "deep/er/x.png"};
    for (const char* path : kPaths) {
        SCOPED_TRACE(path);
        writePng(path, 5, 3, kFill, kCorner);
        Texture* t = TextureCache::get().add(path);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->isPlaceholder());
        EXPECT_EQ(t->width(), 5);
        EXPECT_EQ(t->height(), 3);
        EXPECT_EQ(t->name(), path);
        EXPECT_EQ(t->pixelAt(0, 0), kCorner);
        EXPECT_EQ(t->pixelAt(4, 2), kFill);
        EXPECT_EQ(t->pixels()[0], Texture::packPixel(kCorner));
        EXPECT_TRUE(TextureCache::get().contains(path));
        EXPECT_EQ(TextureCache::get().add(path), t);
    }
    EXPECT_TRUE(missing.empty());
}

TEST_F(TextureTest, OtherFormatsAreRefusedWhateverTheirName) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    ASSERT_EQ(SDL_SaveBMP(s, (root + "/green.bmp").c_str()), 0);
    ASSERT_EQ(SDL_SaveBMP(s, (root + "/green.png").c_str()), 0);
    SDL_FreeSurface(s);
    for (const char* path : {"green.bmp", "green.png"}) {
        EXPECT_TRUE(TextureCache::get().add(path)->isPlaceholder()) << path;
        EXPECT_TRUE(logged({path, "not a PNG (it starts like a BMP)", "placeholder"})) << path;
    }
}

TEST_F(TextureTest, MissingOrBrokenFilesGiveTheVisiblePlaceholderReportedOnce) {
    write("broken.png", "\x89PNG\r\n\x1a\n but then nothing");
    write("empty.png", "");
    write("text.png", "hello");
    fs::create_directories(fs::path(root) / "folder.png");
    constexpr std::array<const char*, 6> kBad = {"nowhere.png", "broken.png", "empty.png",
                                                 "text.png",    "folder.png", "../outside.png"};
    Texture* placeholder = TextureCache::get().placeholder();
    for (const char* path : kBad) {
        SCOPED_TRACE(path);
        EXPECT_EQ(TextureCache::get().add(path), placeholder);
        EXPECT_EQ(TextureCache::get().add(path), placeholder);
        EXPECT_EQ(reportsOf(path), 1);
        EXPECT_TRUE(logged({path}));
        EXPECT_FALSE(TextureCache::get().contains(path));
    }
    EXPECT_TRUE(placeholder->isPlaceholder());
    EXPECT_EQ(placeholder->size(), eng::Size(64, 64));
    // Magenta and black checks: nothing a real picture would look like.
    EXPECT_EQ(placeholder->pixelAt(0, 0), kMagenta);
    EXPECT_EQ(placeholder->pixelAt(8, 0), kBlack);
    EXPECT_EQ(placeholder->pixelAt(8, 8), kMagenta);
    EXPECT_EQ(placeholder->pixelAt(63, 0), kBlack);
}

TEST_F(TextureTest, PixelsOfTheWrongCountGiveThePlaceholder) {
    Texture* t = Texture::createFromPixels(4, 4, std::vector<uint32_t>(15), "short");
    EXPECT_TRUE(t->isPlaceholder());
    EXPECT_TRUE(logged({"short", "4 x 4", "15"}));
    Texture* good = Texture::createFromPixels(2, 1, {Texture::packPixel(kFill), 0}, "good");
    EXPECT_FALSE(good->isPlaceholder());
    EXPECT_EQ(good->pixelAt(0, 0), kFill);
    EXPECT_EQ(good->pixelAt(2, 0), (Color4B{0, 0, 0, 0}));  // outside
}

TEST_F(TextureTest, DropObserverFreesHandlesOnClearAndWhenATextureDies) {
    std::vector<const Texture*> dropped;
    TextureCache::get().setDropObserver([&](Texture* t) {
        dropped.push_back(t);
        t->rendererHandle = nullptr;
    });
    writePng("a.png", 2, 2);
    writePng("b.png", 2, 2);
    Texture* uploaded = TextureCache::get().add("a.png");
    Texture* never = TextureCache::get().add("b.png");
    uploaded->rendererHandle = &dropped;
    eng::RefPtr<Texture> kept = uploaded;
    TextureCache::get().clear();
    EXPECT_EQ(dropped, std::vector<const Texture*>{uploaded});  // b had no handle
    EXPECT_FALSE(TextureCache::get().contains("a.png"));
    (void)never;

    // A texture made outside the cache, uploaded, then released.
    Texture* own = Texture::createFromPixels(1, 1, {0}, "own");
    own->rendererHandle = &dropped;
    dropped.clear();
    eng::ReleasePool::drain();
    EXPECT_EQ(dropped, std::vector<const Texture*>{own});
}

}  // namespace
