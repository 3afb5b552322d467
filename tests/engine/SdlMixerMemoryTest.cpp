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
#include "tests/engine/SoundFixture.h"

namespace {

namespace fs = std::filesystem;
using eng::SdlMixerAudio;

// A quiet tone of `seconds`.
std::string wav(double seconds) {
    return plumbrix_test::wavBytes({"", 175.5, seconds, 0.09});
}

class SdlMixerMemoryTest : public plumbrix_test::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // The lengths matter: 0.3 s and 0.4 s together take less than 2 s, so the budget set to
        // the long tone holds both short ones.
        write("long.wav", wav(2.0));
        write("short.wav", wav(0.3));
        write("other.wav", wav(0.4));
        write("music a.wav", wav(1.0));
        write("music b.wav", wav(1.5));
    }
    std::size_t fileSize(const std::string& file) const {
        return std::size_t(fs::file_size(fs::path(root) / file));
    }
};

TEST_F(SdlMixerMemoryTest, DecodedEffectsKeepToTheirBudgetAndNoneThatSoundsIsLetGo) {
    // Learn what each effect takes decoded.
    std::size_t longBytes = 0, shortBytes = 0, otherBytes = 0;
    {
        // This first player is there to measure and is closed at the end of the block, before the
        // one with the small budget opens.
        SdlMixerAudio a;
        ASSERT_TRUE(a.active());
        a.preloadEffect("long.wav");
        longBytes = a.decodedEffectBytes();
        a.preloadEffect("short.wav");
        // The counter is a running total, so each size is the difference from what was there
        // before.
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
    // Over budget by the short effect: the loop is still sounding and cannot be dropped to make
    // room.
    EXPECT_EQ(a.decodedEffectBytes(), longBytes + shortBytes) << "the sounding loop stays";
    EXPECT_TRUE(a.effectPlaying(loop));

    a.stopAllEffects();
    EXPECT_GT(a.playEffect("other.wav"), 0u);
    // Nothing sounds after the stop, so the long effect may go, and the two short ones fit without
    // it.
    EXPECT_EQ(a.decodedEffectBytes(), shortBytes + otherBytes) << "the one played longest ago went";

    a.stopAllEffects();
    const unsigned again = a.playEffect("long.wav", true);
    EXPECT_GT(again, 0u) << "decoded again";
    EXPECT_TRUE(a.effectPlaying(again));
    // The long effect fills the whole budget alone, so both short ones had to go.
    EXPECT_EQ(a.decodedEffectBytes(), longBytes);
    EXPECT_TRUE(missing.empty());
}

TEST_F(SdlMixerMemoryTest, OnlyTheMusicPlayingNowIsHeld) {
    SdlMixerAudio a;
    ASSERT_TRUE(a.active());
    a.playMusic("music a.wav", true);
    // The size equals the file on disk, so music is held as its file bytes and not decoded as
    // effects are.
    EXPECT_EQ(a.musicBytes(), fileSize("music a.wav"));
    a.playMusic("music b.wav", true);
    EXPECT_EQ(a.musicBytes(), fileSize("music b.wav"));
    EXPECT_TRUE(a.musicPlaying());
    // The first music was let go when the second began, so going back to it means reading it
    // again.
    a.playMusic("music a.wav", true);
    EXPECT_TRUE(a.musicPlaying()) << "read again";
    EXPECT_EQ(a.musicBytes(), fileSize("music a.wav"));

    for (int i = 0; i < 2; ++i) a.playMusic("absent.wav", true);
    EXPECT_FALSE(a.musicPlaying());
    // A failed start still ends the music before it and frees its bytes.
    EXPECT_EQ(a.musicBytes(), 0u);
    EXPECT_EQ(missing, std::vector<std::string>{"absent.wav"}) << "a failure is remembered";
    // The remembered failure belongs to the one file; other music plays as before.
    a.playMusic("music b.wav", false);
    EXPECT_TRUE(a.musicPlaying());
}

}  // namespace
