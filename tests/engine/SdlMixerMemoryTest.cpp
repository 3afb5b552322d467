// What SDL_mixer playback keeps in memory: decoded effects up to a budget (none that sounds is
// let go), and only the music playing now.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/SdlMixerAudio.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"

namespace {

namespace fs = std::filesystem;
using eng::SdlMixerAudio;

constexpr int kRate = 22050;

void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xff);
}

// A mono 16-bit PCM WAV of a quiet tone.
std::string wav(double seconds) {
    const auto samples = uint32_t(seconds * kRate);
    std::string out = "RIFF";
    putLe(out, 36 + samples * 2, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2);
    putLe(out, 1, 2);
    putLe(out, kRate, 4);
    putLe(out, kRate * 2, 4);
    putLe(out, 2, 2);
    putLe(out, 16, 2);
    out += "data";
    putLe(out, samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i)
        putLe(out, uint16_t(int16_t(std::lround(3000 * std::sin(0.05 * i)))), 2);
    return out;
}

class SdlMixerMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plumbrix-mixmem-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        write("long.wav", wav(2.0));
        write("short.wav", wav(0.3));
        write("other.wav", wav(0.4));
        write("music a.wav", wav(1.0));
        write("music b.wav", wav(1.5));
        eng::files::setAssetRoot(root);
        eng::files::resetMissing();
        eng::files::setMissingObserver([this](std::string_view f) { missing.emplace_back(f); });
        eng::setLogSink([](std::string_view) {});
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        eng::setLogSink(nullptr);
        eng::files::setMissingObserver(nullptr);
        eng::files::resetMissing();
        eng::files::setAssetRoot(".");
        ::unsetenv("SDL_AUDIODRIVER");
        fs::remove_all(root);
    }
    void write(const std::string& file, const std::string& bytes) {
        std::ofstream(fs::path(root) / file, std::ios::binary) << bytes;
    }
    std::size_t fileSize(const std::string& file) const {
        return std::size_t(fs::file_size(fs::path(root) / file));
    }
    std::string root;
    std::vector<std::string> missing;
};

TEST_F(SdlMixerMemoryTest, DecodedEffectsKeepToTheirBudgetAndNoneThatSoundsIsLetGo) {
    // Learn what each effect takes decoded.
    std::size_t longBytes = 0, shortBytes = 0, otherBytes = 0;
    {
        SdlMixerAudio a;
        ASSERT_TRUE(a.active());
        a.preloadEffect("long.wav");
        longBytes = a.decodedEffectBytes();
        a.preloadEffect("short.wav");
        shortBytes = a.decodedEffectBytes() - longBytes;
        a.preloadEffect("other.wav");
        otherBytes = a.decodedEffectBytes() - longBytes - shortBytes;
    }
    ASSERT_GT(shortBytes, 0u);
    SdlMixerAudio::Config config;
    config.effectMemoryBytes = longBytes;  // room for the long one, or the two short ones
    SdlMixerAudio a(config);
    ASSERT_TRUE(a.active());

    const unsigned loop = a.playEffect("long.wav", true);
    EXPECT_GT(a.playEffect("short.wav"), 0u);
    EXPECT_EQ(a.decodedEffectBytes(), longBytes + shortBytes) << "the sounding loop stays";
    EXPECT_TRUE(a.effectPlaying(loop));

    a.stopAllEffects();
    EXPECT_GT(a.playEffect("other.wav"), 0u);
    EXPECT_EQ(a.decodedEffectBytes(), shortBytes + otherBytes) << "the one played longest ago went";

    a.stopAllEffects();
    const unsigned again = a.playEffect("long.wav", true);
    EXPECT_GT(again, 0u) << "decoded again";
    EXPECT_TRUE(a.effectPlaying(again));
    EXPECT_EQ(a.decodedEffectBytes(), longBytes);
    EXPECT_TRUE(missing.empty());
}

TEST_F(SdlMixerMemoryTest, OnlyTheMusicPlayingNowIsHeld) {
    SdlMixerAudio a;
    ASSERT_TRUE(a.active());
    a.playMusic("music a.wav", true);
    EXPECT_EQ(a.musicBytes(), fileSize("music a.wav"));
    a.playMusic("music b.wav", true);
    EXPECT_EQ(a.musicBytes(), fileSize("music b.wav"));
    EXPECT_TRUE(a.musicPlaying());
    a.playMusic("music a.wav", true);
    EXPECT_TRUE(a.musicPlaying()) << "read again";
    EXPECT_EQ(a.musicBytes(), fileSize("music a.wav"));

    for (int i = 0; i < 2; ++i) a.playMusic("absent.wav", true);
    EXPECT_FALSE(a.musicPlaying());
    EXPECT_EQ(a.musicBytes(), 0u);
    EXPECT_EQ(missing, std::vector<std::string>{"absent.wav"}) << "a failure is remembered";
    a.playMusic("music b.wav", false);
    EXPECT_TRUE(a.musicPlaying());
}

}  // namespace
