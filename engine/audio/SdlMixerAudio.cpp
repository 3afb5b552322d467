#include "engine/audio/SdlMixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/base/Files.h"
#include "engine/base/Log.h"

namespace eng {
namespace {

int mixerVolume(float v) {
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

}  // namespace

struct SdlMixerAudio::Impl {
    Config config;
    bool active = false;
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;
    std::map<std::string, Mix_Chunk*> chunks;  // nullptr: failed to decode, not tried again
    std::map<std::string, Mix_Music*> musics;
    std::vector<unsigned> channelIds;              // the effect id each channel last played
    std::unordered_map<unsigned, int> idChannels;  // only ids still current on their channel
    unsigned nextId = 1;
    bool reportedBusy = false;

    bool open();
    void close();
    Mix_Chunk* chunk(const std::string& file);
    Mix_Music* music(const std::string& file);
    int startChannel(Mix_Chunk* chunk, bool loop);
    bool grow();
    unsigned issueId(int channel);
    int channelOf(unsigned id) const;
};

bool SdlMixerAudio::Impl::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logError("no audio device (%s): playing without sound", SDL_GetError());
        return false;
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) log("no MP3 decoder: %s", Mix_GetError());
    if (Mix_OpenAudio(config.frequency, MIX_DEFAULT_FORMAT, config.outputChannels,
                      config.chunkSize) != 0) {
        logError("no audio device (%s): playing without sound", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int channels = Mix_AllocateChannels(config.effectChannels);
    channelIds.assign(static_cast<size_t>(channels), 0);
    return true;
}

void SdlMixerAudio::Impl::close() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [file, c] : chunks) {
        if (c) Mix_FreeChunk(c);
    }
    for (auto& [file, m] : musics) {
        if (m) Mix_FreeMusic(m);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixerAudio::Impl::chunk(const std::string& file) {
    auto [it, fresh] = chunks.emplace(file, nullptr);
    if (!fresh) return it->second;
    std::string path = files::assetPath(file);
    if (path.empty()) return nullptr;  // refused and reported by assetPath
    it->second = Mix_LoadWAV(path.c_str());
    if (!it->second) files::reportMissing(file, Mix_GetError());
    return it->second;
}

Mix_Music* SdlMixerAudio::Impl::music(const std::string& file) {
    auto [it, fresh] = musics.emplace(file, nullptr);
    if (!fresh) return it->second;
    std::string path = files::assetPath(file);
    if (path.empty()) return nullptr;
    it->second = Mix_LoadMUS(path.c_str());
    if (!it->second) files::reportMissing(file, Mix_GetError());
    return it->second;
}

bool SdlMixerAudio::Impl::grow() {
    int count = static_cast<int>(channelIds.size());
    if (count >= config.maxEffectChannels) return false;
    int wanted = std::min(std::max(count * 2, 1), config.maxEffectChannels);
    int now = Mix_AllocateChannels(wanted);
    Mix_Volume(-1, mixerVolume(effectsVolume));
    channelIds.resize(static_cast<size_t>(now), 0);
    return now > count;
}

int SdlMixerAudio::Impl::startChannel(Mix_Chunk* c, bool loop) {
    int loops = loop ? -1 : 0;
    int channel = Mix_PlayChannel(-1, c, loops);
    if (channel < 0 && Mix_Playing(-1) >= static_cast<int>(channelIds.size()) && grow()) {
        channel = Mix_PlayChannel(-1, c, loops);
    }
    if (channel < 0 && !reportedBusy) {
        reportedBusy = true;
        logError("sound effect dropped: %s", Mix_GetError());
    }
    return channel;
}

unsigned SdlMixerAudio::Impl::issueId(int channel) {
    unsigned id = nextId++;
    if (nextId == 0) nextId = 1;
    auto slot = static_cast<size_t>(channel);
    idChannels.erase(channelIds[slot]);  // the channel's earlier effect is stale from now on
    channelIds[slot] = id;
    idChannels[id] = channel;
    return id;
}

int SdlMixerAudio::Impl::channelOf(unsigned id) const {
    auto it = idChannels.find(id);
    return it == idChannels.end() ? -1 : it->second;
}

SdlMixerAudio::SdlMixerAudio() : SdlMixerAudio(Config{}) {}

SdlMixerAudio::SdlMixerAudio(const Config& config) : impl_(std::make_unique<Impl>()) {
    impl_->config = config;
    impl_->active = impl_->open();
}

SdlMixerAudio::~SdlMixerAudio() {
    if (impl_->active) impl_->close();
}

bool SdlMixerAudio::active() const {
    return impl_->active;
}

void SdlMixerAudio::playMusic(const std::string& file, bool loop) {
    if (!impl_->active) return;
    Mix_Music* m = impl_->music(file);
    if (!m) {
        Mix_HaltMusic();  // the old music was asked to give way either way
        return;
    }
    Mix_VolumeMusic(mixerVolume(impl_->musicVolume));
    if (Mix_PlayMusic(m, loop ? -1 : 1) != 0) files::reportMissing(file, Mix_GetError());
}

void SdlMixerAudio::pauseMusic() {
    if (impl_->active) Mix_PauseMusic();
}

void SdlMixerAudio::resumeMusic() {
    if (impl_->active) Mix_ResumeMusic();
}

void SdlMixerAudio::stopMusic() {
    if (impl_->active) Mix_HaltMusic();
}

void SdlMixerAudio::setMusicVolume(float v) {
    impl_->musicVolume = clampVolume(v);
    if (impl_->active) Mix_VolumeMusic(mixerVolume(impl_->musicVolume));
}

float SdlMixerAudio::musicVolume() const {
    return impl_->musicVolume;
}

unsigned SdlMixerAudio::playEffect(const std::string& file, bool loop) {
    if (!impl_->active) return 0;
    Mix_Chunk* c = impl_->chunk(file);
    if (!c) return 0;
    int channel = impl_->startChannel(c, loop);
    if (channel < 0) return 0;
    Mix_Volume(channel, mixerVolume(impl_->effectsVolume));
    return impl_->issueId(channel);
}

void SdlMixerAudio::stopEffect(unsigned id) {
    int channel = impl_->channelOf(id);
    if (channel >= 0) Mix_HaltChannel(channel);
}

void SdlMixerAudio::pauseEffect(unsigned id) {
    int channel = impl_->channelOf(id);
    if (channel >= 0) Mix_Pause(channel);
}

void SdlMixerAudio::resumeEffect(unsigned id) {
    int channel = impl_->channelOf(id);
    if (channel >= 0) Mix_Resume(channel);
}

void SdlMixerAudio::stopAllEffects() {
    if (impl_->active) Mix_HaltChannel(-1);
}

void SdlMixerAudio::pauseAllEffects() {
    if (impl_->active) Mix_Pause(-1);
}

void SdlMixerAudio::resumeAllEffects() {
    if (impl_->active) Mix_Resume(-1);
}

void SdlMixerAudio::preloadEffect(const std::string& file) {
    if (impl_->active) impl_->chunk(file);
}

void SdlMixerAudio::setEffectsVolume(float v) {
    impl_->effectsVolume = clampVolume(v);
    if (impl_->active) Mix_Volume(-1, mixerVolume(impl_->effectsVolume));
}

float SdlMixerAudio::effectsVolume() const {
    return impl_->effectsVolume;
}

bool SdlMixerAudio::musicPlaying() const {
    return impl_->active && Mix_PlayingMusic() != 0;
}

bool SdlMixerAudio::musicPaused() const {
    return musicPlaying() && Mix_PausedMusic() != 0;
}

bool SdlMixerAudio::effectPlaying(unsigned id) const {
    int channel = impl_->channelOf(id);
    return channel >= 0 && Mix_Playing(channel) != 0;
}

bool SdlMixerAudio::effectPaused(unsigned id) const {
    int channel = impl_->channelOf(id);
    return effectPlaying(id) && Mix_Paused(channel) != 0;
}

int SdlMixerAudio::effectChannelCount() const {
    return static_cast<int>(impl_->channelIds.size());
}

}  // namespace eng
