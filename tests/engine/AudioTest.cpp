#include "engine/audio/Audio.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/audio/RecordingAudio.h"

namespace {

using eng::AudioBackend;
using eng::AudioEvent;
using eng::RecordingAudio;

class AudioTest : public ::testing::Test {
protected:
    void TearDown() override { eng::setAudio(nullptr); }
};

// One call of every kind, as the game might make them.
void playAll(AudioBackend& a) {
    a.playMusic("sounds/manbgmusic.wav", true);
    a.setMusicVolume(0.1f);
    unsigned id = a.playEffect("sounds/btnclick.wav");
    unsigned loop = a.playEffect("sounds/machine.wav", true);
    a.pauseEffect(loop);
    a.resumeEffect(loop);
    a.stopEffect(id);
    a.preloadEffect("sounds/cry.wav");
    a.setEffectsVolume(0.5f);
    a.pauseMusic();
    a.pauseAllEffects();
    a.resumeMusic();
    a.resumeAllEffects();
    a.stopAllEffects();
    a.stopMusic();
}

TEST_F(AudioTest, DefaultBackendIsSilentAndKeepsVolumes) {
    AudioBackend& a = eng::audio();
    EXPECT_EQ(a.playEffect("sounds/btnclick.wav"), 0u);
    playAll(a);
    EXPECT_EQ(a.musicVolume(), 0.1f);
    EXPECT_EQ(a.effectsVolume(), 0.5f);
}

TEST_F(AudioTest, SetAudioInstallsAndNullRestoresSilence) {
    auto recording = std::make_unique<RecordingAudio>();
    RecordingAudio* seen = recording.get();
    eng::setAudio(std::move(recording));
    EXPECT_EQ(&eng::audio(), seen);
    EXPECT_EQ(eng::audio().playEffect("sounds/a.wav"), 1u);
    eng::setAudio(nullptr);
    EXPECT_EQ(eng::audio().playEffect("sounds/a.wav"), 0u);
}

TEST_F(AudioTest, VolumesAreClampedToZeroOne) {
    struct Case {
        float in, out;
    };
    constexpr std::array<Case, 5> kCases = {{{-1, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {7, 1}}};
    eng::NullAudio a;
    for (const auto& c : kCases) {
        a.setMusicVolume(c.in);
        a.setEffectsVolume(c.in);
        EXPECT_EQ(a.musicVolume(), c.out) << c.in;
        EXPECT_EQ(a.effectsVolume(), c.out) << c.in;
    }
    EXPECT_EQ(eng::clampVolume(std::nanf("")), 0.0f);
}

TEST_F(AudioTest, TracingPassesEveryCallOnAndReportsItWithTheInnerId) {
    auto inner = std::make_unique<RecordingAudio>();
    RecordingAudio& recorded = *inner;
    std::vector<AudioEvent> traced;
    eng::TracingAudio tracing(std::move(inner), [&](const AudioEvent& e) { traced.push_back(e); });

    recorded.playEffect("sounds/first.wav");  // the inner backend's ids go on from here
    recorded.clearEvents();
    playAll(tracing);

    EXPECT_EQ(traced, recorded.events());
    ASSERT_GE(traced.size(), 3u);
    EXPECT_EQ(traced[2], (AudioEvent{.kind = AudioEvent::Kind::Effect,
                                     .op = "play",
                                     .file = "sounds/btnclick.wav",
                                     .id = 2}));
    EXPECT_EQ(tracing.musicVolume(), 0.1f);
    EXPECT_EQ(tracing.effectsVolume(), 0.5f);
}

}  // namespace
