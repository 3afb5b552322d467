/*
 * Appends each playback call to an event log, then applies it to a small model: one music slot and
 * a map of effects by id. The log keeps arguments as passed, even for calls that change nothing,
 * while a pause or resume moves the model only from the state it fits. Effects are never erased,
 * so the queries at the end answer from the whole play history.
 */
#include "engine/audio/RecordingAudio.h"

#include <algorithm>

namespace eng {

using Kind = AudioEvent::Kind;

void RecordingAudio::playMusic(const std::string& file, bool loop) {
    record({.kind = Kind::Music, .op = "play", .file = file, .loop = loop});
    musicFile_ = file;
    musicLoop_ = loop;
    musicState_ = State::Playing;
}

void RecordingAudio::pauseMusic() {
    record({.kind = Kind::Music, .op = "pause"});
    // Pausing stopped music leaves it Stopped, so a later resume cannot start it.
    if (musicState_ == State::Playing) musicState_ = State::Paused;
}

void RecordingAudio::resumeMusic() {
    record({.kind = Kind::Music, .op = "resume"});
    if (musicState_ == State::Paused) musicState_ = State::Playing;
}

void RecordingAudio::stopMusic() {
    record({.kind = Kind::Music, .op = "stop"});
    musicState_ = State::Stopped;
}

void RecordingAudio::setMusicVolume(float v) {
    record({.kind = Kind::Music, .op = "volume", .value = v});
    // The event holds v as passed; the model holds what clampVolume returns, so the two can
    // differ.
    musicVolume_ = clampVolume(v);
}

unsigned RecordingAudio::playEffect(const std::string& file, bool loop) {
    unsigned id = ids_.next();
    record({.kind = Kind::Effect, .op = "play", .file = file, .loop = loop, .id = id});
    effects_[id] = Effect{.file = file, .loop = loop, .state = State::Playing};
    return id;
}

// Acts only when the effect is in `from`. An unknown id is ignored: find adds no entry, as
// operator[] would.
void RecordingAudio::change(unsigned id, State from, State to) {
    auto it = effects_.find(id);
    if (it != effects_.end() && it->second.state == from) it->second.state = to;
}

void RecordingAudio::changeAll(State from, State to) {
    for (auto& [id, effect] : effects_) {
        if (effect.state == from) effect.state = to;
    }
}

void RecordingAudio::stopEffect(unsigned id) {
    record({.kind = Kind::Effect, .op = "stop", .id = id});
    // Either state may be stopped; once the first call has matched, the second finds Stopped and
    // does nothing.
    change(id, State::Playing, State::Stopped);
    change(id, State::Paused, State::Stopped);
}

void RecordingAudio::pauseEffect(unsigned id) {
    record({.kind = Kind::Effect, .op = "pause", .id = id});
    change(id, State::Playing, State::Paused);
}

void RecordingAudio::resumeEffect(unsigned id) {
    record({.kind = Kind::Effect, .op = "resume", .id = id});
    change(id, State::Paused, State::Playing);
}

void RecordingAudio::stopAllEffects() {
    record({.kind = Kind::Effect, .op = "stopall"});
    changeAll(State::Playing, State::Stopped);
    changeAll(State::Paused, State::Stopped);
}

void RecordingAudio::pauseAllEffects() {
    record({.kind = Kind::Effect, .op = "pauseall"});
    changeAll(State::Playing, State::Paused);
}

void RecordingAudio::resumeAllEffects() {
    record({.kind = Kind::Effect, .op = "resumeall"});
    // Effects paused one by one resume here too, not just those paused by pauseAllEffects.
    changeAll(State::Paused, State::Playing);
}

void RecordingAudio::preloadEffect(const std::string& file) {
    record({.kind = Kind::Effect, .op = "preload", .file = file});
    // A file preloaded twice is listed twice.
    preloaded_.push_back(file);
}

void RecordingAudio::setEffectsVolume(float v) {
    record({.kind = Kind::Effect, .op = "volume", .value = v});
    effectsVolume_ = clampVolume(v);
}

RecordingAudio::State RecordingAudio::effectState(unsigned id) const {
    auto it = effects_.find(id);
    // An id never issued reads the same as a stopped effect.
    return it == effects_.end() ? State::Stopped : it->second.state;
}

std::vector<std::string> RecordingAudio::effectsPlayed() const {
    std::vector<std::string> files;
    // The map runs in id order, which is play order because ids rise.
    for (const auto& [id, effect] : effects_) files.push_back(effect.file);
    return files;
}

int RecordingAudio::count(const std::string& file) const {
    // Counts stopped effects too, and clearEvents does not reset it.
    return static_cast<int>(std::count_if(effects_.begin(), effects_.end(), [&](const auto& entry) {
        return entry.second.file == file;
    }));
}

}  // namespace eng
