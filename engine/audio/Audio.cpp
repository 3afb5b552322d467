/*
 * Keeps the one audio backend that callers reach through audio() and replace through setAudio().
 * Until one is set, a silent backend answers, tracking just its looping effects and volumes. The
 * tracing backend wraps another: each command goes to the inner backend first, then an event
 * describing it goes to the observer, while volume reads pass through unreported.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>

namespace eng {

AudioBackend::~AudioBackend() = default;

float clampVolume(float v) {
    // NaN fails both comparisons in std::clamp and would come back unchanged, so it is turned into
    // silence first.
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, 0.0f, 1.0f);
}

namespace {

std::unique_ptr<AudioBackend>& current() {
    // Built on the first call, so audio() works even during static initialisation elsewhere.
    static std::unique_ptr<AudioBackend> backend = std::make_unique<NullAudio>();
    return backend;
}

using Kind = AudioEvent::Kind;

AudioEvent event(Kind kind, const char* op) {
    return AudioEvent{.kind = kind, .op = op};
}

AudioEvent idEvent(const char* op, unsigned id) {
    return AudioEvent{.kind = Kind::Effect, .op = op, .id = id};
}

AudioEvent volumeEvent(Kind kind, float v) {
    return AudioEvent{.kind = kind, .op = "volume", .value = v};
}

}  // namespace

unsigned NullAudio::playEffect(const std::string&, bool loop) {
    unsigned id = ids_.next();
    // The stored flag means paused. For a loop, a one-shot and another loop the ids are 1, 2 and
    // 3, but only 1 and 3 are kept here.
    if (loop) loops_[id] = false;
    return id;
}

void NullAudio::pauseEffect(unsigned id) {
    // Looked up with find(), as indexing would insert an unknown id and make effectPlaying()
    // report it.
    if (auto it = loops_.find(id); it != loops_.end()) it->second = true;
}

void NullAudio::resumeEffect(unsigned id) {
    if (auto it = loops_.find(id); it != loops_.end()) it->second = false;
}

void NullAudio::pauseAllEffects() {
    for (auto& [id, paused] : loops_) paused = true;
}

void NullAudio::resumeAllEffects() {
    for (auto& [id, paused] : loops_) paused = false;
}

bool NullAudio::effectPaused(unsigned id) const {
    auto it = loops_.find(id);
    return it != loops_.end() && it->second;
}

AudioBackend& audio() {
    return *current();
}

void setAudio(std::unique_ptr<AudioBackend> backend) {
    // The old backend is destroyed here, so a reference kept from an earlier audio() call must not
    // be used afterwards.
    current() = backend ? std::move(backend) : std::make_unique<NullAudio>();
}

TracingAudio::TracingAudio(std::unique_ptr<AudioBackend> inner, Observer observer)
    : inner_(inner ? std::move(inner) : std::make_unique<NullAudio>()),
      observer_(std::move(observer)) {}

void TracingAudio::emit(const AudioEvent& e) const {
    // Calling an empty std::function throws, so a missing observer just means no events.
    if (observer_) observer_(e);
}

void TracingAudio::playMusic(const std::string& file, bool loop) {
    inner_->playMusic(file, loop);
    emit({.kind = Kind::Music, .op = "play", .file = file, .loop = loop});
}

void TracingAudio::pauseMusic() {
    inner_->pauseMusic();
    emit(event(Kind::Music, "pause"));
}

void TracingAudio::resumeMusic() {
    inner_->resumeMusic();
    emit(event(Kind::Music, "resume"));
}

void TracingAudio::stopMusic() {
    inner_->stopMusic();
    emit(event(Kind::Music, "stop"));
}

void TracingAudio::setMusicVolume(float v) {
    inner_->setMusicVolume(v);
    // Reports the volume as requested: 1.5 appears in the event even where the backend clamps it
    // to 1.
    emit(volumeEvent(Kind::Music, v));
}

unsigned TracingAudio::playEffect(const std::string& file, bool loop) {
    unsigned id = inner_->playEffect(file, loop);
    // An effect that did not play is reported too, with id 0.
    emit({.kind = Kind::Effect, .op = "play", .file = file, .loop = loop, .id = id});
    return id;
}

void TracingAudio::stopEffect(unsigned id) {
    inner_->stopEffect(id);
    emit(idEvent("stop", id));
}

void TracingAudio::pauseEffect(unsigned id) {
    inner_->pauseEffect(id);
    emit(idEvent("pause", id));
}

void TracingAudio::resumeEffect(unsigned id) {
    inner_->resumeEffect(id);
    emit(idEvent("resume", id));
}

void TracingAudio::stopAllEffects() {
    inner_->stopAllEffects();
    emit(event(Kind::Effect, "stopall"));
}

void TracingAudio::pauseAllEffects() {
    inner_->pauseAllEffects();
    emit(event(Kind::Effect, "pauseall"));
}

void TracingAudio::resumeAllEffects() {
    inner_->resumeAllEffects();
    emit(event(Kind::Effect, "resumeall"));
}

void TracingAudio::preloadEffect(const std::string& file) {
    inner_->preloadEffect(file);
    emit({.kind = Kind::Effect, .op = "preload", .file = file});
}

void TracingAudio::setEffectsVolume(float v) {
    inner_->setEffectsVolume(v);
    emit(volumeEvent(Kind::Effect, v));
}

}  // namespace eng
