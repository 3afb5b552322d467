/*
 * Tests the base that small layers are built on, then the chain that turns a ScreenId into a
 * running scene. The first group defines tiny screens here and drives them through create() and
 * createScene(), checking ownership, touch conversion, hit tests and two shared actions. The
 * second makes the game's own screens with makeScene, runs them in a Harness, and compares names,
 * loaded pictures and the length of the decode queue. A screen comes on through run() followed by
 * step(), so tests step before they ask the harness for the current screen. Several tests also set
 * SelectionScene::characterselected, a static that outlives the scene using it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/Chain.h"
#include "app/Screen.h"
#include "chain/Screens.h"
#include "engine/director/Director.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Sprite.h"
#include "screens/MainMenuScene.h"
#include "screens/SelectionScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;
using test::HarnessOptions;

// Counts destructor runs of Failing. It lives outside the class because the layer is already gone
// when the test looks, and the test zeroes it before use.
int gDestroyed = 0;

// Refuses setup at once, so whoever creates it has to destroy the half-made layer and give back
// null.
struct Failing : Screen<Failing> {
    bool init() override { return false; }
    ~Failing() override { ++gDestroyed; }
};

// The smallest screen that sets up fully. After finishSetup(false) the test below finds touch on
// and the back key off.
struct Plain : Screen<Plain> {
    bool init() override {
        if (!beginSetup()) return false;
        finishSetup(false);
        return true;
    }
};

TEST(ScreenShape, AFailedSetupDestroysTheLayerAndGivesNothing) {
    Harness h({.launch = false});
    gDestroyed = 0;
    EXPECT_EQ(Failing::create(), nullptr);
    EXPECT_EQ(gDestroyed, 1);
    // The scene itself still comes back, just with no child. The refused layer is destroyed here
    // too, which takes the count from 1 to 2.
    eng::Scene* scene = Failing::createScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->getChildren().empty());
    EXPECT_EQ(gDestroyed, 2);
}

TEST(ScreenShape, TheSceneHoldsOneSetUpLayerAtZeroThatTheReleasePoolLetsGo) {
    Harness h({.launch = false});
    eng::Scene* scene = Plain::createScene();
    ASSERT_EQ(scene->getChildren().size(), 1u);
    auto* layer = dynamic_cast<Plain*>(scene->getChildren().front());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getZOrder(), 0);
    EXPECT_EQ(layer->winsize, eng::Size(640, 960));
    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isBackKeyEnabled());
    // The scene must be held before the pool drains. Otherwise nothing here would keep it alive,
    // and `layer` could dangle in the checks that follow.
    eng::RefPtr<eng::Scene> held(scene);
    eng::ReleasePool::drain();
    EXPECT_EQ(layer->refCount(), 1);  // the scene's hold only
    // Fractions are taken of the 640 by 960 window: 0.5 * 640 = 320 and 0.25 * 960 = 240.
    EXPECT_EQ(layer->ofWindow(0.5f, 0.25f), eng::Vec2(320, 240));
}

TEST(ScreenShape, TouchesConvertFromTheViewToTheScene) {
    Harness h({.launch = false});
    eng::Director::get().setViewSize({320, 480});  // the design area stretched to the view
    struct Case {
        eng::Vec2 view, scene;
    };
    // The scale is 2 on both axes, and y flips because the view counts down from the top while the
    // scene counts up from the bottom. View (0, 0) is therefore scene (0, 960), and view (320,
    // 480) is scene (640, 0).
    const Case cases[] = {{{0, 0}, {0, 960}}, {{160, 240}, {320, 480}}, {{320, 480}, {640, 0}}};
    for (const Case& c : cases) {
        eng::Touch t;
        t.view = c.view;
        EXPECT_EQ(touchPoint({t}), c.scene);
    }
    // An empty touch set has no point to convert, so a marker value comes back instead of a
    // coordinate.
    EXPECT_EQ(touchPoint({}), kNoTouchPoint);
}

// The base takes the engine's touch sets: each phase reaches the screen's handler with the
// touch point in scene coordinates, and a cancelled set ends the touch.
struct Touched : Screen<Touched> {
    bool init() override {
        if (!beginSetup()) return false;
        finishSetup();
        return true;
    }
    // Phase letter and point in order of arrival. The test compares the whole list, so a missing,
    // doubled or swapped call fails as well as a wrong point.
    std::vector<std::pair<char, eng::Vec2>> seen;

private:
    void touchBegan(eng::Vec2 p) override { seen.emplace_back('b', p); }
    void touchMoved(eng::Vec2 p) override { seen.emplace_back('m', p); }
    void touchEnded(eng::Vec2 p) override { seen.emplace_back('e', p); }
};

TEST(ScreenShape, EachTouchPhaseReachesItsHandlerWithTheScenePoint) {
    Harness h({.launch = false});
    eng::Director::get().setViewSize({320, 480});  // view points are half the scene's
    h.run(Touched::createScene());
    h.step();
    // The harness takes scene points, so the numbers given here are the ones expected back,
    // although the view is half the size.
    h.touchDown({100, 200});
    h.touchMove({120, 210});
    h.touchUp({140, 220});
    // This touch is never lifted, which leaves the cancel below something to end.
    h.touchDown({10, 20});
    eng::Touch cancelled;
    // A raw touch carries view coordinates, so the scene point is converted back first: (30, 40)
    // becomes (15, 460) by the mapping tested above.
    cancelled.view = eng::Director::get().convertToView({30, 40});
    eng::Director::get().touchesCancelled({cancelled});
    h.step();
    using Seen = std::vector<std::pair<char, eng::Vec2>>;
    EXPECT_EQ(h.screen<Touched>()->seen, (Seen{{'b', {100, 200}},
                                               {'m', {120, 210}},
                                               {'e', {140, 220}},
                                               {'b', {10, 20}},
                                               {'e', {30, 40}}}));
}

TEST(ScreenShape, AHitNeedsTheNodeShownAndItsBoxOverThePoint) {
    Harness h({.launch = false});
    eng::Sprite* button = eng::Sprite::create("main/5.png");  // 120 wide
    // The box is centred on the position and covers x from 240 to 360, so 300 hits and 380 misses
    // by 20.
    button->setPosition(300, 200);
    EXPECT_TRUE(hit(button, {300, 200}));
    EXPECT_FALSE(hit(button, {380, 200}));
    button->setOpacity(0);  // a clear node still counts
    EXPECT_TRUE(hit(button, {300, 200}));
    button->setVisible(false);
    EXPECT_FALSE(hit(button, {300, 200}));
}

TEST(ScreenShape, PulseAndLeaveLeftRunTheirCourse) {
    Harness h({.launch = false});
    eng::Scene* scene = eng::Scene::create();
    eng::Sprite* pulsing = eng::Sprite::create("main/5.png");
    eng::Sprite* leaving = eng::Sprite::create("main/5.png");  // 120 wide
    leaving->setPosition(300, 200);
    scene->addChild(pulsing);
    scene->addChild(leaving);
    pulsing->runAction(pulseForever());
    leaving->runAction(leaveLeft(*leaving));
    h.run(scene);
    h.step();  // actions run from the first frame
    struct Mark {
        float seconds, scale;
    };
    // One pulse takes two seconds: down to 0.8 at the odd seconds, back to 1.0 at the even ones.
    // At 60 frames a second the marks fall on frames 60, 120, 180 and 240.
    for (Mark m : {Mark{1, 0.8f}, Mark{2, 1.0f}, Mark{3, 0.8f}, Mark{4, 1.0f}}) {
        while (h.frames() < long(m.seconds * 60)) h.step();
        EXPECT_EQ(pulsing->getScale(), m.scale) << m.seconds << " s";
        // By the first second the sprite has gone one full width past the left edge, x = -120,
        // with its height unchanged.
        if (m.seconds == 1) {
            EXPECT_EQ(leaving->getPosition(), eng::Vec2(-120, 200));
        }
    }
}

TEST(Chain, EveryScreenOfTheTableHasItsClassName) {
    Harness h({.launch = false});
    for (ScreenId id : tourScreens()) {
        h.run(makeScene(id));
        h.step();
        EXPECT_EQ(h.screenName(), screenName(id));
    }
}

// What a screen's coming decodes ahead is what it loads: nothing decoded for nothing.
TEST(Chain, EveryPictureDecodedAheadIsOneTheScreenLoads) {
    Harness h({.launch = false});
    eng::TextureCache& cache = eng::TextureCache::get();
    // Saved here and put back at the end, because the static would otherwise carry the last
    // patient of the loop into later code.
    const int patientBefore = SelectionScene::characterselected;
    for (int patient : {1, 2}) {
        SelectionScene::characterselected = patient;
        for (ScreenId id : tourScreens()) {
            // Nothing queued ahead, and the screen before gone with its pictures.
            cache.decodeAhead(-1, {});
            h.run(eng::Scene::create());
            h.step();
            // The selection screen opens on patient 1's picture, whoever was picked before.
            const int shown = id == ScreenId::Selection ? 1 : patient;
            const std::vector<std::string> files = picturesOf(id, shown);
            // An empty list would let both loops below pass without checking anything.
            EXPECT_FALSE(files.empty()) << screenName(id);
            // The picture has to be absent first, or finding it after makeScene would prove
            // nothing.
            for (const std::string& file : files) EXPECT_FALSE(cache.contains(file)) << file;
            eng::Scene* scene = makeScene(id);
            for (const std::string& file : files)
                EXPECT_TRUE(cache.contains(file))
                    << screenName(id) << ", patient " << patient << ": " << file;
            h.run(scene);
            h.step();
        }
    }
    SelectionScene::characterselected = patientBefore;
}

TEST(Chain, MakingAScreenQueuesTheNextOnesPictures) {
    Harness h({.launch = false});
    h.run(makeScene(ScreenId::Bandage));
    // The count matches the next screen's list alone. Later checks in this test show the same:
    // pictures queued by an earlier makeScene are not added to the new total.
    EXPECT_EQ(eng::TextureCache::get().aheadCount(),
              picturesOf(ScreenId::HairCutting, SelectionScene::characterselected).size());
    // The selection screen opens on patient 1's picture, whoever was treated last.
    SelectionScene::characterselected = 2;
    h.run(makeScene(ScreenId::Last));
    const std::vector<std::string> selection = picturesOf(ScreenId::Selection, 1);
    EXPECT_EQ(eng::TextureCache::get().aheadCount(), selection.size());
    EXPECT_NE(std::find(selection.begin(), selection.end(), "selection/1.png"), selection.end());
    // The consent screen's menu is made with it, to upload while it shows; then the selection.
    h.run(makeScene(ScreenId::GDPR));
    EXPECT_EQ(eng::TextureCache::get().aheadCount(),
              picturesOf(ScreenId::MainMenu, 2).size() + selection.size());
    // Patient 2's cure station pushes the lice hunt before the germ blaster comes: both.
    h.run(makeScene(ScreenId::Cure));
    EXPECT_EQ(eng::TextureCache::get().aheadCount(),
              picturesOf(ScreenId::LiceHunt, 2).size() + picturesOf(ScreenId::Germs, 2).size());
    SelectionScene::characterselected = 1;
}

TEST(ChainDeathTest, AnIdOutsideTheChainIsAProgrammingError) {
    // In a debug build the call must die with this message. With NDEBUG defined, gtest just runs
    // the statement and expects no death.
    EXPECT_DEBUG_DEATH(makeScene(ScreenId::Count), "a screen of the chain");
}

TEST(Chain, EveryRequestBuildsAFreshScreen) {
    Harness h({.launch = false});
    h.run(makeScene(ScreenId::MainMenu));
    h.step();
    // The tag marks the first menu. Comparing pointers would not do, since a new object may be
    // given the old one's address.
    h.screen<MainMenuScene>()->setTag(77);
    ASSERT_TRUE(replaceWith(ScreenId::MainMenu));
    h.step();
    ASSERT_NE(h.screen<MainMenuScene>(), nullptr);
    EXPECT_NE(h.screen<MainMenuScene>()->getTag(), 77);
}

TEST(Chain, TheBackKeyDuringAFadeIsIgnored) {
    Harness h({.launch = false});
    h.run(makeScene(ScreenId::Selection));
    h.step();
    ASSERT_TRUE(replaceWithFade(ScreenId::MainMenu, 0));
    h.step();
    ASSERT_EQ(h.sceneChanges().back(), "TransitionFade");
    h.back();  // the menu would open its question and ask for a "quit" ad
    // Lets the fade run out, so that the menu itself is the current screen when it is examined.
    h.advance(0.5f);
    ASSERT_NE(h.screen<MainMenuScene>(), nullptr);
    // Scale 0 is the question still closed, so the key press had no delayed effect either.
    EXPECT_EQ(h.screen<MainMenuScene>()->quitquestion->getScale(), 0.0f);
    const auto ads = h.hostArgs("showChartBoostInterstital");
    EXPECT_EQ(std::count(ads.begin(), ads.end(), "quit"), 0);
}

}  // namespace
}  // namespace plumbrix
