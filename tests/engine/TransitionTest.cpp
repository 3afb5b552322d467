#include "engine/director/Transition.h"

#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/CoreFixture.h"

namespace plumbrix_test {
namespace {

using namespace eng;

class TransitionTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        director().setRenderer(&quads);
        director().runWithScene(screen("old", 1, &oldLayer));
        frames(1);
        events.clear();
    }
    Scene* screen(const std::string& name, int red, ProbeLayer** layer) {
        Scene* scene = probeScene(&events, name, layer);
        Sprite* patch = Sprite::create();
        patch->setTextureRect(Rect(0, 0, 8, 8));
        patch->setColor({uint8_t(red), 0, 0});
        (*layer)->addChild(patch);
        (*layer)->setTouchEnabled(true);
        (*layer)->setBackKeyEnabled(true);
        return scene;
    }
    /// Queues a tap, runs one frame, and says which scene drew and who got the tap.
    std::string frameWithTap() {
        director().touchesBegan({touchAt(1, {10, 10})});
        director().backKey();
        events.clear();
        frames(1);
        std::string out = std::to_string(quads.reds().empty() ? 0 : quads.reds()[0]);
        for (const std::string& e : events) out += " | " + e;
        return out;
    }
    QuadLog quads;
    ProbeLayer* oldLayer = nullptr;
};

TEST_F(TransitionTest, ZeroFadeSwitchesAfterAFewFramesAndWithholdsTouchesMeanwhile) {
    ProbeLayer* newLayer = nullptr;
    Scene* next = screen("new", 2, &newLayer);
    director().replaceScene(TransitionFade::create(0, next));
    EXPECT_EQ(frameWithTap(), "1 | old began 1 | old back | old exit | new enter");
    EXPECT_TRUE(director().getRunningScene()->isTransition());
    EXPECT_EQ(frameWithTap(), "2");
    EXPECT_EQ(frameWithTap(), "2 | old gone") << "the fade held it until it handed over";
    EXPECT_EQ(director().getRunningScene(), next);
    EXPECT_EQ(frameWithTap(), "2 | new began 1 | new back");
}

TEST_F(TransitionTest, FadeOfOneSecondDrawsOutThenInUnderAnOverlayAndHandsOverAtTheEnd) {
    oldLayer->runAction(MoveBy::create(10, Vec2(600, 0)));
    frames(1);
    ProbeLayer* newLayer = nullptr;
    Scene* next = screen("new", 2, &newLayer);
    newLayer->runAction(MoveBy::create(10, Vec2(600, 0)));
    std::vector<Scene*> observed;
    director().setSceneObserver([&](Scene* s) { observed.push_back(s); });
    director().replaceScene(TransitionFade::create(1, next, {0, 0, 0}));
    frames(1);  // the fade starts: the old scene leaves, the new one enters
    const float oldX = oldLayer->getPositionX();
    ASSERT_EQ(observed.size(), 1u);
    EXPECT_TRUE(observed[0]->isTransition());

    std::vector<int> shown, cover;
    for (int i = 1; i <= 60; ++i) {
        frames(1);
        shown.push_back(quads.reds().at(0));
        cover.push_back(quads.fills.empty() ? 0 : quads.fills.back().a);
        if (i == 59) {
            EXPECT_EQ(oldLayer->getPositionX(), oldX) << "the old scene is frozen";
        }
    }
    EXPECT_EQ(std::count(shown.begin(), shown.begin() + 29, 1), 29) << "first half: old";
    EXPECT_EQ(std::count(shown.begin() + 29, shown.begin() + 59, 2), 30) << "second half: new";
    EXPECT_EQ(cover[0], 9);  // 1/60 of the way: 2 x 1/60 x 255
    EXPECT_EQ(*std::max_element(cover.begin(), cover.end()), 255);
    EXPECT_NEAR(cover[58], 9, 1);
    EXPECT_EQ(cover[59], 0) << "handed over at 1 s: the new scene alone";
    EXPECT_EQ(observed, (std::vector<Scene*>{observed[0], next}));
    EXPECT_FLOAT_EQ(newLayer->getPositionX(), 60) << "the new one ran through the fade";
    EXPECT_EQ(events, (std::vector<std::string>{"old exit", "new enter", "old gone"}));
}

TEST_F(TransitionTest, ATransitionReplacedBeforeItEndsTakesItsNewSceneWithIt) {
    ProbeLayer* newLayer = nullptr;
    Scene* next = screen("new", 2, &newLayer);
    int fires = 0;
    newLayer->schedule([&](float) { ++fires; }, 0, "t");
    director().replaceScene(TransitionFade::create(1, next));
    frames(10);
    ProbeLayer* otherLayer = nullptr;
    director().replaceScene(screen("other", 3, &otherLayer));
    frames(1);
    const int firesAtSwitch = fires;
    frames(60);
    EXPECT_EQ(fires, firesAtSwitch);
    EXPECT_EQ(director().getRunningScene(), otherLayer->getParent());
    EXPECT_NE(std::find(events.begin(), events.end(), "new gone"), events.end());
}

TEST_F(TransitionTest, CreateWithoutASceneIsRefusedWithAMessage) {
    EXPECT_EQ(TransitionFade::create(0, nullptr), nullptr);
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines.back().find("fade"), std::string::npos);
}

}  // namespace
}  // namespace plumbrix_test
