#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace eng {

// The audio contract every backend fills (SDL_mixer, recording, silent). Files are asset
// paths ("sounds/btnclick.wav"); volumes run 0..1 and are clamped to that range.
class AudioBackend {
public:
    virtual ~AudioBackend();

    virtual void playMusic(const std::string& file, bool loop) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void stopMusic() = 0;
    virtual void setMusicVolume(float v) = 0;
    virtual float musicVolume() const = 0;

    // An id > 0 for the effect now playing; 0 means it did not play. Ids are never reused.
    virtual unsigned playEffect(const std::string& file, bool loop = false) = 0;
    // An id that is not playing (finished, stopped, or 0) is ignored.
    virtual void stopEffect(unsigned id) = 0;
    virtual void pauseEffect(unsigned id) = 0;
    virtual void resumeEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void preloadEffect(const std::string& file) = 0;
    virtual void setEffectsVolume(float v) = 0;
    virtual float effectsVolume() const = 0;
};

// Volumes outside 0..1 (and NaN) are brought into it.
float clampVolume(float v);

// The id rule every backend shares: 1, 2, 3... in the order effects start, 0 skipped when the
// count wraps. An effect that does not start takes no id.
class EffectIds {
public:
    explicit EffectIds(unsigned first = 1) : next_(first == 0 ? 1 : first) {}
    unsigned next() {
        unsigned id = next_++;
        if (next_ == 0) next_ = 1;
        return id;
    }

private:
    unsigned next_;
};

// Plays nothing, for runs without a device. Effects get ids as on a device (it reads no file,
// so every effect starts), so a trace pairs each stop with its play. A looping effect stays
// current until it is stopped; a one-shot has no length here and is over at once. Keeps the
// volumes so they read back.
class NullAudio : public AudioBackend {
public:
    void playMusic(const std::string&, bool) override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void stopMusic() override {}
    void setMusicVolume(float v) override { musicVolume_ = clampVolume(v); }
    float musicVolume() const override { return musicVolume_; }
    unsigned playEffect(const std::string& file, bool loop = false) override;
    void stopEffect(unsigned id) override { loops_.erase(id); }
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopAllEffects() override { loops_.clear(); }
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void preloadEffect(const std::string&) override {}
    void setEffectsVolume(float v) override { effectsVolume_ = clampVolume(v); }
    float effectsVolume() const override { return effectsVolume_; }

    bool effectPlaying(unsigned id) const { return loops_.contains(id); }  // true while paused
    bool effectPaused(unsigned id) const;

private:
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    EffectIds ids_;
    std::map<unsigned, bool> loops_;  // the current looping effects, by id: paused or not
};

// The game's audio; a NullAudio until set.
AudioBackend& audio();
// nullptr restores the silent backend.
void setAudio(std::unique_ptr<AudioBackend> backend);

// One call on a backend, as traces and tests see it.
struct AudioEvent {
    enum class Kind { Music, Effect };
    Kind kind = Kind::Music;
    // "play", "pause", "resume", "stop", "volume", "stopall", "pauseall", "resumeall", "preload"
    std::string op{};
    std::string file{};  // play, preload
    bool loop = false;   // play
    unsigned id = 0;     // effect play (the id returned), stop, pause, resume
    float value = 0;     // volume, as asked for

    bool operator==(const AudioEvent&) const = default;
};

// Passes every call on to another backend and shows it to an observer afterwards (so an
// effect's event carries the id the backend returned).
class TracingAudio : public AudioBackend {
public:
    using Observer = std::function<void(const AudioEvent&)>;
    TracingAudio(std::unique_ptr<AudioBackend> inner, Observer observer);

    void playMusic(const std::string& file, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void stopMusic() override;
    void setMusicVolume(float v) override;
    float musicVolume() const override { return inner_->musicVolume(); }
    unsigned playEffect(const std::string& file, bool loop = false) override;
    void stopEffect(unsigned id) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void preloadEffect(const std::string& file) override;
    void setEffectsVolume(float v) override;
    float effectsVolume() const override { return inner_->effectsVolume(); }

    AudioBackend& inner() { return *inner_; }

private:
    void emit(const AudioEvent& event) const;

    std::unique_ptr<AudioBackend> inner_;
    Observer observer_;
};

}  // namespace eng
