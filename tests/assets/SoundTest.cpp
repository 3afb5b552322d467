// Every sound is a real file of the format its name says, of the length the manifest gives;
// the musics start and end at zero so their loops do not click.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tests/assets/PackFiles.h"

using assetgen::Kind;
using namespace packtest;

namespace {

// Reads a little-endian number, as RIFF stores them, from the highest byte down: 44 AC 00 00 gives
// 0xAC44, which is 44100. The bytes read must lie inside s, so callers check the file's size
// first.
uint32_t le(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

std::vector<const assetgen::Entry*> wavs() {
    auto all = entriesOf(Kind::SoundWav);
    // Musics are held to the same header, length and duplicate checks as the WAV effects.
    for (const auto* e : entriesOf(Kind::Music)) all.push_back(e);
    return all;
}

class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        // The 0 keeps a driver already set in the environment. This must come before the audio
        // subsystem starts, which is when SDL picks its driver.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);  // decoding needs no sound card
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
            Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 1, 1024) != 0)
            GTEST_SKIP() << "no audio device, not even the dummy driver: " << SDL_GetError();
        open_ = true;
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too, so the mixer is closed only if it was opened,
        // and before the subsystem it plays through.
        if (open_) Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool open_ = false;
};

}  // namespace

TEST(Sounds, WavFilesArePcmMono16BitAtTheirLength) {
    auto list = wavs();
    ASSERT_GT(list.size(), 20u);
    for (const auto* e : list) {
        std::string f = readFile(assetPath(e->path));
        // The offsets below fit the plain 44-byte header: a 16-byte fmt chunk, the data chunk
        // right after it and nothing behind the samples. A file with a further chunk fails here
        // even if players accept it.
        ASSERT_GE(f.size(), 44u) << e->path;
        EXPECT_EQ(f.substr(0, 4), "RIFF") << e->path;
        EXPECT_EQ(le(f, 4, 4), f.size() - 8) << e->path;
        EXPECT_EQ(f.substr(8, 8), "WAVEfmt ") << e->path;
        EXPECT_EQ(le(f, 20, 2), 1u) << e->path << " is not PCM";
        EXPECT_EQ(le(f, 22, 2), 1u) << e->path << " is not mono";
        EXPECT_EQ(le(f, 24, 4), 44100u) << e->path;
        EXPECT_EQ(le(f, 32, 2), 2u) << e->path;
        EXPECT_EQ(le(f, 34, 2), 16u) << e->path;
        EXPECT_EQ(f.substr(36, 4), "data") << e->path;
        uint32_t bytes = le(f, 40, 4);
        EXPECT_EQ(bytes, f.size() - 44) << e->path;
        // Two bytes a sample and 44100 samples a second: 88200 data bytes are 1 second.
        EXPECT_NEAR(bytes / 2 / 44100.0, e->seconds, 0.01) << e->path;
        EXPECT_EQ(int16_t(le(f, 44, 2)), 0) << e->path << " starts with a click";
        EXPECT_EQ(int16_t(le(f, f.size() - 2, 2)), 0) << e->path << " ends with a click";
    }
}

TEST(Sounds, DistinctEffectsSoundDifferent) {
    // The two click files are the same sound on purpose (asked for with and without folder).
    std::map<std::string, std::string> seen;
    for (const auto* e : wavs()) {
        std::string f = readFile(assetPath(e->path));
        // The whole file is the key, so only sounds equal in every byte collide. The map keeps the
        // first path, which the failure then names.
        auto [it, fresh] = seen.emplace(f, e->path);
        if (!fresh && e->path.find("btn_clicksound") == std::string::npos)
            ADD_FAILURE() << e->path << " is the same as " << it->second;
    }
}

TEST(Sounds, Mp3FilesStartWithAFrameAndNoTag) {
    auto list = entriesOf(Kind::SoundMp3);
    ASSERT_GT(list.size(), 15u);
    for (const auto* e : list) {
        std::string f = readFile(assetPath(e->path));
        ASSERT_GE(f.size(), 4u) << e->path;
        EXPECT_EQ(uint8_t(f[0]), 0xFF) << e->path;
        // A frame sync is eleven set bits: the first byte and the top three of the second. An
        // ID3v2 tag starts with the letters "ID3" and fails at the first byte.
        EXPECT_EQ(uint8_t(f[1]) & 0xE0, 0xE0) << e->path << ": no MPEG frame sync";
    }
}

TEST_F(Mixer, EveryEffectDecodes) {
    auto list = entriesOf(Kind::SoundMp3);
    for (const auto* e : wavs()) list.push_back(e);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_TRUE(Mix_QuerySpec(&frequency, &format, &channels));
    // Mix_LoadWAV converts each sound to the device's format, so alen is measured in that format
    // and not the file's. One 16-bit channel at 44100 Hz makes 88200 bytes a second.
    const double bytesPerSecond = frequency * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    for (const auto* e : list) {
        Mix_Chunk* chunk = Mix_LoadWAV(assetPath(e->path).c_str());
        ASSERT_TRUE(chunk) << e->path << ": " << Mix_GetError();
        // MP3 adds encoder delay and padding: allow a few frames.
        EXPECT_NEAR(chunk->alen / bytesPerSecond, e->seconds, 0.1) << e->path;
        Mix_FreeChunk(chunk);
    }
}

TEST_F(Mixer, MusicsLoadAsMusic) {
    for (const auto* e : entriesOf(Kind::Music)) {
        Mix_Music* music = Mix_LoadMUS(assetPath(e->path).c_str());
        EXPECT_TRUE(music) << e->path << ": " << Mix_GetError();
        if (music) Mix_FreeMusic(music);
    }
}
