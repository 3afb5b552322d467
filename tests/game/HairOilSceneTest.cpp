// The hair oil station through its real handlers, frame by frame, and the patient figure
// along hair transplant and hair oil.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/Chain.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/hair/HairOilScene.h"
#include "stations/hair/HairTransplantScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;

// Positions in the station are fractions of this window, and the expected values below are built
// the same way.
constexpr float kW = 640, kH = 960;
constexpr eng::Vec2 kHead{320, 700};
constexpr const char* kClick = "sounds/btnclick.wav";

// Comparing whole lists checks the number of pieces together with their opacity, and a failure
// prints the values side by side.
std::vector<int> opacities(const std::vector<eng::Sprite*>& pieces) {
    std::vector<int> values;
    for (const eng::Sprite* piece : pieces) values.push_back(piece->getOpacity());
    return values;
}

class Oil : public ::testing::Test {
protected:
    // The figure is fetched after the patient is chosen and before the scene is built. The tests
    // use this pointer to see that the scene takes over the same figure.
    void enter(int patient = 1) {
        SelectionScene::characterselected = patient;
        figure = Character::getInstance();
        h.run(HairOilScene::createScene());
        screen = h.screen<HairOilScene>();
        ASSERT_NE(screen, nullptr);
    }
    void tapBottle() { h.tap(Harness::centreOf(*screen->bottle)); }
    /// The finger down on the head and `moves` moves there; it stays down.
    void rub(int moves) {
        h.touchDown(kHead);
        h.step();
        for (int i = 0; i < moves; ++i) {
            // The finger swings between two points 10 apart, with a frame for each move. What
            // counts is the number of moves, not the distance: the first one goes to the very
            // place where the finger came down.
            h.touchMove(kHead + eng::Vec2(float(i % 2) * 10, 0));
            h.step();
        }
    }
    void lift() {
        h.touchUp(kHead);
        h.step();
    }
    /// Bottle, drop, the 85 rubs and the lift that completes the oiling.
    void oil() {
        tapBottle();
        // The drop appears two seconds after the bottle is touched, and moves made before that do
        // nothing.
        h.advance(2);
        // Each move takes 3 from the drop's opacity and adds 3 to the patches, so 85 moves use up
        // exactly 255. Touching down does not count as a move.
        rub(85);
        lift();
    }
    void takeTablet() {
        const eng::Vec2 at = Harness::centreOf(*screen->tablet);
        h.touchDown(at);
        h.step();
        // The tablet reacts to a move over it, so touching down alone would not be enough. The
        // finger stays down afterwards.
        h.touchMove(at);
        h.step();
    }

    Harness h{{.launch = false}};
    HairOilScene* screen = nullptr;
    Character* figure = nullptr;
};

TEST_F(Oil, PlaysFromTheBottleToTheTabletForBothPatients) {
    for (int patient : {1, 2}) {
        SCOPED_TRACE(patient);
        // Starting afresh resets the sound counts and the figure, so that the second patient can
        // be held to the same absolute numbers.
        h.relaunch(false);
        enter(patient);
        EXPECT_EQ(h.audio().musicFile(),
                  patient == 1 ? "sounds/manbgmusic.wav" : "sounds/girlbgmusic.wav");
        EXPECT_TRUE(h.audio().musicLoops());
        EXPECT_EQ(figure->getParent(), screen);
        EXPECT_EQ(figure->getZOrder(), 0);
        EXPECT_EQ(figure->plantedhair->getOpacity(), 255);
        EXPECT_EQ(figure->hair->getOpacity(), 0);
        for (eng::ParticleSystem* steam : screen->steam) EXPECT_FALSE(steam->isActive());
        // The host call comes on the twelfth frame, 0.2 seconds in. The frame before is checked
        // too, so that an earlier call would be noticed.
        h.step(11);
        EXPECT_TRUE(h.hostCalls().empty());
        h.step();
        EXPECT_EQ(h.hostArgs("showChartBoostInterstital"), std::vector<std::string>{"mid"});
        // These frames bring the total to 60, the one second after which the figure's zoom has
        // reached its full scale.
        h.step(48);
        EXPECT_EQ(figure->getScale(), 1.3f);

        // The bottle's trip: up over the head in 1 s, tilted in the next, then the drop.
        h.touchDown(Harness::centreOf(*screen->bottle));
        h.step();
        h.touchUp(kHead);
        h.step(59);
        EXPECT_EQ(h.audio().count(kClick), 1);
        EXPECT_EQ(screen->bottle->getPosition(), eng::Vec2(0.667188f * kW, 0.857813f * kH));
        // The bottle has now been away for 119 frames. The drop must not exist yet and has to come
        // with the next one.
        h.step(59);
        EXPECT_TRUE(screen->drops.empty());
        h.step();
        ASSERT_EQ(screen->drops.size(), 1u);
        eng::Sprite* drop = screen->drops.front();
        EXPECT_EQ(drop->getPosition(), eng::Vec2(0.614062f * kW, 0.899583f * kH));
        EXPECT_EQ(h.audio().count("sounds/dropsound.mp3"), 1);
        h.step(60);
        // In one second the drop has fallen by a tenth of the height, 96 points, and the bottle
        // has moved a full window width to the left, from x 427 to about -213.
        EXPECT_FLOAT_EQ(drop->getPositionY(), 0.899583f * kH - 0.1f * kH);
        EXPECT_FLOAT_EQ(screen->bottle->getPositionX(), 0.667188f * kW - kW);
        h.tap(Harness::centreOf(*screen->bottle));
        EXPECT_EQ(h.audio().count(kClick), 1);  // not used again

        // One move short of the end, 84 times 3 makes 252, which leaves 3 on the drop. The finger
        // stays down for the last move.
        rub(84);
        EXPECT_EQ(drop->getOpacity(), 3);
        EXPECT_EQ(opacities(figure->oilpieces), std::vector<int>(4, 252));
        h.touchMove(kHead);
        h.step();
        EXPECT_EQ(drop->getOpacity(), 0);
        EXPECT_EQ(opacities(figure->oilpieces), std::vector<int>(4, 255));
        lift();
        EXPECT_TRUE(screen->tablet->isVisible());
        // The planted hair and both sets of dots vanish at the lift itself, without a fade, while
        // the patches and the new hair change over the following seconds.
        EXPECT_EQ(figure->plantedhair->getOpacity(), 0);
        EXPECT_EQ(opacities(figure->markerdots), std::vector<int>(5, 0));
        EXPECT_EQ(opacities(figure->hairdots), std::vector<int>(4, 0));
        for (eng::ParticleSystem* steam : screen->steam) EXPECT_TRUE(steam->isActive());
        // The steam runs for three seconds, longer than the fades, so the patches and the hair
        // have reached their end values by then.
        h.step(180);
        for (eng::ParticleSystem* steam : screen->steam) EXPECT_FALSE(steam->isActive());
        EXPECT_EQ(opacities(figure->oilpieces), std::vector<int>(4, 0));
        EXPECT_EQ(figure->hair->getOpacity(), 255);
        EXPECT_EQ(drop->getParent(), screen);  // the spent drop stays

        takeTablet();
        EXPECT_EQ(h.audio().count(kClick), 2);
        // The move in takeTablet() already used the first frame of the one-second trip, so these
        // 58 lead to the frame before its end.
        h.step(58);
        EXPECT_EQ(h.sceneChanges().back(), "HairOilScene");
        h.step();
        EXPECT_EQ(screen->tablet->getPosition(), eng::Vec2(0.5f * kW, 0.38f * kH));
        EXPECT_EQ(screen->tablet->getScale(), 0.25f);
        EXPECT_EQ(screen->tablet->getOpacity(), 0);
        EXPECT_EQ(h.sceneChanges().back(), "TransitionFade");
        h.step(3);
        EXPECT_EQ(h.screenName(), "CapsuleGame");
        EXPECT_TRUE(h.missingAssets().empty());
    }
}

TEST_F(Oil, NothingRubsBeforeTheDropExistsOrDuringTheBottlesFlight) {
    enter();
    // Thirty moves before the bottle is even touched must not be saved up for the drop that comes
    // later.
    rub(30);
    lift();
    EXPECT_TRUE(screen->drops.empty());
    tapBottle();
    h.touchDown(kHead);
    h.step();
    int flight = 0;
    // The limit ends the loop if the drop never comes, and the count check below then fails.
    while (screen->drops.empty() && flight < 200) {
        h.touchMove(kHead);
        h.step();
        ++flight;
    }
    // The drop needs 120 frames from the touch on the bottle. Two went by in the tap and one after
    // the finger came down on the head, which leaves 117.
    EXPECT_EQ(flight, 117);  // the drop comes 2 s after the tap
    EXPECT_EQ(opacities(figure->oilpieces), std::vector<int>(4, 0));
    EXPECT_EQ(screen->drops.front()->getOpacity(), 255);
    // The finger has been down since before the drop existed. Its next move counts at once,
    // without a new touch.
    h.touchMove(kHead);
    h.step();
    EXPECT_EQ(screen->drops.front()->getOpacity(), 252);
    EXPECT_EQ(opacities(figure->oilpieces), std::vector<int>(4, 3));
}

TEST_F(Oil, TheOilingCompletesOnlyOnALiftAfterTheFirstDropIsSoakedAndOnlyOnce) {
    enter();
    tapBottle();
    h.advance(2);
    rub(84);
    // At this lift the drop still has an opacity of 3, so the oiling is not complete.
    lift();
    EXPECT_FALSE(screen->tablet->isVisible());
    rub(6);  // the 85th soaks it; the rest change nothing
    EXPECT_EQ(screen->drops.front()->getOpacity(), 0);
    EXPECT_EQ(opacities(figure->oilpieces), std::vector<int>(4, 255));
    // The drop is used up, but the finger is still down, and it takes the lift to bring out the
    // tablet.
    EXPECT_FALSE(screen->tablet->isVisible());
    EXPECT_EQ(figure->hair->getOpacity(), 0);
    lift();
    EXPECT_TRUE(screen->tablet->isVisible());
    EXPECT_EQ(figure->hair->getNumberOfRunningActions(), 1);
    // One second is half of the hair's fade, so the first action is still running. If the next
    // lift started another, the count would be 2.
    h.advance(1);
    rub(1);
    lift();
    EXPECT_EQ(figure->hair->getNumberOfRunningActions(), 1);  // no second fade

    // A spent drop after the first does not count.
    h.relaunch(false);
    enter();
    tapBottle();
    h.advance(2);
    eng::Sprite* spent = eng::Sprite::create("oilscene/drop.png");
    spent->setOpacity(0);
    screen->addChild(spent);
    screen->drops.push_back(spent);
    // This move takes the first drop only to 252, so the lift finds a spent drop in the list, but
    // not at its front.
    rub(1);
    lift();
    EXPECT_FALSE(screen->tablet->isVisible());
}

TEST_F(Oil, TheTabletAnswersAMoveOverItNotATapAndOnlyOnce) {
    enter();
    takeTablet();  // hidden until the oiling is done
    lift();
    EXPECT_EQ(screen->tablet->getOpacity(), 255);
    oil();
    // A tap has no move in it, so the tablet must keep its full opacity and make no sound.
    h.tap(Harness::centreOf(*screen->tablet));
    EXPECT_EQ(screen->tablet->getOpacity(), 255);
    EXPECT_EQ(h.audio().count(kClick), 1);                      // the bottle's
    EXPECT_EQ(screen->tablet->getNumberOfRunningActions(), 1);  // still pulsing

    takeTablet();
    // One frame of the one-second fade has passed: 255 less a sixtieth of it is 250.75, which is
    // stored as 250.
    EXPECT_EQ(screen->tablet->getOpacity(), 250);
    EXPECT_EQ(h.audio().count(kClick), 2);
    EXPECT_EQ(screen->tablet->getNumberOfRunningActions(), 2);  // to the mouth, shrinking
    // A second move over the tablet while it is on its way must not restart the trip, which the
    // unchanged click count shows.
    h.touchMove(Harness::centreOf(*screen->tablet));
    h.step();
    EXPECT_EQ(h.audio().count(kClick), 2);
    h.advance(1.1f);
    EXPECT_EQ(h.screenName(), "CapsuleGame");
}

TEST_F(Oil, LeavingWithinTwoSecondsOfTheOilingFreezesTheFiguresFades) {
    struct Case {
        const char* how;
        // Both times lie inside the two-second fades, one early and one just before the end.
        float after;
        bool tablet;  // else the back key
        const char* leadsTo;
    };
    const Case cases[] = {
        {"back key", 0.5f, false, "HairTransplantScene"},
        {"back key", 1.9f, false, "HairTransplantScene"},
        {"tablet", 0.5f, true, "CapsuleGame"},
        {"tablet", 1.9f, true, "CapsuleGame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " after " + std::to_string(c.after));
        h.relaunch(false);
        enter();
        oil();
        h.advance(c.after);
        if (c.tablet) {
            takeTablet();
            // The tablet's trip takes a second, so when it is taken at 1.9 seconds the fades would
            // finish on the way. Hair below 255 afterwards means that they stop when the tablet is
            // taken, not when the scene changes.
            h.advance(1.1f);
        } else {
            h.back();
        }
        EXPECT_EQ(h.screenName(), c.leadsTo);
        // The values are noted on the next screen and compared again three seconds later. A fade
        // that was still running on the figure would have changed them.
        const std::vector<int> patches = opacities(figure->oilpieces);
        const int hair = figure->hair->getOpacity();
        EXPECT_GT(hair, 0);
        EXPECT_LT(hair, 255);
        h.advance(3);
        EXPECT_EQ(opacities(figure->oilpieces), patches);
        EXPECT_EQ(figure->hair->getOpacity(), hair);
        EXPECT_EQ(figure->getParent(), nullptr);
    }
}

/// What the stations may change on a piece of the figure.
struct Look {
    bool visible;
    int opacity;
    float scaleX;
    // This comparison lets whole maps of pieces be checked with a single EXPECT_EQ.
    bool operator==(const Look&) const = default;
};
using Looks = std::map<const eng::Node*, Look>;

/// Every piece of the figure but the eyelids (the blink) and the lice's pulsing scale.
Looks looks(const Character& figure) {
    // The pieces are keyed by address, so a piece that was added, removed or replaced makes two
    // maps differ even when the looks are the same.
    Looks all;
    for (const eng::Node* piece : figure.getChildren()) {
        if (piece == figure.eyelids) continue;
        const bool louse =
            std::find(figure.lice.begin(), figure.lice.end(), piece) != figure.lice.end();
        // A louse gets a scale of 0 in each snapshot, so its pulse cannot make two of them differ,
        // while its visibility and opacity are still compared.
        all[piece] = {piece->isVisible(), piece->getOpacity(), louse ? 0 : piece->getScaleX()};
    }
    return all;
}

// This edits the expectation, not the figure.
void setOpacity(Looks& expected, const std::vector<eng::Sprite*>& pieces, int opacity) {
    for (const eng::Sprite* piece : pieces) expected[piece].opacity = opacity;
}

/// What the cure station, the lice hunt, the bandage and the hair dots left on the figure.
void treatBefore(Character& figure) {
    for (auto* list : {&figure.eraserhair, &figure.dandruff, &figure.pus, &figure.blisters,
                       &figure.wounds, &figure.lice})
        for (eng::Sprite* piece : *list) piece->setOpacity(0);
    // The locks are hidden by visibility and the other pieces by opacity, so the snapshots have to
    // hold both.
    for (eng::Sprite* lock : figure.scissorhair) lock->setVisible(false);
    figure.bigwound->setOpacity(0);
    for (eng::Sprite* dot : figure.markerdots) dot->setOpacity(255);
    for (eng::Sprite* dot : figure.hairdots) dot->setOpacity(255);
    // The figure is left zoomed in, at about (-127, -118), as it would come from the station
    // before.
    figure.setScale(1.3f);
    figure.setPosition(-0.198437f * kW, -0.122917f * kH);
}

TEST_F(Oil, TheFigureCarriesEarlierChangesThroughTransplantAndOilAndOut) {
    for (int patient : {1, 2}) {
        SCOPED_TRACE(patient);
        h.relaunch(false);
        SelectionScene::characterselected = patient;
        figure = Character::getInstance();
        treatBefore(*figure);
        // From here on the snapshot is changed only where the oil station is meant to touch the
        // figure. A change to another recorded piece makes a comparison fail.
        Looks expected = looks(*figure);

        h.run(makeScene(ScreenId::HairTransplant));
        h.advance(90);  // the transplant does not touch the figure
        EXPECT_EQ(figure->getParent(), nullptr);
        EXPECT_EQ(looks(*figure), expected);
        h.tap(Harness::centreOf(*h.screen<HairTransplantScene>()->skipbtn));
        h.step(3);
        screen = h.screen<HairOilScene>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(figure->getParent(), screen);
        // On arrival the oil station shows the planted hair and hides the finished hair, and it
        // leaves the rest as the earlier stations did.
        expected[figure->plantedhair].opacity = 255;
        expected[figure->hair].opacity = 0;
        EXPECT_EQ(looks(*figure), expected);

        oil();
        // Three seconds cover the two-second fades, so final values can be expected instead of
        // values on the way.
        h.advance(3);
        expected[figure->plantedhair].opacity = 0;
        expected[figure->hair].opacity = 255;
        setOpacity(expected, figure->oilpieces, 0);
        setOpacity(expected, figure->markerdots, 0);
        setOpacity(expected, figure->hairdots, 0);
        EXPECT_EQ(looks(*figure), expected);
        EXPECT_EQ(figure->getScale(), 1.3f);

        h.back();
        h.advance(1);
        EXPECT_EQ(h.screenName(), "HairTransplantScene");
        EXPECT_EQ(figure->getParent(), nullptr);
        // Going back does not undo the oiling: the figure keeps its new hair and goes without a
        // parent again.
        EXPECT_EQ(looks(*figure), expected);
        EXPECT_EQ(Character::INSTANCE.get(), figure);
    }
}

TEST_F(Oil, PatchesLeftHalfFadedByAnEarlierVisitFillUpToOpaqueWithoutWrapping) {
    enter();
    oil();
    h.advance(1);
    h.back();  // patches frozen part way, at no multiple of 3
    h.advance(90);
    h.tap(Harness::centreOf(*h.screen<HairTransplantScene>()->skipbtn));
    h.step(3);
    screen = h.screen<HairOilScene>();
    ASSERT_NE(screen, nullptr);
    const int frozen = figure->oilpieces[0]->getOpacity();
    // This guards the point of the test. If the rest could be divided by 3, the patches would land
    // exactly on 255 and the last, shorter step would never be tried.
    ASSERT_NE((255 - frozen) % 3, 0) << frozen;
    tapBottle();
    h.advance(2);
    h.touchDown(kHead);
    h.step();
    int last = frozen;
    for (int i = 0; i < 85; ++i) {
        h.touchMove(kHead);
        h.step();
        const int now = figure->oilpieces[0]->getOpacity();
        // From 125, for example, steps of 3 lead to 254, and one more would pass 255 and start
        // again near 0. A value that falls between two moves gives that away.
        ASSERT_GE(now, last) << "move " << i + 1;
        last = now;
    }
    EXPECT_EQ(opacities(figure->oilpieces), std::vector<int>(4, 255));
    // The patches are full well before the 85th move, but the drop still needs all 85 to be used
    // up.
    EXPECT_EQ(screen->drops.front()->getOpacity(), 0);
}

TEST_F(Oil, TheBackKeyLeadsToHairTransplantWithoutATransition) {
    enter();
    h.back();
    EXPECT_EQ(h.screenName(), "HairTransplantScene");
    // The list holds the two scenes and nothing between them, whereas the way on through the
    // tablet records a TransitionFade.
    EXPECT_EQ(h.sceneChanges(), (std::vector<std::string>{"HairOilScene", "HairTransplantScene"}));
}

}  // namespace
}  // namespace plumbrix
