#pragma once
// Sound tests' common ground: WAV tones written into a pack folder of their own, and the
// reports and log lines the audio makes about them, on SDL's silent driver.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "tools/assetgen/Wav.h"

namespace plumbrix_test {

struct Tone {
    const char* file;
    double hertz;
    double seconds;
    double amplitude;  ///< of full scale
};

inline constexpr int kWavRate = 22050;

/// A mono 16-bit PCM WAV file holding a sine tone.
inline std::string wavBytes(const Tone& tone) {
    constexpr double kPi = 3.14159265358979323846;
    std::vector<int16_t> samples(static_cast<std::size_t>(tone.seconds * kWavRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(std::lround(
            tone.amplitude * std::sin(2 * kPi * tone.hertz * double(i) / kWavRate) * 32767));
    return assetgen::wavBytes(samples, kWavRate);
}

/// A pack folder of its own as the asset root, the files reported missing and the log lines.
class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "plumbrix-sound-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        eng::files::setAssetRoot(root);
        eng::files::resetMissing();
        eng::files::setMissingObserver([this](std::string_view f) { missing.emplace_back(f); });
        eng::setLogSink([this](std::string_view line) { errors.emplace_back(line); });
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        eng::setLogSink(nullptr);
        eng::files::setMissingObserver(nullptr);
        eng::files::resetMissing();
        eng::files::setAssetRoot(".");
        ::unsetenv("SDL_AUDIODRIVER");
        std::filesystem::remove_all(root);
    }
    void write(const std::string& relative, const std::string& bytes) {
        std::filesystem::path path = std::filesystem::path(root) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string root;
    std::vector<std::string> errors;  ///< every log line
    std::vector<std::string> missing;
};

}  // namespace plumbrix_test
