// The monkey's invariants on small engine scenes built to break them, the monkey itself on an
// engine scene, and the built program played by the monkey (short runs here, long ones under
// the "long" label).
#include "platform/desktop/Monkey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/desktop/Process.h"

namespace probe {

// Stands for the game's patient figure: the checker knows it by its class name alone.
class Character : public eng::Node {};
class WardLayer : public eng::Layer {};
class HallLayer : public eng::Layer {};

// A tap target the monkey can see.
class Button : public eng::Node {
public:
    std::string_view imageName() const override { return "button.png"; }
};

}  // namespace probe

namespace desktop {
namespace {

constexpr float kFrame = 1.0f / 60;

eng::Scene* sceneWith(eng::Layer* layer) {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(layer);
    return scene;
}

class MonkeyInvariantsTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer = eng::makeAutoreleased<probe::WardLayer>();
        eng::Director::get().runWithScene(sceneWith(layer));
        eng::Director::get().mainLoop(kFrame);
    }
    void TearDown() override { eng::Director::get().reset(); }
    eng::Scene* running() { return eng::Director::get().getRunningScene(); }
    std::vector<const eng::Node*> reachable(const LongLived& owners = {}) {
        return reachableNodes(running(), owners);
    }

    eng::Layer* layer = nullptr;
};

TEST_F(MonkeyInvariantsTest, OnePatientFigureAtMostAndTheOneTheGameHolds) {
    eng::RefPtr<probe::Character> held(eng::makeAutoreleased<probe::Character>());
    EXPECT_EQ(checkOneFigure(reachable(), {}), "");
    layer->addChild(held.get());
    EXPECT_EQ(checkOneFigure(reachable({held.get()}), {held.get()}), "");

    auto* second = eng::makeAutoreleased<probe::Character>();
    layer->addChild(second);
    EXPECT_NE(checkOneFigure(reachable({held.get()}), {held.get()}), "");

    // A stale figure on stage while the game holds a fresh one off stage.
    held->removeFromParent();
    EXPECT_NE(checkOneFigure(reachable({held.get()}), {held.get()}), "");
}

TEST_F(MonkeyInvariantsTest, AnActionOnANodeOutsideEverySceneIsCaught) {
    auto* onStage = eng::Node::create();
    layer->addChild(onStage);
    onStage->runAction(eng::DelayTime::create(10));
    EXPECT_EQ(checkActionsReachable(reachable()), "");

    eng::RefPtr<eng::Node> detached(eng::Node::create());
    detached->runAction(eng::DelayTime::create(10));
    EXPECT_NE(checkActionsReachable(reachable()), "");
    // Declared as long-lived (a scene held for later), it is accounted for.
    EXPECT_EQ(checkActionsReachable(reachable({nullptr, {detached.get()}})), "");
    detached->stopAllActions();
    EXPECT_EQ(checkActionsReachable(reachable()), "");
}

// A station waiting under a pushed scene keeps its actions: the director holds it.
TEST_F(MonkeyInvariantsTest, AScenePushedOverAnotherLeavesTheOneBelowReachable) {
    auto* waiting = eng::Node::create();
    layer->addChild(waiting);
    waiting->runAction(eng::DelayTime::create(10));
    eng::Director::get().pushScene(sceneWith(eng::makeAutoreleased<probe::HallLayer>()));
    eng::Director::get().mainLoop(kFrame);
    ASSERT_NE(running()->getChildren().front(), layer);
    EXPECT_EQ(checkActionsReachable(reachable()), "");
}

TEST_F(MonkeyInvariantsTest, ANodeCountOverTheCeilingFails) {
    MonkeyInvariants invariants({.nodeCeiling = 10});
    EXPECT_EQ(invariants.check(running(), {}), "");
    for (int k = 0; k < 10; ++k) layer->addChild(eng::Node::create());
    EXPECT_NE(invariants.check(running(), {}), "");
    EXPECT_GT(invariants.peakNodes(), 10u);
}

// Each visit of the ward leaves one more node alive off stage, as a screen that forgot to
// let go of something would.
TEST_F(MonkeyInvariantsTest, AScreenThatKeepsMoreOnEveryVisitFails) {
    MonkeyInvariants invariants({.risingVisits = 3, .settleFrames = 1});
    std::vector<eng::RefPtr<eng::Node>> kept;
    std::string broke;
    for (int visit = 0; visit < 8 && broke.empty(); ++visit) {
        eng::Layer* next = visit % 2
                               ? static_cast<eng::Layer*>(eng::makeAutoreleased<probe::WardLayer>())
                               : eng::makeAutoreleased<probe::HallLayer>();
        eng::Director::get().replaceScene(sceneWith(next));
        eng::Director::get().mainLoop(kFrame);
        if (visit % 2) kept.emplace_back(eng::Node::create());
        broke = invariants.check(running(), {});
    }
    EXPECT_NE(broke.find("keeps more engine objects on every visit"), std::string::npos) << broke;
}

// Each visit shows a picture not shown before: the texture cache grows, which is no leak.
TEST_F(MonkeyInvariantsTest, ASteadyScreenPasses) {
    MonkeyInvariants invariants({.risingVisits = 3, .settleFrames = 1});
    for (int visit = 0; visit < 8; ++visit) {
        eng::TextureCache::get().addGenerated("visit " + std::to_string(visit), [] {
            return eng::Texture::createFromPixels(1, 1, {0}, "dot");
        });
        eng::Layer* next = visit % 2
                               ? static_cast<eng::Layer*>(eng::makeAutoreleased<probe::WardLayer>())
                               : eng::makeAutoreleased<probe::HallLayer>();
        eng::Director::get().replaceScene(sceneWith(next));
        eng::Director::get().mainLoop(kFrame);
        ASSERT_EQ(invariants.check(running(), {}), "") << visit;
    }
}

TEST(MonkeyJson, LinesThatParseAndLinesThatDoNot) {
    struct Case {
        const char* line;
        bool json;
    };
    const Case cases[] = {
        {R"({"t":0.017,"f":1,"ev":"scene","name":"GDPRScene"})", true},
        {R"({"a":[1,-2.5e3,true,false,null,{"b":"\u00e9\n"}]})", true},
        {"  {}  ", true},
        {R"({"t":0.017,"f":1)", false},
        {R"({"a":1}{"b":2})", false},
        {R"({"a":nan})", false},
        {"{\"a\":\"tab\there\"}", false},
        {R"({"a":"\x"})", false},
        {R"({"a":1,})", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isJsonLine(c.line), c.json) << c.line;
}

TEST(MonkeyTrace, EveryCompleteLineIsChecked) {
    test::TempDir dir;
    std::string path = dir.file("trace.jsonl");
    test::writeFile(path, "{\"f\":1}\n{\"f\":");
    MonkeyInvariants invariants;
    invariants.watchTrace(path);
    eng::Scene* none = nullptr;
    EXPECT_EQ(invariants.check(none, {}), "");  // the half line waits for its end
    test::writeFile(path, "{\"f\":1}\n{\"f\":2}\n{\"f\"\n");
    EXPECT_EQ(invariants.check(none, {}), "trace line 3 is not JSON");
}

// Hands the monkey's input to the director the way the host does, and counts it.
class Fingers : public ScriptTarget {
public:
    void touch(Phase phase, eng::Vec2 at) override {
        eng::Touches t{eng::Touch{0, at, at}};
        if (phase == Phase::Down) eng::Director::get().touchesBegan(t);
        if (phase == Phase::Move) eng::Director::get().touchesMoved(t);
        if (phase == Phase::Up) eng::Director::get().touchesEnded(t), ++ups;
    }
    void backKey() override { ++backs; }
    void enterBackground() override { ++away; }
    void enterForeground() override { --away; }
    std::optional<eng::Vec2> findImage(const std::string&, int) override { return {}; }
    std::string shot(const std::string&) override { return {}; }
    std::string dump(const std::string&) override { return {}; }
    int ups = 0, backs = 0, away = 0;
};

TEST_F(MonkeyInvariantsTest, TheMonkeySendsItsEventsAtAChildsPaceAndFinishes) {
    auto* button = eng::makeAutoreleased<probe::Button>();
    button->setContentSize({80, 40});
    button->setPosition(200, 300);
    layer->addChild(button);
    Monkey monkey({.events = 300, .seed = 7});
    Fingers fingers;
    long frames = 0;
    while (!monkey.finished() && frames < 100000) {
        monkey.beforeFrame(fingers);
        eng::Director::get().mainLoop(kFrame);
        ASSERT_EQ(monkey.afterFrame(), "");
        ++frames;
    }
    EXPECT_TRUE(monkey.finished());
    EXPECT_EQ(monkey.sent(), 300u);
    EXPECT_EQ(fingers.away, 0);  // every trip away comes back
    EXPECT_GT(fingers.ups, 200);
    EXPECT_GT(fingers.backs, 0);
    // A few events a second: between 2 and 10.
    double seconds = double(frames) * kFrame;
    EXPECT_GT(300 / seconds, 2.0);
    EXPECT_LT(300 / seconds, 10.0);
}

// ---- the program ----

struct MonkeyRun {
    int code;
    std::string err;
    std::string trace;
};

MonkeyRun monkeyRun(uint64_t events, uint64_t seed) {
    test::TempDir dir;
    std::vector<std::string> argv{PLUMBRIX_PROGRAM, "--headless", "--monkey",
                                  std::to_string(events), "--seed", std::to_string(seed),
                                  "--settings", dir.path(), "--trace", dir.file("trace.jsonl"),
                                  // A bound in case the monkey stops sending: far past its end.
                                  "--seconds", std::to_string(events)};
    test::ProcessOptions o;
    o.env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"};
    test::RunResult r = test::run(argv, o, {}, 3600 * 1000);
    return {r.code, r.err, test::readFile(dir.file("trace.jsonl"))};
}

MonkeyRun expectClean(uint64_t events, uint64_t seed) {
    MonkeyRun r = monkeyRun(events, seed);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("monkey: " + std::to_string(events) + " events"), std::string::npos)
        << r.err;
    return r;
}

// The monkey's tour opens the next screen every 300 events, so 5,000 reach all of them,
// the lice hunt pushed over a cure station as the station pushes it.
TEST(MonkeyProgram, FiveThousandEventsTwoSeedsOnEveryScreen) {
    for (uint64_t seed : {1u, 2u}) {
        MonkeyRun r = expectClean(5000, seed);
        for (const char* screen :
             {"MainMenuScene", "SelectionScene", "CureScene", "LiceMiniGame", "GermsLayer",
              "BandigeScene", "HairCuttingScene", "HairDotingScene", "HairTransplantScene",
              "HairOilScene", "CapsuleGame", "HairChangeScene", "LastScene"})
            EXPECT_NE(r.trace.find(std::string(R"("name":")") + screen + '"'), std::string::npos)
                << "seed " << seed << " never saw " << screen;
    }
}

// CTest runs these under the "long" label only, one test a seed so they run side by side.
class MonkeyLong : public ::testing::TestWithParam<uint64_t> {};

TEST_P(MonkeyLong, HundredThousandEvents) {
    expectClean(100000, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyLong, ::testing::Values(11u, 12u, 13u));

}  // namespace
}  // namespace desktop
