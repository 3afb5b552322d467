/*
 * Holds the recording audio backend to the two things it keeps: a log of the calls made, and the
 * state that real playback would be in after them. Each test builds its own recorder, so ids and
 * events start afresh. The log keeps arguments as they were passed, while the state applies the
 * rules, such as ignoring a resume when nothing is paused or limiting the volume.
 */
#include "engine/audio/RecordingAudio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eng::AudioEvent;
using eng::RecordingAudio;
using State = RecordingAudio::State;
using Kind = AudioEvent::Kind;

TEST(RecordingAudioTest, RecordsEveryCallInOrderWithIdsFromOne) {
    RecordingAudio a;
    a.playMusic("sounds/girlbgmusic.wav", true);
    EXPECT_EQ(a.playEffect("sounds/a.wav"), 1u);
    EXPECT_EQ(a.playEffect("sounds/b.wav", true), 2u);
    a.stopEffect(2);
    a.setEffectsVolume(0.5f);
    a.preloadEffect("sounds/c.wav");
    a.pauseAllEffects();
    a.stopMusic();
    // Fields left out here take their defaults, so the comparison also proves that a call fills in
    // nothing extra. Stopping effect 2, for instance, records its id but neither its file nor its
    // loop flag.
    std::vector<AudioEvent> expected = {
        {.kind = Kind::Music, .op = "play", .file = "sounds/girlbgmusic.wav", .loop = true},
        {.kind = Kind::Effect, .op = "play", .file = "sounds/a.wav", .id = 1},
        {.kind = Kind::Effect, .op = "play", .file = "sounds/b.wav", .loop = true, .id = 2},
        {.kind = Kind::Effect, .op = "stop", .id = 2},
        {.kind = Kind::Effect, .op = "volume", .value = 0.5f},
        {.kind = Kind::Effect, .op = "preload", .file = "sounds/c.wav"},
        {.kind = Kind::Effect, .op = "pauseall"},
        {.kind = Kind::Music, .op = "stop"},
    };
    EXPECT_EQ(a.events(), expected);
    EXPECT_EQ(a.preloaded(), std::vector<std::string>{"sounds/c.wav"});
}

TEST(RecordingAudioTest, EffectStatesFollowTheCalls) {
    RecordingAudio a;
    unsigned one = a.playEffect("sounds/a.wav", true);
    unsigned two = a.playEffect("sounds/b.wav");
    unsigned three = a.playEffect("sounds/c.wav");
    // Stopped before any pause or resume, so that each later call, single or for all effects, has
    // a stopped effect it must leave alone.
    a.stopEffect(three);
    a.pauseEffect(one);
    EXPECT_EQ(a.effectState(one), State::Paused);
    a.resumeEffect(three);  // a stopped effect stays stopped
    a.pauseEffect(99);      // unknown ids change nothing
    a.pauseAllEffects();
    EXPECT_EQ(a.effectState(two), State::Paused);
    EXPECT_EQ(a.effectState(three), State::Stopped);
    a.resumeAllEffects();
    EXPECT_EQ(a.effectState(one), State::Playing) << "resume all also resumes one paused alone";
    EXPECT_EQ(a.effectState(two), State::Playing);
    EXPECT_EQ(a.effectState(three), State::Stopped);
    a.pauseEffect(two);
    // One effect is playing and the other paused at this point, so the call has to stop both
    // kinds.
    a.stopAllEffects();
    EXPECT_EQ(a.effectState(one), State::Stopped);
    EXPECT_EQ(a.effectState(two), State::Stopped);
    // Stopped effects keep their entry and loop flag; at() would throw if stopping erased them.
    EXPECT_TRUE(a.effects().at(one).loop);
    EXPECT_FALSE(a.effects().at(two).loop);
}

TEST(RecordingAudioTest, MusicStateFollowsTheCalls) {
    RecordingAudio a;
    a.resumeMusic();
    EXPECT_EQ(a.musicState(), State::Stopped) << "nothing to resume";
    a.playMusic("sounds/manbgmusic.wav", true);
    a.pauseMusic();
    EXPECT_EQ(a.musicState(), State::Paused);
    a.resumeMusic();
    EXPECT_EQ(a.musicState(), State::Playing);
    // Starting a second track without stopping the first replaces both the file and the loop flag.
    a.playMusic("sounds/lice.mp3", false);
    EXPECT_EQ(a.musicFile(), "sounds/lice.mp3");
    EXPECT_FALSE(a.musicLoops());
    a.stopMusic();
    // Pausing after a stop must not turn Stopped into Paused, or a later resume could bring the
    // music back.
    a.pauseMusic();
    EXPECT_EQ(a.musicState(), State::Stopped);
    a.setMusicVolume(3.0f);
    EXPECT_EQ(a.musicVolume(), 1.0f);
    EXPECT_EQ(a.events().back().value, 3.0f) << "the call is recorded as made";
}

TEST(RecordingAudioTest, CountsEffectsByFile) {
    RecordingAudio a;
    for (const char* file : {"sounds/a.wav", "sounds/b.wav", "sounds/a.wav"}) a.playEffect(file);
    // Repeats are kept in playing order, which is what lets count() find two plays of the first
    // file.
    EXPECT_EQ(a.effectsPlayed(),
              (std::vector<std::string>{"sounds/a.wav", "sounds/b.wav", "sounds/a.wav"}));
    EXPECT_EQ(a.count("sounds/a.wav"), 2);
    EXPECT_EQ(a.count("sounds/none.wav"), 0);
}

}  // namespace
