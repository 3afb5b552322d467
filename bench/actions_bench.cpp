// Action updates for 1,000 and 10,000 running actions (move-by, scale-to and fade-to on
// sprites, stepped by the action manager at 1/60 s) against a plain loop over the same tweens
// in a struct array, the two in alternation in one benchmark. The closing lines print
// engine / plain per count.
// Also: the engine's own cost per sprite for a frame walk that builds the draw commands.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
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

struct PlainTweens {
    std::vector<Target> targets;
    std::vector<Tween> tweens;

    explicit PlainTweens(int count) : targets(std::size_t(count)) {
        for (int i = 0; i < count; ++i) {
            Target& t = targets[std::size_t(i)];
            t.position = {float(i % 640), float(i % 960)};
            tweens.push_back({kindOf(i), 0, kLong, t.position, {1000, -500}, 1, 2, 255, 0, &t});
        }
    }
    void step() {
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
};

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The action manager and the plain loop in alternation, a block of steps of each in turn on
// this thread's CPU clock, so whatever else the machine does meets both sides alike.
void BM_ActionsVsPlain(benchmark::State& state) {
    const int count = int(state.range(0));
    sceneWithTweens(count);
    eng::ActionManager& actions = eng::Director::get().getActionManager();
    PlainTweens plain(count);
    const int block = std::max(1, 100000 / count);  // about half a millisecond of either
    double engine = 0, loop = 0;
    for (auto _ : state) {
        double t0 = threadSeconds();
        for (int i = 0; i < block; ++i) actions.update(kFrame);
        double t1 = threadSeconds();
        for (int i = 0; i < block; ++i) plain.step();
        double t2 = threadSeconds();
        engine += t1 - t0;
        loop += t2 - t1;
        state.SetIterationTime(t2 - t0);
    }
    double steps = double(state.iterations()) * block * count;
    state.counters["engine_ns"] = engine / steps * 1e9;
    state.counters["plain_ns"] = loop / steps * 1e9;
    state.counters["ratio"] = loop > 0 ? engine / loop : 0;
    eng::Director::get().reset();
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

BENCHMARK(BM_ActionsVsPlain)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->MinTime(2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithDrawing)->Arg(1000)->Arg(10000);
BENCHMARK(BM_SceneWalk)->Arg(1000)->Arg(10000);

/// Prints what it is given, then engine against plain loop for each count.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_name.function_name != "BM_ActionsVsPlain" || run.error_occurred) continue;
            auto value = [&](const char* key) { return double(run.counters.at(key)); };
            lines_.push_back(
                {run.run_name.args, value("ratio"), value("engine_ns"), value("plain_ns")});
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Line& l : lines_)
            std::printf(
                "actions vs plain loop, %5s running: %.2fx (%.1f vs %.1f ns a tween; target at "
                "most 4x)\n",
                l.count.c_str(), l.ratio, l.engineNs, l.plainNs);
    }

private:
    struct Line {
        std::string count;
        double ratio, engineNs, plainNs;
    };
    std::vector<Line> lines_;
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
