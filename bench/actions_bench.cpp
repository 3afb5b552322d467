// Action updates for 1,000 and 10,000 running actions (move-by, scale-to and fade-to on
// sprites, stepped by the action manager at 1/60 s) against a plain loop over the same tweens
// in a struct array, in the same run. The closing lines print engine / plain per count.
// Also: the engine's own cost per sprite for a frame walk that builds the draw commands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr float kFrame = 1.0f / 60;
// Long enough that no tween finishes while the benchmark runs.
constexpr float kLong = 1e6f;

enum class Kind { Move, Scale, Fade };
Kind kindOf(int i) {
    return Kind(i % 3);
}

/// A running scene with `count` sprites, each running one tween of the mix.
eng::Scene* sceneWithTweens(int count) {
    eng::Director& director = eng::Director::get();
    director.reset();
    eng::Scene* scene = eng::Scene::create();
    director.runWithScene(scene);
    for (int i = 0; i < count; ++i) {
        eng::Sprite* s = eng::Sprite::create();
        s->setTextureRect(eng::Rect(0, 0, 8, 8));
        s->setPosition(float(i % 640), float(i % 960));
        scene->addChild(s);
        switch (kindOf(i)) {
            case Kind::Move:
                s->runAction(eng::MoveBy::create(kLong, {1000, -500}));
                break;
            case Kind::Scale:
                s->runAction(eng::ScaleTo::create(kLong, 2.0f));
                break;
            case Kind::Fade:
                s->runAction(eng::FadeTo::create(kLong, 0));
                break;
        }
    }
    director.mainLoop(kFrame);  // starts the actions, drains the pool
    return scene;
}

void BM_ActionManager(benchmark::State& state) {
    const int count = int(state.range(0));
    sceneWithTweens(count);
    eng::ActionManager& actions = eng::Director::get().getActionManager();
    for (auto _ : state) actions.update(kFrame);
    state.SetItemsProcessed(state.iterations() * count);
    eng::Director::get().reset();
}

// The same tweens with nothing around them: what the work costs at the least.
struct Target {
    eng::Vec2 position;
    float scale = 1;
    uint8_t opacity = 255;
};
struct Tween {
    Kind kind;
    double elapsed = 0;
    float duration;
    eng::Vec2 fromPosition, delta;
    float fromScale, toScale;
    uint8_t fromOpacity, toOpacity;
    Target* target;
};

void BM_PlainTweens(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<Target> targets(static_cast<std::size_t>(count));
    std::vector<Tween> tweens;
    for (int i = 0; i < count; ++i) {
        Target& t = targets[std::size_t(i)];
        t.position = {float(i % 640), float(i % 960)};
        tweens.push_back({kindOf(i), 0, kLong, t.position, {1000, -500}, 1, 2, 255, 0, &t});
    }
    for (auto _ : state) {
        for (Tween& w : tweens) {
            w.elapsed += kFrame;
            float t = float(std::min(1.0, w.elapsed / w.duration));
            switch (w.kind) {
                case Kind::Move:
                    w.target->position = w.fromPosition + w.delta * t;
                    break;
                case Kind::Scale:
                    w.target->scale = w.fromScale + (w.toScale - w.fromScale) * t;
                    break;
                case Kind::Fade:
                    w.target->opacity =
                        uint8_t(float(w.fromOpacity) + float(w.toOpacity - w.fromOpacity) * t);
                    break;
            }
        }
        benchmark::DoNotOptimize(targets.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// One whole frame (input, timers, actions, scene walk building a quad per sprite, pool)
// with a renderer that only counts.
void BM_FrameWithDrawing(benchmark::State& state) {
    const int count = int(state.range(0));
    sceneWithTweens(count);
    eng::NullRenderer renderer;
    eng::Director& director = eng::Director::get();
    director.setRenderer(&renderer);
    for (auto _ : state) director.mainLoop(kFrame);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_sprite"] =
        benchmark::Counter(double(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    director.reset();
}

// The scene walk alone: transforms and draw commands, nothing moving.
void BM_SceneWalk(benchmark::State& state) {
    const int count = int(state.range(0));
    sceneWithTweens(count);
    eng::Director& director = eng::Director::get();
    director.getActionManager().removeAll();
    eng::NullRenderer renderer;
    director.setRenderer(&renderer);
    for (auto _ : state) director.drawScene();
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_sprite"] =
        benchmark::Counter(double(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    director.reset();
}

// Repeated, and the ratio taken from each side's fastest repetition: a shared machine only
// ever adds time, so the minimum is the steadiest figure of what the code costs.
constexpr int kRepetitions = 7;
BENCHMARK(BM_ActionManager)->Arg(1000)->Arg(10000)->Repetitions(kRepetitions);
BENCHMARK(BM_PlainTweens)->Arg(1000)->Arg(10000)->Repetitions(kRepetitions);
BENCHMARK(BM_FrameWithDrawing)->Arg(1000)->Arg(10000);
BENCHMARK(BM_SceneWalk)->Arg(1000)->Arg(10000);

/// Prints what it is given, then the ratio lines from each benchmark's fastest repetition.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            std::string name = run.run_name.function_name + "/" + run.run_name.args;
            auto [it, fresh] = fastest_.emplace(name, run.GetAdjustedRealTime());
            if (!fresh) it->second = std::min(it->second, run.GetAdjustedRealTime());
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* count : {"1000", "10000"}) {
            auto engine = fastest_.find(std::string("BM_ActionManager/") + count);
            auto plain = fastest_.find(std::string("BM_PlainTweens/") + count);
            if (engine == fastest_.end() || plain == fastest_.end() || plain->second <= 0) continue;
            std::printf(
                "actions vs plain loop, %5s running: %.2fx (%.1f vs %.1f ns a tween; target at "
                "most 4x)\n",
                count, engine->second / plain->second, engine->second / std::stod(count),
                plain->second / std::stod(count));
        }
    }

private:
    std::map<std::string, double> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
