// The game's frames as a player meets them, and the program's pace, start and memory.
//
// Frames: the built program plays one chain of each patient headless (autoplay, seed 1,
// first start) with --draw --frame-times --covered-pixels: every frame drawn by SDL's
// software renderer (nearest filtering) into a 640 x 960 surface, a renderer whose fill rate
// is close to a low-end phone's GPU. Per screen: p50, p99 and the slowest frame (update and
// drawing) against the 16.7 ms budget, and the screen's busiest frame (the longest drawing
// of a frame that uploads no picture) against the bare blending of the pixels it covered:
// covered pixels times the blend rate of the same renderer, measured in this process around
// each chain (full-screen copies of a texture with blending on), the least any drawing of
// that frame could cost: "x bare" at the rate of opaque pixels (which SDL copies), "x see" at
// that of see-through ones (which it blends). The longest drawing of a frame that uploads a
// picture comes last.
//
//   build/release/bench/desktop/game_bench
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/desktop/BenchKit.h"

namespace {

constexpr double kBudgetMs = 1000.0 / 60;
constexpr int kChainSeconds = 300;
constexpr int kBlendMoments = 20;  // either patient's chain from a first start is shorter
// The play is the same frame for frame in every run of a seed, so each frame's figure is its
// least over the runs: a shared machine only ever adds time. The debug build runs a chain
// once, to see that it still runs; figures come from the release build.
#ifdef NDEBUG
constexpr int kChainRuns = 3;
#else
constexpr int kChainRuns = 1;
#endif

// Every screen of the chain, by the class the frame lines name it, and whose chain has it.
struct ScreenRow {
    std::string_view name;
    bool patient1 = true, patient2 = true;
};
constexpr std::array kScreens = {
    ScreenRow{"GDPRScene"},
    ScreenRow{"MainMenuScene"},
    ScreenRow{"SelectionScene"},
    ScreenRow{"CureScene"},
    ScreenRow{"LiceMiniGame", false, true},
    ScreenRow{"GermsLayer"},
    ScreenRow{"BandigeScene"},
    ScreenRow{"HairCuttingScene"},
    ScreenRow{"HairDotingScene"},
    ScreenRow{"HairTransplantScene"},
    ScreenRow{"HairOilScene"},
    ScreenRow{"CapsuleGame"},
    ScreenRow{"HairChangeScene"},
    ScreenRow{"LastScene"},
};

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("plumbrix-game-bench-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// ---- the baseline: bare blending on the same renderer ----

// One way of blending a texture with SDL's software renderer, the texture filled with one
// colour of one alpha.
struct BlendCase {
    std::string_view name;
    int width, height;        ///< the texture
    uint8_t alpha, alphaMod;  ///< its pixels' alpha, and the copy's alpha modulation
    SDL_Rect to;              ///< where it goes on the 640 x 960 target
    double angle;             ///< degrees clockwise, about its middle
};
// The first is the baseline: the plain blend. The others show what the software renderer's
// other paths cost a covered pixel, the paths the game's quads take.
constexpr std::array kBlendCases = {
    BlendCase{"opaque", 640, 960, 255, 255, {0, 0, 640, 960}, 0},
    BlendCase{"half transparent", 640, 960, 128, 255, {0, 0, 640, 960}, 0},
    BlendCase{"faded (alpha mod 128)", 640, 960, 255, 128, {0, 0, 640, 960}, 0},
    BlendCase{"stretched 1.5x", 427, 640, 255, 255, {0, 0, 640, 960}, 0},
    BlendCase{"turned 30 degrees", 400, 400, 255, 255, {120, 280, 400, 400}, 30},
};

// SDL's software renderer drawing into its own 640 x 960 surface, and a texture for each
// blend case.
class BlendStage {
public:
    BlendStage() {
        target_ = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = SDL_CreateSoftwareRenderer(target_);
        for (const BlendCase& c : kBlendCases) {
            SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STATIC, c.width, c.height);
            std::vector<uint32_t> pixels(std::size_t(c.width) * std::size_t(c.height),
                                         uint32_t(c.alpha) << 24 | 0x8040c0);
            SDL_UpdateTexture(t, nullptr, pixels.data(), c.width * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureAlphaMod(t, c.alphaMod);
            textures_.push_back(t);
        }
    }
    ~BlendStage() {
        for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(target_);
    }
    BlendStage(const BlendStage&) = delete;
    BlendStage& operator=(const BlendStage&) = delete;

    /// Nanoseconds a covered pixel for a few copies of case `index`, flushed.
    double nsPerPixel(std::size_t index) {
        constexpr int kCopies = 8;
        const BlendCase& c = kBlendCases[index];
        auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < kCopies; ++k)
            SDL_RenderCopyEx(renderer_, textures_[index], nullptr, &c.to, c.angle, nullptr,
                             SDL_FLIP_NONE);
        SDL_RenderPresent(renderer_);
        std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        // Every case's quad lies wholly on the target.
        return spent.count() * 1e9 / (double(kCopies) * c.to.w * c.to.h);
    }

private:
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;
};

// This machine is shared (a virtual one): for seconds at a time others' memory traffic halves
// the plain blend's pace (the other paths, bound by arithmetic, hardly feel it). So a rate is
// the least of tries at `moments` moments 150 ms apart.
double blendNsPerPixel(std::size_t index, int moments) {
    BlendStage stage;
    double best = std::numeric_limits<double>::max();
    for (int m = 0; m < moments; ++m) {
        if (m > 0) std::this_thread::sleep_for(std::chrono::milliseconds(150));
        for (int i = 0; i < 2; ++i) best = std::min(best, stage.nsPerPixel(index));
    }
    return best;
}

double plainBlendNs() {
    return blendNsPerPixel(0, kBlendMoments);
}

// SDL's blend of see-through pixels (the half transparent case): the least any drawing of
// see-through pictures costs a pixel here, where the plain blend of opaque ones is a copy.
double seeThroughBlendNs() {
    return blendNsPerPixel(1, kBlendMoments);
}

void BM_BareBlending(benchmark::State& state) {
    const auto index = std::size_t(state.range(0));
    double ns = std::numeric_limits<double>::max();
    for (auto _ : state) {
        double tried = blendNsPerPixel(index, kBlendMoments);
        ns = std::min(ns, tried);
        state.SetIterationTime(tried * 640 * 960 * 1e-9);  // a screenful
    }
    state.counters["ns_per_px"] = ns;
    state.SetLabel(std::string(kBlendCases[index].name));
}
BENCHMARK(BM_BareBlending)
    ->DenseRange(0, int(kBlendCases.size()) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---- the chain's frames ----

struct ScreenFigures {
    std::size_t frames = 0, overBudget = 0;
    double p50 = 0, p99 = 0;
    bench::FrameLine slowest;  ///< the longest frame, update and drawing
    /// The longest drawing of a frame that uploads no picture: drawing alone, held against
    /// the blending of its pixels. A frame that uploads one (a screen's first, a picture a
    /// tap brings, one uploaded ahead) copies pixels that cover nothing, so it is the other.
    bench::FrameLine busiest, uploading;
};

struct Chain {
    std::string error;        ///< why there are no figures
    double blendNs = 0;       ///< the plain blend rate measured around the chain's runs
    double seeThroughNs = 0;  ///< and the see-through blend's
    std::vector<bench::FrameLine> frames;
    std::map<std::string, ScreenFigures, std::less<>> screens;
    ScreenFigures whole;
    double bareMs(const bench::FrameLine& f) const { return f.pixels * blendNs * 1e-6; }
    double seeThroughMs(const bench::FrameLine& f) const { return f.pixels * seeThroughNs * 1e-6; }
};

// From launch to the frame the closing screen hands back to the selection.
std::vector<bench::FrameLine> oneChain(std::vector<bench::FrameLine> lines) {
    bool closed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        closed = closed || lines[i].screen == "LastScene";
        if (closed && lines[i].screen == "SelectionScene") {
            lines.resize(i);
            return lines;
        }
    }
    return {};
}

// Each frame's least time over the runs; "" or why the runs cannot be put side by side.
std::string keepLeast(std::vector<bench::FrameLine>& least,
                      const std::vector<bench::FrameLine>& run) {
    if (least.empty()) {
        least = run;
        return {};
    }
    if (run.size() != least.size()) return "the runs played differently (frame counts)";
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (run[i].screen != least[i].screen || run[i].pixels != least[i].pixels)
            return "the runs played differently at frame " + std::to_string(i);
        least[i].updateMs = std::min(least[i].updateMs, run[i].updateMs);
        // Pictures upload once a worker has decoded them, so a frame may upload in one run
        // and not in another: its uploads are those of the run whose drawing is kept.
        if (run[i].drawMs < least[i].drawMs) {
            least[i].drawMs = run[i].drawMs;
            least[i].uploads = run[i].uploads;
        }
    }
    return {};
}

ScreenFigures figures(const std::vector<const bench::FrameLine*>& frames) {
    ScreenFigures s;
    s.frames = frames.size();
    std::vector<double> totals;
    for (const bench::FrameLine* f : frames) {
        totals.push_back(f->totalMs());
        if (f->totalMs() > kBudgetMs) ++s.overBudget;
        if (f->totalMs() > s.slowest.totalMs()) s.slowest = *f;
        bench::FrameLine& kind = f->uploads ? s.uploading : s.busiest;
        if (f->drawMs > kind.drawMs) kind = *f;
    }
    s.p50 = bench::percentile(totals, 0.5);
    s.p99 = bench::percentile(totals, 0.99);
    return s;
}

void summarise(Chain& chain) {
    std::map<std::string, std::vector<const bench::FrameLine*>, std::less<>> byScreen;
    std::vector<const bench::FrameLine*> all;
    for (const bench::FrameLine& f : chain.frames) {
        byScreen[f.screen].push_back(&f);
        all.push_back(&f);
    }
    for (const auto& [name, frames] : byScreen) chain.screens[name] = figures(frames);
    chain.whole = figures(all);
}

Chain playChain(int patient) {
    Chain chain;
    chain.blendNs = plainBlendNs();
    chain.seeThroughNs = seeThroughBlendNs();
    const std::string times = tempPath("frames.txt");
    for (int run = 0; run < kChainRuns && chain.error.empty(); ++run) {
        const std::string settings = tempPath("settings-" + std::to_string(run));
        bench::runPlumbrix({"--headless", "--draw", "--frame-times", times, "--covered-pixels",
                            "--autoplay", "--patient", std::to_string(patient), "--seed", "1",
                            "--settings", settings, "--seconds", std::to_string(kChainSeconds)});
        std::filesystem::remove_all(settings);
        std::vector<bench::FrameLine> lines = oneChain(bench::readFrameTimes(times));
        if (lines.empty())
            chain.error = "no whole chain in the frame times of " + std::to_string(kChainSeconds) +
                          " game seconds";
        else
            chain.error = keepLeast(chain.frames, lines);
        chain.blendNs = std::min(chain.blendNs, plainBlendNs());
        chain.seeThroughNs = std::min(chain.seeThroughNs, seeThroughBlendNs());
    }
    std::filesystem::remove(times);
    if (chain.error.empty()) summarise(chain);
    return chain;
}

std::map<int, Chain>& chains() {
    return bench::playedChains<Chain, playChain>();
}

const Chain& chainOf(int patient) {
    return bench::playedChain<Chain, playChain>(patient);
}

void report(benchmark::State& state, const Chain& chain, const ScreenFigures& s) {
    state.counters["frames"] = double(s.frames);
    state.counters["p50_ms"] = s.p50;
    state.counters["p99_ms"] = s.p99;
    state.counters["max_ms"] = s.slowest.totalMs();
    state.counters["over_16.7"] = double(s.overBudget);
    state.counters["busiest_ms"] = s.busiest.drawMs;
    state.counters["uploading_ms"] = s.uploading.drawMs;
    state.counters["covered_Mpx"] = s.busiest.pixels * 1e-6;
    state.counters["bare_ms"] = chain.bareMs(s.busiest);
    state.counters["x_bare"] =
        chain.bareMs(s.busiest) > 0 ? s.busiest.drawMs / chain.bareMs(s.busiest) : 0;
    state.counters["x_see_through"] =
        chain.seeThroughMs(s.busiest) > 0 ? s.busiest.drawMs / chain.seeThroughMs(s.busiest) : 0;
    const char* verdict = s.slowest.totalMs() <= kBudgetMs ? "every frame in budget"
                          : s.p99 <= kBudgetMs             ? "p99 in budget, slowest over"
                                                           : "p99 over budget";
    state.SetLabel(verdict);
}

// A screen's row: its time is its p99 frame.
void BM_ChainScreen(benchmark::State& state, int patient, std::string_view screen) {
    const Chain& chain = chainOf(patient);
    auto it = chain.screens.find(screen);
    for (auto _ : state) {
        if (!chain.error.empty()) {
            state.SkipWithError(chain.error.c_str());
            return;
        }
        if (it == chain.screens.end()) {
            state.SkipWithError("the chain never showed this screen");
            return;
        }
        state.SetIterationTime(it->second.p99 * 1e-3);
    }
    if (it != chain.screens.end()) report(state, chain, it->second);
}

// The whole chain's row: its time is its p99 frame.
void BM_ChainWhole(benchmark::State& state, int patient) {
    const Chain& chain = chainOf(patient);
    for (auto _ : state) {
        if (!chain.error.empty()) {
            state.SkipWithError(chain.error.c_str());
            return;
        }
        state.SetIterationTime(chain.whole.p99 * 1e-3);
    }
    if (chain.error.empty()) report(state, chain, chain.whole);
}

void registerChains() {
    for (int patient : {1, 2}) {
        const std::string prefix = "BM_ChainFrames/p" + std::to_string(patient) + "/";
        for (const ScreenRow& row : kScreens) {
            if (!(patient == 1 ? row.patient1 : row.patient2)) continue;
            benchmark::RegisterBenchmark((prefix + std::string(row.name)).c_str(), BM_ChainScreen,
                                         patient, row.name)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark((prefix + "whole").c_str(), BM_ChainWhole, patient)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

// ---- the program ----

// The autoplay playing headless from launch, both patients in turn: game seconds a second of
// wall time. One chain (300 game seconds) includes decoding its pictures once; twenty show
// the pace the chain keeps.
void BM_HeadlessChain(benchmark::State& state) {
    const double simulated = double(state.range(0));
    double wall = 0;
    for (auto _ : state) {
        bench::ChildRun r =
            bench::runPlumbrix({"--headless", "--autoplay", "--seed", "1", "--settings",
                                tempPath("settings"), "--seconds", std::to_string(int(simulated))});
        wall += r.seconds;
        state.SetIterationTime(r.seconds);
    }
    std::filesystem::remove_all(tempPath("settings"));
    state.counters["game_s_per_s"] = simulated * double(state.iterations()) / wall;
}
BENCHMARK(BM_HeadlessChain)
    ->Arg(300)
    ->Arg(6000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Start to the first drawn frame (one frame, then a shot of it), against start and exit.
void BM_StartToFirstFrame(benchmark::State& state) {
    std::string dir = tempPath("first");
    std::filesystem::create_directories(dir);
    std::string script = dir + "/first.txt";
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fprintf(f, "wait 0.0167\nshot %s/first.png\nquit\n", dir.c_str());
    std::fclose(f);
    double first = 0, bare = 0;
    for (auto _ : state) {
        double a =
            bench::runPlumbrix({"--headless", "--settings", dir, "--script", script}).seconds;
        double b = bench::runPlumbrix({"--version"}).seconds;
        first += a;
        bare += b;
        state.SetIterationTime(a);
    }
    std::filesystem::remove_all(dir);
    state.counters["first_ms"] = first / double(state.iterations()) * 1e3;
    state.counters["bare_ms"] = bare / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Peak memory of the autoplay over the time of one chain against twenty chains' time, one
// patient throughout: the other patient's pictures, loaded once on its first chain, would
// otherwise pass for growth.
void BM_ChainMemory(benchmark::State& state) {
    const int chainSeconds = int(state.range(0));
    long one = 0, twenty = 0;
    for (auto _ : state) {
        auto play = [&](int chains) {
            return bench::runPlumbrix({"--headless", "--autoplay", "--patient", "1", "--seed", "1",
                                       "--settings", tempPath("settings"), "--seconds",
                                       std::to_string(chainSeconds * chains)});
        };
        bench::ChildRun a = play(1), b = play(20);
        one = a.maxRssKb;
        twenty = b.maxRssKb;
        state.SetIterationTime(a.seconds + b.seconds);
    }
    std::filesystem::remove_all(tempPath("settings"));
    state.counters["one_kb"] = double(one);
    state.counters["twenty_kb"] = double(twenty);
    state.counters["growth"] = one > 0 ? double(twenty) / double(one) - 1 : 0;
}
BENCHMARK(BM_ChainMemory)->Arg(300)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the summary ----

void printChain(int patient, const Chain& chain) {
    if (!chain.error.empty()) {
        std::printf("patient %d: %s\n", patient, chain.error.c_str());
        return;
    }
    std::printf(
        "\npatient %d, one chain from a first start: %zu frames, each the least of %d run(s);\n"
        "software renderer, nearest filtering, 640 x 960; budget %.1f ms; bare blending "
        "%.3f ns a pixel, of see-through pixels %.3f\n",
        patient, chain.whole.frames, kChainRuns, kBudgetMs, chain.blendNs, chain.seeThroughNs);
    std::printf("%-20s %6s %6s %6s %18s %5s | %9s %8s %7s %6s %6s | %9s\n", "screen (ms)", "frames",
                "p50", "p99", "slowest (upd+draw)", ">16.7", "busiest", "covered", "bare", "x bare",
                "x see", "uploading");
    auto line = [&](std::string_view name, const ScreenFigures& s) {
        char slowest[32];
        std::snprintf(slowest, sizeof slowest, "%.1f (%.1f+%.1f)", s.slowest.totalMs(),
                      s.slowest.updateMs, s.slowest.drawMs);
        double bare = chain.bareMs(s.busiest), see = chain.seeThroughMs(s.busiest);
        char uploading[32];
        std::snprintf(uploading, sizeof uploading, "%.2f (%zu)", s.uploading.drawMs,
                      s.uploading.uploads);
        std::printf(
            "%-20.*s %6zu %6.2f %6.2f %18s %5zu | %9.2f %6.2fMp %7.2f %5.1fx %5.1fx | %9s\n",
            int(name.size()), name.data(), s.frames, s.p50, s.p99, slowest, s.overBudget,
            s.busiest.drawMs, s.busiest.pixels * 1e-6, bare, bare > 0 ? s.busiest.drawMs / bare : 0,
            see > 0 ? s.busiest.drawMs / see : 0, s.uploading.uploads ? uploading : "-");
    };
    for (const ScreenRow& row : kScreens)
        if (auto it = chain.screens.find(row.name); it != chain.screens.end())
            line(row.name, it->second);
    line("whole chain", chain.whole);
}

class GameReporter : public bench::SummaryReporter {
    void summary() override {
        std::printf("\nSDL's software renderer, ns a covered pixel:");
        for (std::size_t i = 0; i < kBlendCases.size(); ++i)
            if (const Run* r = find("BM_BareBlending/" + std::to_string(i) + "/"))
                std::printf("%s %.*s %.2f", i ? "," : "", int(kBlendCases[i].name.size()),
                            kBlendCases[i].name.data(), value(*r, "ns_per_px"));
        std::printf("\n");
        for (const auto& [patient, chain] : chains()) printChain(patient, chain);
        std::printf("\n");
        // The target is the pace a long run keeps; a first chain also decodes its pictures.
        if (const Run* r = find("BM_HeadlessChain/300/"))
            std::printf("one chain from launch: %.0f game seconds a second\n",
                        value(*r, "game_s_per_s"));
        if (const Run* r = find("BM_HeadlessChain/6000/"))
            std::printf("twenty chains from launch: %.0f game seconds a second (target >= 2000)\n",
                        value(*r, "game_s_per_s"));
        if (const Run* r = find("BM_StartToFirstFrame"))
            std::printf("start to first frame %.1f ms (start and exit %.1f ms)\n",
                        value(*r, "first_ms"), value(*r, "bare_ms"));
        if (const Run* r = find("BM_ChainMemory"))
            std::printf("peak memory: one chain %.0f KB, twenty %.0f KB, %+.1f %% (<= 5 %%)\n",
                        value(*r, "one_kb"), value(*r, "twenty_kb"), value(*r, "growth") * 100);
    }
};

}  // namespace

int main(int argc, char** argv) {
    registerChains();
    GameReporter reporter;
    return bench::runBenchmarks(argc, argv, reporter);
}
