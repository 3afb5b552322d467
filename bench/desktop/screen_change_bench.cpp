// The frames of a screen change: the new screen made (its pictures read and checked), the
// switch, and its first frame drawn, which needs every one of its pictures decoded. A plain
// replace draws the new screen in the frame that made it; a quick fade (the chain's 0 s
// fades) shows the old screen one frame more, so the pictures have a frame's time to decode.
// Frames are paced to 1/60 s as vsync paces them, and timed on the wall clock: the point is
// how long the main thread waits, not how much it works.
//
// Drawn two ways: by a renderer that only asks each quad's texture for its pixels, as an
// upload does (what decoding costs the frames), and by the software renderer (its uploads
// and blending too). Baseline in the same run: every picture decoded in add() on the main
// thread, as before pictures were decoded on workers.
//
//   build/release/bench/desktop/screen_change_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Chain.h"
#include "bench/desktop/BenchKit.h"
#include "engine/audio/Audio.h"
#include "engine/base/Files.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/render/SdlRenderer.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/settings/Settings.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"

namespace {

using plumbrix::ScreenId;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60;
constexpr double kBudgetMs = 1000.0 / 60;
// Each screen runs this many frames before the next one comes (untimed, unpaced).
constexpr int kSettleFrames = 15;

// The chain as a player meets it, for each patient (the lice hunt is the second's only).
struct Visit {
    int patient;
    ScreenId screen;
};
constexpr std::array<Visit, 27> kChain = {{
    {1, ScreenId::GDPR},           {1, ScreenId::MainMenu},    {1, ScreenId::Selection},
    {1, ScreenId::Cure},           {1, ScreenId::Germs},       {1, ScreenId::Bandage},
    {1, ScreenId::HairCutting},    {1, ScreenId::HairDoting},  {1, ScreenId::HairTransplant},
    {1, ScreenId::HairOil},        {1, ScreenId::Capsule},     {1, ScreenId::HairChange},
    {1, ScreenId::Last},           {2, ScreenId::Selection},   {2, ScreenId::Cure},
    {2, ScreenId::LiceHunt},       {2, ScreenId::Cure},        {2, ScreenId::Germs},
    {2, ScreenId::Bandage},        {2, ScreenId::HairCutting}, {2, ScreenId::HairDoting},
    {2, ScreenId::HairTransplant}, {2, ScreenId::HairOil},     {2, ScreenId::Capsule},
    {2, ScreenId::HairChange},     {2, ScreenId::Last},        {1, ScreenId::Selection},
}};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Asks for every drawn texture's pixels, as a renderer's first upload does, and draws nothing.
class PixelsOnly : public eng::Renderer {
public:
    void beginFrame() override {}
    void drawQuad(const eng::DrawQuad& q) override {
        if (q.texture) benchmark::DoNotOptimize(q.texture->pixels().data());
    }
    void pushClip(const eng::Rect&) override {}
    void popClip() override {}
    void fillScreen(eng::Color4B) override {}
    void endFrame() override {}
};

// The game with the generated pack, no sound, fresh settings, drawing every frame.
class Stage {
public:
    explicit Stage(bool software) {
        settings_ = std::filesystem::temp_directory_path() /
                    ("plumbrix-screen-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(settings_);
        eng::Director& d = eng::Director::get();
        d.reset();
        eng::files::setAssetRoot(PLUMBRIX_ASSET_DIR);
        eng::setAudio(std::make_unique<eng::NullAudio>());
        eng::setSettings(std::make_unique<eng::Settings>(settings_.string()));
        eng::Random::seed(5);
        std::string error;
        if (software) renderer_ = eng::SdlRenderer::offscreen(640, 960, error);
        d.setRenderer(renderer_ ? static_cast<eng::Renderer*>(renderer_.get()) : &pixelsOnly_);
    }
    ~Stage() {
        plumbrix::Character::destroyView();
        eng::Director::get().reset();
        eng::TextureCache::get().clear();
        eng::setSettings(nullptr);
        eng::setAudio(nullptr);
        renderer_.reset();
        std::filesystem::remove_all(settings_);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // The longer of the change's two frames (the one that makes the new screen, the next).
    double visit(const Visit& v, bool quickFade) {
        if (v.patient != plumbrix::SelectionScene::characterselected) {
            plumbrix::Character::destroyView();  // the figure is built for the new patient
            plumbrix::SelectionScene::characterselected = v.patient;
        }
        eng::Director& d = eng::Director::get();
        double longest = 0;
        for (int frame = 0; frame < 2; ++frame) {
            const Clock::time_point start = Clock::now();
            if (frame == 0) {
                eng::Scene* next = plumbrix::makeScene(v.screen);
                d.replaceScene(quickFade ? eng::TransitionFade::create(0, next) : next);
            }
            d.mainLoop(kFrame);
            const double ms = millisecondsSince(start);
            longest = std::max(longest, ms);
            // Vsync: the next frame starts 1/60 s after this one did.
            if (ms < kBudgetMs)
                std::this_thread::sleep_for(
                    std::chrono::duration<double, std::milli>(kBudgetMs - ms));
        }
        for (int f = 0; f < kSettleFrames; ++f) d.mainLoop(kFrame);
        return longest;
    }

private:
    std::filesystem::path settings_;
    std::unique_ptr<eng::SdlRenderer> renderer_;
    PixelsOnly pixelsOnly_;
};

// Every screen change of both patients' chains: `threads` decoding (0: in add()), by a plain
// replace or a quick fade, drawn by the software renderer or only asking for pixels.
void BM_ScreenChange(benchmark::State& state) {
    const int threads = int(state.range(0));
    const bool quickFade = state.range(1) != 0;
    eng::TextureCache::get().setDecodeThreads(threads);
    Stage stage(state.range(2) != 0);
    std::vector<double> changes;
    for (auto _ : state) {
        double chain = 0;
        for (const Visit& v : kChain) {
            const double ms = stage.visit(v, quickFade);
            changes.push_back(ms);
            chain += ms;
        }
        state.SetIterationTime(chain / 1000);
    }
    std::sort(changes.begin(), changes.end());
    double sum = 0;
    for (double ms : changes) sum += ms;
    const auto over =
        std::count_if(changes.begin(), changes.end(), [](double ms) { return ms > kBudgetMs; });
    state.counters["mean_ms"] = sum / double(changes.size());
    state.counters["median_ms"] = changes[changes.size() / 2];
    state.counters["worst_ms"] = changes.back();
    state.counters["over_budget"] = double(over) / double(changes.size());
}
BENCHMARK(BM_ScreenChange)
    ->ArgNames({"threads", "fade", "software"})
    ->ArgsProduct({{0, eng::kMaxDecodeThreads}, {0, 1}, {0}})
    ->Args({0, 0, 1})
    ->Args({eng::kMaxDecodeThreads, 0, 1})
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

class ScreenChangeReporter : public bench::SummaryReporter {
    void line(const char* label, const Run* r) {
        if (!r) return;
        std::printf(
            "  %-26s longest frame of a change: mean %5.1f, median %5.1f, worst %5.1f ms; "
            "%3.0f %% over %.1f ms\n",
            label, value(*r, "mean_ms"), value(*r, "median_ms"), value(*r, "worst_ms"),
            value(*r, "over_budget") * 100, kBudgetMs);
    }
    void summary() override {
        struct Case {
            const char* tail;
            const char* what;
        };
        constexpr Case kCases[] = {
            {"/fade:0/software:0/", "plain replace, pixels only (decoding alone)"},
            {"/fade:1/software:0/", "quick fade, pixels only (decoding alone)"},
            {"/fade:0/software:1/", "plain replace, software renderer (uploads, blending)"},
        };
        const std::string workers =
            "BM_ScreenChange/threads:" + std::to_string(eng::kMaxDecodeThreads);
        for (const Case& c : kCases) {
            const Run* inAdd = find(std::string("BM_ScreenChange/threads:0") + c.tail);
            const Run* onWorkers = find(workers + c.tail);
            if (!inAdd && !onWorkers) continue;
            std::printf("%s:\n", c.what);
            line("decoded in add (baseline)", inAdd);
            line("decoded on workers", onWorkers);
            if (inAdd && onWorkers && value(*onWorkers, "mean_ms") > 0)
                std::printf("  on workers: mean %.2fx, worst %.2fx shorter\n",
                            value(*inAdd, "mean_ms") / value(*onWorkers, "mean_ms"),
                            value(*inAdd, "worst_ms") / value(*onWorkers, "worst_ms"));
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    ScreenChangeReporter reporter;
    return bench::runBenchmarks(argc, argv, reporter);
}
