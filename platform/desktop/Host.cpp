/*
 * Runs the program from its options to an exit code. run() opens the outputs, input drivers and
 * display, starts the game's application, then repeats one cycle, headless or in a window: drivers
 * act, the director runs a frame, and checks decide whether to stop. Input from the window and the
 * drivers meets in one target, the recorder when there is one and otherwise the host itself, which
 * passes touches to the director. Steps that may end the run return an optional exit code, empty
 * meaning carry on. Teardown happens in the destructor, in an order that matters.
 */
#include "platform/desktop/Host.h"

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/audio/Audio.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/settings/Settings.h"
#include "platform/desktop/Autoplay.h"
#include "platform/desktop/AutoplayGallery.h"
#include "platform/desktop/FrameTimes.h"
#include "platform/desktop/Monkey.h"
#include "platform/desktop/NodeDump.h"
#include "platform/desktop/Recorder.h"
#include "platform/desktop/Script.h"
#include "platform/desktop/Trace.h"
#include "platform/desktop/Window.h"

namespace desktop {
namespace {

constexpr eng::Size kDesign{640, 960};
constexpr double kFrameSeconds = 1.0 / 60;
constexpr double kMaxFrameSeconds = 0.1;  // a stalled window does not make the game jump

// The process id is mixed into the upper 32 bits, so two processes that read the same time still
// get different seeds.
uint64_t clockSeed() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) ^
           (uint64_t(::getpid()) << 32);
}

// The stamp resolves to a second, so the frame number keeps apart two pictures taken within the
// same second on different frames.
std::string screenshotName(unsigned long frame) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    return std::string("plumbrix-") + stamp + "-" + std::to_string(frame) + ".png";
}

class Host final : public ScriptTarget, public WindowEvents {
public:
    // Keeps copies of both arguments, so the hooks are still there for shutDown() whatever the
    // caller does with its own.
    Host(const Options& options, const GameHooks& game) : options_(options), game_(game) {}
    ~Host() override { shutDown(); }

    int run();

    // ScriptTarget
    void touch(FingerPhase phase, eng::Vec2 designPoint) override;
    void backKey() override { eng::Director::get().backKey(); }
    void enterBackground() override;
    void enterForeground() override;
    std::optional<eng::Vec2> findImage(const std::string& image, int index) override;
    std::string shot(const std::string& file) override;
    std::string dump(const std::string& file) override;

    // WindowEvents
    void pointer(FingerPhase phase, eng::Vec2 viewPixels) override;
    void backPressed() override {
        eng::log("back key");
        input().backKey();
    }
    void wentToBackground() override { input().enterBackground(); }
    void cameToForeground() override { input().enterForeground(); }
    void screenshotAsked() override;
    void viewChanged() override;

private:
    int setUp();
    int openScript();
    int openTrace();
    int openRecording(uint64_t seed);
    void setUpAutoplay(uint64_t seed);
    int openGallery();
    int openFrameTimes();
    /// Headless --draw: every frame into an offscreen surface of the design's size.
    int setUpHeadlessDrawing();
    /// The renderer frames draw into: the frame clock in front of it when frames are timed.
    void useRenderer();
    void writeFrameTimes(unsigned long frame, double frameSeconds);
    /// After a frame: takes the pictures due; the exit code once all are taken or one failed.
    std::optional<int> galleryStep();
    int finishGallery(int rc) const;
    /// Where input goes: through the recorder when there is one, else straight to the game.
    ScriptTarget& input() { return recorder_ ? static_cast<ScriptTarget&>(*recorder_) : *this; }
    void deliverPointer(FingerPhase phase, eng::Vec2 viewPixels);
    std::optional<int> driverStep();
    /// One frame; false when the director did not run it (stopped).
    bool runFrame(float dt);
    // True when input comes from a driver or goes into a recording. runWindow() then gives up
    // measured time for a fixed step.
    bool driven() const { return script_ || autoplay_ || recorder_ || monkey_; }
    void setUpStores();
    void setUpAudio();
    void setUpHostBridge();
    int setUpDisplay();
    int runHeadless();
    int runWindow();
    std::optional<int> scriptStep(bool block);
    bool timeIsUp() const;
    void pace(uint64_t frameStart) const;
    void shutDown();

    Options options_;
    GameHooks game_;
    std::unique_ptr<Trace> trace_;
    std::unique_ptr<Recorder> recorder_;  // before the drivers, which feed it
    std::unique_ptr<ScriptRunner> script_;
    std::unique_ptr<Autoplay> autoplay_;
    std::unique_ptr<Gallery> gallery_;
    std::unique_ptr<Monkey> monkey_;
    std::unique_ptr<eng::Application> app_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<eng::SdlRenderer> renderer_;
    std::unique_ptr<FrameClock> frameClock_;  // in front of renderer_ while frames are timed
    std::unique_ptr<FrameTimes> frameTimes_;
    std::string monkeyBroke_;  // what the monkey found broken; ends the run
    bool inBackground_ = false;
    // Where the pointer was at the last delivered event, in view pixels; deliverPointer() uses it
    // as the previous position of a move or an up.
    eng::Vec2 lastView_;
    bool shutDown_ = false;
    // False until the first view size is passed on, so that viewChanged() reports that one even if
    // it equals what the director already holds.
    bool viewKnown_ = false;
};

// ---- setting up ----

int Host::setUp() {
    eng::setDebugLog(options_.log);
    // One seed serves the engine's random source, the autoplay, the monkey and the replay line in
    // a recording, so passing the logged number back as the seed option starts them all alike.
    uint64_t seed = options_.seed.value_or(clockSeed());
    eng::Random::seed(seed);
    eng::log("random seed %llu", static_cast<unsigned long long>(seed));
    std::error_code ec;
    // A missing pack is reported but does not stop the run; the error code overload keeps a failed
    // lookup from throwing.
    if (!std::filesystem::is_directory(options_.assets, ec))
        eng::logError("the asset pack '%s' is missing: every picture and sound is a stand-in",
                      options_.assets.c_str());
    eng::files::setAssetRoot(options_.assets);
    // kExitOk is zero and so counts as false here: the first step that fails returns its code and
    // the later ones do not run.
    if (int rc = openTrace()) return rc;
    // Must come before the display is set up, since setUpDisplay() and useRenderer() look at
    // frameTimes_ to turn vsync off and to put the frame clock in front of the renderer.
    if (int rc = openFrameTimes()) return rc;
    // Must come before the script is opened: openScript() gives the runner input() once, at
    // construction, and input() yields the recorder only when recorder_ is already set.
    if (int rc = openRecording(seed)) return rc;
    if (int rc = openScript()) return rc;
    setUpAutoplay(seed);
    // Must come before setUpStores(), which picks an in-memory store when gallery_ is set.
    // galleryStep() reads screen, patient and frame counts from autoplay_, so a gallery run needs
    // the autoplay as well.
    if (int rc = openGallery()) return rc;
    if (options_.monkey)
        monkey_ = std::make_unique<Monkey>(Monkey::Settings{.events = *options_.monkey,
                                                            .seed = seed,
                                                            .trace = options_.trace,
                                                            .owners = game_.longLived,
                                                            .openScreen = game_.openScreen,
                                                            .screens = game_.screens});
    // The display first: without one the program stops before any sound device opens.
    if (int rc = setUpDisplay()) return rc;
    setUpStores();
    setUpAudio();
    setUpHostBridge();
    return kExitOk;
}

int Host::openTrace() {
    if (options_.trace.empty()) return kExitOk;
    std::string error;
    trace_ = Trace::open(options_.trace, error);
    if (trace_) return kExitOk;
    eng::logError("%s", error.c_str());
    return kExitFailure;
}

int Host::openScript() {
    if (options_.script.empty()) return kExitOk;
    std::unique_ptr<LineSource> source;
    std::string error;
    if (options_.script == "-")
        source = scriptFromDescriptor(STDIN_FILENO, "standard input");
    else
        source = openScriptFile(options_.script, error);
    if (!source) {
        eng::logError("%s", error.c_str());
        return kExitUsage;
    }
    // The runner gets the fixed frame length, the same step that runHeadless() and a driven
    // runWindow() pass to the director.
    script_ = std::make_unique<ScriptRunner>(std::move(source), input(), kFrameSeconds);
    return kExitOk;
}

int Host::openRecording(uint64_t seed) {
    if (options_.record.empty()) return kExitOk;
    std::string error;
    recorder_ = Recorder::open(options_.record, *this, error);
    if (!recorder_) {
        eng::logError("%s", error.c_str());
        return kExitFailure;
    }
    recorder_->note("plumbrix session, recorded frame by frame");
    // The seed is written out even when it came from the clock, since a replay needs the same
    // random numbers as the recorded run.
    recorder_->note("replay: plumbrix --headless --seed " + std::to_string(seed) +
                    " --script FILE (settings as they were when it was recorded)");
    return kExitOk;
}

void Host::setUpAutoplay(uint64_t seed) {
    if (!options_.autoplay) return;
    autoplay_ = std::make_unique<Autoplay>(Autoplay::Settings{options_.patient, seed});
    // Marks the autoplay's moments in the recording as notes. The recorder is tested at each call
    // because the autoplay also runs without one.
    autoplay_->setMomentObserver([this](std::string_view moment, int patient) {
        if (recorder_)
            recorder_->note("moment " + std::string(moment) + "-p" + std::to_string(patient));
    });
}

int Host::openGallery() {
    if (options_.gallery.empty()) return kExitOk;
    std::error_code ec;
    std::filesystem::create_directories(options_.gallery, ec);
    if (ec) {
        eng::logError("--gallery: cannot make the folder '%s': %s", options_.gallery.c_str(),
                      ec.message().c_str());
        return kExitFailure;
    }
    gallery_ = std::make_unique<Gallery>(galleryShots(), options_.patient);
    return kExitOk;
}

int Host::openFrameTimes() {
    if (options_.frameTimes.empty()) return kExitOk;
    std::string error;
    frameTimes_ = FrameTimes::open(options_.frameTimes, options_.coveredPixels, error);
    if (frameTimes_) return kExitOk;
    eng::logError("%s", error.c_str());
    return kExitFailure;
}

// Called after the application has launched, not from setUp(), because the surface takes its size
// from getWinSize() and the game sets that at launch. Without the draw option a headless run keeps
// the null renderer from setUpDisplay().
int Host::setUpHeadlessDrawing() {
    if (!options_.headless || !options_.draw) return kExitOk;
    eng::Size design = eng::Director::get().getWinSize();
    std::string error;
    renderer_ = eng::SdlRenderer::offscreen(int(design.width), int(design.height), error);
    if (!renderer_) {
        eng::logError("%s", error.c_str());
        return kExitFailure;
    }
    renderer_->setDesignSize(design);
    useRenderer();
    return kExitOk;
}

void Host::useRenderer() {
    eng::Director& d = eng::Director::get();
    if (!frameTimes_) return d.setRenderer(renderer_.get());
    // The clock holds a reference to *renderer_, so the renderer must outlive it; shutDown() drops
    // the clock first for that reason.
    frameClock_ = std::make_unique<FrameClock>(*renderer_, options_.coveredPixels);
    d.setRenderer(frameClock_.get());
}

void Host::setUpStores() {
    eng::files::setMissingObserver([this](std::string_view file) {
        if (trace_) trace_->missing(file);
    });
    // The gallery pictures a first run: a fresh store in memory, whatever the folder holds
    // (with consent given the popup would never show), and nothing written to it.
    const std::string folder = gallery_ ? std::string() : options_.settings;
    // A gallery run has an empty folder on purpose, so the message is kept for a run that was
    // given no settings folder.
    if (folder.empty() && !gallery_)
        eng::logError("no home folder: settings are kept for this run only");
    eng::setSettings(std::make_unique<eng::Settings>(folder));
    eng::settings().setWriteObserver([this](const std::string& key, bool value) {
        if (trace_) trace_->setting(key, value);
    });
    eng::Director& d = eng::Director::get();
    d.setSceneObserver([this](eng::Scene* scene) {
        // A transition is not a screen: its in-scene is reported when it takes over.
        if (trace_ && scene && !scene->isTransition()) trace_->scene(screenName(scene));
    });
    d.setEndObserver([this] {
        if (trace_) trace_->end();
    });
}

void Host::setUpAudio() {
    // Headless runs are silent unless a driver is asked for (tests use "dummy" or "disk").
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // An SDL_AUDIODRIVER that is set but empty counts as not set, so a headless run with it stays
    // on the null backend.
    bool device = !options_.headless || (driver && *driver);
    std::unique_ptr<eng::AudioBackend> inner;
    if (device)
        inner = std::make_unique<eng::SdlMixerAudio>();
    else
        inner = std::make_unique<eng::NullAudio>();
    // The tracing layer sits in front of either backend, so the trace callback is in place in
    // silent runs too.
    eng::setAudio(
        std::make_unique<eng::TracingAudio>(std::move(inner), [this](const eng::AudioEvent& e) {
            if (trace_) trace_->audio(e);
        }));
}

// The last argument is false when headless; the game's bridge then gets no UrlOpener, so a test
// run does not start a browser.
void Host::setUpHostBridge() {
    if (game_.installHostBridge)
        game_.installHostBridge(
            [this](const std::string& classPath, const std::string& method, const std::string& arg,
                   bool found) {
                if (trace_) trace_->host(classPath, method, arg, found);
            },
            !options_.headless);
}

int Host::setUpDisplay() {
    eng::Director& d = eng::Director::get();
    if (options_.headless) {
        // A provisional size, there so that the director has a view while the game launches; run()
        // replaces it with the size the game chose.
        d.setViewSize(kDesign);
        d.setRenderer(nullptr);
        return kExitOk;
    }
    std::string error;
    window_ = Window::open(kDesign, error);
    // Tried only when the window opened, so error still holds the window's message if that was
    // what failed. The two failures also end in different exit codes.
    if (window_) renderer_ = eng::SdlRenderer::forWindow(window_->sdl(), error);
    if (!window_) {
        eng::logError("%s", error.c_str());
        return kExitUsage;
    }
    if (!renderer_) {
        eng::logError("%s", error.c_str());
        return kExitFailure;
    }
    // Timed, a frame's drawing is its own work, not a wait for the display: the frames are
    // paced to the frame interval all the same.
    if (frameTimes_) SDL_RenderSetVSync(renderer_->sdl(), 0);
    useRenderer();
    // Gives the director the real output size before the application launches, not just at the
    // first turn of the loop.
    viewChanged();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_->sdl(), &info);
    eng::log("window open, drawn by SDL's %s renderer", info.name ? info.name : "unknown");
    return kExitOk;
}

// Takes things down so that nothing is used after it is gone: observers first, so the reset is not
// traced as scene changes; the director before the renderer it draws with; the frame clock before
// the renderer it refers to; the renderer before its window; the trace after the parts whose
// callbacks write to it; the drivers before the recorder they feed; SDL last, once its objects are
// destroyed.
void Host::shutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    eng::Director& d = eng::Director::get();
    d.setSceneObserver({});
    d.setEndObserver({});
    // Finished while the director and the application are still whole; the object itself is freed
    // further down, after the script and the autoplay.
    if (recorder_) recorder_->finish();
    d.reset();
    d.setRenderer(nullptr);
    frameClock_.reset();
    frameTimes_.reset();
    app_.reset();
    if (game_.removeHostBridge) game_.removeHostBridge();
    eng::setAudio(nullptr);
    eng::settings().setWriteObserver({});
    eng::setSettings(nullptr);
    eng::files::setMissingObserver({});
    renderer_.reset();
    window_.reset();
    trace_.reset();
    autoplay_.reset();
    script_.reset();
    recorder_.reset();
    SDL_Quit();
}

// ---- running ----

int Host::run() {
    if (int rc = setUp()) return rc;
    if (game_.makeApplication) app_ = game_.makeApplication();
    // No application and a launch that reports false are treated alike: both end the run before
    // its first frame.
    if (!app_ || !app_->applicationDidFinishLaunching()) {
        eng::logError("the game did not start");
        return kExitFailure;
    }
    // The game sets its design size at launch; headless, the view is that size exactly.
    if (options_.headless) eng::Director::get().setViewSize(eng::Director::get().getWinSize());
    if (int rc = setUpHeadlessDrawing()) return rc;
    // Whichever loop ran, its exit code passes through finishGallery(), which can turn a success
    // into a failure.
    return finishGallery(options_.headless ? runHeadless() : runWindow());
}

// What the script says before a frame: nullopt to run the frame, else the exit code.
std::optional<int> Host::scriptStep(bool block) {
    if (!script_) return std::nullopt;
    // block is true from runHeadless() and false from runWindow(), whose loop has to keep pumping
    // window events while a script has nothing to say.
    switch (script_->beforeFrame(block)) {
        case ScriptRunner::Step::Frame:
            return std::nullopt;
        case ScriptRunner::Step::Quit:
            return kExitOk;
        case ScriptRunner::Step::Finished:
            if (options_.headless) return kExitOk;
            script_.reset();  // in a window the player goes on
            return std::nullopt;
        case ScriptRunner::Step::Error:
            eng::logError("%s", script_->error().c_str());
            return script_->exitCode();
    }
    return std::nullopt;
}

// What the autoplay does before a frame: nullopt to run the frame, else the exit code.
std::optional<int> Host::driverStep() {
    if (monkey_) {
        // A monkey that gets through its events without a fault ends the run as a success; a fault
        // shows up in monkeyBroke_ after a frame instead.
        if (monkey_->finished()) return kExitOk;
        monkey_->beforeFrame(input());
    }
    if (!autoplay_) return std::nullopt;
    autoplay_->beforeFrame(input());
    // Headless the autoplay is a test: a screen it cannot leave fails the run.
    if (options_.headless && !autoplay_->stuck().empty()) return kExitFailure;
    return std::nullopt;
}

bool Host::runFrame(float dt) {
    // The recorder was opened with this host as its target. Delivery has one fixed place in the
    // cycle, ahead of the director's frame, which ties recorded input to frames.
    if (recorder_) recorder_->deliver();
    eng::Director& d = eng::Director::get();
    // Read before mainLoop(), so the line written afterwards carries the number the frame started
    // with.
    unsigned long frame = d.getFrameCount();
    if (frameClock_) frameClock_->take();  // a redraw while stopped is no frame's
    auto start = std::chrono::steady_clock::now();
    bool ran = d.mainLoop(dt);
    if (ran && frameTimes_)
        writeFrameTimes(
            frame, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Asked after every call, also when the director was stopped. An empty string means nothing is
    // broken; both loops test it right after runFrame() and end with a failure otherwise.
    if (monkey_) monkeyBroke_ = monkey_->afterFrame();
    if (!monkeyBroke_.empty()) eng::logError("%s", monkeyBroke_.c_str());
    return ran;
}

// The frame's screen is the one it drew: during a fade, the screen the fade leads to.
void Host::writeFrameTimes(unsigned long frame, double frameSeconds) {
    // Update time is what is left of the whole frame once drawing is taken off: 12 ms in all with
    // 5 ms of drawing is written as 7 and 5. With no frame clock, as in a headless run without
    // drawing, the drawing counts as 0 and the whole frame as update.
    FrameClock::Drawn drawn = frameClock_ ? frameClock_->take() : FrameClock::Drawn{};
    frameTimes_->frame(frame, screenName(sceneOnScreen()), frameSeconds - drawn.seconds, drawn);
}

std::optional<int> Host::galleryStep() {
    if (!gallery_) return std::nullopt;
    // Only the screen the autoplay is playing: not a fade, not one that came up this frame.
    eng::Scene* running = eng::Director::get().getRunningScene();
    // The autoplay notes its screen before the frame runs, so a name that differs from the running
    // scene's means the scene changed during this frame; its pictures wait for a later one.
    if (!running || running->isTransition() || screenName(running) != autoplay_->screen())
        return std::nullopt;
    // Time on a screen is counted in frames, not read from a clock, so a slow machine does not
    // shift the frame at which a picture falls due.
    double seconds = double(autoplay_->framesOnScreen()) / autoplay::kSecond;
    for (std::string_view file : gallery_->due(autoplay_->screen(), autoplay_->patient(),
                                               autoplay_->screensEntered(), seconds)) {
        std::string path = (std::filesystem::path(options_.gallery) / file).string();
        // shot() returns an empty string on success and the error text otherwise; the first
        // picture that fails ends the run.
        if (std::string error = shot(path); !error.empty()) {
            eng::logError("%s", error.c_str());
            return kExitFailure;
        }
    }
    // Without this check a gallery whose remaining pictures cannot come due would keep the
    // autoplay going; it fails instead and names them.
    if (gallery_->overdue(autoplay_->chainsPlayed())) {
        std::string files;
        for (std::string_view file : gallery_->missing()) files.append(" ").append(file);
        eng::logError("the autoplay played every chain and these pictures never came due:%s",
                      files.c_str());
        return kExitFailure;
    }
    if (!gallery_->done()) return std::nullopt;
    std::fprintf(stderr, "plumbrix: %d pictures written to %s\n", gallery_->taken(),
                 options_.gallery.c_str());
    return kExitOk;
}

// A run that ends before every picture is taken has not made the gallery.
int Host::finishGallery(int rc) const {
    // A failure code passes through untouched. What gets changed is a success that came early,
    // such as a closed window, a script's quit or the time limit.
    if (rc != kExitOk || !gallery_ || gallery_->done()) return rc;
    std::string files;
    for (std::string_view file : gallery_->missing()) files.append(" ").append(file);
    eng::logError("the run ended before these pictures were due:%s", files.c_str());
    return kExitFailure;
}

bool Host::timeIsUp() const {
    // The small allowance absorbs rounding in the summed frame times: with a limit of 1 second, a
    // total of 0.9999995 already counts as reached. A limit of 0 ends the run before its first
    // frame, and no limit means this is false.
    return options_.seconds && eng::Director::get().getTotalTime() >= *options_.seconds - 1e-6;
}

// Frames follow one another without pacing, so game time runs as fast as the machine allows while
// each step stays at 1/60 second.
int Host::runHeadless() {
    eng::Director& d = eng::Director::get();
    for (;;) {
        if (std::optional<int> rc = scriptStep(true)) return *rc;
        if (std::optional<int> rc = driverStep()) return *rc;
        if (timeIsUp()) return kExitOk;
        runFrame(float(kFrameSeconds));
        // Tested before the gallery and the director's end, so a broken invariant is not hidden by
        // a success on the same frame.
        if (!monkeyBroke_.empty()) return kExitFailure;
        if (std::optional<int> rc = galleryStep()) return *rc;
        if (d.hasEnded()) return kExitOk;
    }
}

int Host::runWindow() {
    eng::Director& d = eng::Director::get();
    const double frequency = double(SDL_GetPerformanceFrequency());
    uint64_t last = SDL_GetPerformanceCounter();
    for (;;) {
        uint64_t start = SDL_GetPerformanceCounter();
        // False ends the run as a success. Pumping comes first, so input and size changes from the
        // window are dealt with before the drivers and the frame.
        if (!window_->pump(*this)) return kExitOk;
        viewChanged();
        if (std::optional<int> rc = scriptStep(false)) return *rc;
        if (std::optional<int> rc = driverStep()) return *rc;
        if (timeIsUp()) return kExitOk;
        // Measured from the start of one turn to the start of the next, so drawing, pacing and
        // waiting are included. After a 0.4 second stall an undriven run steps by 0.1; a driven
        // one steps by 1/60 whatever the clock says.
        double measured = double(start - last) / frequency;
        last = start;
        // A script's waits count frames, so a scripted run steps like a headless one; the
        // autoplay and a recording do too, so what is recorded replays frame for frame.
        double dt = driven() ? kFrameSeconds : std::clamp(measured, 0.0, kMaxFrameSeconds);
        // While the director is stopped no frame is drawn, so an uncovered window is repainted by
        // hand. The wait of up to 16 ms keeps the loop from spinning yet leaves it quick to notice
        // events.
        if (!runFrame(float(dt))) {
            if (window_->exposed()) d.drawScene();
            window_->waitForEvent(int(kFrameSeconds * 1000));
        }
        if (!monkeyBroke_.empty()) return kExitFailure;
        if (std::optional<int> rc = galleryStep()) return *rc;
        if (d.hasEnded()) return kExitOk;
        pace(start);
    }
}

// Without a working vsync (a virtual display) frames would spin: keep to the frame interval.
void Host::pace(uint64_t frameStart) const {
    double period = eng::Director::get().getAnimationInterval();
    double spent =
        double(SDL_GetPerformanceCounter() - frameStart) / double(SDL_GetPerformanceFrequency());
    // Sleeps off the rest of the period, in whole milliseconds rounded down. With a period of 16.7
    // ms, a frame that took 5 ms sleeps 11, and one that took 15 ms does not sleep, as less than 2
    // ms is left and a delay could overshoot.
    if (spent < period - 0.002) SDL_Delay(uint32_t((period - spent) * 1000));
}

// ---- input and lifecycle ----

void Host::touch(FingerPhase phase, eng::Vec2 designPoint) {
    eng::Vec2 view = eng::Director::get().convertToView(designPoint);
    deliverPointer(phase, view);
}

void Host::pointer(FingerPhase phase, eng::Vec2 viewPixels) {
    // Recorded in design points, the numbers a script speaks.
    if (recorder_) return recorder_->touch(phase, eng::Director::get().convertToGL(viewPixels));
    deliverPointer(phase, viewPixels);
}

void Host::deliverPointer(FingerPhase phase, eng::Vec2 viewPixels) {
    eng::Director& d = eng::Director::get();
    eng::Touch t;
    // The id is the same for every event: the host reports a single finger.
    t.id = 0;
    t.view = viewPixels;
    // A new touch has no earlier position, so it starts with no movement instead of a jump from
    // where the last one ended. Down at (100, 200) then move to (110, 200) gives previous
    // positions (100, 200) both times.
    t.previousView = phase == FingerPhase::Down ? viewPixels : lastView_;
    lastView_ = viewPixels;
    eng::Vec2 at = d.convertToGL(viewPixels);
    // Indexed by the phase's value, so the order must match FingerPhase. The branches below treat
    // anything but down and move as the end of a touch.
    static constexpr const char* kNames[] = {"down", "move", "up"};
    eng::log("touch %s at %.1f %.1f", kNames[int(phase)], double(at.x), double(at.y));
    eng::Touches touches{t};
    if (phase == FingerPhase::Down)
        d.touchesBegan(touches);
    else if (phase == FingerPhase::Move)
        d.touchesMoved(touches);
    else
        d.touchesEnded(touches);
}

void Host::enterBackground() {
    // The flag makes the two notifications alternate, whether they come from the window or a
    // driver: a repeat is dropped, and so is one that arrives before there is an application.
    if (inBackground_ || !app_) return;
    inBackground_ = true;
    eng::log("entered background");
    app_->applicationDidEnterBackground();
}

void Host::enterForeground() {
    if (!inBackground_ || !app_) return;
    inBackground_ = false;
    eng::log("will enter foreground");
    app_->applicationWillEnterForeground();
}

// Checked every frame too: not every change of size comes as an event (full screen without
// a window manager).
void Host::viewChanged() {
    if (!renderer_ || !window_) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_->sdl(), &w, &h);
    // Set on every call, before the early return, because the first call comes before the game has
    // launched and chosen its design size.
    renderer_->setDesignSize(eng::Director::get().getWinSize());
    eng::Size view{float(w), float(h)};
    if (view == eng::Director::get().getViewSize() && viewKnown_) return;
    viewKnown_ = true;
    eng::Director::get().setViewSize(view);
    eng::log("view %d x %d pixels", w, h);
}

// ---- looking at the game ----

std::optional<eng::Vec2> Host::findImage(const std::string& image, int index) {
    eng::Scene* scene = sceneOnScreen();
    if (!scene) return std::nullopt;
    return findImageCentre(*scene, image, index);
}

// Draws the current scene once more and saves it; returns an empty string on success. A headless
// run without drawing gets its offscreen renderer here on first use, and later shots reuse it.
std::string Host::shot(const std::string& file) {
    eng::Director& d = eng::Director::get();
    eng::Size design = d.getWinSize();
    std::string error;
    if (!renderer_)
        renderer_ = eng::SdlRenderer::offscreen(int(design.width), int(design.height), error);
    if (!renderer_) return error;
    renderer_->setDesignSize(design);
    // May be the frame clock or null. Drawing straight to renderer_ keeps the picture out of the
    // frame's measured drawing, and putting the old one back leaves an undrawn headless run
    // undrawn.
    eng::Renderer* previous = d.getRenderer();
    d.setRenderer(renderer_.get());
    // SDL does not promise the back buffer's contents after a present, so the picture is drawn
    // with presenting held and saved before anything else is drawn.
    renderer_->holdPresent(true);
    d.drawScene();
    renderer_->holdPresent(false);
    d.setRenderer(previous);
    std::string written = renderer_->savePng(file);
    if (written.empty()) eng::log("shot written to %s", file.c_str());
    return written;
}

std::string Host::dump(const std::string& file) {
    std::string written = writeFileWhole(file, dumpScene(sceneOnScreen()));
    if (written.empty()) eng::log("dump written to %s", file.c_str());
    return written;
}

// A failed picture asked for by the player is just logged; in the gallery the same failure ends
// the run.
void Host::screenshotAsked() {
    std::string file = screenshotName(eng::Director::get().getFrameCount());
    std::string error = shot(file);
    if (error.empty())
        std::fprintf(stderr, "plumbrix: screenshot written to %s\n", file.c_str());
    else
        eng::logError("%s", error.c_str());
}

}  // namespace

int runProgram(const Options& options, const GameHooks& game) {
    // Being a local object, the host is torn down on every return from run(), a failed setup
    // included.
    Host host(options, game);
    return host.run();
}

}  // namespace desktop
