#pragma once
// The headless game for tests: the real application object launched with a recording audio
// backend, a recording host bridge, a temporary settings folder and a fixed seed. Input goes
// through the director as a host would send it (delivered at the start of the next frame),
// and time runs in whole frames of 1/60 s, so a test is repeatable from its seed.
//
//   Harness h;                 // launched: consent screen running
//   h.advance(0.7f);
//   h.tap(h.centreOf(agreeButton));
//   ASSERT_NE(h.screen<MainMenuScene>(), nullptr);
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/HostBridge.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/base/Geometry.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

namespace eng {
class Node;
class Settings;
}  // namespace eng

namespace plumbrix::test {

inline constexpr float kFrame = 1.0f / 60;

struct HarnessOptions {
    uint64_t seed = 1;
    /// Run applicationDidFinishLaunching in the constructor (off: call launch() yourself,
    /// or build scenes by hand for a screen tested on its own).
    bool launch = true;
    /// Settings folder to use; empty: a new temporary folder, removed at the end.
    std::string settingsFolder{};
};

class Harness {
public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // ---- the application ----
    /// The host's launch call.
    void launch();
    /// Ends this run as if the process ended and starts the next one with the same settings
    /// folder: scenes, actions, chain-wide statics, the patient figure, the recordings and
    /// the settings store start fresh (the store reloads its file). Launches again unless
    /// `andLaunch` is false.
    void relaunch(bool andLaunch = true);
    /// Runs `scene` as the first scene (screens tested on their own).
    void run(eng::Scene* scene);
    void background();
    void foreground();
    eng::Application& app() { return *app_; }

    // ---- time ----
    /// Runs n frames of 1/60 s (a frame does nothing while the app is in the background).
    void step(int frames = 1);
    /// Whole frames: round(seconds * 60).
    void advance(float seconds);
    /// Game time so far, in frames, counting frames run in the background too.
    long frames() const { return frames_; }
    /// Runs frames until `done` holds, checking before each; false when `seconds` (whole
    /// frames, as advance counts them) pass first.
    template <class F>
    bool until(F done, float seconds) {
        const long frames = std::lround(seconds * 60);
        for (long i = 0; i < frames; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }

    // ---- input, in design points (origin bottom-left, y up) ----
    void touchDown(eng::Vec2 at);
    void touchMove(eng::Vec2 at);
    void touchUp(eng::Vec2 at);
    /// Down, one frame, up, one frame.
    void tap(eng::Vec2 at);
    /// Down, `moves` evenly spaced moves (a frame each), up; each phase followed by a frame.
    void drag(eng::Vec2 from, eng::Vec2 to, int moves = 10);
    /// Queues the back key and runs one frame.
    void back();
    /// Centre of a node's box in scene coordinates (its content rectangle through its world
    /// transform).
    static eng::Vec2 centreOf(const eng::Node& node);

    // ---- what the game did ----
    eng::RecordingAudio& audio() { return *audio_; }
    const std::vector<HostCall>& hostCalls() const { return hostCalls_; }
    /// Arguments of every call of `method`, in order.
    std::vector<std::string> hostArgs(std::string_view method) const;
    /// Error lines written so far (eng::logError), without the prefix.
    const std::vector<std::string>& errors() const { return errors_; }
    /// Assets the game asked for that are missing from the pack.
    const std::vector<std::string>& missingAssets() const { return missing_; }
    /// Screen class of every scene that became the running one, in order ("TransitionFade"
    /// for a fade's own scene).
    const std::vector<std::string>& sceneChanges() const { return sceneChanges_; }
    /// For each entry of sceneChanges(), how many audio events had been recorded when it came
    /// (what the leaving screen did on its way out is counted in).
    const std::vector<std::size_t>& audioAtSceneChanges() const { return audioAtSceneChanges_; }
    bool ended() const { return eng::Director::get().hasEnded(); }
    /// Scene changes and host calls merged in order, each with the number of frames run
    /// before it (launch-time events and those of the first frame read 0):
    /// "scene SelectionScene", "host showChartBoostInterstital main".
    struct Event {
        long frame;
        std::string what;
        bool operator==(const Event&) const = default;
    };
    const std::vector<Event>& timeline() const { return timeline_; }

    // ---- what is on screen ----
    eng::Scene* scene() const { return eng::Director::get().getRunningScene(); }
    /// The running scene's first child as T, or nullptr (also during a transition).
    template <class T>
    T* screen() const {
        eng::Scene* s = scene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(s->getChildren().front());
    }
    /// The `index`-th (from 1) node under the running scene that shows `image` (an image
    /// path or frame name), searched parent before children, children in the order they were
    /// added; nullptr when there is none. A menu item is found before its own picture.
    eng::Node* find(std::string_view image, int index = 1) const;
    /// Class name of the running scene's first child; "" without one.
    std::string screenName() const;

    const std::string& settingsFolder() const { return settingsFolder_; }
    std::string settingsFile() const;
    eng::Settings& settings();

private:
    void install();
    void teardown();
    void queueTouch(void (eng::Director::*phase)(const eng::Touches&), eng::Vec2 at);

    HarnessOptions options_;
    std::string settingsFolder_;
    bool ownsFolder_ = false;
    std::unique_ptr<eng::Application> app_;
    eng::RecordingAudio* audio_ = nullptr;  // owned by eng::audio()
    eng::NullRenderer renderer_;
    std::vector<HostCall> hostCalls_;
    std::vector<std::string> errors_, missing_, sceneChanges_;
    std::vector<std::size_t> audioAtSceneChanges_;
    std::vector<Event> timeline_;
    eng::Vec2 lastTouchView_;
    long frames_ = 0;
};

}  // namespace plumbrix::test
