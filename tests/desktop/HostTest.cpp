// The host loop in-process, around a small probe application, so every trace event, input
// path and exit code is seen without depending on the game's screens.
#include "platform/desktop/Host.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/settings/Settings.h"
#include "tests/desktop/JsonParse.h"
#include "tests/desktop/Process.h"

namespace probe {

// The log that the probe's layers and application write and the tests compare as a whole, so the
// order of the entries matters.
std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}
// Goes up once for each frame in which FrontLayer is updated, which lets a test turn game time
// into a count: 0.1 s is 6 updates.
int updates = 0;
// Filled and emptied by the hooks in probeHooks; the application calls it only while it is set.
desktop::HostCallObserver hostObserver;

std::string at(const eng::Touches& t) {
    eng::Vec2 p = t.at(0).getLocation();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f %.1f", double(p.x), double(p.y));
    return buf;
}

// The layer goes inside a plain scene, yet the trace is expected to name the screen after the
// layer's class, such as "FrontLayer".
template <class L>
eng::Scene* sceneWith() {
    eng::Scene* s = eng::Scene::create();
    auto* layer = eng::makeAutoreleased<L>();
    layer->init();
    s->addChild(layer);
    return s;
}

class BackLayer : public eng::Layer {
public:
    bool init() override {
        // The back key is enabled only if the base class's init succeeded.
        setBackKeyEnabled(Layer::init());
        return true;
    }
    void onBackKey() override { eng::Director::get().popScene(); }
};

// The probe's first screen: a button image, touches logged, the back key pushes a screen,
// a tap at the top right fades to another, one at the top left ends the game.
class FrontLayer : public eng::Layer {
public:
    bool init() override {
        if (!Layer::init()) return false;
        eng::Sprite* button = eng::Sprite::create("probe/button.png");  // not in the pack
        button->setPosition(500, 300);
        addChild(button);
        addChild(eng::Sprite::create("probe/button.png"));  // reported once all the same
        setTouchEnabled(true);
        setBackKeyEnabled(true);
        scheduleUpdate();
        return true;
    }
    void update(float) override { ++updates; }
    void onTouchesBegan(const eng::Touches& t) override { events().push_back("began " + at(t)); }
    void onTouchesMoved(const eng::Touches& t) override { events().push_back("moved " + at(t)); }
    void onTouchesEnded(const eng::Touches& t) override {
        events().push_back("ended " + at(t));
        eng::Vec2 p = t[0].getLocation();
        // Lower touches are only logged, so a tap on the button at y = 300 leaves the screen
        // alone. At y = 900 or more, x decides: below 100 the game ends, otherwise the fade
        // starts.
        if (p.y < 900) return;
        eng::Director& d = eng::Director::get();
        if (p.x < 100)
            d.end();
        else
            d.replaceScene(eng::TransitionFade::create(0.1f, sceneWith<BackLayer>()));
    }
    void onBackKey() override { eng::Director::get().pushScene(sceneWith<BackLayer>()); }
};

class App : public eng::Application {
public:
    // The order of these calls is the order of events that TraceShowsEveryKindOfEvent expects:
    // music, effect, setting, host call, scene. Moving one of them breaks that test.
    bool applicationDidFinishLaunching() override {
        eng::audio().playMusic("sounds/probe music.wav", true);
        eng::audio().playEffect("sounds/probe.wav");
        eng::settings().setBool("Probe", true);
        // The quotes inside the argument make the trace escape them; the test reads them back
        // unchanged.
        if (hostObserver) hostObserver("probe/Host", "ping", "\"quoted\"", true);
        eng::Director::get().runWithScene(sceneWith<FrontLayer>());
        return true;
    }
    void applicationDidEnterBackground() override {
        events().push_back("background");
        // Stopping the animation here is what the application contributes to the freeze that the
        // background test counts by updates.
        eng::Director::get().stopAnimation();
    }
    void applicationWillEnterForeground() override {
        events().push_back("foreground");
        eng::Director::get().startAnimation();
    }
};

}  // namespace probe

namespace desktop {
namespace {

using test::Json;

// Three callables for the host: make the application, install the host call observer, and remove
// it again. The observer's second parameter is not used by the probe.
desktop::GameHooks probeHooks() {
    return {[] { return std::make_unique<probe::App>(); },
            [](HostCallObserver o, bool) { probe::hostObserver = std::move(o); },
            [] { probe::hostObserver = nullptr; }};
}

// Runs the host on a temporary directory that serves as asset pack and also holds the settings,
// script and trace. A test builds Options, calls run, then reads the results back from the files
// and from the captured log lines. GoogleTest makes a new fixture for each test, so no files carry
// over.
class HostTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::vector<std::string> errors;

    void SetUp() override {
        eng::setLogSink([this](std::string_view line) { errors.emplace_back(line); });
    }
    // The sink captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { eng::setLogSink(nullptr); }

    // An empty list leaves the script unset, so the run needs another end, such as seconds. Each
    // call with lines overwrites the same script.txt, so run one set of options before building
    // the next.
    Options options(const std::vector<std::string>& script) {
        Options o;
        o.headless = true;
        o.assets = dir.path();
        o.settings = dir.file("settings");
        o.seed = 7;
        o.trace = dir.file("trace.jsonl");
        if (!script.empty()) {
            std::string text;
            for (const std::string& line : script) text += line + "\n";
            test::writeFile(dir.file("script.txt"), text);
            o.script = dir.file("script.txt");
        }
        return o;
    }
    int run(const Options& o) { return runProgram(o, probeHooks()); }
    // A line that is not valid JSON fails the test but is skipped, so the remaining lines are
    // still checked.
    std::vector<Json> trace() {
        std::vector<Json> lines;
        for (const std::string& line : test::splitLines(test::readFile(dir.file("trace.jsonl")))) {
            std::string error;
            std::optional<Json> j = test::parseJson(line, &error);
            EXPECT_TRUE(j) << line << ": " << error;
            if (j) lines.push_back(*j);
        }
        return lines;
    }
    std::vector<std::string> scenes() {
        std::vector<std::string> names;
        for (const Json& j : trace())
            if (j["ev"].string == "scene") names.push_back(j["name"].string);
        return names;
    }
    bool anyError(std::string_view part) const {
        for (const std::string& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(HostTest, TraceShowsEveryKindOfEvent) {
    ASSERT_EQ(run(options({"wait 0.1"})), kExitOk);
    std::vector<Json> lines, missing;
    // Missing assets are set apart because their number depends on whether a sound device is open;
    // the other events have a fixed order.
    for (const Json& j : trace()) (j["ev"].string == "missing" ? missing : lines).push_back(j);
    // Each entry is the event, a space and its op. Events without an op keep the trailing space,
    // as in "scene ".
    std::vector<std::string> kinds;
    for (const Json& j : lines) kinds.push_back(j["ev"].string + " " + j["op"].string);
    EXPECT_EQ(kinds, (std::vector<std::string>{"music play", "effect play", "setting ", "host ",
                                               "scene "}));
    EXPECT_EQ(lines[0]["file"].string, "sounds/probe music.wav");
    EXPECT_TRUE(lines[0]["loop"].boolean);
    EXPECT_EQ(lines[2]["key"].string, "Probe");
    EXPECT_EQ(lines[3]["class"].string, "probe/Host");
    EXPECT_EQ(lines[3]["arg"].string, "\"quoted\"");
    EXPECT_EQ(lines[4]["name"].string, "FrontLayer");
    EXPECT_EQ(lines[4]["f"].number, 0);
    // A new Settings object reads the file again, which shows that the value reached the disk.
    EXPECT_TRUE(eng::Settings(dir.file("settings")).getBool("Probe"));
    // The pack is empty: the button is reported once, and so are the sounds where a sound
    // device is open (SDL_AUDIODRIVER set) to load them.
    std::vector<std::string> files;
    for (const Json& j : missing) files.push_back(j["file"].string);
    EXPECT_EQ(std::count(files.begin(), files.end(), "probe/button.png"), 1);
    for (const std::string& f : files) EXPECT_EQ(std::count(files.begin(), files.end(), f), 1) << f;
}

TEST_F(HostTest, ScenesAfterPushPopAndAFadeNameTheScreenNotTheTransition) {
    // The first back pushes BackLayer and the second, handled by BackLayer, pops it. The tap at
    // (630, 950) is in the top right, so it fades to a new BackLayer: four scene events and none
    // for the transition.
    ASSERT_EQ(run(options({"back", "wait 0.05", "back", "tap 630 950", "wait 0.5"})), kExitOk);
    EXPECT_EQ(scenes(),
              (std::vector<std::string>{"FrontLayer", "BackLayer", "FrontLayer", "BackLayer"}));
    std::vector<Json> lines = trace();
    // This is the scene event of the screen that the fade leads to. The tolerance below is just
    // over 0.0005, the most that rounding to three decimals can shift the time.
    const Json& last = lines.back();
    // t is the frame's game time: f frames of 1/60 s, to three decimals.
    EXPECT_NEAR(last["t"].number, last["f"].number / 60.0, 0.0006);
    EXPECT_GE(last["f"].number, 6 + 6);  // the fade takes its 0.1 s
}

TEST_F(HostTest, TouchesArriveInDesignPointsAtImageCentres) {
    // Two nodes show the button picture and the tap takes the first, at (500, 300). The drag's
    // 0.034 s is about two frames at 60 a second, hence two moves: halfway at (20, 30), then the
    // end. A lone move arrives without a began.
    ASSERT_EQ(run(options({"tap @probe/button.png", "drag 10 20 30 40 0.034", "move 1 2"})),
              kExitOk);
    EXPECT_EQ(probe::events(),
              (std::vector<std::string>{"began 500.0 300.0", "ended 500.0 300.0", "began 10.0 20.0",
                                        "moved 20.0 30.0", "moved 30.0 40.0", "ended 30.0 40.0",
                                        "moved 1.0 2.0"}));
}

TEST_F(HostTest, BackgroundFreezesFramesUntilForeground) {
    // The doubled commands must reach the application once each. The wait of 1 s in the background
    // would add 60 updates if frames still ran.
    ASSERT_EQ(run(options({"wait 0.1", "background", "background", "wait 1", "foreground",
                           "foreground", "wait 0.1"})),
              kExitOk);
    EXPECT_EQ(probe::events(), (std::vector<std::string>{"background", "foreground"}));
    EXPECT_EQ(probe::updates, 12);  // 6 + 6 frames: none while in the background
}

TEST_F(HostTest, SecondsStopTheRunInGameTime) {
    Options o = options({});
    // There is no script here, so the time limit alone ends the run: 0.5 s x 60 = 30 updates.
    o.seconds = 0.5;
    ASSERT_EQ(run(o), kExitOk);
    EXPECT_EQ(probe::updates, 30);

    // With both a script and a limit the shorter one wins: 0.25 s x 60 = 15 updates, not the 600
    // of the wait.
    Options both = options({"wait 10"});
    both.seconds = 0.25;
    // Without this the 30 updates of the first run would be added to the 15.
    probe::updates = 0;
    ASSERT_EQ(run(both), kExitOk);
    EXPECT_EQ(probe::updates, 15);
}

TEST_F(HostTest, TheGameEndingItselfEndsTheRun) {
    // The point (5, 955) is in the top left corner, where FrontLayer calls Director::end.
    ASSERT_EQ(run(options({"tap 5 955", "wait 1", "shot late.png"})), kExitOk);
    EXPECT_EQ(trace().back()["ev"].string, "end");
    EXPECT_FALSE(std::filesystem::exists(dir.file("late.png")));
}

TEST_F(HostTest, ScriptErrorsNameFileAndLine) {
    Options o = options({"wait 0", "tap @nothing.png#2"});
    EXPECT_EQ(run(o), kExitUsage);
    EXPECT_TRUE(anyError(o.script + ":2: no visible node shows 'nothing.png' (#2)"));

    Options bad = options({"wait 0", "wave 1"});
    probe::events().clear();
    EXPECT_EQ(run(bad), kExitUsage);
    EXPECT_TRUE(anyError(bad.script + ":2: unknown command 'wave'"));
    // The run before wrote its events to this same path, so an empty file also shows that nothing
    // of them is left.
    EXPECT_TRUE(test::readFile(dir.file("trace.jsonl")).empty());  // checked before the launch

    Options noFile = options({});
    noFile.script = dir.file("absent.txt");
    EXPECT_EQ(run(noFile), kExitUsage);

    // The script is well formed and the file system refuses the shot, so the exit code is
    // kExitFailure, though the message still names the script line.
    Options unwritable = options({"shot " + dir.file("no/such/dir/a.png")});
    EXPECT_EQ(run(unwritable), kExitFailure);
    EXPECT_TRUE(anyError(unwritable.script + ":1: cannot write"));
}

// A trace or recording that cannot be written is the file system's fault, not a usage or
// script error: 1, as for a shot.
TEST_F(HostTest, AnUnwritableTraceOrRecordingExitsOne) {
    Options noTrace = options({"quit"});
    noTrace.trace = dir.file("no/such/dir/trace");
    EXPECT_EQ(run(noTrace), kExitFailure);
    EXPECT_TRUE(anyError("cannot write the trace '" + noTrace.trace + "'"));

    Options noRecord = options({"quit"});
    noRecord.record = dir.file("no/such/dir/session.txt");
    EXPECT_EQ(run(noRecord), kExitFailure);
    EXPECT_TRUE(anyError("cannot write the recording '" + noRecord.record + "'"));
}

TEST_F(HostTest, ShotAndDumpShowTheRunningScreen) {
    // The space in the name is deliberate: the script has to put the path in quotes to keep it one
    // argument.
    std::string png = dir.file("shot one.png"), json = dir.file("tree.json");
    ASSERT_EQ(run(options({"wait 0.1", "shot \"" + png + "\"", "dump " + json})), kExitOk);
    SDL_Surface* shot = IMG_Load(png.c_str());
    ASSERT_TRUE(shot) << IMG_GetError();
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(shot->h, 960);
    // The stand-in for the missing button is drawn where the button is.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    // Reads one pixel with the alpha masked off. The pitch is in bytes, so it is divided by 4 to
    // step in 32-bit pixels.
    auto pixel = [&](int x, int y) {
        return static_cast<uint32_t*>(rgb->pixels)[y * rgb->pitch / 4 + x] & 0xffffff;
    };
    int lit = 0;
    for (int dy = -20; dy <= 20; dy += 4)
        for (int dx = -20; dx <= 20; dx += 4) lit += pixel(500 + dx, 660 + dy) != 0;
    EXPECT_GT(lit, 20);
    // A point away from both sprites stays black, so the lit samples do not come from a filled
    // background.
    EXPECT_EQ(pixel(100, 100), 0u);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(shot);

    std::optional<Json> tree = test::parseJson(test::readFile(json));
    ASSERT_TRUE(tree);
    EXPECT_EQ((*tree)["screen"].string, "FrontLayer");
    // The button is the first child FrontLayer adds, so it comes first in the dump as well.
    EXPECT_EQ((*tree)["nodes"][0]["children"][0]["image"].string, "probe/button.png");
}

}  // namespace
}  // namespace desktop
