/*
 * Drives the main menu with taps and the back key and checks its music, its links and its quit
 * question. The fixture runs the menu without a full launch, while the music test launches the
 * whole game. Back opens the question by animating its scale, so the tests read that scale to tell
 * a closed question (0) from an open one (1) and to follow the bounces between. Whether an answer
 * counts depends on the scale at the moment of the tap, which makes the waits before each tap
 * matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/Chain.h"
#include "app/Links.h"
#include "screens/MainMenuScene.h"
#include "screens/SelectionScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;

// A main menu running on its own (as after the consent screen).
class MainMenu : public ::testing::Test {
public:
    MainMenu() {
        h.run(MainMenuScene::createScene());
        h.step();
        menu = h.screen<MainMenuScene>();
    }
    float scale() const { return menu->quitquestion->getScale(); }
    void open() {
        h.back();
        h.advance(0.5f);
    }
    void tapAnswer(eng::Sprite* answer) { h.tap(Harness::centreOf(*answer)); }
    // Runs `seconds` and gives the largest question scale seen.
    float peakOver(float seconds) {
        // Starts from the present scale, so a peak already showing at the call counts as well.
        float peak = scale();
        // The step count is cut to a whole number: 0.12 s at 60 steps a second gives 7.2, so 7
        // steps run.
        for (int i = 0; i < int(seconds * 60); ++i) {
            h.step();
            peak = std::max(peak, scale());
        }
        return peak;
    }

    Harness h{{.launch = false}};
    MainMenuScene* menu = nullptr;
};

TEST(MainMenuLaunch, TheMusicPlaysAtATenthFromLaunch) {
    Harness h;
    EXPECT_EQ(h.audio().musicFile(), "sounds/manbgmusic.wav");
    EXPECT_TRUE(h.audio().musicLoops());
    EXPECT_EQ(h.audio().musicVolume(), 0.1f);
    const auto& e = h.audio().events();
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[0].op, "play");
    // Finds the first volume change, which must already be 0.1; a louder setting before it would
    // fail here even if the final volume were right.
    auto volume = std::find_if(e.begin(), e.end(), [](auto& ev) { return ev.op == "volume"; });
    ASSERT_NE(volume, e.end());
    EXPECT_EQ(volume->value, 0.1f);
}

TEST_F(MainMenu, TheQuestionTakesTapsOnlyAtScaleOneOrMore) {
    struct Case {
        const char* name;
        std::function<void(MainMenu&)> before;
        bool yes;  // tap yes (else no)
        bool ends;
        // Read only when the tap does not end the game, so the value in the "open, yes" row is
        // never compared.
        float scaleAfterASecond;
    };
    const Case cases[] = {
        {"closed, yes", [](MainMenu&) {}, true, false, 0.0f},
        {"closed, no", [](MainMenu&) {}, false, false, 0.0f},
        {"open, yes", [](MainMenu& t) { t.open(); }, true, true, 1.0f},
        {"dipping to 0.9 while opening, yes",
         [](MainMenu& t) {
             // The opening passes 1.1 and then drops under 1 before settling. A yes in that dip is
             // ignored, and the question goes on to rest at 1.
             t.h.back();
             t.h.advance(0.18f);
         },
         true, false, 1.0f},
        {"at the 1.1 peak while opening, no",
         [](MainMenu& t) {
             t.h.back();
             t.h.advance(0.08f);
         },
         false, false, 0.0f},
        {"shrinking after no, yes",
         [](MainMenu& t) {
             // A no first swells the question; 0.12 s later it has shrunk below 1, so the yes is
             // too late and the scale still runs down to 0.
             t.open();
             t.tapAnswer(t.menu->nobtn);
             t.h.advance(0.12f);
         },
         true, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh game, so the menu pointer must be fetched again before the case's
        // own steps use it.
        h.relaunch(false);
        h.run(MainMenuScene::createScene());
        h.step();
        menu = h.screen<MainMenuScene>();
        c.before(*this);
        tapAnswer(c.yes ? menu->yesbtn : menu->nobtn);
        EXPECT_EQ(h.ended(), c.ends);
        if (!c.ends) {
            h.advance(1);
            EXPECT_EQ(scale(), c.scaleAfterASecond);
        }
    }
}

TEST_F(MainMenu, NoSwellsTheQuestionThenShrinksItAway) {
    open();
    ASSERT_EQ(scale(), 1.0f);
    tapAnswer(menu->nobtn);
    EXPECT_EQ(peakOver(0.5f), 1.2f);
    EXPECT_EQ(scale(), 0.0f);
    EXPECT_FALSE(h.ended());
}

TEST_F(MainMenu, EveryBackPressBouncesTheQuestionAgainAndAsksForAQuitAd) {
    h.back();
    EXPECT_EQ(peakOver(0.5f), 1.1f);
    EXPECT_EQ(scale(), 1.0f);
    h.back();
    EXPECT_EQ(peakOver(0.1f), 1.1f);
    // The 0.1 s run before this has to carry the scale past its peak, since the starting scale
    // counts too.
    EXPECT_LT(peakOver(0.12f), 1.1f);  // the dip to 0.9 after the new peak
    h.advance(0.5f);
    EXPECT_EQ(scale(), 1.0f);
    EXPECT_EQ(h.hostArgs("showChartBoostInterstital"), (std::vector<std::string>{"quit", "quit"}));
}

TEST_F(MainMenu, PlayLeavesEvenWithTheQuestionOpen) {
    open();
    h.tap(Harness::centreOf(*menu->playbtn));
    EXPECT_NE(h.screen<SelectionScene>(), nullptr);
    EXPECT_EQ(h.audio().count("sounds/btnclick.wav"), 1);
}

TEST_F(MainMenu, TheLinkButtonsOpenTheirPagesWithAClick) {
    h.tap(Harness::centreOf(*menu->moregamesbtn));
    h.tap(Harness::centreOf(*menu->ratebtn));
    h.tap(Harness::centreOf(*menu->privacybtn));
    // The calls are compared in order, so this list must follow the order of the taps above.
    const std::vector<std::string> pages{std::string(kLinks.moreGames), std::string(kLinks.rate),
                                         std::string(privacyPage(1))};
    EXPECT_EQ(h.hostArgs("openURL"), pages);
    EXPECT_EQ(h.audio().count("sounds/btnclick.wav"), 2);  // privacy plays no click
    EXPECT_NE(h.screen<MainMenuScene>(), nullptr);
    EXPECT_TRUE(h.missingAssets().empty());
}

}  // namespace
}  // namespace plumbrix
