/*
 * Checks the audio interface without a sound device, through the silent backend, a recording one
 * and a tracing wrapper around it. A shared script of calls, playAll, is run against the silent
 * and the tracing backend, after which volumes and reported events are compared. The backend in
 * use is global state reached through eng::audio(), so the fixture resets it after each test.
 * Effect ids get the closest look, because pausing and stopping depend on them.
 */
#include "engine/audio/Audio.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/audio/RecordingAudio.h"

namespace {

using eng::AudioBackend;
using eng::AudioEvent;
using eng::RecordingAudio;

class AudioTest : public ::testing::Test {
protected:
    // The installed backend is global. Putting the silent one back keeps a recording backend from
    // reaching the next test, and the default-backend test relies on finding silence.
    void TearDown() override { eng::setAudio(nullptr); }
};

// One call of every kind, as the game might make them.
void playAll(AudioBackend& a) {
    // The ids returned by playEffect are passed on to pause, resume and stop, so the calls fit a
    // backend whatever number it starts from. Callers check the two volumes set here, 0.1 for
    // music and 0.5 for effects.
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
    ASSERT_NE(dynamic_cast<eng::NullAudio*>(&a), nullptr);
    playAll(a);
    EXPECT_EQ(a.musicVolume(), 0.1f);
    EXPECT_EQ(a.effectsVolume(), 0.5f);
}

TEST_F(AudioTest, SetAudioInstallsAndNullRestoresSilence) {
    auto recording = std::make_unique<RecordingAudio>();
    // Kept for comparing addresses, since setAudio takes over ownership; it is not used once the
    // backend has been replaced.
    RecordingAudio* seen = recording.get();
    eng::setAudio(std::move(recording));
    EXPECT_EQ(&eng::audio(), seen);
    EXPECT_EQ(eng::audio().playEffect("sounds/a.wav"), 1u);
    eng::setAudio(nullptr);
    EXPECT_NE(dynamic_cast<eng::NullAudio*>(&eng::audio()), nullptr);
}

// Without a device a trace must still pair each loop with its stop, and a stop by id must
// mean one effect.
TEST_F(AudioTest, SilentBackendGivesEachEffectItsOwnId) {
    eng::NullAudio a;
    unsigned soap = a.playEffect("sounds/soap.wav", true);
    unsigned click = a.playEffect("sounds/btnclick.wav");
    unsigned shower = a.playEffect("sounds/shower.wav", true);
    unsigned vacuum = a.playEffect("sounds/vacuum.wav", true);
    EXPECT_EQ((std::vector<unsigned>{soap, click, shower, vacuum}),
              (std::vector<unsigned>{1, 2, 3, 4}))
        << "the ids a device gives when every file loads";
    EXPECT_FALSE(a.effectPlaying(click)) << "a one-shot has no length without a device";

    // Only the loop with this id may pause. The other loops were started after it and must be left
    // alone.
    a.pauseEffect(soap);
    EXPECT_TRUE(a.effectPaused(soap));
    EXPECT_FALSE(a.effectPaused(shower));
    a.stopEffect(shower);
    EXPECT_FALSE(a.effectPlaying(shower));
    EXPECT_TRUE(a.effectPlaying(soap));
    EXPECT_TRUE(a.effectPlaying(vacuum));
    a.stopEffect(shower);  // twice, or an id that is over: nothing else stops
    a.stopEffect(0);
    a.stopEffect(99);
    EXPECT_TRUE(a.effectPlaying(vacuum));

    a.pauseAllEffects();
    EXPECT_TRUE(a.effectPaused(vacuum));
    a.resumeAllEffects();
    EXPECT_FALSE(a.effectPaused(soap));
    a.stopAllEffects();
    // A loop that was paused and resumed must stop like one that simply played.
    EXPECT_FALSE(a.effectPlaying(soap));
    EXPECT_FALSE(a.effectPlaying(vacuum));
    EXPECT_EQ(a.playEffect("sounds/soap.wav", true), 5u) << "ids are not reused";
}

TEST_F(AudioTest, EffectIdsSkipZeroWhenTheyWrap) {
    // The argument is the first id handed out. One more than the largest unsigned wraps to 0,
    // which is passed over, so the next id is 1.
    eng::EffectIds ids(std::numeric_limits<unsigned>::max());
    EXPECT_EQ(ids.next(), std::numeric_limits<unsigned>::max());
    EXPECT_EQ(ids.next(), 1u);
    EXPECT_EQ(ids.next(), 2u);
}

TEST_F(AudioTest, VolumesAreClampedToZeroOne) {
    struct Case {
        float in, out;
    };
    // -1 is raised to 0 and 7 lowered to 1; values inside the range and both of its ends come back
    // unchanged.
    constexpr std::array<Case, 5> kCases = {{{-1, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {7, 1}}};
    eng::NullAudio a;
    for (const auto& c : kCases) {
        a.setMusicVolume(c.in);
        a.setEffectsVolume(c.in);
        EXPECT_EQ(a.musicVolume(), c.out) << c.in;
        EXPECT_EQ(a.effectsVolume(), c.out) << c.in;
    }
    // NaN compares false with everything, so a clamp made of plain comparisons could let it
    // through; it has to come out as silence.
    EXPECT_EQ(eng::clampVolume(std::nanf("")), 0.0f);
}

TEST_F(AudioTest, TracingPassesEveryCallOnAndReportsItWithTheInnerId) {
    auto inner = std::make_unique<RecordingAudio>();
    // Taken before the move below. The recorder then belongs to `tracing`, so this reference is
    // good for as long as that object lives.
    RecordingAudio& recorded = *inner;
    std::vector<AudioEvent> traced;
    eng::TracingAudio tracing(std::move(inner), [&](const AudioEvent& e) { traced.push_back(e); });

    // This effect uses up id 1, so the first effect played through the wrapper gets 2. A wrapper
    // that numbered effects itself would report 1. Its event is cleared so that both lists start
    // with the same call.
    recorded.playEffect("sounds/first.wav");  // the inner backend's ids go on from here
    recorded.clearEvents();
    playAll(tracing);

    EXPECT_EQ(traced, recorded.events());
    ASSERT_GE(traced.size(), 3u);
    // Index 2 is the third call in playAll, after the music and its volume; the size check above
    // keeps the index within the list.
    EXPECT_EQ(traced[2], (AudioEvent{.kind = AudioEvent::Kind::Effect,
                                     .op = "play",
                                     .file = "sounds/btnclick.wav",
                                     .id = 2}));
    EXPECT_EQ(tracing.musicVolume(), 0.1f);
    EXPECT_EQ(tracing.effectsVolume(), 0.5f);
}

}  // namespace
