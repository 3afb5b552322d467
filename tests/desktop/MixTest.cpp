// One whole chain of patient 1 played by the autoplay with its sound going through SDL_mixer to
// SDL's disk driver, which writes the mix to a file: no sample of it may reach full scale.
// Headless, the game runs much faster than real time and the driver writes as fast as it can
// on its own thread, so effects meet in the file in other ways than in real play; the limiter
// must hold whatever the overlaps, so every moment of the file counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/JsonParse.h"
#include "tests/desktop/Process.h"

namespace desktop {
namespace {

using test::Json;

const std::string kProgram = PLUMBRIX_PROGRAM;
constexpr const char* kSeconds = "300";  // patient 1's chain, from launch back to the selection

// What the mixer wrote: it sums and writes 32-bit float samples, full scale 1.0.
struct Level {
    double seconds = 0;
    float peak = 0;
    long clipped = 0;  // at or beyond full scale
    long unusual = 0;  // not a number, or infinite
};

Level levelOf(const std::string& file, int channels, int rate) {
    Level level;
    std::ifstream in(file, std::ios::binary);
    std::vector<float> block(1 << 16);
    long samples = 0;
    while (in) {
        in.read(reinterpret_cast<char*>(block.data()),
                static_cast<std::streamsize>(block.size() * sizeof(float)));
        auto n = static_cast<size_t>(in.gcount()) / sizeof(float);
        for (size_t i = 0; i < n; ++i) {
            float v = std::fabs(block[i]);
            if (!std::isfinite(v)) ++level.unusual;
            if (v >= 1.0f) ++level.clipped;
            level.peak = std::max(level.peak, v);
        }
        samples += static_cast<long>(n);
    }
    level.seconds = double(samples) / channels / rate;
    return level;
}

TEST(MixTest, AWholeChainNeverReachesFullScale) {
    test::TempDir dir;
    std::string mix = dir.file("mix.raw");
    test::ProcessOptions o;
    o.env = {"DISPLAY",
             "WAYLAND_DISPLAY",
             "SDL_VIDEODRIVER",
             "SDL_AUDIODRIVER=disk",
             "SDL_DISKAUDIOFILE=" + mix,
             "SDL_DISKAUDIODELAY=0"};
    test::RunResult run = test::run(
        {kProgram, "--headless", "--autoplay", "--patient", "1", "--seed", "1", "--seconds",
         kSeconds, "--settings", dir.file("settings"), "--trace", dir.file("trace")},
        o, {}, 600000);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.find("no audio device"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("sound channels are busy"), std::string::npos) << run.err;

    // The chain was played to its end, and every effect got a channel.
    std::vector<std::string> scenes;
    long effects = 0, dropped = 0;
    for (const std::string& line : test::splitLines(test::readFile(dir.file("trace")))) {
        std::optional<Json> j = test::parseJson(line);
        ASSERT_TRUE(j) << line;
        if ((*j)["ev"].string == "scene") scenes.push_back((*j)["name"].string);
        if ((*j)["ev"].string == "effect" && (*j)["op"].string == "play") {
            ++effects;
            if ((*j)["id"].number == 0) ++dropped;
        }
    }
    auto last = std::find(scenes.begin(), scenes.end(), "LastScene");
    ASSERT_NE(last, scenes.end()) << "the chain did not reach its end";
    EXPECT_NE(std::find(last, scenes.end(), "SelectionScene"), scenes.end());
    EXPECT_GT(effects, 300);
    EXPECT_EQ(dropped, 0);

    constexpr int kChannels = 2, kRate = 44100;  // the mixer's defaults
    Level level = levelOf(mix, kChannels, kRate);
    EXPECT_GT(level.seconds, 60) << "the disk driver wrote too little to judge";
    EXPECT_EQ(level.unusual, 0);
    EXPECT_EQ(level.clipped, 0);
    EXPECT_LT(level.peak, 1.0f);
    EXPECT_GT(level.peak, 0.25f) << "the effects reached the mix";
    std::printf("mix: %.0f s written, peak %.4f of full scale\n", level.seconds,
                double(level.peak));
}

}  // namespace
}  // namespace desktop
