/*
 * Checks the closing screen with a patient figure in the state an earlier station would leave it.
 * The figure is a single shared object: enter() alters it before the scene is built, and the tests
 * then check what the screen overrides, what it keeps and that leaving destroys it.
 */
#include <gtest/gtest.h>

#include <string>

#include "patient/Character.h"
#include "screens/LastScene.h"
#include "screens/SelectionScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;

constexpr const char* kChoose = "sounds/choose_your_patient.mp3";

class Closing : public ::testing::Test {
protected:
    // The hair style station hands the figure over detached, zoomed and changed.
    void enter(int patient) {
        // Set before getInstance(), because a new figure is built for the patient selected at that
        // moment.
        SelectionScene::characterselected = patient;
        Character* figure = Character::getInstance();
        figure->setScale(1.3f);
        figure->setPosition(-127, -118);
        figure->setTag(99);  // marks this figure, to tell a fresh one from it
        // One wound is hidden as if treated, so a test can tell a kept figure from a rebuilt one,
        // whose wounds show at 255.
        figure->wounds[0]->setOpacity(0);
        h.run(LastScene::createScene());
        screen = h.screen<LastScene>();
        ASSERT_NE(screen, nullptr);
    }

    Harness h{{.launch = false}};
    LastScene* screen = nullptr;
};

TEST_F(Closing, ShowsThePatientTiltedAtOnceOverItsBackgroundUnderARainbow) {
    for (int patient : {1, 2}) {
        SCOPED_TRACE(patient);
        // Destroys the figure and the scene of the round before, so each patient gets a new one.
        h.relaunch(false);
        enter(patient);
        EXPECT_EQ(screen->bg->imageName(), "lastscene/bg" + std::to_string(patient) + ".png");
        Character* figure = Character::INSTANCE.get();
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->getParent(), screen);
        EXPECT_EQ(figure->getZOrder(), 0);
        EXPECT_EQ(figure->getScale(), 0.625f);
        EXPECT_EQ(figure->getScaleY(), 0.625f);
        EXPECT_EQ(figure->getRotation(), -7.0f);
        // About (243, -14), in place of the (-127, -118) the figure arrived with; its scale of 1.3
        // is replaced as well.
        EXPECT_EQ(figure->getPosition(), eng::Vec2(0.379687f * 640, -0.014583f * 960));
        EXPECT_EQ(figure->wounds[0]->getOpacity(), 0);  // the treatment stays
        EXPECT_EQ(screen->rainbow->getZOrder(), 5);
        EXPECT_EQ(screen->rainbow->getPosition(), eng::Vec2(320, 480));
        h.advance(0.5f);
        EXPECT_TRUE(screen->rainbow->isActive());
        EXPECT_GT(screen->rainbow->getParticleCount(), 0);
        EXPECT_TRUE(h.missingAssets().empty());
    }
}

TEST_F(Closing, TheReplayButtonPulses) {
    enter(1);
    // One second down to 0.8, then one second back up to 1.0.
    h.step(60);
    EXPECT_EQ(screen->replaybtn->getScale(), 0.8f);
    h.step(60);
    EXPECT_EQ(screen->replaybtn->getScale(), 1.0f);
}

TEST_F(Closing, EveryExitLeadsToSelectionAndDestroysTheFigure) {
    struct Case {
        const char* name;
        bool replay;                      // else the back key
        std::vector<std::string> sounds;  // the selection's own sound last
    };
    const Case cases[] = {
        {"replay", true, {"sounds/btnclick.wav", "sounds/next_patient.mp3", kChoose}},
        {"back key", false, {kChoose}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.relaunch(false);
        enter(1);
        h.step();
        if (c.replay)
            h.tap(Harness::centreOf(*screen->replaybtn));
        else
            h.back();
        EXPECT_EQ(h.screenName(), "SelectionScene");
        // The whole list is compared, so the back key must play neither the click nor the
        // next-patient sound.
        EXPECT_EQ(h.audio().effectsPlayed(), c.sounds);
        EXPECT_EQ(Character::INSTANCE, nullptr);
        // The next figure is new, for the patient selected then.
        SelectionScene::characterselected = 2;
        // The shared pointer was empty, so this builds a figure: none of the tag, scale, tilt or
        // hidden wound of the old one may carry over.
        Character* fresh = Character::getInstance();
        EXPECT_NE(fresh->getTag(), 99);
        EXPECT_EQ(fresh->body->imageName(), "curescene/character/2.png");
        EXPECT_EQ(fresh->getScale(), 1.0f);
        EXPECT_EQ(fresh->getRotation(), 0.0f);
        EXPECT_EQ(fresh->wounds[0]->getOpacity(), 255);
        EXPECT_EQ(fresh->getParent(), nullptr);
    }
}

}  // namespace
}  // namespace plumbrix
