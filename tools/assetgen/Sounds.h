#pragma once
// Placeholder sounds: short synthesised tones and small looping tunes, written as 16-bit mono
// PCM WAV at 44100 Hz; MP3 files are encoded from such a WAV by the lame command-line tool.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/Manifest.h"

namespace assetgen {

constexpr int kSampleRate = 44100;

/// Synthesises the samples of a sound or music entry. False with `error` for an unknown look.
bool synthesise(const Entry& entry, std::vector<int16_t>& samples, std::string& error);

bool writeWav(const std::string& path, const std::vector<int16_t>& samples, std::string& error);

/// Encodes `wavPath` into `mp3Path` with lame (run directly, without a shell). The flags
/// keep the output byte-for-byte the same from run to run.
bool encodeMp3(const std::string& lame, const std::string& wavPath, const std::string& mp3Path,
               std::string& error);

}  // namespace assetgen
