// The hair style choice through its real handlers, frame by frame: cards under the touch,
// the strip's scrolling, the new hair, the next button and the back key, for both patients.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "app/Chain.h"
#include "engine/actions/ActionManager.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/director/Director.h"
#include "patient/Character.h"
#include "screens/LastScene.h"
#include "screens/SelectionScene.h"
#include "stations/hair/HairChangeScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;

constexpr float kW = 640, kH = 960;
constexpr const char* kSparkle = "sounds/sparkle.wav";
constexpr const char* kNextClick = "sounds/nextbtnclick.mp3";

/// What differs per patient, as the station's tables give it.
struct Patient {
    int number;
    const char* hairs;  ///< hair image folder
    const char* grid;   ///< card image folder
    float cardY;        ///< of the window height
    // Where the hair sprite must sit on the figure once a card has been chosen. It differs from
    // backAt, so a position alone tells which of the two ways put the hair on.
    eng::Vec2 chosenAt;
    // The image the hair must carry after the back key, whichever style was on before.
    const char* backHair;
    eng::Vec2 backAt;
    const char* music;
};
// clang-format off
const Patient kPatients[] = {
    {1, "hairchangescene/hairs/", "hairchangescene/grid/", 0.04f, {kW * 0.525f, kH * 0.661458f},
     "hairchangescene/hairs/1.png", {kW * 0.51875f, kH * 0.567708f}, "sounds/manbgmusic.wav"},
    {2, "hairchangescene/hairs2/", "hairchangescene/grid2/", 0.08f, {kW * 0.52035f, kH * 0.46091f},
     "hairchangescene/hairs2/11.png", {kW * 0.523475f, kH * 0.49216f}, "sounds/girlbgmusic.wav"},
};
// clang-format on

std::string image(const char* folder, int style) {
    // The folder must end in a slash, as nothing is added between it and the number: style 4 in
    // "hairchangescene/grid/" gives "hairchangescene/grid/4.png".
    return folder + std::to_string(style) + ".png";
}

// Counts the figure's direct children whose image path starts with the common prefix of both hair
// folders, so it serves either patient. A result of 1 shows that a new hair replaced the old one
// instead of being laid over it.
int hairsOn(const Character& figure) {
    int n = 0;
    for (const eng::Node* child : figure.getChildren())
        if (child->imageName().find("hairchangescene/hairs") == 0) ++n;
    return n;
}

class HairChange : public ::testing::Test {
protected:
    // The figure arrives from the maze as the oil station left it: its first hair faded in.
    void enter(const Patient& p) {
        // The patient is set before the figure is fetched and the scene created, so that both are
        // made with the choice already in place.
        SelectionScene::characterselected = p.number;
        figure = Character::getInstance();
        figure->hair->setOpacity(255);
        // Remembered before the scene runs, so that a test can tell whether the station kept this
        // sprite or swapped it for another.
        arrivedHair = figure->hair;
        h.run(HairChangeScene::createScene());
        take();
    }
    // Fetches the running scene again. The pointer does not own the scene, so it has to be renewed
    // after each scene change before a test uses it.
    void take() {
        screen = h.screen<HairChangeScene>();
        ASSERT_NE(screen, nullptr);
    }
    // Styles count from 1 and the vector from 0, so style 4 is cards.at(3). A style outside the
    // strip makes at() throw.
    eng::Sprite* card(int style) const { return screen->cards.at(std::size_t(style - 1)); }
    // Gives the card's centre as it is now. It moves with the strip, so a point taken before a
    // scroll no longer hits the card afterwards.
    eng::Vec2 at(int style) const { return Harness::centreOf(*card(style)); }
    eng::Vec2 offset() const { return screen->scrollview->getContentOffset(); }
    /// Lets a released strip glide to rest.
    void settle() {
        // The strip is at rest when its offset equals the one stored before the last step. The
        // start value of 1e9 matches no real offset, so the first call steps at least once, and
        // 300 steps bound the wait.
        for (int i = 0; i < 300 && screen->scrollview->getContentOffset() != last_; ++i) {
            last_ = offset();
            h.step();
        }
    }

    Harness h{{.launch = false}};
    HairChangeScene* screen = nullptr;
    Character* figure = nullptr;
    eng::RefPtr<eng::Sprite> arrivedHair;  // held: the station lets it go
    eng::Vec2 last_{1e9f, 1e9f};
};

TEST_F(HairChange, BuildsTheStripOfFourteenCardsForEachPatient) {
    for (const Patient& p : kPatients) {
        SCOPED_TRACE(p.number);
        // Both patients run in one test, so each turn starts afresh. The sound and host call
        // counts expected in these loops are the same for both and rely on that.
        h.relaunch(false);
        enter(p);
        EXPECT_EQ(screen->scrollview->getPosition(), eng::Vec2(0, kH * -0.08f));
        EXPECT_EQ(screen->scrollview->getViewSize(), eng::Size(550, 200));
        EXPECT_EQ(screen->scrollview->getContainer()->getContentSize(), eng::Size(kW * 3.3f, 200));
        EXPECT_EQ(screen->scrollview->getDirection(), eng::ScrollView::Direction::Horizontal);
        ASSERT_EQ(screen->cards.size(), 14u);
        // Cards are anchored at the middle of their lower edge, so x is a card's centre. The first
        // stands at 64, and with cards 110 wide the next ones follow at 204, 344 and so on, 140
        // apart.
        float x = kW * 0.1f;
        for (int style = 1; style <= 14; ++style) {
            eng::Sprite* c = card(style);
            EXPECT_EQ(c->imageName(), image(p.grid, style));
            EXPECT_EQ(c->getTag(), style);
            EXPECT_EQ(c->getParent(), screen->scrollview->getContainer());
            EXPECT_EQ(c->getAnchorPoint(), eng::Vec2(0.5f, 0));
            EXPECT_EQ(c->getPosition(), eng::Vec2(x, kH * p.cardY));
            x += c->getContentSize().width + 30;
        }
        const float halfNext = screen->nextbtn->getContentSize().width / 2;
        EXPECT_EQ(screen->nextbtn->getPosition(), eng::Vec2(kW - halfNext, kH * 0.8f));
        EXPECT_FALSE(screen->nextbtn->isVisible());
        EXPECT_EQ(figure->getParent(), screen);
        EXPECT_EQ(figure->hair, arrivedHair.get());  // kept as it came
        EXPECT_EQ(h.audio().musicFile(), p.music);
        EXPECT_TRUE(h.audio().musicLoops());
        // The interstitial request is pinned to one frame: eleven steps after entering nothing has
        // been asked, and the twelfth step brings the request.
        h.step(11);
        EXPECT_TRUE(h.hostArgs("showChartBoostInterstital").empty());
        h.step();
        EXPECT_EQ(h.hostArgs("showChartBoostInterstital"), std::vector<std::string>{"last"});
        h.advance(1);
        EXPECT_EQ(figure->getScale(), 1.3f);  // zoomed in
        EXPECT_TRUE(h.missingAssets().empty());
    }
}

TEST_F(HairChange, TouchingACardPutsItsStyleOnAtOnceEvenWhenTheTouchScrolls) {
    for (const Patient& p : kPatients) {
        SCOPED_TRACE(p.number);
        h.relaunch(false);
        enter(p);
        h.step();
        // Kept as a fixed point, because the card slides along with the strip while the finger's
        // moves below are measured from where it first touched.
        const eng::Vec2 from = at(4);
        h.touchDown(from);
        h.step();
        EXPECT_TRUE(screen->scrollview->isDragging());  // the strip took it as a scroll too
        EXPECT_EQ(figure->hair->imageName(), image(p.hairs, 4));
        EXPECT_EQ(figure->hair->getPosition(), p.chosenAt);
        EXPECT_EQ(figure->hair->getOpacity(), 255);
        EXPECT_EQ(figure->hair->getZOrder(), 0);
        // The old sprite can still be asked for its parent after its removal because the fixture
        // holds a reference to it.
        EXPECT_EQ(arrivedHair->getParent(), nullptr);
        EXPECT_EQ(hairsOn(*figure), 1);
        EXPECT_EQ(h.audio().count(kSparkle), 1);
        EXPECT_EQ(card(4)->getScale(), 1.1f);
        EXPECT_TRUE(screen->nextbtn->isVisible());
        // Ten moves of 30 to the left, one a frame, add up to the offset of -300 checked below.
        for (int i = 1; i <= 10; ++i) {
            h.touchMove(from - eng::Vec2(30.0f * float(i), 0));
            h.step();
        }
        EXPECT_EQ(offset(), eng::Vec2(-300, 0));
        // Lifted off the strip, the card stays grown; a card tapped in place shrinks back.
        h.touchMove(from + eng::Vec2(-300, 400));
        h.step();
        h.touchUp(from + eng::Vec2(-300, 400));
        h.step(10);
        EXPECT_EQ(card(4)->getScale(), 1.1f);
        // The next touch aims at card 5, whose centre is a dependable target only once the strip
        // has stopped gliding.
        settle();
        h.touchDown(at(5));
        h.step();
        EXPECT_EQ(figure->hair->imageName(), image(p.hairs, 5));
        EXPECT_EQ(card(5)->getScale(), 1.1f);
        h.touchUp(at(5));
        h.step(6);
        EXPECT_EQ(card(5)->getScale(), 1.0f);
        EXPECT_EQ(card(4)->getScale(), 1.1f);
        // One sparkle for each of the two touches that chose a card. The long drag in between
        // added none.
        EXPECT_EQ(h.audio().count(kSparkle), 2);
    }
}

TEST_F(HairChange, ACardOutsideTheVisibleWindowButUnderTheTouchIsChosen) {
    enter(kPatients[0]);
    h.step();
    struct Case {
        const char* name;
        float scrollBy;
    };
    // The second case goes on from the first in the same scene, so its strip is moved by a drag
    // and left to settle before a card is looked for.
    const Case cases[] = {{"not scrolled", 0}, {"scrolled", -260}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.scrollBy != 0) {
            h.drag(at(3), at(3) + eng::Vec2(c.scrollBy, 0));
            settle();
        }
        // The first card reaching well past the view's right edge (x 550); placeholder
        // cards are 110 wide.
        int style = 1;
        while (style < 14 && at(style).x + 55 <= 575) ++style;
        // The clamp keeps the touch right of the view's edge at 550 and inside the 640 wide
        // window. Unscrolled, card 5 is found with its centre at 624, which lies within the limits
        // and is used unchanged.
        const eng::Vec2 touch{std::clamp(at(style).x, 570.0f, 635.0f), at(style).y};
        ASSERT_LT(std::fabs(touch.x - at(style).x), 55);
        ASSERT_FALSE(screen->scrollview->viewRectInWorld().containsPoint(touch));
        h.touchDown(touch);
        h.step();
        EXPECT_FALSE(screen->scrollview->isDragging());  // outside the strip's window
        EXPECT_EQ(figure->hair->imageName(), image(kPatients[0].hairs, style));
        h.touchUp(touch);
        h.step(10);
    }
}

TEST_F(HairChange, TheSameStyleTwiceReplacesTheSpriteAndSparklesAgain) {
    enter(kPatients[1]);
    h.tap(at(3));
    // Holding the first sprite keeps its memory in use, so the second cannot get the same address
    // and make the pointer comparison below meaningless. It also keeps the sprite readable after
    // its removal.
    eng::RefPtr<eng::Sprite> first(figure->hair);
    h.step(10);
    h.tap(at(3));
    EXPECT_NE(figure->hair, first.get());
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(figure->hair->imageName(), first->imageName());
    EXPECT_EQ(figure->hair->getPosition(), first->getPosition());
    EXPECT_EQ(hairsOn(*figure), 1);
    EXPECT_EQ(h.audio().count(kSparkle), 2);
}

TEST_F(HairChange, TheBackKeyLeavesAHiddenHairAndTheNextVisitShowsNoneUntilACard) {
    for (const Patient& p : kPatients) {
        SCOPED_TRACE(p.number);
        h.relaunch(false);
        enter(p);
        // Style 4 is neither patient's back hair, so the image check after the back key proves
        // that the hair was really exchanged.
        h.tap(at(4));
        h.back();
        EXPECT_EQ(h.screenName(), "CapsuleGame");
        EXPECT_EQ(figure->getParent(), nullptr);  // let go with the discarded station
        EXPECT_EQ(figure->hair->getParent(), figure);
        EXPECT_EQ(figure->hair->imageName(), p.backHair);
        EXPECT_EQ(figure->hair->getPosition(), p.backAt);
        // Checks the table itself: with equal places, the position check above could not tell the
        // back key's hair from a chosen one.
        EXPECT_NE(p.backAt, p.chosenAt);
        EXPECT_EQ(figure->hair->getOpacity(), 0);
        EXPECT_EQ(hairsOn(*figure), 1);
        eng::Sprite* hidden = figure->hair;

        // As the maze's skip leads here.
        ASSERT_TRUE(replaceWithFade(ScreenId::HairChange, 0));
        // The station may take some frames to come up, so up to ten are allowed. The old screen
        // pointer belongs to the scene that was left and is fetched anew.
        for (int i = 0; i < 10 && !h.screen<HairChangeScene>(); ++i) h.step();
        take();
        h.advance(2);
        // The same sprite, still transparent after two seconds, shows that the station takes the
        // hair as it finds it and does not fade it in.
        EXPECT_EQ(figure->hair, hidden);
        EXPECT_EQ(figure->hair->getOpacity(), 0);
        EXPECT_FALSE(screen->nextbtn->isVisible());
        h.tap(at(2));
        EXPECT_EQ(figure->hair->imageName(), image(p.hairs, 2));
        EXPECT_EQ(figure->hair->getPosition(), p.chosenAt);
        EXPECT_EQ(figure->hair->getOpacity(), 255);
    }
}

TEST_F(HairChange, NextShowsTheChosenStyleOnTheClosingScreenWithTheFigureLetGoFirst) {
    for (const Patient& p : kPatients) {
        SCOPED_TRACE(p.number);
        h.relaunch(false);
        enter(p);
        const eng::Vec2 next = Harness::centreOf(*screen->nextbtn);
        h.tap(next);  // hidden until a style is chosen
        EXPECT_EQ(h.screenName(), "HairChangeScene");
        h.tap(at(3));
        // From here on the screen pointer must not be used, since this tap replaces the scene it
        // points to.
        h.tap(next);  // while the zoom and the blinking still run
        ASSERT_EQ(h.screenName(), "LastScene");
        EXPECT_EQ(h.audio().count(kNextClick), 1);
        EXPECT_EQ(figure->getParent(), h.screen<LastScene>());
        EXPECT_EQ(figure->hair->imageName(), image(p.hairs, 3));
        EXPECT_EQ(figure->hair->getOpacity(), 255);
        // Two seconds give a leftover zoom or blink time to show up as a wrong scale or a running
        // action.
        h.advance(2);
        // Let go before the closing screen took it: nothing of this station still moves it.
        EXPECT_EQ(figure->getScale(), 0.625f);
        EXPECT_EQ(figure->getRotation(), -7.0f);
        auto& actions = eng::Director::get().getActionManager();
        EXPECT_EQ(actions.numberOfRunningActionsInTarget(figure), 0u);
        // The action manager counts per node, so the eyelids need their own check besides the one
        // on the whole figure.
        EXPECT_EQ(actions.numberOfRunningActionsInTarget(figure->eyelids), 0u);
        EXPECT_TRUE(h.errors().empty());
    }
}

}  // namespace
}  // namespace plumbrix
