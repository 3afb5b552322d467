#include "engine/audio/SdlMixerAudio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Files.h"
#include "engine/base/Log.h"

namespace {

namespace fs = std::filesystem;
using eng::SdlMixerAudio;

constexpr int kWavRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Tone {
    const char* file;
    double hertz;
    double seconds;
    double amplitude;  // of full scale
};
constexpr Tone kClick{"sounds/click.wav", 880, 0.3, 0.5};
constexpr Tone kLong{"sounds/machine loop.wav", 440, 2.0, 0.5};
constexpr const char* kBroken = "sounds/broken.wav";
constexpr const char* kAbsent = "sounds/absent.wav";

void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A mono 16-bit PCM WAV file holding a sine tone.
std::string wavBytes(const Tone& tone) {
    auto samples = static_cast<uint32_t>(tone.seconds * kWavRate);
    std::string out = "RIFF";
    putLe(out, 36 + samples * 2, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2);  // PCM
    putLe(out, 1, 2);  // mono
    putLe(out, kWavRate, 4);
    putLe(out, kWavRate * 2, 4);
    putLe(out, 2, 2);
    putLe(out, 16, 2);
    out += "data";
    putLe(out, samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        double v = tone.amplitude * std::sin(2 * kPi * tone.hertz * i / kWavRate);
        putLe(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))), 2);
    }
    return out;
}

class SdlMixerAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plumbrix-audio-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const Tone& tone : {kClick, kLong}) write(tone.file, wavBytes(tone));
        write(kBroken, "RIFF this is not a sound at all");
        eng::files::setAssetRoot(root);
        eng::files::resetMissing();
        eng::files::setMissingObserver([this](std::string_view f) { missing.emplace_back(f); });
        eng::setLogSink([this](std::string_view line) { errors.emplace_back(line); });
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        eng::setLogSink(nullptr);
        eng::files::setMissingObserver(nullptr);
        eng::files::resetMissing();
        eng::files::setAssetRoot(".");
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
        fs::remove_all(root);
    }
    void write(const std::string& relative, const std::string& bytes) {
        fs::path path = fs::path(root) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // An MP3 of the long tone made by lame, or "" when lame is not there.
    std::string makeMp3() {
        std::string wav = root + "/sounds/machine loop.wav";
        std::string mp3 = root + "/sounds/music.mp3";
        std::string command = "lame --quiet '" + wav + "' '" + mp3 + "' 2>/dev/null";
        return std::system(command.c_str()) == 0 ? "sounds/music.mp3" : "";
    }

    std::string root;
    std::vector<std::string> errors;
    std::vector<std::string> missing;
};

TEST_F(SdlMixerAudioTest, EffectsPlayPauseResumeAndStopById) {
    SdlMixerAudio a;
    ASSERT_TRUE(a.active()) << (errors.empty() ? "" : errors[0]);
    unsigned one = a.playEffect(kLong.file, true);
    unsigned two = a.playEffect(kClick.file, true);
    ASSERT_GT(one, 0u);
    EXPECT_GT(two, one);
    EXPECT_TRUE(a.effectPlaying(one));
    a.pauseEffect(one);
    EXPECT_TRUE(a.effectPaused(one));
    EXPECT_FALSE(a.effectPaused(two));
    a.resumeEffect(one);
    EXPECT_FALSE(a.effectPaused(one));
    a.stopEffect(one);
    EXPECT_FALSE(a.effectPlaying(one));
    EXPECT_TRUE(a.effectPlaying(two));
    EXPECT_TRUE(errors.empty());
}

TEST_F(SdlMixerAudioTest, StaleIdStopsNothingAfterTheChannelIsReused) {
    SdlMixerAudio a(SdlMixerAudio::Config{.effectChannels = 1});
    ASSERT_TRUE(a.active());
    unsigned old = a.playEffect(kClick.file, true);
    a.stopEffect(old);
    unsigned now = a.playEffect(kLong.file, true);  // the one channel again
    ASSERT_GT(now, old);
    EXPECT_EQ(a.effectChannelCount(), 1);
    a.pauseEffect(old);
    EXPECT_FALSE(a.effectPaused(now));
    a.stopEffect(old);
    EXPECT_TRUE(a.effectPlaying(now));
    EXPECT_FALSE(a.effectPlaying(old));
}

TEST_F(SdlMixerAudioTest, ChannelsGrowWhenAllAreBusy) {
    SdlMixerAudio a(SdlMixerAudio::Config{.effectChannels = 2});
    ASSERT_TRUE(a.active());
    std::vector<unsigned> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(a.playEffect(kLong.file, true));
    for (unsigned id : ids) EXPECT_TRUE(a.effectPlaying(id)) << id;
    EXPECT_GE(a.effectChannelCount(), 5);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SdlMixerAudioTest, AllEffectsPauseResumeAndStopTogether) {
    SdlMixerAudio a;
    ASSERT_TRUE(a.active());
    unsigned one = a.playEffect(kLong.file, true);
    unsigned two = a.playEffect(kClick.file, true);
    a.pauseEffect(two);
    a.pauseAllEffects();
    EXPECT_TRUE(a.effectPaused(one));
    EXPECT_TRUE(a.effectPaused(two));
    a.resumeAllEffects();
    EXPECT_FALSE(a.effectPaused(one));
    EXPECT_FALSE(a.effectPaused(two));
    a.stopAllEffects();
    EXPECT_FALSE(a.effectPlaying(one));
    EXPECT_FALSE(a.effectPlaying(two));
}

TEST_F(SdlMixerAudioTest, MusicLoopsPausesResumesAndStops) {
    std::string mp3 = makeMp3();
    SdlMixerAudio a;
    ASSERT_TRUE(a.active());
    std::vector<std::string> files = {kLong.file};
    if (!mp3.empty()) files.push_back(mp3);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        a.playMusic(file, true);
        EXPECT_TRUE(a.musicPlaying());
        a.pauseMusic();  // the game going to the background
        EXPECT_TRUE(a.musicPaused());
        a.resumeMusic();
        EXPECT_FALSE(a.musicPaused());
        EXPECT_TRUE(a.musicPlaying());
        a.pauseMusic();
        a.playMusic(file, true);  // a new music while paused plays
        EXPECT_FALSE(a.musicPaused());
        a.stopMusic();
        EXPECT_FALSE(a.musicPlaying());
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    if (mp3.empty()) GTEST_SKIP() << "lame is not installed: the MP3 case did not run";
}

TEST_F(SdlMixerAudioTest, VolumesMapOntoTheMixer) {
    SdlMixerAudio a;
    ASSERT_TRUE(a.active());
    a.setMusicVolume(0.5f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    a.setMusicVolume(2.0f);
    EXPECT_EQ(a.musicVolume(), 1.0f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
    a.setEffectsVolume(0.5f);
    EXPECT_EQ(Mix_Volume(-1, -1), MIX_MAX_VOLUME / 2) << "the average over all channels";
    a.playEffect(kLong.file, true);
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 2);
}

TEST_F(SdlMixerAudioTest, BrokenOrAbsentFilesAreReportedOnceAndDoNotPlay) {
    SdlMixerAudio a;
    ASSERT_TRUE(a.active());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a.playEffect(kBroken), 0u);
        EXPECT_EQ(a.playEffect(kAbsent), 0u);
        a.preloadEffect(kBroken);
        a.playMusic("sounds/absent music.mp3", true);
    }
    EXPECT_FALSE(a.musicPlaying());
    EXPECT_EQ(missing, (std::vector<std::string>{kBroken, kAbsent, "sounds/absent music.mp3"}));
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_GT(a.playEffect(kClick.file), 0u) << "good files still play";
}

TEST_F(SdlMixerAudioTest, WithoutADeviceOneLineThenSilence) {
    ::setenv("SDL_AUDIODRIVER", "plumbrix-no-such-driver", 1);
    SdlMixerAudio a;
    EXPECT_FALSE(a.active());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("plumbrix: no audio device", 0), 0u) << errors[0];
    EXPECT_EQ(a.playEffect(kClick.file), 0u);
    EXPECT_EQ(a.playEffect(kAbsent), 0u);
    a.playMusic(kLong.file, true);
    a.pauseMusic();
    a.resumeAllEffects();
    a.setEffectsVolume(0.5f);
    EXPECT_EQ(a.effectsVolume(), 0.5f);
    EXPECT_FALSE(a.musicPlaying());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(missing.empty());
}

// Root mean square of 16-bit samples per window; the largest one.
double loudestWindow(const std::vector<int16_t>& samples, size_t window) {
    double loudest = 0;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += double(samples[i]) * samples[i];
        loudest = std::max(loudest, std::sqrt(sum / window));
    }
    return loudest;
}

TEST_F(SdlMixerAudioTest, EffectReallyReachesTheOutput) {
    std::string out = root + "/mix.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    auto a = std::make_unique<SdlMixerAudio>();
    ASSERT_TRUE(a->active()) << (errors.empty() ? "" : errors[0]);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    ASSERT_EQ(format, AUDIO_S16SYS);

    // The silence written so far, the click, then some silence after it.
    uintmax_t before = fs::exists(out) ? fs::file_size(out) : 0;
    ASSERT_GT(a->playEffect(kClick.file), 0u);
    auto wanted = before + static_cast<uintmax_t>(rate * channels * 2 * (kClick.seconds + 0.2));
    // The disk driver writes in real time on its own thread: wait for it, bounded.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (fs::file_size(out) < wanted && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    a.reset();  // closes the device and the file
    uintmax_t size = fs::file_size(out);
    ASSERT_GE(size, wanted) << "the disk audio driver wrote only " << size << " bytes in 2 s";

    std::vector<int16_t> samples(size / 2);
    std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(samples.data()), size);
    double fullScale = 32767.0;
    double expected = kClick.amplitude / std::sqrt(2.0) * fullScale;
    EXPECT_GT(loudestWindow(samples, 1024), 0.7 * expected);
    EXPECT_LT(loudestWindow(samples, 1024), 1.3 * expected);
}

}  // namespace
