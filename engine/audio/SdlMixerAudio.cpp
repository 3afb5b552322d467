#include "engine/audio/SdlMixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/Limiter.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"

namespace eng {
namespace {

int mixerVolume(float v) {
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

// Music is decoded as its name says, as SDL_mixer does for a file it opens itself: from the
// bytes alone it takes an MP3 without a tag for nothing it knows.
struct MusicKind {
    std::string_view extension;
    Mix_MusicType type;
};
constexpr std::array<MusicKind, 2> kMusicKinds = {{
    {".mp3", MUS_MP3},
    {".wav", MUS_WAV},
}};

bool endsWithNoCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), text.end() - tail.size(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

Mix_MusicType musicType(std::string_view file) {
    for (const MusicKind& kind : kMusicKinds) {
        if (endsWithNoCase(file, kind.extension)) return kind.type;
    }
    return MUS_NONE;  // SDL_mixer looks at the bytes
}

// The file's bytes, or nullopt when it cannot be read or is too big for SDL's memory reader
// (reported missing either way).
std::optional<std::string> soundBytes(const std::string& file) {
    std::optional<std::string> bytes = files::readOrReport(file);
    if (bytes && bytes->size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        files::reportMissing(file, "too large");
        bytes.reset();
    }
    return bytes;
}

SDL_RWops* memoryReader(const std::string& bytes) {
    return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

// SDL_mixer's post-mix hook, on the audio thread, with the device locked.
void limitMix(void* limiter, Uint8* stream, int bytes) {
    static_cast<Limiter*>(limiter)->process(reinterpret_cast<float*>(stream),
                                            static_cast<size_t>(bytes) / sizeof(float));
}

}  // namespace

struct SdlMixerAudio::Impl {
    struct Music {
        std::string bytes;  // SDL_mixer streams from them: they live as long as the music
        Mix_Music* music = nullptr;
    };

    struct Effect {
        Mix_Chunk* chunk = nullptr;  // nullptr: failed to decode, not tried again
        unsigned long lastPlayed = 0;
    };

    Config config;
    bool active = false;
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;
    std::optional<Limiter> limiter;
    std::map<std::string, Effect> chunks;  // decoded, or failed; let go ones are gone
    std::size_t chunkBytes = 0;
    unsigned long plays = 0;                       // the clock of lastPlayed
    std::map<std::string, Music> musics;           // the one loaded, and those that failed
    std::vector<unsigned> channelIds;              // the effect id each channel last played
    std::unordered_map<unsigned, int> idChannels;  // only ids still current on their channel
    EffectIds ids;
    bool reportedCeiling = false;
    bool reportedDrop = false;

    bool open();
    void startLimiter();
    void close();
    Mix_Chunk* chunk(const std::string& file);
    bool sounding(const Mix_Chunk* c) const;
    void keepWithinBudget(const Mix_Chunk* keep);
    Mix_Music* music(const std::string& file);
    void keepOnlyMusic(const std::string& file);
    int startChannel(Mix_Chunk* chunk, bool loop);
    int grow();
    unsigned issueId(int channel);
    int channelOf(unsigned id) const;
};

bool SdlMixerAudio::Impl::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logError("no audio device (%s): playing without sound", SDL_GetError());
        return false;
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) log("no MP3 decoder: %s", Mix_GetError());
    // Float, because SDL sums 16-bit channels with a clamp at full scale; in float the sum
    // keeps its true size for the limiter to bring down.
    if (Mix_OpenAudio(config.frequency, AUDIO_F32SYS, config.outputChannels, config.chunkSize) !=
        0) {
        logError("no audio device (%s): playing without sound", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    startLimiter();
    int channels = Mix_AllocateChannels(std::max(config.effectChannels, 1));
    channelIds.assign(static_cast<size_t>(channels), 0);
    return true;
}

void SdlMixerAudio::Impl::startLimiter() {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_F32SYS) {
        logError("the mixer opened without float samples: loud moments may clip");
        return;
    }
    limiter.emplace(rate, channels);
    Mix_SetPostMix(limitMix, &*limiter);
}

void SdlMixerAudio::Impl::close() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_SetPostMix(nullptr, nullptr);
    for (auto& [file, e] : chunks) {
        if (e.chunk) Mix_FreeChunk(e.chunk);
    }
    for (auto& [file, m] : musics) {
        if (m.music) Mix_FreeMusic(m.music);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixerAudio::Impl::chunk(const std::string& file) {
    auto [it, fresh] = chunks.emplace(file, Effect{});
    it->second.lastPlayed = ++plays;
    if (!fresh) return it->second.chunk;
    std::optional<std::string> bytes = soundBytes(file);
    if (!bytes) return nullptr;
    // The chunk is decoded whole here, so the bytes may go when this returns.
    Mix_Chunk* c = Mix_LoadWAV_RW(memoryReader(*bytes), 1);
    it->second.chunk = c;
    if (!c) {
        files::reportMissing(file, Mix_GetError());
        return nullptr;
    }
    chunkBytes += c->alen;
    keepWithinBudget(c);
    return c;
}

// On a channel now, paused or not (only this thread starts channels, so one found idle stays so).
bool SdlMixerAudio::Impl::sounding(const Mix_Chunk* c) const {
    for (int channel = 0; channel < static_cast<int>(channelIds.size()); ++channel) {
        if (Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == c) return true;
    }
    return false;
}

// Lets go of the effects played longest ago, none that sounds and not `keep`, until the
// decoded ones fit the budget again (or only sounding ones are left).
void SdlMixerAudio::Impl::keepWithinBudget(const Mix_Chunk* keep) {
    while (chunkBytes > config.effectMemoryBytes) {
        auto oldest = chunks.end();
        for (auto it = chunks.begin(); it != chunks.end(); ++it) {
            const Effect& e = it->second;
            if (!e.chunk || e.chunk == keep || sounding(e.chunk)) continue;
            if (oldest == chunks.end() || e.lastPlayed < oldest->second.lastPlayed) oldest = it;
        }
        if (oldest == chunks.end()) return;
        chunkBytes -= oldest->second.chunk->alen;
        Mix_FreeChunk(oldest->second.chunk);
        chunks.erase(oldest);
    }
}

Mix_Music* SdlMixerAudio::Impl::music(const std::string& file) {
    auto [it, fresh] = musics.emplace(file, Music{});
    if (!fresh) return it->second.music;
    std::optional<std::string> bytes = soundBytes(file);
    if (!bytes) return nullptr;
    Music& m = it->second;
    m.bytes = std::move(*bytes);
    m.music = Mix_LoadMUSType_RW(memoryReader(m.bytes), musicType(file), 1);
    if (!m.music) {
        files::reportMissing(file, Mix_GetError());
        m.bytes.clear();
    }
    return m.music;
}

// Frees every loaded music but `file`'s, halted first (the mixer streams from their bytes).
// A music that failed stays remembered, so it is not read again.
void SdlMixerAudio::Impl::keepOnlyMusic(const std::string& file) {
    for (auto it = musics.begin(); it != musics.end();) {
        if (it->first == file || !it->second.music) {
            ++it;
            continue;
        }
        Mix_HaltMusic();
        Mix_FreeMusic(it->second.music);
        it = musics.erase(it);
    }
}

// Doubles the channels, up to the ceiling; the first new channel, or -1 when none was added.
int SdlMixerAudio::Impl::grow() {
    int count = static_cast<int>(channelIds.size());
    int wanted = std::min(std::max(count * 2, 1), config.maxEffectChannels);
    if (wanted <= count) return -1;
    int now = Mix_AllocateChannels(wanted);
    Mix_Volume(-1, mixerVolume(effectsVolume));
    channelIds.resize(static_cast<size_t>(now), 0);
    log("sound channels: %d", now);
    return now > count ? count : -1;
}

int SdlMixerAudio::Impl::startChannel(Mix_Chunk* c, bool loop) {
    int loops = loop ? -1 : 0;
    // With a chunk that loaded, the only way to fail is that no channel is free.
    int channel = Mix_PlayChannel(-1, c, loops);
    if (channel >= 0) return channel;
    int fresh = grow();
    if (fresh < 0) {
        if (!reportedCeiling)
            logError("all %d sound channels are busy: effects are dropped until one is free",
                     static_cast<int>(channelIds.size()));
        reportedCeiling = true;
        return -1;
    }
    channel = Mix_PlayChannel(fresh, c, loops);
    if (channel < 0 && !reportedDrop) {
        reportedDrop = true;
        logError("sound effect dropped: %s", Mix_GetError());
    }
    return channel;
}

unsigned SdlMixerAudio::Impl::issueId(int channel) {
    unsigned id = ids.next();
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
    impl_->keepOnlyMusic(file);  // only the music asked for stays loaded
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

std::size_t SdlMixerAudio::decodedEffectBytes() const {
    return impl_->chunkBytes;
}

std::size_t SdlMixerAudio::musicBytes() const {
    std::size_t bytes = 0;
    for (const auto& [file, m] : impl_->musics) bytes += m.bytes.size();
    return bytes;
}

}  // namespace eng
