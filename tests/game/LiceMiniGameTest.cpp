// The lice hunt on its own, pushed over a plain stand-in for the cure station: squashing,
// the pop after the fifteenth, the back key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "minigames/LiceMiniGame.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;

// The window the hunt runs in; the crawl limits, the tap grid and the on-screen test are all
// worked out from these two numbers.
constexpr float kW = 640, kH = 960;
constexpr const char* kSquashSound = "sounds/licekillsound.wav";

class LiceHuntTest : public ::testing::Test {
public:
    // Builds a two-scene stack. The scene holding the figure must be running before the hunt is
    // pushed over it, or the pop tests would have nothing to return to. The chosen character is
    // set before the figure is fetched, and the hunt is looked up only after the step that follows
    // the push.
    void SetUp() override {
        SelectionScene::characterselected = 2;
        below = eng::Scene::create();
        eng::Layer* layer = eng::Layer::create();
        below->addChild(layer, 0);
        figure = Character::getInstance();
        layer->addChild(figure, 0);
        h.run(below);
        h.step();
        eng::Director::get().pushScene(LiceMiniGame::createScene());
        h.step();
        hunt = h.screen<LiceMiniGame>();
    }

    /// Stops every louse where it is (no pulse, no crawl) so a test can aim.
    void freeze() {
        for (eng::Sprite* louse : hunt->lice) louse->stopAllActions();
    }
    // Finds the louse by tag, not by index, because a squashed louse leaves the list and shifts
    // those behind it. An unknown tag moves nothing.
    void place(int tag, eng::Vec2 at) {
        for (eng::Sprite* louse : hunt->lice)
            if (louse->getTag() == tag) louse->setPosition(at);
    }
    // A squashed louse is taken out of the hunt's list, so a missing tag is the sign that it was
    // hit.
    bool alive(int tag) const {
        return std::any_of(hunt->lice.begin(), hunt->lice.end(),
                           [tag](auto* l) { return l->getTag() == tag; });
    }

    Harness h{{.launch = false}};
    eng::Scene* below = nullptr;
    Character* figure = nullptr;
    LiceMiniGame* hunt = nullptr;
};

TEST_F(LiceHuntTest, FifteenLiceCrawlAndPulseOverAndBeyondTheScreenAndTheFiguresLiceHide) {
    ASSERT_NE(hunt, nullptr);
    ASSERT_EQ(hunt->lice.size(), 15u);
    for (int n = 0; n < 15; ++n) {
        EXPECT_EQ(hunt->lice[n]->getTag(), n + 1);
        EXPECT_EQ(hunt->lice[n]->getOpacity(), 255);
        EXPECT_EQ(hunt->lice[n]->imageName(), "liceminigame/1.png");
    }
    EXPECT_EQ(hunt->background->imageName(), "hairtransplantscene/bg.png");
    for (eng::Sprite* louse : figure->lice) EXPECT_EQ(louse->getOpacity(), 0);
    EXPECT_EQ(h.audio().musicFile(), "sounds/licebgmusic.wav");
    EXPECT_TRUE(h.audio().musicLoops());

    // The two samples are taken 0.35 s and 0.6 s into the wait and read scale 0.4, then 0.5. All
    // the lice must match at both, so they pulse in step.
    h.advance(0.35f);
    for (eng::Sprite* louse : hunt->lice) EXPECT_EQ(louse->getScale(), 0.4f);
    h.advance(0.25f);
    for (eng::Sprite* louse : hunt->lice) EXPECT_EQ(louse->getScale(), 0.5f);

    int offscreen = 0, turned = 0;
    // Twenty seconds at 60 steps each. With one point of slack, a louse may stray 0.4 of the
    // window past each edge: x from -257 to 897 and y from -385 to 1345.
    for (int f = 0; f < 60 * 20; ++f) {
        h.step();
        for (eng::Sprite* louse : hunt->lice) {
            const eng::Vec2 p = louse->getPosition();
            ASSERT_TRUE(p.x >= -0.4f * kW - 1 && p.x <= 1.4f * kW + 1) << p.x;
            ASSERT_TRUE(p.y >= -0.4f * kH - 1 && p.y <= 1.4f * kH + 1) << p.y;
            // Counts one for each louse in each step, so a single louse staying outside adds many.
            offscreen += p.x < 0 || p.x > kW || p.y < 0 || p.y > kH;
        }
    }
    for (eng::Sprite* louse : hunt->lice) turned += louse->getRotation() != 0;
    EXPECT_GT(offscreen, 0);
    EXPECT_GT(turned, 10);
}

TEST_F(LiceHuntTest, OfTwoOverlappingLiceOnlyTheLaterIsSquashedThenTheOther) {
    freeze();
    // Parks all the lice well outside the window first, so that the tap can reach only the two
    // brought back.
    for (int tag = 1; tag <= 15; ++tag) place(tag, {-300, -300});
    place(3, {300, 500});
    place(9, {305, 505});
    // Index 8 still holds tag 9 here, since nothing has been squashed and the list starts in tag
    // order.
    hunt->lice[8]->setRotation(40);
    h.tap({302, 502});
    EXPECT_FALSE(alive(9));
    EXPECT_TRUE(alive(3));
    EXPECT_EQ(hunt->squashcount, 1);
    EXPECT_EQ(h.audio().count(kSquashSound), 1);
    // The squashed picture takes the louse's place, scale and turn, then fades.
    const eng::Node* squashed = h.find("liceminigame/2.png");
    ASSERT_NE(squashed, nullptr);
    EXPECT_EQ(squashed->getPosition(), eng::Vec2(305, 505));
    EXPECT_EQ(squashed->getRotation(), 40.0f);
    // The pointer found above is read again after the fade, so these checks need the faded picture
    // to stay in the scene.
    h.advance(1.0f);
    EXPECT_EQ(squashed->getScale(), 1.0f);
    EXPECT_EQ(squashed->getOpacity(), 0);

    h.tap({302, 502});
    EXPECT_FALSE(alive(3));
    EXPECT_EQ(hunt->squashcount, 2);
    h.tap({302, 502});  // nothing left there
    EXPECT_EQ(hunt->squashcount, 2);
    EXPECT_EQ(h.audio().count(kSquashSound), 2);
    EXPECT_EQ(h.screen<LiceMiniGame>(), hunt);
}

TEST_F(LiceHuntTest, OnlyLiceWhoseBoxesReachIntoTheWindowCanBeSquashed) {
    freeze();
    std::vector<eng::Sprite*> outside;
    for (eng::Sprite* louse : hunt->lice) {
        const eng::Rect box = louse->getBoundingBox();
        if (!box.intersectsRect(eng::Rect(0, 0, kW, kH))) outside.push_back(louse);
    }
    // Both groups must have members for the test to mean anything. A louse left outside also keeps
    // the count below fifteen, so the hunt cannot pop in the middle of the taps and leave the
    // pointers used below stale.
    ASSERT_FALSE(outside.empty());
    ASSERT_LT(outside.size(), 15u);
    // Taps all over the window, 20 points apart: every louse on screen is under one.
    for (float x = 0; x <= kW; x += 20)
        for (float y = 0; y <= kH; y += 20) h.tap({x, y});
    EXPECT_EQ(hunt->lice.size(), outside.size());
    for (eng::Sprite* louse : outside) EXPECT_TRUE(alive(louse->getTag()));
    EXPECT_EQ(hunt->squashcount, int(15 - outside.size()));
}

TEST_F(LiceHuntTest, TheFifteenthSquashPopsBackWhenTheFingerLiftsWithMusicAndBlinking) {
    freeze();
    // Puts the lice in a row 40 points apart, tag 1 at x 40 and tag 15 at x 600, all inside the
    // 640 wide window.
    for (int tag = 1; tag <= 15; ++tag) place(tag, {40.0f * tag, 500});
    for (int tag = 1; tag <= 14; ++tag) h.tap({40.0f * tag, 500});
    ASSERT_EQ(hunt->squashcount, 14);
    // Taken before the last squash, so that the blink started by the return shows as exactly one
    // more running action.
    const std::size_t blinks = figure->eyelids->getNumberOfRunningActions();
    // Down and up are sent apart, unlike in a tap, to show that the squash counts on the touch
    // down while the pop waits for the lift.
    h.touchDown({600, 500});
    h.step();
    EXPECT_EQ(hunt->squashcount, 15);
    h.advance(0.5f);
    EXPECT_EQ(h.screen<LiceMiniGame>(), hunt);  // not before the finger lifts
    h.touchUp({600, 500});
    h.step();
    EXPECT_EQ(h.scene(), below);
    EXPECT_EQ(eng::Director::get().sceneStackDepth(), 1u);
    EXPECT_EQ(h.audio().musicFile(), "sounds/girlbgmusic.wav");
    EXPECT_TRUE(h.audio().musicLoops());
    EXPECT_EQ(std::size_t(figure->eyelids->getNumberOfRunningActions()), blinks + 1);
    for (eng::Sprite* louse : figure->lice) EXPECT_EQ(louse->getOpacity(), 0);
}

// Leaving early skips what a finished hunt does: the hunt's music plays on and the eyelids gain no
// action.
TEST_F(LiceHuntTest, TheBackKeyPopsAtOnceAndChangesNothingElse) {
    const std::size_t blinks = figure->eyelids->getNumberOfRunningActions();
    h.back();
    EXPECT_EQ(h.scene(), below);
    EXPECT_EQ(h.audio().musicFile(), "sounds/licebgmusic.wav");
    EXPECT_EQ(std::size_t(figure->eyelids->getNumberOfRunningActions()), blinks);
    for (eng::Sprite* louse : figure->lice) EXPECT_EQ(louse->getOpacity(), 0);
}

}  // namespace
}  // namespace plumbrix
