// Looping effects end with the screen that started them, whichever way it is left: the back
// key of each station that loops a sound, the forward path, a pushed scene, and the shared
// screen base on its own.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "app/Screen.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "minigames/GermsLayer.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/cure/BandigeScene.h"
#include "stations/cure/CureScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;
using State = eng::RecordingAudio::State;
using Kind = eng::AudioEvent::Kind;

constexpr eng::Vec2 kNowhere{600, 930};

/// The id of the last effect `file` played, 0 if none.
unsigned lastplayed(const eng::RecordingAudio& audio, const std::string& file) {
    unsigned id = 0;
    for (const auto& [n, effect] : audio.effects())
        if (effect.file == file) id = n;
    return id;
}

/// True when effect `id` was stopped after it started (by its id or with all the others)
/// within the first `count` audio events.
bool stoppedwithin(const eng::RecordingAudio& audio, unsigned id, std::size_t count) {
    const auto& events = audio.events();
    bool started = false;
    for (std::size_t i = 0; i < count && i < events.size(); ++i) {
        const eng::AudioEvent& e = events[i];
        if (e.kind != Kind::Effect) continue;
        if (e.op == "play" && e.id == id) started = true;
        if (started && (e.op == "stopall" || (e.op == "stop" && e.id == id))) return true;
    }
    return false;
}

/// The audio event count at the first change to `screen`; none: every event so far.
std::size_t audioat(Harness& h, const std::string& screen) {
    for (std::size_t i = 0; i < h.sceneChanges().size(); ++i)
        if (h.sceneChanges()[i] == screen) return h.audioAtSceneChanges()[i];
    ADD_FAILURE() << "no change to " << screen;
    return h.audio().events().size();
}

// ---- the stations' loops ----

void cure(Harness& h) {
    h.run(CureScene::createScene());
    h.step();
}

/// The germ machine rises; a second later its television noise loops.
void tvnoise(Harness& h) {
    cure(h);
    auto* c = h.screen<CureScene>();
    c->toolused = 5;
    h.tap({600, 300});  // the touch end that starts the finish
    h.advance(1.1f);
}

void bandage(Harness& h) {
    h.run(BandigeScene::createScene());
    h.step();
}

/// The soap held, its loop started paused.
void soapheld(Harness& h) {
    bandage(h);
    h.touchDown(Harness::centreOf(*h.screen<BandigeScene>()->soap));
    h.step();
}

/// The soap held and rubbing on the head, its loop sounding.
void soaprubbing(Harness& h) {
    soapheld(h);
    h.touchMove({300, 700});
    h.step();
}

/// The head soaped all over, then the shower held.
void showerheld(Harness& h) {
    soapheld(h);
    for (int j = 0; j < 10; ++j) {
        for (int i = 0; i < 20; ++i) {
            h.touchMove({120.0f + 19 * float(i), 645.0f + 19 * float(j)});
            h.step();
        }
    }
    h.touchUp({300, 700});
    h.step();
    h.touchDown(Harness::centreOf(*h.screen<BandigeScene>()->shower));
    h.step();
}

/// Every germ caught, the vacuum faded in and held.
void vacuumheld(Harness& h) {
    h.run(GermsLayer::createScene());
    h.step();
    auto* g = h.screen<GermsLayer>();
    g->germs.clear();
    h.tap(kNowhere);  // the touch end that hands over to the vacuum
    h.advance(1.1f);
    h.touchDown(Harness::centreOf(*g->vacuum));
    h.step();
}

struct LoopCase {
    const char* name;
    std::function<void(Harness&)> start;
    const char* sound;
    const char* backto;  ///< the screen the back key leads to
};

void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << c.name;
}

const LoopCase kLoops[] = {
    {"tv", tvnoise, "sounds/tv distorted.wav", "SelectionScene"},
    {"soapheld", soapheld, "sounds/soap rub.wav", "CureScene"},
    {"soaprubbing", soaprubbing, "sounds/soap rub.wav", "CureScene"},
    {"shower", showerheld, "sounds/shower_sound.wav", "CureScene"},
    {"vacuum", vacuumheld, "sounds/vaccum.mp3", "CureScene"},
};

class ScreenLoopBackTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(ScreenLoopBackTest, TheBackKeyStopsTheLoopBeforeTheNextScreenComes) {
    const LoopCase& c = GetParam();
    Harness h({.launch = false});
    c.start(h);
    const unsigned id = lastplayed(h.audio(), c.sound);
    ASSERT_NE(id, 0u) << c.sound << " never started";
    ASSERT_TRUE(h.audio().effects().at(id).loop);
    ASSERT_NE(h.audio().effectState(id), State::Stopped);
    ASSERT_FALSE(stoppedwithin(h.audio(), id, h.audio().events().size()));

    h.back();
    ASSERT_EQ(h.screenName(), c.backto);
    EXPECT_TRUE(stoppedwithin(h.audio(), id, audioat(h, c.backto)));
    EXPECT_EQ(h.audio().effectState(id), State::Stopped);
    h.advance(1.0f);
    EXPECT_EQ(h.audio().effectState(id), State::Stopped);
}

INSTANTIATE_TEST_SUITE_P(EachLoop, ScreenLoopBackTest, ::testing::ValuesIn(kLoops),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ScreenLoops, TheTelevisionIsQuietBeforeTheFadeToTheGermBlaster) {
    Harness h({.launch = false});
    tvnoise(h);
    const unsigned id = lastplayed(h.audio(), "sounds/tv distorted.wav");
    ASSERT_NE(id, 0u);
    h.advance(5.5f);
    ASSERT_EQ(h.screenName(), "GermsLayer");
    EXPECT_TRUE(stoppedwithin(h.audio(), id, audioat(h, "TransitionFade")));
}

TEST(ScreenLoops, ASecondFingerOnAHeldToolLeavesNoLoopBehind) {
    Harness h({.launch = false});
    vacuumheld(h);
    auto* g = h.screen<GermsLayer>();
    const unsigned first = g->vacuumsound;
    h.touchDown(Harness::centreOf(*g->vacuum));  // a second finger, the first still down
    h.step();
    ASSERT_NE(g->vacuumsound, first);
    EXPECT_EQ(h.audio().effectState(first), State::Stopped);
    h.touchUp(g->vacuum->getPosition());
    h.step();
    for (const auto& [id, effect] : h.audio().effects()) {
        if (effect.loop) {
            EXPECT_EQ(effect.state, State::Stopped) << effect.file << " " << id;
        }
    }
}

// ---- the shared screen base ----

/// A screen with a loop and the base's stops open to the test.
class LoopingScreen : public Screen<LoopingScreen> {
public:
    bool init() override {
        if (!beginSetup()) return false;
        finishSetup();
        return true;
    }
    void loop(const std::string& file) { playLoop(slot, file); }
    void stop() { stopLoop(slot); }
    void stopall() { stopAllEffects(); }
    unsigned slot = 0;
};

class ScreenBaseLoopTest : public ::testing::Test {
public:
    void SetUp() override {
        h.run(LoopingScreen::createScene());
        h.step();
        s = h.screen<LoopingScreen>();
        ASSERT_NE(s, nullptr);
    }
    std::size_t stops() {
        std::size_t n = 0;
        for (const eng::AudioEvent& e : h.audio().events())
            n += e.kind == Kind::Effect && e.op == "stop";
        return n;
    }

    Harness h{{.launch = false}};
    LoopingScreen* s = nullptr;
};

enum class Way { Replace, Push, Fade };

std::string wayname(Way way) {
    switch (way) {
        case Way::Replace:
            return "replace";
        case Way::Push:
            return "push";
        case Way::Fade:
            break;
    }
    return "fade";
}

class ScreenBaseExitTest : public ScreenBaseLoopTest, public ::testing::WithParamInterface<Way> {};

TEST_P(ScreenBaseExitTest, AReplacedPushedOrFadedOutScreenStopsItsLoops) {
    s->loop("sounds/hum.wav");
    const unsigned id = s->slot;
    ASSERT_EQ(h.audio().effectState(id), State::Playing);
    eng::Scene* next = eng::Scene::create();
    switch (GetParam()) {
        case Way::Replace:
            eng::Director::get().replaceScene(next);
            break;
        case Way::Push:
            eng::Director::get().pushScene(next);
            break;
        case Way::Fade:
            eng::Director::get().replaceScene(eng::TransitionFade::create(0.5f, next));
            break;
    }
    h.step();
    if (GetParam() == Way::Fade) {
        EXPECT_EQ(h.audio().effectState(id), State::Playing);  // shown until half way
        h.advance(0.3f);
    }
    EXPECT_EQ(h.audio().effectState(id), State::Stopped);
    if (GetParam() == Way::Push) {
        eng::Director::get().popScene();
        h.step();
        ASSERT_EQ(h.screen<LoopingScreen>(), s);
        EXPECT_EQ(h.audio().effectState(id), State::Stopped);  // not started again
    }
}

INSTANTIATE_TEST_SUITE_P(EachWayOut, ScreenBaseExitTest,
                         ::testing::Values(Way::Replace, Way::Push, Way::Fade),
                         [](const auto& row) { return wayname(row.param); });

TEST_F(ScreenBaseLoopTest, ALoopTheScreenStoppedItselfIsNotStoppedAgainOnTheWayOut) {
    s->loop("sounds/hum.wav");
    s->stop();
    s->loop("sounds/hum.wav");
    s->stopall();
    s->loop("sounds/hum.wav");
    const unsigned last = s->slot;
    const std::size_t before = stops();
    eng::Director::get().replaceScene(eng::Scene::create());
    h.step();
    EXPECT_EQ(stops(), before + 1);  // the one still going
    EXPECT_EQ(h.audio().events().back(),
              (eng::AudioEvent{.kind = Kind::Effect, .op = "stop", .id = last}));
}

TEST_F(ScreenBaseLoopTest, ANewLoopInASlotStopsTheOneItHeldOnlyWhileThatStillPlays) {
    s->loop("sounds/hum.wav");
    const unsigned first = s->slot;
    s->loop("sounds/hum.wav");
    EXPECT_EQ(h.audio().effectState(first), State::Stopped);
    EXPECT_EQ(h.audio().effectState(s->slot), State::Playing);
    s->stop();
    const std::size_t before = stops();
    s->loop("sounds/hum.wav");
    EXPECT_EQ(stops(), before);
}

}  // namespace
}  // namespace plumbrix
