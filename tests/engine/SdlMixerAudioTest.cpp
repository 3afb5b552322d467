/*
 * Plays generated tones through the SDL_mixer back end and checks ids, channels, music, volumes
 * and error reports. Most tests ask the audio object, or the mixer's own getters, about its state
 * right after a call. The last two listen instead: mixed() sends the output to a file through
 * SDL's disk driver and returns the samples, which loudestWindow and peakOf then measure. Tests
 * that need a sound to last play it looping, so it cannot end halfway through the checks.
 */
#include "engine/audio/SdlMixerAudio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Limiter.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "tests/engine/SoundFixture.h"

namespace {

namespace fs = std::filesystem;
using eng::SdlMixerAudio;

using plumbrix_test::Tone;
using plumbrix_test::wavBytes;

// The last two numbers are the length in seconds and the amplitude, where 1.0 is full scale; the
// expected levels further down are worked out from them.
constexpr Tone kClick{"sounds/click.wav", 880, 0.3, 0.5};
constexpr Tone kLong{"sounds/machine loop.wav", 440, 2.0, 0.5};
constexpr Tone kLoud{"sounds/cry.wav", 330, 0.5, 0.9};
constexpr const char* kBroken = "sounds/broken.wav";
constexpr const char* kAbsent = "sounds/absent.wav";

class SdlMixerAudioTest : public plumbrix_test::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // The base SetUp has to come first, since write needs its folder.
        for (const Tone& tone : {kClick, kLong, kLoud}) write(tone.file, wavBytes(tone));
        // Starts with the tag of a real WAV file, but nothing that follows can be decoded.
        write(kBroken, "RIFF this is not a sound at all");
    }
    // Takes back the disk driver settings made by mixed(), so that later tests do not write their
    // sound to a file.
    void TearDown() override {
        ::unsetenv("SDL_DISKAUDIOFILE");
        ::unsetenv("SDL_DISKAUDIODELAY");
        SoundFixture::TearDown();
    }
    // An MP3 of the long tone made by lame, or "" when lame is not there.
    std::string makeMp3() {
        std::string wav = root + "/sounds/machine loop.wav";
        std::string mp3 = root + "/sounds/music.mp3";
        // The quotes are needed because the file names contain spaces.
        std::string command = "lame --quiet '" + wav + "' '" + mp3 + "' 2>/dev/null";
        // The shell gives a non-zero status when lame is absent or fails. The result is relative
        // to the asset folder, as the play calls expect, while the command used full paths.
        return std::system(command.c_str()) == 0 ? "sounds/music.mp3" : "";
    }
    std::vector<float> mixed(const std::function<void(SdlMixerAudio&)>& start, double seconds);
};

TEST_F(SdlMixerAudioTest, EffectsPlayPauseResumeAndStopById) {
    SdlMixerAudio a;
    ASSERT_TRUE(a.active()) << (errors.empty() ? "" : errors[0]);
    unsigned one = a.playEffect(kLong.file, true);
    unsigned two = a.playEffect(kClick.file, true);
    // Ids start above 0, because 0 is the answer for an effect that did not play.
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
    // A single channel forces the second effect onto the one the first has left.
    SdlMixerAudio a(SdlMixerAudio::Config{.effectChannels = 1});
    ASSERT_TRUE(a.active());
    unsigned old = a.playEffect(kClick.file, true);
    a.stopEffect(old);
    unsigned now = a.playEffect(kLong.file, true);  // the one channel again
    ASSERT_GT(now, old);
    EXPECT_EQ(a.effectChannelCount(), 1);
    // The old id names the same channel, so an id must be checked against the effect now on it;
    // otherwise this would pause the new sound.
    a.pauseEffect(old);
    EXPECT_FALSE(a.effectPaused(now));
    a.stopEffect(old);
    EXPECT_TRUE(a.effectPlaying(now));
    EXPECT_FALSE(a.effectPlaying(old));
}

// The capsule maze's sparkles come thirty a second: none may be lost to busy channels.
TEST_F(SdlMixerAudioTest, ChannelsGrowWhenAllAreBusy) {
    SdlMixerAudio a(SdlMixerAudio::Config{.effectChannels = 2});
    ASSERT_TRUE(a.active());
    std::set<unsigned> ids;
    for (int i = 0; i < 40; ++i) {
        unsigned id = a.playEffect(kLong.file, true);
        ASSERT_GT(id, 0u) << "effect " << i;
        ids.insert(id);
        EXPECT_TRUE(a.effectPlaying(id)) << id;
    }
    EXPECT_EQ(ids.size(), 40u);
    // 2, 4, 8, 16, 32, 64: the first size that holds 40 effects.
    EXPECT_EQ(a.effectChannelCount(), 64) << "doubled from 2";
    // Asked again after all the growing, since adding channels must not cut off effects that
    // already sound.
    for (unsigned id : ids) EXPECT_TRUE(a.effectPlaying(id)) << id;
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SdlMixerAudioTest, AtTheCeilingEffectsAreDroppedAndThatIsReportedOnce) {
    SdlMixerAudio a(SdlMixerAudio::Config{.effectChannels = 2, .maxEffectChannels = 4});
    ASSERT_TRUE(a.active());
    std::vector<unsigned> ids;
    for (int i = 0; i < 7; ++i) ids.push_back(a.playEffect(kLong.file, true));
    // The first four fill the channels, growing once from 2 to 4; the other three get 0.
    EXPECT_EQ(ids, (std::vector<unsigned>{1, 2, 3, 4, 0, 0, 0}));
    EXPECT_EQ(a.effectChannelCount(), 4);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("all 4 sound channels are busy"), std::string::npos) << errors[0];
    a.stopEffect(ids[1]);
    // The id is 5 and not 8: refused effects use up no ids.
    EXPECT_EQ(a.playEffect(kClick.file), 5u) << "a freed channel plays again";
    // The click has just taken the freed channel, so all are busy again, and this drop adds no
    // second report.
    EXPECT_EQ(a.playEffect(kClick.file), 0u);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(SdlMixerAudioTest, AllEffectsPauseResumeAndStopTogether) {
    SdlMixerAudio a;
    ASSERT_TRUE(a.active());
    unsigned one = a.playEffect(kLong.file, true);
    unsigned two = a.playEffect(kClick.file, true);
    // Paused singly first, to show that resumeAllEffects also wakes an effect that was paused on
    // its own.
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
    // Without lame the loop runs with the WAV alone.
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
        // The pause belongs to the music that was playing and must not hold back the next one.
        a.playMusic(file, true);  // a new music while paused plays
        EXPECT_FALSE(a.musicPaused());
        a.stopMusic();
        EXPECT_FALSE(a.musicPlaying());
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Skipped at the very end, so the WAV checks have run and can still fail.
    if (mp3.empty()) GTEST_SKIP() << "lame is not installed: the MP3 case did not run";
}

TEST_F(SdlMixerAudioTest, VolumesMapOntoTheMixer) {
    SdlMixerAudio a;
    ASSERT_TRUE(a.active());
    a.setMusicVolume(0.5f);
    // Passing -1 asks for the volume without changing it.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    a.setMusicVolume(2.0f);
    // Volumes above 1 are held at 1, in the stored value as well as in the mixer.
    EXPECT_EQ(a.musicVolume(), 1.0f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
    a.setEffectsVolume(0.5f);
    EXPECT_EQ(Mix_Volume(-1, -1), MIX_MAX_VOLUME / 2) << "the average over all channels";
    a.playEffect(kLong.file, true);
    // The first effect lands on channel 0, and starting it must not reset the volume set before.
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 2);
}

TEST_F(SdlMixerAudioTest, BrokenOrAbsentFilesAreReportedOnceAndDoNotPlay) {
    SdlMixerAudio a;
    ASSERT_TRUE(a.active());
    // The second round repeats every failing call, to show that each file is reported a single
    // time.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a.playEffect(kBroken), 0u);
        EXPECT_EQ(a.playEffect(kAbsent), 0u);
        a.preloadEffect(kBroken);
        a.playMusic("sounds/absent music.mp3", true);
    }
    EXPECT_FALSE(a.musicPlaying());
    // A file that exists but cannot be decoded is listed as missing too, in the order of the first
    // failures.
    EXPECT_EQ(missing, (std::vector<std::string>{kBroken, kAbsent, "sounds/absent music.mp3"}));
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_GT(a.playEffect(kClick.file), 0u) << "good files still play";
}

// A pipe would block a reader that opens it: sounds come through the pack's one opener,
// which takes regular files only.
TEST_F(SdlMixerAudioTest, ANamedPipeInPlaceOfASoundIsRefused) {
    // One name for the effect path and one for the music path, as each loads its own way.
    const std::vector<std::string> kPipes = {"sounds/pipe.wav", "sounds/pipe music.mp3"};
    // Nobody writes to these pipes, so a plain open for reading would hang the test rather than
    // fail it.
    for (const std::string& pipe : kPipes)
        ASSERT_EQ(::mkfifo((fs::path(root) / pipe).c_str(), 0600), 0) << pipe;
    SdlMixerAudio a;
    ASSERT_TRUE(a.active());
    EXPECT_EQ(a.playEffect(kPipes[0]), 0u);
    a.preloadEffect(kPipes[0]);
    a.playMusic(kPipes[1], true);
    EXPECT_FALSE(a.musicPlaying());
    // The effect pipe was tried twice, by play and by preload, yet is listed once.
    EXPECT_EQ(missing, kPipes);
    EXPECT_GT(a.playEffect(kClick.file), 0u);
}

TEST_F(SdlMixerAudioTest, WithoutADeviceOneLineThenSilence) {
    ::setenv("SDL_AUDIODRIVER", "plumbrix-no-such-driver", 1);
    SdlMixerAudio a;
    EXPECT_FALSE(a.active());
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 matches at the start only, so this checks the beginning of the line.
    EXPECT_EQ(errors[0].rfind("plumbrix: no audio device", 0), 0u) << errors[0];
    EXPECT_EQ(a.playEffect(kClick.file), 0u);
    // Without a device the files are not looked up, so even the absent one leaves the missing list
    // empty.
    EXPECT_EQ(a.playEffect(kAbsent), 0u);
    a.playMusic(kLong.file, true);
    a.pauseMusic();
    a.resumeAllEffects();
    a.setEffectsVolume(0.5f);
    // The volume is remembered although there is no mixer to pass it to.
    EXPECT_EQ(a.effectsVolume(), 0.5f);
    EXPECT_FALSE(a.musicPlaying());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(missing.empty());
}

// Root mean square of interleaved samples per window; the largest one.
double loudestWindow(const std::vector<float>& samples, size_t window) {
    double loudest = 0;
    // A last window that is not full is left out, so fewer samples than one window give 0.
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += double(samples[i]) * samples[i];
        loudest = std::max(loudest, std::sqrt(sum / window));
    }
    return loudest;
}

float peakOf(const std::vector<float>& samples) {
    float peak = 0;
    // The absolute value counts negative swings too; no samples give 0.
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

// What the disk driver writes once `start` has run: at least `seconds` of the mix, as the
// mixer's float samples. The driver writes on its own thread, with no delay between buffers.
std::vector<float> SdlMixerAudioTest::mixed(const std::function<void(SdlMixerAudio&)>& start,
                                            double seconds) {
    std::string out = root + "/mix.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    // Created after the variables are set, since SDL reads them when it opens the device. Held by
    // pointer so that it can be closed before the file is read.
    auto a = std::make_unique<SdlMixerAudio>();
    if (!a->active()) {
        // ASSERT macros need a function returning void, so the failure is recorded by hand and an
        // empty result returned.
        ADD_FAILURE() << (errors.empty() ? "no device" : errors[0]);
        return {};
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Asks for what the device really got, as the byte count below depends on it.
    Mix_QuerySpec(&rate, &format, &channels);
    EXPECT_EQ(format, AUDIO_F32SYS) << "summed in float, so the limiter sees the whole sum";

    // The driver may have written silence already, so what was there before the start is skipped
    // later.
    uintmax_t before = fs::exists(out) ? fs::file_size(out) : 0;
    // The effects started here must not loop: the wait below runs until no channel plays, and a
    // loop would hold it to the deadline.
    start(*a);
    // At 44100 Hz and 2 channels, for example, half a second is 44100 * 2 * 4 * 0.5 = 176400
    // bytes.
    auto wanted = before + static_cast<uintmax_t>(rate * channels * sizeof(float) * seconds);
    // A guard only: the wait ends as soon as the mix is written (seconds under a full load).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Gives no sign of running out of time itself; the size check after closing catches that.
    auto waitUntil = [&](const std::function<bool()>& done) {
        while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    };
    // The driver runs ahead of this thread by as much as the machine lets it, so the effects
    // may begin well after `before`: wait until they have all been mixed, then for the last
    // mixed buffers to reach the file, and keep everything written since `before`.
    waitUntil([&] { return fs::file_size(out) >= wanted && Mix_Playing(-1) == 0; });
    constexpr uintmax_t kLastBuffers = 64 * 1024;
    // An effect counts as finished once mixed, while its last buffer may still be on the way to
    // the file; another 64 KiB of output pushes it through.
    const uintmax_t settled = fs::file_size(out) + kLastBuffers;
    waitUntil([&] { return fs::file_size(out) >= settled; });
    a.reset();  // closes the device and the file
    // Read again after closing, as the file may have grown since the last wait.
    uintmax_t size = fs::file_size(out);
    EXPECT_GE(size, wanted) << "the disk audio driver wrote only " << size << " bytes in 30 s";
    std::vector<float> samples((size - before) / sizeof(float));
    std::ifstream in(out, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(before));
    in.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return samples;
}

TEST_F(SdlMixerAudioTest, AQuietEffectReachesTheOutputAsItIs) {
    std::vector<float> samples = mixed(
        [](SdlMixerAudio& a) { ASSERT_GT(a.playEffect(kClick.file), 0u); }, kClick.seconds + 0.2);
    // A sine's root mean square is its amplitude over the square root of 2: 0.5 gives about 0.354,
    // checked to 2 percent.
    double expected = kClick.amplitude / std::sqrt(2.0);
    EXPECT_NEAR(loudestWindow(samples, 1024), expected, 0.02 * expected);
    EXPECT_NEAR(peakOf(samples), kClick.amplitude, 0.02 * kClick.amplitude) << "not limited";
}

// Eight loud effects started together would sum to more than seven times full scale.
TEST_F(SdlMixerAudioTest, LoudEffectsTogetherStayBelowFullScale) {
    constexpr int kTogether = 8;
    std::vector<float> samples = mixed(
        [](SdlMixerAudio& a) {
            for (int i = 0; i < kTogether; ++i) ASSERT_GT(a.playEffect(kLoud.file), 0u);
        },
        kLoud.seconds + 0.2);
    // Without samples the peak would be 0 and the checks on the upper limit would pass for
    // nothing.
    ASSERT_FALSE(samples.empty());
    EXPECT_LE(peakOf(samples), eng::Limiter::kCeiling);
    EXPECT_EQ(
        std::count_if(samples.begin(), samples.end(), [](float v) { return std::fabs(v) >= 1.0f; }),
        0);
    // A sine peaking at full scale has a root mean square of about 0.707, so 0.5 is within reach
    // below the ceiling while a near-silent mix fails.
    EXPECT_GT(loudestWindow(samples, 1024), 0.5) << "limited, not muted";
}

}  // namespace
