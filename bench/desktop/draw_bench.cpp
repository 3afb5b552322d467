// Drawing whole chains with SDL's software renderer (nearest filtering, a 640 x 960 offscreen
// surface: a fill rate close to a low-end phone's GPU), the renderer's shortcuts against the
// drawing they replace, in the same run.
//
// The game plays one chain of each patient in this process, headless (autoplay, seed 1,
// first start). Each frame's drawing calls are kept and drawn again by two renderers, in
// turns: "landed" (every shortcut off: the drawing as it was) and "now" (every shortcut on),
// each on this thread's CPU clock. Per screen: p50, p99 and the slowest frame (the update,
// timed from the end of one frame's drawing to the start of the next, plus the drawing)
// against the 16.7 ms budget; the busiest frame's drawing against the bare blending of the
// pixels it covers (covered pixels times SDL's plain blend rate: after every frame, one copy
// of an opaque picture over the whole target with blending on, timed alike; the median of the
// 61 frames around the busiest one, so both are taken at the same pace of the machine);
// the same for the busiest frame that uploads no picture (a screen's pictures upload the first
// time they are drawn, which may be well after the screen came in);
// what each shortcut saves (every tenth frame drawn again with that one shortcut off); and
// the largest difference of a channel between the two renderers' pictures (every tenth
// frame read back), which only round pictures drawn upright may make.
//
//   build/release/bench/desktop/draw_bench
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop/BenchKit.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlRenderer.h"
#include "platform/desktop/FrameTimes.h"
#include "platform/desktop/GameBinding.h"
#include "platform/desktop/Host.h"
#include "platform/desktop/NodeDump.h"
#include "platform/desktop/Options.h"

namespace {

using Shortcuts = eng::SdlRenderer::Shortcuts;

constexpr double kBudgetMs = 1000.0 / 60;
// A first start's chain of either patient ends within 300 game seconds. The debug build
// plays the first screens only, to see that the benchmark still runs.
#ifdef NDEBUG
constexpr int kSeconds = 300;
#else
constexpr int kSeconds = 12;
#endif
constexpr int kSampleEvery = 10;  // frames between the shortcut and picture checks
constexpr int kWidth = 640, kHeight = 960;

// Each shortcut alone off, against all on.
struct ShortcutRow {
    const char* name;
    bool Shortcuts::*flag;
};
constexpr std::array kShortcutRows = {
    ShortcutRow{"opaque copies", &Shortcuts::opaqueCopies},
    ShortcutRow{"covered clear", &Shortcuts::skipCoveredClear},
    ShortcutRow{"culling", &Shortcuts::cull},
    ShortcutRow{"own blender", &Shortcuts::spans},
    ShortcutRow{"round upright", &Shortcuts::unturnRound},
    ShortcutRow{"edge stretches", &Shortcuts::edgeStretches},
    ShortcutRow{"own turns", &Shortcuts::turns},
};

// ---- the baseline: SDL's plain blend ----

// SDL's software renderer blending a picture over the whole target: an opaque one (the plain
// blend, the baseline) or a half-transparent one (its fastest loop blending what shows
// through, the least a frame of see-through puffs could cost).
class PlainBlend {
public:
    explicit PlainBlend(uint32_t alpha = 255) {
        target_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        r_ = SDL_CreateSoftwareRenderer(target_);
        t_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kWidth,
                               kHeight);
        std::vector<uint32_t> pixels(std::size_t(kWidth) * kHeight, alpha << 24 | 0x8040c0u);
        SDL_UpdateTexture(t_, nullptr, pixels.data(), kWidth * 4);
        SDL_SetTextureBlendMode(t_, SDL_BLENDMODE_BLEND);
    }
    ~PlainBlend() {
        SDL_DestroyTexture(t_);
        SDL_DestroyRenderer(r_);
        SDL_FreeSurface(target_);
    }
    PlainBlend(const PlainBlend&) = delete;
    PlainBlend& operator=(const PlainBlend&) = delete;
    /// Nanoseconds a pixel, one copy.
    double once() {
        double start = bench::threadSeconds();
        SDL_RenderCopy(r_, t_, nullptr, nullptr);
        SDL_RenderFlush(r_);
        return (bench::threadSeconds() - start) * 1e9 / (double(kWidth) * kHeight);
    }
    /// The least of several tries a little apart: the machine at its fastest.
    double best() {
        double least = std::numeric_limits<double>::max();
        for (int i = 0; i < 20; ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            least = std::min(least, once());
        }
        return least;
    }

private:
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* r_ = nullptr;
    SDL_Texture* t_ = nullptr;
};

// ---- covered pixels ----

// Target pixels a quad covers inside the box [x0, x1) x [y0, y1), counted as --frame-times
// counts them.
double covered(const eng::DrawQuad& q, const eng::AffineTransform& toTarget, const eng::Rect& box) {
    if (q.color.a == 0) return 0;
    return desktop::coveredArea(q.size, toTarget * q.transform,
                                {box.minX(), box.minY(), box.maxX(), box.maxY()});
}

// ---- one frame's drawing, kept ----

struct Call {
    enum Kind { Quad, PushClip, PopClip, Fill, Prepare } kind;
    eng::DrawQuad quad{};  ///< for Prepare, its texture
    eng::Rect clip;
    eng::Color4B color;
};

class Kept {
public:
    void replay(eng::Renderer& r) const {
        r.beginFrame();
        for (const Call& c : calls) {
            switch (c.kind) {
                case Call::Quad:
                    r.drawQuad(c.quad);
                    break;
                case Call::PushClip:
                    r.pushClip(c.clip);
                    break;
                case Call::PopClip:
                    r.popClip();
                    break;
                case Call::Fill:
                    r.fillScreen(c.color);
                    break;
                case Call::Prepare:
                    r.prepare(*c.quad.texture);
                    break;
            }
        }
        r.endFrame();
    }
    // Pixels the frame covers, clips and fills included.
    double pixels() const {
        const eng::AffineTransform toTarget{1, 0, 0, -1, 0, float(kHeight)};
        std::vector<eng::Rect> boxes{eng::Rect(0, 0, kWidth, kHeight)};
        double sum = 0;
        for (const Call& c : calls) {
            if (c.kind == Call::Quad) sum += covered(c.quad, toTarget, boxes.back());
            if (c.kind == Call::PushClip) {
                eng::Rect r = toTarget.apply(c.clip), o = boxes.back();
                float x0 = std::max(r.minX(), o.minX()), y0 = std::max(r.minY(), o.minY());
                float x1 = std::min(r.maxX(), o.maxX()), y1 = std::min(r.maxY(), o.maxY());
                boxes.emplace_back(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
            }
            if (c.kind == Call::PopClip && boxes.size() > 1) boxes.pop_back();
            if (c.kind == Call::Fill && c.color.a)
                sum += boxes.back().size.width * boxes.back().size.height;
        }
        return sum;
    }
    std::vector<Call> calls;
};

struct Frame {
    std::string screen;
    double updateMs = 0, landedMs = 0, nowMs = 0, pixels = 0;
    double blendNs = 0;       ///< SDL's plain blend a pixel, right after the frame
    std::size_t uploads = 0;  ///< pictures the frame uploaded
    bool arrival = false;     ///< the screen's first frame (its pictures upload then)
};

struct ScreenFigures {
    std::vector<Frame> frames;
    std::array<double, kShortcutRows.size()> savedMs{};  ///< summed over the sampled frames
    int sampled = 0;
    int maxDiff = 0;  ///< largest channel difference, landed against now
};

struct Chain {
    std::map<std::string, ScreenFigures> screens;
    std::vector<std::string> order;
    double blendNs = 0, translucentNs = 0;
    bool whole = false;  ///< reached the selection again after the closing screen
};

double ms(double seconds) {
    return seconds * 1e3;
}

// In front of the director: keeps each frame's calls and, at its end, draws the frame with
// every renderer the benchmark compares.
class Meter final : public eng::Renderer {
public:
    explicit Meter(Chain& chain) : chain_(chain) {
        std::string error;
        landed_ = eng::SdlRenderer::offscreen(kWidth, kHeight, error);
        now_ = eng::SdlRenderer::offscreen(kWidth, kHeight, error);
        probe_ = eng::SdlRenderer::offscreen(kWidth, kHeight, error);
        landed_->setShortcuts(Shortcuts::none());
        for (auto* r : {landed_.get(), now_.get(), probe_.get()}) {
            r->setDesignSize({kWidth, kHeight});
            // Three renderers draw from the same pictures: none lets their pixels go, or the
            // others would decode them again from the pack.
            r->keepPixels(true);
        }
    }
    void beginFrame() override {
        started_ = bench::threadSeconds();
        kept_.calls.clear();
    }
    void drawQuad(const eng::DrawQuad& q) override {
        kept_.calls.push_back({Call::Quad, q, {}, {}});
    }
    void pushClip(const eng::Rect& r) override {
        kept_.calls.push_back({Call::PushClip, {}, r, {}});
    }
    void popClip() override { kept_.calls.push_back({Call::PopClip, {}, {}, {}}); }
    void fillScreen(eng::Color4B c) override { kept_.calls.push_back({Call::Fill, {}, {}, c}); }
    void prepare(const eng::Texture& t) override {
        eng::DrawQuad q;
        q.texture = &t;
        kept_.calls.push_back({Call::Prepare, q, {}, {}});
    }
    void endFrame() override;

private:
    double timed(eng::SdlRenderer& r) const {
        double t = bench::threadSeconds();
        kept_.replay(r);
        return bench::threadSeconds() - t;
    }
    void sample(ScreenFigures& s);
    Chain& chain_;
    std::unique_ptr<eng::SdlRenderer> landed_, now_, probe_;
    PlainBlend plain_;
    Kept kept_;
    double started_ = 0, lastEnd_ = -1;
    unsigned long frame_ = 0;
    bool closed_ = false;
};

std::vector<uint32_t> picture(eng::SdlRenderer& r) {
    std::vector<uint32_t> px(std::size_t(kWidth) * kHeight);
    SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kWidth * 4);
    return px;
}

int largestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            most =
                std::max(most, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
    return most;
}

void Meter::sample(ScreenFigures& s) {
    const double all = timed(*now_);
    for (std::size_t i = 0; i < kShortcutRows.size(); ++i) {
        Shortcuts without;
        without.*kShortcutRows[i].flag = false;
        probe_->setShortcuts(without);
        s.savedMs[i] += ms(timed(*probe_) - all);
    }
    ++s.sampled;
    s.maxDiff = std::max(s.maxDiff, largestDifference(picture(*landed_), picture(*now_)));
}

void Meter::endFrame() {
    const double walked = bench::threadSeconds() - started_;
    Frame f;
    f.screen = desktop::screenName(desktop::sceneOnScreen());
    if (f.screen.empty()) f.screen = "-";
    closed_ = closed_ || f.screen == "LastScene";
    if (closed_ && f.screen == "SelectionScene") {
        chain_.whole = true;
        eng::Director::get().end();
        return;
    }
    // The update is the time since the last frame's drawing ended, the scene walk included.
    f.updateMs = ms((lastEnd_ < 0 ? 0 : started_ - lastEnd_) + walked);
    // In turns, so a slower moment of the machine weighs on both alike.
    if (frame_ % 2 == 0) {
        f.landedMs = ms(timed(*landed_));
        f.nowMs = ms(timed(*now_));
    } else {
        f.nowMs = ms(timed(*now_));
        f.landedMs = ms(timed(*landed_));
    }
    f.uploads = now_->counts().uploads;
    f.pixels = kept_.pixels();
    f.blendNs = plain_.once();
    auto [it, added] = chain_.screens.try_emplace(f.screen);
    if (added) chain_.order.push_back(f.screen);
    ScreenFigures& s = it->second;
    f.arrival = s.frames.empty();
    if (frame_ % kSampleEvery == 0) sample(s);
    s.frames.push_back(f);
    ++frame_;
    lastEnd_ = bench::threadSeconds();
}

Chain playChain(int patient) {
    Chain chain;
    chain.blendNs = PlainBlend().best();
    chain.translucentNs = PlainBlend(128).best();
    const std::string settings = (std::filesystem::temp_directory_path() /
                                  ("plumbrix-draw-bench-" + std::to_string(::getpid())))
                                     .string();
    desktop::OptionDefaults defaults{PLUMBRIX_ASSET_DIR, "", ""};
    desktop::ParsedOptions parsed = desktop::parseOptions(
        {"--headless", "--autoplay", "--patient", std::to_string(patient), "--seed", "1",
         "--settings", settings, "--seconds", std::to_string(kSeconds)},
        defaults);
    desktop::GameHooks hooks = desktop::gameHooks();
    auto meter = std::make_shared<Meter>(chain);
    // Headless, the host draws nothing; the meter goes in once the game is made.
    auto make = hooks.makeApplication;
    hooks.makeApplication = [make, meter] {
        auto app = make();
        eng::Director::get().setRenderer(meter.get());
        return app;
    };
    desktop::runProgram(parsed.options, hooks);
    std::filesystem::remove_all(settings);
    chain.blendNs = std::min(chain.blendNs, PlainBlend().best());
    chain.translucentNs = std::min(chain.translucentNs, PlainBlend(128).best());
    return chain;
}

std::map<int, Chain>& chains() {
    return bench::playedChains<Chain, playChain>();
}

const Chain& chainOf(int patient) {
    return bench::playedChain<Chain, playChain>(patient);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

struct Summary {
    double p50 = 0, p99 = 0, max = 0, landedP99 = 0, landedMax = 0;
    std::size_t over = 0;
    Frame busiest;       ///< the longest drawing but for the screen's first frame
    Frame steady;        ///< the longest drawing of a frame that uploads nothing
    Frame slowest;       ///< the longest frame, update and drawing
    double blendNs = 0;  ///< the plain blend rate around the busiest frame
    double bareMs() const { return busiest.pixels * blendNs * 1e-6; }
};

Summary summarise(const ScreenFigures& s) {
    Summary out;
    std::vector<double> now, landed;
    std::size_t busiest = 0;
    for (std::size_t i = 0; i < s.frames.size(); ++i) {
        const Frame& f = s.frames[i];
        now.push_back(f.updateMs + f.nowMs);
        landed.push_back(f.updateMs + f.landedMs);
        if (now.back() > kBudgetMs) ++out.over;
        if (now.back() > out.slowest.updateMs + out.slowest.nowMs) out.slowest = f;
        if (f.uploads == 0 && f.nowMs > out.steady.nowMs) out.steady = f;
        if (!f.arrival && f.nowMs > out.busiest.nowMs) {
            out.busiest = f;
            busiest = i;
        }
    }
    std::vector<double> around;
    for (std::size_t i = busiest > 30 ? busiest - 30 : 0;
         i < std::min(s.frames.size(), busiest + 31); ++i)
        around.push_back(s.frames[i].blendNs);
    out.blendNs = percentile(around, 0.5);
    out.p50 = percentile(now, 0.5);
    out.p99 = percentile(now, 0.99);
    out.max = *std::max_element(now.begin(), now.end());
    out.landedP99 = percentile(landed, 0.99);
    out.landedMax = *std::max_element(landed.begin(), landed.end());
    return out;
}

void BM_Screen(benchmark::State& state, int patient, std::string screen) {
    const Chain& chain = chainOf(patient);
    const ScreenFigures& s = chain.screens.at(screen);
    const Summary sum = summarise(s);
    for (auto _ : state) state.SetIterationTime(sum.p99 * 1e-3);
    const double bare = sum.bareMs();
    state.counters["frames"] = double(s.frames.size());
    state.counters["p50_ms"] = sum.p50;
    state.counters["p99_ms"] = sum.p99;
    state.counters["max_ms"] = sum.max;
    state.counters["over_16.7"] = double(sum.over);
    state.counters["landed_p99"] = sum.landedP99;
    state.counters["landed_max"] = sum.landedMax;
    state.counters["busiest_ms"] = sum.busiest.nowMs;
    state.counters["busiest_landed"] = sum.busiest.landedMs;
    state.counters["covered_Mpx"] = sum.busiest.pixels * 1e-6;
    state.counters["bare_ms"] = bare;
    state.counters["x_bare"] = bare > 0 ? sum.busiest.nowMs / bare : 0;
    state.counters["max_diff"] = s.maxDiff;
    state.counters["busiest_uploads"] = double(sum.busiest.uploads);
    state.counters["steady_ms"] = sum.steady.nowMs;
    state.counters["steady_x_bare"] =
        sum.steady.pixels > 0 ? sum.steady.nowMs / (sum.steady.pixels * sum.blendNs * 1e-6) : 0;
    for (std::size_t i = 0; i < kShortcutRows.size(); ++i)
        state.counters[std::string("saves ") + kShortcutRows[i].name] =
            s.sampled ? s.savedMs[i] / s.sampled : 0;
    state.SetLabel(sum.max <= kBudgetMs && sum.p99 <= 12 ? "in budget" : "OVER");
}

// The chains are played when the first row asks; the rows follow the screens they met.
void registerRows() {
    for (int patient : {1, 2}) {
        const Chain& chain = chainOf(patient);
        for (const std::string& screen : chain.order) {
            std::string name = "BM_Draw/p" + std::to_string(patient) + "/" + screen;
            benchmark::RegisterBenchmark(name.c_str(), BM_Screen, patient, screen)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

class DrawReporter : public bench::SummaryReporter {
    void summary() override {
        for (const auto& [patient, chain] : chains()) {
            std::printf(
                "\npatient %d%s; at the machine's fastest, SDL's plain blend %.2f ns a "
                "pixel, its half-transparent blend %.2f\n",
                patient, chain.whole ? "" : " (not a whole chain)", chain.blendNs,
                chain.translucentNs);
            std::printf(
                "%-20s %6s %6s %6s %11s | %7s %7s | %7s %5s %3s %5s %6s | %6s %6s | %4s | %s\n",
                "screen", "p50", "p99", "max", "(upd+draw)", "was p99", "was max", "busiest", "Mpx",
                "up", "ns/px", "x bare", "steady", "x bare", "diff",
                "saved a frame (ms): opaque clear cull blender upright edge turns");
            for (const std::string& screen : chain.order) {
                const ScreenFigures& s = chain.screens.at(screen);
                Summary sum = summarise(s);
                double bare = sum.bareMs();
                char split[32];
                std::snprintf(split, sizeof split, "(%.1f+%.1f)", sum.slowest.updateMs,
                              sum.slowest.nowMs);
                double steadyBare = sum.steady.pixels * sum.blendNs * 1e-6;
                std::printf(
                    "%-20s %6.2f %6.2f %6.2f %11s | %7.2f %7.2f | %7.2f %5.2f %3zu %5.2f "
                    "%6.2f | %6.2f %6.2f | %4d |",
                    screen.c_str(), sum.p50, sum.p99, sum.max, split, sum.landedP99, sum.landedMax,
                    sum.busiest.nowMs, sum.busiest.pixels * 1e-6, sum.busiest.uploads, sum.blendNs,
                    bare > 0 ? sum.busiest.nowMs / bare : 0, sum.steady.nowMs,
                    steadyBare > 0 ? sum.steady.nowMs / steadyBare : 0, s.maxDiff);
                for (double saved : s.savedMs)
                    std::printf(" %6.2f", s.sampled ? saved / s.sampled : 0);
                std::printf("\n");
            }
        }
        std::printf(
            "\ntargets: p99 <= 12 ms, max <= 16.7 ms; the busiest frame against the blend of "
            "see-through pixels: game_bench\n");
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::unsetenv("SDL_AUDIODRIVER");  // the silent backend: sound is no part of drawing
    benchmark::Initialize(&argc, argv);
    registerRows();
    DrawReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
