#include "tests/game/Harness.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/Chain.h"
#include "chain/AppDelegate.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/Node.h"
#include "engine/settings/Settings.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/cure/CureScene.h"

#ifndef PLUMBRIX_TEST_ASSETS
#error "PLUMBRIX_TEST_ASSETS must name the generated asset pack"
#endif

namespace plumbrix::test {

namespace {

std::string makeTempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "plumbrix-test-XXXXXX").string();
    // mkdtemp creates the folder and writes its unique name over the X's in place, so the pattern
    // is the real path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

constexpr std::string_view kErrorPrefix = "plumbrix: ";

std::string screenOf(const eng::Scene* s) {
    if (!s) return "";
    // Asked before the children, so a fade is recorded under its own name and not that of a node
    // it holds.
    if (s->isTransition()) return "TransitionFade";
    if (s->getChildren().empty()) return "";
    return eng::className(*s->getChildren().front());
}

}  // namespace

Harness::Harness(HarnessOptions options) : options_(std::move(options)) {
    settingsFolder_ = options_.settingsFolder;
    if (settingsFolder_.empty()) {
        settingsFolder_ = makeTempFolder();
        // Only a folder made here is removed at the end; one passed in stays, so a later harness
        // can read the same settings.
        ownsFolder_ = true;
    }
    eng::files::setAssetRoot(PLUMBRIX_TEST_ASSETS);
    install();
    if (options_.launch) launch();
}

Harness::~Harness() {
    teardown();
    // The sink and the observer capture this harness and must go before it does. They stay through
    // teardown(), which may still log.
    eng::setLogSink(nullptr);
    eng::files::setMissingObserver(nullptr);
    if (ownsFolder_) {
        std::error_code ignored;
        // The overload with an error code does not throw, which matters in a destructor.
        std::filesystem::remove_all(settingsFolder_, ignored);
    }
}

void Harness::install() {
    eng::setLogSink([this](std::string_view line) {
        // Only lines with the prefix count as errors: "plumbrix: no file" is kept as "no file",
        // other log lines are dropped.
        if (line.substr(0, kErrorPrefix.size()) == kErrorPrefix)
            errors_.emplace_back(line.substr(kErrorPrefix.size()));
    });
    eng::files::resetMissing();
    eng::files::setMissingObserver([this](std::string_view file) { missing_.emplace_back(file); });

    auto audio = std::make_unique<eng::RecordingAudio>();
    // Taken before the move, which leaves the unique_ptr empty; the engine owns the recorder from
    // then on.
    audio_ = audio.get();
    eng::setAudio(std::move(audio));
    eng::setSettings(std::make_unique<eng::Settings>(settingsFolder_));
    setHostBridge(std::make_unique<NullHostBridge>([this](const HostCall& call) {
        hostCalls_.push_back(call);
        timeline_.push_back({frames_, "host " + call.method + " " + call.arg});
    }));
    // Seeded on each install, so a relaunched run draws the same random sequence as the first.
    eng::Random::seed(options_.seed);

    eng::Director& director = eng::Director::get();
    director.setRenderer(&renderer_);
    director.setSceneObserver([this](eng::Scene* s) {
        // Must come first: the timeline entry below reads the name back from the end of this list.
        sceneChanges_.push_back(screenOf(s));
        audioAtSceneChanges_.push_back(audio_->events().size());
        timeline_.push_back({frames_, "scene " + sceneChanges_.back()});
    });
    app_ = createApplication();
}

void Harness::teardown() {
    eng::Director& director = eng::Director::get();
    // Removed before the reset, so that taking the scenes down is not recorded as a change of
    // scene.
    director.setSceneObserver(nullptr);
    director.setEndObserver(nullptr);
    director.reset();
    director.startAnimation();
    director.setRenderer(nullptr);
    // What a new process would start with.
    Character::destroyView();
    holdSceneName(nullptr);
    currentAccountTag = 0;
    SelectionScene::characterselected = 1;
    CureScene::currentscene = nullptr;
    CureScene::flaggermsScene = 0;
    // Drained after the scenes and statics have let go of their nodes, and while the application,
    // settings and audio still exist for destructors that run now.
    eng::ReleasePool::drain();
    app_.reset();
    setHostBridge(nullptr);
    eng::setSettings(nullptr);
    eng::setAudio(nullptr);
    audio_ = nullptr;
}

void Harness::launch() {
    app_->applicationDidFinishLaunching();
}

void Harness::relaunch(bool andLaunch) {
    teardown();
    // Cleared between the two steps, so whatever teardown() recorded is dropped and whatever
    // install() records is kept. frames_ is not reset: it counts on across runs.
    hostCalls_.clear();
    errors_.clear();
    missing_.clear();
    sceneChanges_.clear();
    audioAtSceneChanges_.clear();
    timeline_.clear();
    install();
    if (andLaunch) launch();
}

void Harness::run(eng::Scene* scene) {
    eng::Director::get().runWithScene(scene);
}

void Harness::background() {
    app_->applicationDidEnterBackground();
}
void Harness::foreground() {
    app_->applicationWillEnterForeground();
}

void Harness::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        eng::Director::get().mainLoop(kFrame);
        // Counted after the loop has run, so events of the very first frame carry 0.
        ++frames_;
    }
}

void Harness::advance(float seconds) {
    // Rounded because a product such as 0.7f * 60 may land just under 42, which a plain cast would
    // cut to 41.
    step(int(std::lround(seconds * 60)));
}

void Harness::queueTouch(void (eng::Director::*phase)(const eng::Touches&), eng::Vec2 at) {
    eng::Director& director = eng::Director::get();
    eng::Touch touch;
    touch.id = 0;
    touch.view = director.convertToView(at);
    // A new touch starts with no movement. Later phases take the point sent last: down at A, then
    // a move to B, reports A as the previous point.
    touch.previousView = phase == &eng::Director::touchesBegan ? touch.view : lastTouchView_;
    lastTouchView_ = touch.view;
    (director.*phase)({touch});
}

void Harness::touchDown(eng::Vec2 at) {
    queueTouch(&eng::Director::touchesBegan, at);
}
void Harness::touchMove(eng::Vec2 at) {
    queueTouch(&eng::Director::touchesMoved, at);
}
void Harness::touchUp(eng::Vec2 at) {
    queueTouch(&eng::Director::touchesEnded, at);
}

void Harness::tap(eng::Vec2 at) {
    touchDown(at);
    step();
    touchUp(at);
    step();
}

void Harness::drag(eng::Vec2 from, eng::Vec2 to, int moves) {
    touchDown(from);
    step();
    for (int i = 1; i <= moves; ++i) {
        // From x = 0 to 100 in 10 moves, the points are 10, 20 and so on up to 100, so the release
        // adds no movement. With no moves the loop, and its division, is skipped.
        touchMove(from + (to - from) * (float(i) / float(moves)));
        step();
    }
    touchUp(to);
    step();
}

void Harness::back() {
    eng::Director::get().backKey();
    step();
}

eng::Vec2 Harness::centreOf(const eng::Node& node) {
    const eng::Size size = node.getContentSize();
    return node.nodeToWorldTransform().apply(eng::Rect(0, 0, size.width, size.height)).center();
}

std::vector<std::string> Harness::hostArgs(std::string_view method) const {
    std::vector<std::string> args;
    for (const HostCall& call : hostCalls_) {
        if (call.method == method) args.push_back(call.arg);
    }
    return args;
}

namespace {
// The index is shared by the whole recursion and goes down only on a match. For index 2 the first
// match lowers it to 1 and the search goes on into that node's children; the next match reaches 0
// and is returned.
eng::Node* findIn(eng::Node* node, std::string_view image, int& index) {
    for (eng::Node* child : node->getChildren()) {
        if (child->imageName() == image && --index == 0) return child;
        if (eng::Node* found = findIn(child, image, index)) return found;
    }
    return nullptr;
}
}  // namespace

eng::Node* Harness::find(std::string_view image, int index) const {
    eng::Scene* s = scene();
    return s && index > 0 ? findIn(s, image, index) : nullptr;
}

std::string Harness::screenName() const {
    // Unlike the recorded names, this does not single out a transition: it looks at the first
    // child of whatever scene is running.
    eng::Scene* s = scene();
    if (!s || s->getChildren().empty()) return "";
    return eng::className(*s->getChildren().front());
}

std::string Harness::settingsFile() const {
    return eng::settings().filePath();
}

eng::Settings& Harness::settings() {
    return eng::settings();
}

}  // namespace plumbrix::test
