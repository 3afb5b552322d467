#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace eng {

// A backend for tests: records every call in order and keeps the state a real backend would
// have, without time (an effect plays until it is stopped). Ids run 1, 2, 3...
class RecordingAudio : public AudioBackend {
public:
    enum class State { Stopped, Playing, Paused };
    struct Effect {
        std::string file;
        bool loop = false;
        State state = State::Stopped;
    };

    void playMusic(const std::string& file, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void stopMusic() override;
    void setMusicVolume(float v) override;
    float musicVolume() const override { return musicVolume_; }
    unsigned playEffect(const std::string& file, bool loop = false) override;
    void stopEffect(unsigned id) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void preloadEffect(const std::string& file) override;
    void setEffectsVolume(float v) override;
    float effectsVolume() const override { return effectsVolume_; }

    const std::vector<AudioEvent>& events() const { return events_; }
    void clearEvents() { events_.clear(); }

    const std::string& musicFile() const { return musicFile_; }
    bool musicLoops() const { return musicLoop_; }
    State musicState() const { return musicState_; }

    // Every effect ever played, by id; a stopped one stays as Stopped.
    const std::map<unsigned, Effect>& effects() const { return effects_; }
    State effectState(unsigned id) const;
    // Files of the played effects, in order.
    std::vector<std::string> effectsPlayed() const;
    // How often `file` was played as an effect.
    int count(const std::string& file) const;
    const std::vector<std::string>& preloaded() const { return preloaded_; }

private:
    void record(AudioEvent e) { events_.push_back(std::move(e)); }
    void change(unsigned id, State from, State to);
    void changeAll(State from, State to);

    std::vector<AudioEvent> events_;
    std::string musicFile_;
    bool musicLoop_ = false;
    State musicState_ = State::Stopped;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    std::map<unsigned, Effect> effects_;
    EffectIds ids_;
    std::vector<std::string> preloaded_;
};

}  // namespace eng
