#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/audio/Audio.h"

namespace eng {

// Effects start on this many mixer channels; when all are busy they double, up to the ceiling.
constexpr int kEffectChannels = 32;
constexpr int kMaxEffectChannels = 256;
// Decoded effects kept, in bytes (the mixer's float stereo: 350 KB a second of sound). The
// busiest screen's effects (the cure station's, about 1.6 MB) stay decoded; beyond it the
// effect played longest ago that is not sounding is let go, and decoded again (well under a
// millisecond) when it is next played.
constexpr std::size_t kEffectMemoryBytes = std::size_t(2) << 20;

// The playing backend, on SDL_mixer: WAV and MP3 files, one music stream and effects on
// mixer channels. Files are read through files::readAsset and decoded from memory. The mix is
// summed in 32-bit float and kept below full scale by a Limiter, however many effects sound
// at once. Without an audio device it logs one line and stays silent; a file that will not
// decode is reported missing once and does not play. One instance at a time (SDL_mixer is
// global); it opens and closes SDL's audio subsystem itself.
// Memory: decoded effects are kept up to Config::effectMemoryBytes (see kEffectMemoryBytes),
// and only the music that plays now is held (its file's bytes, which the mixer streams from).
class SdlMixerAudio : public AudioBackend {
public:
    struct Config {
        int frequency = 44100;
        int outputChannels = 2;
        int chunkSize = 1024;
        int effectChannels = kEffectChannels;
        // When all this many are busy an effect does not play (reported once, returns 0).
        int maxEffectChannels = kMaxEffectChannels;
        std::size_t effectMemoryBytes = kEffectMemoryBytes;
    };

    SdlMixerAudio();
    explicit SdlMixerAudio(const Config& config);
    ~SdlMixerAudio() override;
    SdlMixerAudio(const SdlMixerAudio&) = delete;
    SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

    // False when no device opened: every call is then a no-op.
    bool active() const;

    void playMusic(const std::string& file, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void stopMusic() override;
    void setMusicVolume(float v) override;
    float musicVolume() const override;
    unsigned playEffect(const std::string& file, bool loop = false) override;
    void stopEffect(unsigned id) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void preloadEffect(const std::string& file) override;
    void setEffectsVolume(float v) override;
    float effectsVolume() const override;

    bool musicPlaying() const;  // true while paused too
    bool musicPaused() const;
    bool effectPlaying(unsigned id) const;  // true while paused too
    bool effectPaused(unsigned id) const;
    int effectChannelCount() const;
    // Bytes of decoded effects held now, and bytes held for music.
    std::size_t decodedEffectBytes() const;
    std::size_t musicBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
