// The desktop renderer against raw SDL, software renderer into a 640 x 960 offscreen surface.
// Each engine case has a baseline in the same run; the ratios are printed at the end.
//
//   build/release/bench/desktop/desktop_bench
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/desktop/BenchKit.h"
#include "engine/actions/Action.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlRenderer.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr int kManySprites = 4000;
constexpr int kTurningSprites = 1000;
constexpr int kSpriteSize = 32;
constexpr int kTextures = 8;
constexpr float kFrame = 1.0f / 60;

// A soft-edged disc in one of a few colours: alpha blending on every pixel of its rim.
eng::Texture* disc(int colour) {
    std::vector<uint32_t> px(kSpriteSize * kSpriteSize);
    const float r = kSpriteSize / 2.0f;
    for (int y = 0; y < kSpriteSize; ++y) {
        for (int x = 0; x < kSpriteSize; ++x) {
            float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            auto a = uint8_t(std::clamp((r - d) * 64.0f, 0.0f, 255.0f));
            uint8_t bytes[4] = {uint8_t(colour * 40), uint8_t(255 - colour * 30), 180, a};
            std::memcpy(&px[size_t(y * kSpriteSize + x)], bytes, 4);
        }
    }
    return eng::Texture::createFromPixels(kSpriteSize, kSpriteSize, std::move(px), "disc");
}

struct Layout {
    std::vector<eng::Vec2> at;
    std::vector<float> dx;
};

Layout layout(int count) {
    eng::Random::seed(5);
    Layout l;
    for (int i = 0; i < count; ++i) {
        l.at.emplace_back(16 + eng::Random::uniform() * 608, 16 + eng::Random::uniform() * 928);
        l.dx.push_back(20 + eng::Random::uniform() * 40);
    }
    return l;
}

// The engine's scene of `count` sprites, each moving (and, with `turning`, turning and
// scaling) for ever through actions.
struct EngineScene {
    std::unique_ptr<eng::SdlRenderer> renderer;
    std::vector<eng::RefPtr<eng::Texture>> textures;
    Layout places;

    EngineScene(int count, bool turning) : places(layout(count)) {
        eng::Director& d = eng::Director::get();
        d.reset();  // drains the release pool: before anything new is made
        std::string error;
        renderer = eng::SdlRenderer::offscreen(640, 960, error);
        for (int t = 0; t < kTextures; ++t) textures.emplace_back(disc(t));
        eng::Scene* scene = eng::Scene::create();
        for (int i = 0; i < count; ++i) scene->addChild(sprite(i, turning));
        d.runWithScene(scene);
        d.setRenderer(renderer.get());
    }
    ~EngineScene() {
        eng::Director::get().reset();
        renderer.reset();
    }
    eng::Sprite* sprite(int i, bool turning) {
        eng::Sprite* s = eng::Sprite::create();
        s->setTexture(textures[size_t(i % kTextures)].get());
        s->setPosition(places.at[size_t(i)]);
        float dx = places.dx[size_t(i)];
        auto* sway = eng::Sequence::create(
            {eng::MoveBy::create(1, {dx, 0}), eng::MoveBy::create(1, {-dx, 0})});
        if (!turning) {
            s->runAction(eng::RepeatForever::create(sway));
            return s;
        }
        auto* grow =
            eng::Sequence::create({eng::ScaleTo::create(1, 1.5f), eng::ScaleTo::create(1, 1)});
        s->runAction(eng::RepeatForever::create(
            eng::Spawn::create({sway, grow, eng::RotateBy::create(2, 360)})));
        return s;
    }
};

// The same textures and rectangles drawn by hand, into the same target: the cheapest SDL
// can do. `turning` also turns and scales them as the engine's actions do.
struct RawLoop {
    SDL_Renderer* r;
    std::vector<SDL_Texture*> sdl;
    std::vector<SDL_FRect> rects;
    std::vector<float> speed;
    long frame = 0;

    RawLoop(EngineScene& engine, int count) : r(engine.renderer->sdl()) {
        for (auto& t : engine.textures) sdl.push_back(engine.renderer->textureFor(*t));
        for (int i = 0; i < count; ++i) {
            eng::Vec2 p = engine.places.at[size_t(i)];
            rects.push_back({p.x - 16, 960 - p.y - 16, kSpriteSize, kSpriteSize});
            speed.push_back(engine.places.dx[size_t(i)] * kFrame);
        }
    }
    void draw(bool turning) {
        float phase = float(frame % 120) / 120;
        float sign = (frame / 60) % 2 ? -1.0f : 1.0f;
        float scale = 1 + 0.5f * (phase < 0.5f ? phase * 2 : 2 - phase * 2);
        double angle = 360.0 * phase;
        ++frame;
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        const SDL_Rect src{0, 0, kSpriteSize, kSpriteSize};
        for (size_t i = 0; i < rects.size(); ++i) {
            SDL_FRect& base = rects[i];
            base.x += sign * speed[i];
            if (!turning) {
                SDL_RenderCopyF(r, sdl[i % kTextures], &src, &base);
                continue;
            }
            float w = kSpriteSize * scale;
            SDL_FRect dst{base.x + 16 - w / 2, base.y + 16 - w / 2, w, w};
            SDL_RenderCopyExF(r, sdl[i % kTextures], &src, &dst, angle, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(r);
    }
};

// Engine frames and raw frames taken in turns, so both meet the same machine; the counters
// hold each side's time per frame and their ratio.
template <class EngineFrame, class RawFrame>
void alternate(benchmark::State& state, EngineFrame engineFrame, RawFrame rawFrame) {
    double engine = 0, raw = 0;
    for (auto _ : state) {
        double t0 = bench::threadSeconds();
        engineFrame();
        double t1 = bench::threadSeconds();
        rawFrame();
        double t2 = bench::threadSeconds();
        engine += t1 - t0;
        raw += t2 - t1;
        state.SetIterationTime(t2 - t0);
    }
    double n = double(state.iterations());
    state.counters["engine_us"] = engine / n * 1e6;
    state.counters["raw_us"] = raw / n * 1e6;
    state.counters["ratio"] = raw > 0 ? engine / raw : 0;
}

// 4,000 axis-aligned blended sprites moving through actions, against RenderCopyF.
void BM_Moving4000(benchmark::State& state) {
    EngineScene scene(kManySprites, false);
    RawLoop raw(scene, kManySprites);
    alternate(
        state, [] { eng::Director::get().mainLoop(kFrame); }, [&] { raw.draw(false); });
}
BENCHMARK(BM_Moving4000)->UseManualTime()->MinTime(3)->Unit(benchmark::kMillisecond);

// 1,000 sprites that also turn and scale, against RenderCopyExF.
void BM_Turning1000(benchmark::State& state) {
    EngineScene scene(kTurningSprites, true);
    RawLoop raw(scene, kTurningSprites);
    alternate(
        state, [] { eng::Director::get().mainLoop(kFrame); }, [&] { raw.draw(true); });
}
BENCHMARK(BM_Turning1000)->UseManualTime()->MinTime(3)->Unit(benchmark::kMillisecond);

// The engine's own part of a frame (scene walk, transforms, draw commands) against a plain
// loop making the same 4,000 quads.
void BM_WalkNoDraw4000(benchmark::State& state) {
    EngineScene scene(kManySprites, false);
    eng::NullRenderer null;
    eng::Director& d = eng::Director::get();
    d.setRenderer(&null);
    eng::Texture* t = scene.textures[0].get();
    auto plain = [&] {
        null.beginFrame();
        for (int i = 0; i < kManySprites; ++i) {
            eng::DrawQuad q;
            q.texture = t;
            q.source = eng::Rect(0, 0, kSpriteSize, kSpriteSize);
            q.size = eng::Size(kSpriteSize, kSpriteSize);
            eng::Vec2 p = scene.places.at[size_t(i)];
            q.transform = eng::AffineTransform::translation(p.x - 16, p.y - 16);
            null.drawQuad(q);
        }
        benchmark::DoNotOptimize(null.quadsLastFrame());
    };
    alternate(
        state, [&] { d.drawScene(); }, plain);
}
BENCHMARK(BM_WalkNoDraw4000)->UseManualTime()->MinTime(1)->Unit(benchmark::kMicrosecond);

// The whole engine frame without drawing (actions, timers, walk), per sprite.
void BM_FrameNoDraw4000(benchmark::State& state) {
    EngineScene scene(kManySprites, false);
    eng::NullRenderer null;
    eng::Director::get().setRenderer(&null);
    double spent = 0;
    for (auto _ : state) {
        double t0 = bench::threadSeconds();
        eng::Director::get().mainLoop(kFrame);
        double t = bench::threadSeconds() - t0;
        spent += t;
        state.SetIterationTime(t);
    }
    state.counters["engine_us"] = spent / double(state.iterations()) * 1e6;
}
BENCHMARK(BM_FrameNoDraw4000)->UseManualTime()->MinTime(1)->Unit(benchmark::kMicrosecond);

// ---- whole program (its start to the first frame is game_bench's) ----

std::string tempFile(const char* name) {
    return std::string(P_tmpdir) + "/plumbrix-bench-" + std::to_string(::getpid()) + name;
}

// Simulated seconds a headless run gets through per second of wall time.
void BM_HeadlessGameSeconds(benchmark::State& state) {
    const double simulated = 600;
    std::string settings = tempFile("-s");
    double wall = 0;
    for (auto _ : state) {
        double t = bench::runPlumbrix({"--headless", "--settings", settings, "--seconds",
                                       std::to_string(int(simulated))})
                       .seconds;
        wall += t;
        state.SetIterationTime(t);
    }
    state.counters["game_s_per_s"] = simulated * double(state.iterations()) / wall;
}
BENCHMARK(BM_HeadlessGameSeconds)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Prints the ratios and per-sprite costs after the table, from the runs' counters.
class RatioReporter : public bench::SummaryReporter {
    void summary() override {
        ratio("BM_Moving4000", "4,000 moving sprites, engine / raw SDL_RenderCopyF", "<= 1.15");
        ratio("BM_Turning1000", "1,000 turning sprites, engine / raw SDL_RenderCopyExF", "<= 1.15");
        ratio("BM_WalkNoDraw4000", "scene walk without drawing, engine / plain quad loop", "");
        perSprite("BM_WalkNoDraw4000", "scene walk, transforms, draw commands");
        perSprite("BM_FrameNoDraw4000", "whole frame without drawing (actions too)");
        if (const Run* speed = find("BM_HeadlessGameSeconds"))
            std::printf("headless: %.0f game seconds a second (target >= 2000)\n",
                        value(*speed, "game_s_per_s"));
    }

    void ratio(const char* name, const char* what, const char* target) {
        const Run* r = find(name);
        if (!r) return;
        std::printf("ratio  %-56s %6.3f  (%.0f us / %.0f us)  %s\n", what, value(*r, "ratio"),
                    value(*r, "engine_us"), value(*r, "raw_us"), target);
    }
    void perSprite(const char* name, const char* what) {
        if (const Run* r = find(name))
            std::printf("per sprite  %-49s %6.1f ns  target <= 200 ns\n", what,
                        value(*r, "engine_us") * 1000 / kManySprites);
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return bench::runBenchmarks(argc, argv, reporter);
}
