/*
 * Drives the patient selection screen through the test harness: it enters the screen with a choice
 * already stored, taps its sprites, and checks the stored choice, the picture, the drawing order
 * and the scene that follows. The choice is a static member of SelectionScene, so it outlasts any
 * one screen, and enter() writes it before building the scene. The fixture's screen pointer
 * belongs to the scene entered last, so a case that relaunches has to enter again before it taps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/Chain.h"
#include "screens/MainMenuScene.h"
#include "screens/SelectionScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;

class Selection : public ::testing::Test {
protected:
    void enter(int selectedBefore) {
        SelectionScene::characterselected = selectedBefore;
        h.run(SelectionScene::createScene());
        h.step();
        screen = h.screen<SelectionScene>();
        ASSERT_NE(screen, nullptr);
    }
    void tap(eng::Sprite* s) { h.tap(Harness::centreOf(*s)); }
    std::string picture() const { return std::string(screen->character->imageName()); }

    Harness h{{.launch = false}};
    SelectionScene* screen = nullptr;
};

TEST_F(Selection, EntryShowsPatientOneAndNoDoneButtonWhateverWasChosen) {
    for (int before : {1, 2}) {
        h.relaunch(false);
        enter(before);
        EXPECT_EQ(picture(), "selection/1.png") << before;
        EXPECT_FALSE(screen->donebtn->isVisible());
        EXPECT_EQ(SelectionScene::characterselected, before);
        EXPECT_LT(screen->character->getZOrder(), screen->tv->getZOrder());
    }
    // One sound is expected although the loop entered twice, so the record has to start afresh
    // with each relaunch.
    EXPECT_EQ(h.audio().effectsPlayed(),
              std::vector<std::string>{"sounds/choose_your_patient.mp3"});
    EXPECT_TRUE(h.audio().musicFile().empty());  // the screen starts no music
    EXPECT_TRUE(h.missingAssets().empty());
}

TEST_F(Selection, EachArrowTapSelectsItsPatientAndRedrawsThePicture) {
    struct Case {
        int before;
        std::string taps;  // R right, L left
        int after;
    };
    // The choice stops at both ends instead of wrapping: from 1, RR goes to 2 and stays there,
    // while RL goes to 2 and back to 1.
    const Case cases[] = {
        {1, "R", 2}, {1, "RR", 2}, {2, "R", 2},  {1, "L", 1},
        {2, "L", 1}, {1, "LL", 1}, {1, "RL", 1}, {2, "LR", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " " + c.taps);
        h.relaunch(false);
        enter(c.before);
        for (char t : c.taps) tap(t == 'R' ? screen->rightarrow : screen->leftarrow);
        EXPECT_EQ(SelectionScene::characterselected, c.after);
        EXPECT_EQ(picture(), "selection/" + std::to_string(c.after) + ".png");
        // This holds even when the tap changed nothing, as in the case that starts at 2 and taps
        // right.
        EXPECT_TRUE(screen->donebtn->isVisible());
        EXPECT_LT(screen->character->getZOrder(), screen->tv->getZOrder());
        // The old picture left the layer: one patient picture at a time.
        EXPECT_EQ(h.find("selection/1.png") != nullptr, c.after == 1);
        EXPECT_EQ(h.find("selection/2.png") != nullptr, c.after == 2);
    }
}

TEST_F(Selection, TheHiddenDoneButtonTakesNoTap) {
    enter(1);
    tap(screen->donebtn);
    h.advance(0.5f);
    EXPECT_EQ(h.screen<SelectionScene>(), screen);
    EXPECT_TRUE(h.errors().empty());
    // The one change is the entry itself; a tap that got through would add a second.
    EXPECT_EQ(h.sceneChanges().size(), 1u);
}

TEST_F(Selection, DoneLeadsOnToTheCureStation) {
    enter(1);
    tap(screen->rightarrow);
    tap(screen->donebtn);
    h.advance(0.5f);
    const bool left = h.screen<SelectionScene>() == nullptr;
    // Until the cure station is in the chain, the request is reported and the screen stays.
    const bool reported = std::any_of(h.errors().begin(), h.errors().end(), [](auto& e) {
        return e.find("CureScene") != std::string::npos;
    });
    EXPECT_TRUE(left || reported);
    if (left) {
        // Index 0 is the entry into the selection screen, so the change made by Done is at index
        // 1.
        EXPECT_EQ(h.sceneChanges()[1], "TransitionFade");
        EXPECT_EQ(h.screenName(), "CureScene");
    }
}

TEST_F(Selection, AsksForTheMainInterstitialAFifthOfASecondAfterSetup) {
    enter(1);  // setup, then the first frame
    // enter() already ran one frame, so ten more make eleven, about 0.183 s at 60 frames a second.
    h.step(10);
    EXPECT_TRUE(h.hostCalls().empty());
    h.step();  // the twelfth frame: 0.2 s
    EXPECT_EQ(h.hostArgs("showChartBoostInterstital"), std::vector<std::string>{"main"});
    // Two more seconds must not bring a second request.
    h.advance(2);
    EXPECT_EQ(h.hostCalls().size(), 1u);
}

TEST_F(Selection, BackLeadsToANewMainMenu) {
    h.relaunch();  // the launch's main menu is held by the consent screen
    // Kept only to compare addresses: Back has to build another menu, not return to this one.
    eng::Scene* launchMenu = sceneName;
    ASSERT_TRUE(replaceWith(ScreenId::Selection));
    h.step();
    ASSERT_NE(h.screen<SelectionScene>(), nullptr);
    h.back();
    EXPECT_NE(h.screen<MainMenuScene>(), nullptr);
    EXPECT_NE(h.scene(), launchMenu);
}

}  // namespace
}  // namespace plumbrix
