// The game's busiest moments, one frame's update and drawing with the software renderer,
// against the same quads drawn by a raw SDL loop in the same run; the headless chain's
// speed, start to first frame and peak memory of the program.
//
//   build/release/bench/desktop/game_bench
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Chain.h"
#include "bench/desktop/BenchKit.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Files.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/settings/Settings.h"
#include "minigames/GermsLayout.h"
#include "screens/SelectionScene.h"
#include "stations/cure/CureScene.h"
#include "stations/hair/HairTransplantLayout.h"
#include "stations/hair/HairTransplantScene.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kBalls = 16;

// Keeps every quad of a frame, so the raw loop can draw the very same ones.
// Keeps the quads of the frame being drawn, and hands every call on to `next` (none while
// the screen is being set up): the raw loop then draws exactly the frame the engine drew.
class QuadTape : public eng::Renderer {
public:
    void beginFrame() override {
        quads.clear();
        if (next) next->beginFrame();
    }
    void drawQuad(const eng::DrawQuad& q) override {
        quads.push_back(q);
        if (next) next->drawQuad(q);
    }
    void pushClip(const eng::Rect& r) override {
        if (next) next->pushClip(r);
    }
    void popClip() override {
        if (next) next->popClip();
    }
    void fillScreen(eng::Color4B c) override {
        if (next) next->fillScreen(c);
    }
    void endFrame() override {
        if (next) next->endFrame();
    }
    std::vector<eng::DrawQuad> quads;
    eng::Renderer* next = nullptr;
};

// A screen's scene running headless with the generated pack, no sound and fresh settings.
class Stage {
public:
    explicit Stage(plumbrix::ScreenId id) {
        settingsDir_ = std::filesystem::temp_directory_path() /
                       ("plumbrix-game-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(settingsDir_);
        eng::Director& d = eng::Director::get();
        d.reset();
        eng::files::setAssetRoot(PLUMBRIX_ASSET_DIR);
        eng::setAudio(std::make_unique<eng::NullAudio>());
        eng::setSettings(std::make_unique<eng::Settings>(settingsDir_.string()));
        eng::Random::seed(3);
        d.setDesignResolution({640, 960});
        d.setViewSize({640, 960});
        plumbrix::SelectionScene::characterselected = 1;
        std::string error;
        renderer_ = eng::SdlRenderer::offscreen(640, 960, error);
        renderer_->setDesignSize({640, 960});
        d.setRenderer(&tape_);
        d.runWithScene(plumbrix::makeScene(id));
        advance(0.1f);
    }
    ~Stage() {
        eng::Director::get().reset();
        eng::Director::get().setRenderer(nullptr);
        eng::setSettings(nullptr);
        eng::setAudio(nullptr);
        renderer_.reset();
        std::filesystem::remove_all(settingsDir_);
    }
    void advance(float seconds) {
        for (int f = 0; f < int(seconds * 60 + 0.5f); ++f) eng::Director::get().mainLoop(kFrame);
    }
    eng::Node* layer() const { return eng::Director::get().getRunningScene()->getChildren()[0]; }
    template <class T>
    T* screen() const {
        return dynamic_cast<T*>(layer());
    }
    void tap(eng::Vec2 at) {
        eng::Director& d = eng::Director::get();
        eng::Vec2 view = d.convertToView(at);
        eng::Touches t{eng::Touch{0, view, view}};
        d.touchesBegan(t);
        d.mainLoop(kFrame);
        d.touchesEnded(t);
        d.mainLoop(kFrame);
    }
    /// From now on the engine draws with the SDL renderer, its quads kept for the raw loop.
    void ready() { tape_.next = renderer_.get(); }
    void rawFrame();
    std::size_t quads() const { return tape_.quads.size(); }
    const eng::SdlRenderer::Counts& counts() const { return renderer_->counts(); }

private:
    std::filesystem::path settingsDir_;
    std::unique_ptr<eng::SdlRenderer> renderer_;
    QuadTape tape_;
};

// The recorded quads through SDL_RenderCopyF (upright) or SDL_RenderCopyExF (turned,
// scaled unevenly or flipped), with the tint and blend each one asks for; fully transparent
// ones (overlays waiting to fade in) are skipped, as any loop drawing the picture would.
void Stage::rawFrame() {
    SDL_Renderer* r = renderer_->sdl();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const eng::DrawQuad& q : tape_.quads) {
        if (q.color.a == 0) continue;
        const eng::AffineTransform& m = q.transform;
        float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
        float w = q.size.width * sx, h = q.size.height * sy;
        float cx = m.a * q.size.width / 2 + m.c * q.size.height / 2 + m.tx;
        float cy = 960 - (m.b * q.size.width / 2 + m.d * q.size.height / 2 + m.ty);
        SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
        if (!q.texture) {
            SDL_SetRenderDrawColor(r, q.color.r, q.color.g, q.color.b, q.color.a);
            SDL_RenderFillRectF(r, &dst);
            continue;
        }
        SDL_Texture* t = renderer_->textureFor(*q.texture);
        SDL_SetTextureColorMod(t, q.color.r, q.color.g, q.color.b);
        SDL_SetTextureAlphaMod(t, q.color.a);
        SDL_SetTextureBlendMode(t, q.blend == eng::Blend::Alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_ADD);
        SDL_Rect src{int(q.source.origin.x), int(q.source.origin.y), int(q.source.size.width),
                     int(q.source.size.height)};
        double angle = std::atan2(-m.b, m.a) * 180 / M_PI;
        if (angle == 0 && !q.flipX)
            SDL_RenderCopyF(r, t, &src, &dst);
        else
            SDL_RenderCopyExF(r, t, &src, &dst, angle, nullptr,
                              q.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }
    SDL_RenderPresent(r);
}

// Engine frames and raw frames in turns, on this thread's CPU clock.
void alternate(benchmark::State& state, Stage& stage) {
    stage.ready();
    double engine = 0, raw = 0;
    for (auto _ : state) {
        double t0 = bench::threadSeconds();
        eng::Director::get().mainLoop(kFrame);
        double t1 = bench::threadSeconds();
        stage.rawFrame();
        double t2 = bench::threadSeconds();
        engine += t1 - t0;
        raw += t2 - t1;
        state.SetIterationTime(t2 - t0);
    }
    double n = double(state.iterations());
    state.counters["engine_us"] = engine / n * 1e6;
    state.counters["raw_us"] = raw / n * 1e6;
    state.counters["ratio"] = raw > 0 ? engine / raw : 0;
    state.counters["quads"] = double(stage.quads());
    // How the engine drew its last frame: the skewed quads cost most (SDL's triangles).
    state.counters["copies"] = double(stage.counts().copies);
    state.counters["geometry"] = double(stage.counts().geometry);
    state.counters["turned"] = double(stage.counts().rotatedCopies);
    state.counters["skipped"] = double(stage.counts().skipped);
}

// Capsule maze in play: past the countdown every germ is out.
void BM_CapsuleMazeInPlay(benchmark::State& state) {
    Stage stage(plumbrix::ScreenId::Capsule);
    stage.advance(8);
    alternate(state, stage);
}
BENCHMARK(BM_CapsuleMazeInPlay)->UseManualTime()->MinTime(2)->Unit(benchmark::kMicrosecond);

// Germ blaster with sixteen balls. A fixture shortcut: the balls are made here, as the ball
// gun's splits make them (its image, flying for ever), instead of shooting the game there.
void BM_GermBlasterSixteenBalls(benchmark::State& state) {
    Stage stage(plumbrix::ScreenId::Germs);
    eng::Node* layer = stage.layer();
    for (int i = 0; i < kBalls; ++i) {
        eng::Sprite* ball = eng::Sprite::create(plumbrix::germs::kBallImage);
        ball->setPosition(40.0f + float(i % 4) * 160, 300.0f + float(i / 4) * 150);
        ball->setScale(0.5f + 0.1f * float(i % 4));
        ball->runAction(eng::RepeatForever::create(eng::Sequence::create(
            {eng::MoveBy::create(1.5f, {120, 60}), eng::MoveBy::create(1.5f, {-120, -60})})));
        layer->addChild(ball, 0);
    }
    stage.advance(1);
    alternate(state, stage);
}
BENCHMARK(BM_GermBlasterSixteenBalls)->UseManualTime()->MinTime(2)->Unit(benchmark::kMicrosecond);

// Hair transplant with every hair planted. A fixture shortcut: each spot gets what planting
// leaves (its circle hidden, a hair on it), without 44 trips of the tweezers.
void BM_HairTransplantAllPlanted(benchmark::State& state) {
    Stage stage(plumbrix::ScreenId::HairTransplant);
    auto* scene = stage.screen<plumbrix::HairTransplantScene>();
    constexpr plumbrix::pieces::Piece kHair = plumbrix::transplant::kPlantedHair;
    for (eng::Sprite* circle : scene->spotcircles) {
        circle->setVisible(false);
        eng::Sprite* hair = eng::Sprite::create(kHair.image);
        hair->setPosition(circle->getPosition());
        scene->addChild(hair, kHair.z);
    }
    stage.advance(0.5f);
    alternate(state, stage);
}
BENCHMARK(BM_HairTransplantAllPlanted)->UseManualTime()->MinTime(2)->Unit(benchmark::kMicrosecond);

// Cure station with the figure zoomed in and the tools out: a real tap on the tools button.
void BM_CureStationZoomed(benchmark::State& state) {
    Stage stage(plumbrix::ScreenId::Cure);
    stage.advance(4);
    auto* cure = stage.screen<plumbrix::CureScene>();
    eng::Node* button = cure->toolsbutton;
    stage.tap(button->convertToWorldSpace(
        {button->getContentSize().width / 2, button->getContentSize().height / 2}));
    stage.advance(3);
    alternate(state, stage);
}
BENCHMARK(BM_CureStationZoomed)->UseManualTime()->MinTime(2)->Unit(benchmark::kMicrosecond);

// ---- the program ----

std::string settingsFolder() {
    return std::filesystem::temp_directory_path() /
           ("plumbrix-game-bench-s" + std::to_string(::getpid()));
}

// The autoplay playing the chain headless from launch: game seconds a second of wall time.
// One chain (300 game seconds) includes decoding every picture of the game once; twenty show
// the pace the chain keeps.
void BM_HeadlessChain(benchmark::State& state) {
    const double simulated = double(state.range(0));
    double wall = 0;
    for (auto _ : state) {
        bench::ChildRun r =
            bench::runPlumbrix({"--headless", "--autoplay", "--seed", "1", "--settings",
                                settingsFolder(), "--seconds", std::to_string(int(simulated))});
        wall += r.seconds;
        state.SetIterationTime(r.seconds);
    }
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
    std::string dir = settingsFolder();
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
    state.counters["first_ms"] = first / double(state.iterations()) * 1e3;
    state.counters["bare_ms"] = bare / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Peak memory of the autoplay over the time of one chain (about 290 game seconds from the
// selection back to it) against twenty chains' time, one patient throughout: the other
// patient's pictures, loaded once on its first chain, would otherwise pass for growth.
void BM_ChainMemory(benchmark::State& state) {
    const int chainSeconds = int(state.range(0));
    long one = 0, twenty = 0;
    for (auto _ : state) {
        auto play = [&](int chains) {
            return bench::runPlumbrix({"--headless", "--autoplay", "--patient", "1", "--seed", "1",
                                       "--settings", settingsFolder(), "--seconds",
                                       std::to_string(chainSeconds * chains)});
        };
        bench::ChildRun a = play(1), b = play(20);
        one = a.maxRssKb;
        twenty = b.maxRssKb;
        state.SetIterationTime(a.seconds + b.seconds);
    }
    state.counters["one_kb"] = double(one);
    state.counters["twenty_kb"] = double(twenty);
    state.counters["growth"] = one > 0 ? double(twenty) / double(one) - 1 : 0;
}
BENCHMARK(BM_ChainMemory)->Arg(300)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

class GameReporter : public bench::SummaryReporter {
    void summary() override {
        for (const char* name : {"BM_CapsuleMazeInPlay", "BM_GermBlasterSixteenBalls",
                                 "BM_HairTransplantAllPlanted", "BM_CureStationZoomed"})
            if (const Run* r = find(name))
                std::printf("ratio  %-30s %6.3f  (%.0f us / %.0f us, %.0f quads)  <= 1.3\n", name,
                            value(*r, "ratio"), value(*r, "engine_us"), value(*r, "raw_us"),
                            value(*r, "quads"));
        const std::pair<const char*, const char*> chains[] = {
            {"BM_HeadlessChain/300/", "one chain"}, {"BM_HeadlessChain/6000/", "twenty chains"}};
        for (const auto& [name, label] : chains)
            if (const Run* r = find(name))
                std::printf("headless %s: %.0f game seconds a second (>= 2000)\n", label,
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
    GameReporter reporter;
    return bench::runBenchmarks(argc, argv, reporter);
}
