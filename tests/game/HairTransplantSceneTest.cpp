// The hair transplant station through its real handlers, frame by frame: planting, the lice,
// the countdown and both ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/Chain.h"
#include "engine/audio/RecordingAudio.h"
#include "stations/hair/HairTransplantScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;

constexpr const char* kHair = "hairtransplantscene/hair.png";
constexpr const char* kCircle = "hairtransplantscene/circle.png";
// The design size in points: the width is the right edge for grip(), and the offsets of planted
// hairs are checked as fractions of both.
constexpr float kW = 640, kH = 960;

int count(const std::vector<std::string>& list, std::string_view item) {
    return int(std::count(list.begin(), list.end(), item));
}

/// Children of `node` showing `image` at z `z`.
std::vector<eng::Node*> shown(const eng::Node& node, std::string_view image, int z) {
    // Looks at direct children only, so a hair hanging from a louse is not counted among those
    // planted on the screen itself.
    std::vector<eng::Node*> found;
    for (eng::Node* child : node.getChildren())
        if (child->imageName() == image && child->getZOrder() == z) found.push_back(child);
    return found;
}

// Runs the station alone, without the application's launch. The screen pointer belongs to the
// running scene, so a test that calls relaunch() must call enter() before it touches the screen
// again.
class Transplant : public ::testing::Test {
protected:
    void SetUp() override { enter(); }
    void enter() {
        h.run(HairTransplantScene::createScene());
        screen = h.screen<HairTransplantScene>();
        // A failed assertion here leaves only enter(). From SetUp() it also keeps the test body
        // from running; after a relaunch inside a test the body would go on.
        ASSERT_NE(screen, nullptr);
    }

    eng::Vec2 tweezersAt() const { return screen->tweezers->getPosition(); }
    /// Where the held hair's base sits, in the scene.
    eng::Vec2 tip() const {
        // The held hair's position is local to the tweezers, so it has to go through their
        // transform before it can be compared with bowl hairs, spots or lice.
        return screen->tweezers->convertToWorldSpace(screen->heldhair->getPosition());
    }
    /// A point on the tweezers, inside the window.
    eng::Vec2 grip() const {
        const eng::Vec2 at = tweezersAt();
        // Normally 20 points to the right, but near the right edge only half the space left:
        // tweezers at x = 630 are gripped at 635, since 650 would lie outside the window.
        return {at.x + std::min(20.0f, (kW - at.x) / 2), at.y};
    }
    /// Where the tweezers go so the held hair's base lies on bowl hair `n`.
    eng::Vec2 overBowl(int n) const {
        // tip() - tweezersAt() is the offset of the hair's base from the tweezers. With an offset
        // of (-30, 40) and a bowl hair at (200, 100), the tweezers have to go to (230, 60).
        return screen->bowlhairs[std::size_t(n)]->getPosition() - (tip() - tweezersAt());
    }
    // The harness only queues a touch, and the next frame delivers it. So down(), move() and up()
    // each run one frame, and a check after them sees the result.
    void down() {
        h.touchDown(grip());
        h.step();
    }
    void move(eng::Vec2 to) {
        h.touchMove(to);
        h.step();
    }
    void up() {
        h.touchUp(tweezersAt());
        h.step();
    }
    /// Takes the tweezers and holds a hair: one move brings them over the bowl, the next picks.
    void pick(int n = 0) {
        down();
        move(overBowl(n));
        move(overBowl(n));
    }
    /// Pick, carry to the spot, release; again if a louse took the hair on the way.
    bool plant(std::size_t spot, int bowlHair = 0) {
        const int before = screen->plantedcount;
        // A stolen hair leaves plantedcount as it was, which starts another attempt. Five attempts
        // bound the loop, so a spot that takes no hair makes the helper return false instead of
        // hanging.
        for (int attempt = 0; attempt < 5 && screen->plantedcount == before; ++attempt) {
            pick(bowlHair);
            move(screen->plantingspots[spot]);
            up();
        }
        // Exactly one more hair, and on this spot: a release that planted two, or one that filled
        // a different circle, returns false.
        return screen->plantedcount == before + 1 && !screen->spotcircles[spot]->isVisible();
    }
    /// Lice far away and still, for tests about the tweezers alone.
    void parkLice() {
        for (eng::Sprite* louse : screen->lice) {
            // The actions stop first, because one still running could move the louse back from
            // where it is parked.
            louse->stopAllActions();
            louse->setPosition(-2000, -2000);
        }
    }
    // Plays the remaining time in real frames, so everything else in the scene goes on meanwhile.
    // From a fresh start that is 5400 frames.
    void timeOut() {
        while (screen->timeleft > 0) h.step();
    }

    // Declared before the screen pointer and without a launch, so that enter() supplies the first
    // scene.
    Harness h{{.launch = false}};
    HairTransplantScene* screen = nullptr;
};

TEST_F(Transplant, PlantingEverySpotFadesTheLiceAndLeadsToHairOilThreeSecondsLater) {
    EXPECT_EQ(h.audio().musicFile(), "sounds/hairtransplantbg.wav");
    EXPECT_TRUE(h.audio().musicLoops());
    ASSERT_EQ(screen->spotcircles.size(), 44u);
    ASSERT_EQ(screen->bowlhairs.size(), 6u);
    ASSERT_EQ(screen->lice.size(), 4u);
    EXPECT_FALSE(screen->heldhair->isVisible());
    EXPECT_EQ(screen->timerlabel->getString(), "1:30");
    EXPECT_TRUE(h.missingAssets().empty());

    // Any bowl hair, any number of times: the bowl never empties.
    for (std::size_t i = 0; i < 44; ++i) ASSERT_TRUE(plant(i, int(i % 6))) << "spot " << i + 1;
    // Taken after the frame that handled the release, so the planting itself happened in the frame
    // before this count.
    const long done = h.frames();
    EXPECT_EQ(screen->plantedcount, 44);
    EXPECT_EQ(h.audio().count("sounds/hairdropsound.mp3"), 44);
    for (eng::Sprite* hair : screen->bowlhairs) EXPECT_TRUE(hair->isVisible());

    h.advance(0.5f);
    for (eng::Sprite* louse : screen->lice) {
        EXPECT_EQ(louse->getOpacity(), 0);
        EXPECT_EQ(louse->getNumberOfRunningActions(), 0);
    }
    // Each spot keeps a circle of its own and a hair sunk below the skin.
    const std::vector<eng::Node*> hairs = shown(*screen, kHair, 1);
    // Children come in the order they were added, so hairs[0] belongs to spot 0, the first one
    // planted.
    ASSERT_EQ(hairs.size(), 44u);
    // The hair's position is shifted from its spot by 6.4 points to the left and 48 up.
    EXPECT_FLOAT_EQ(hairs[0]->getPositionX(), screen->plantingspots[0].x - 0.01f * kW);
    EXPECT_FLOAT_EQ(hairs[0]->getPositionY(), screen->plantingspots[0].y + 0.05f * kH);
    EXPECT_LT(hairs[0]->getZOrder(), screen->skin->getZOrder());
    // plant() has seen each entry of spotcircles hidden, so the 44 visible circles counted here
    // are other nodes.
    int marks = 0;
    for (eng::Node* c : shown(*screen, kCircle, 3)) marks += c->isVisible();
    EXPECT_EQ(marks, 44);

    const std::size_t changes = h.sceneChanges().size();
    // Three seconds are 180 frames, and the planting frame is the first of them, which puts the
    // change at done + 179. With 30 frames already run, this steps 148 and stops one frame short.
    h.step(int(done + 179 - h.frames() - 1));  // the wait began in the frame of the last plant
    EXPECT_EQ(h.sceneChanges().size(), changes);
    h.step();
    ASSERT_EQ(h.sceneChanges().size(), changes + 1);
    EXPECT_EQ(h.sceneChanges().back(), "TransitionFade");
    h.step(3);
    EXPECT_EQ(h.screenName(), "HairOilScene");
}

TEST_F(Transplant, AReleasePlantsAtMostOneHairAndOnlyOnAFreeSpot) {
    parkLice();
    ASSERT_TRUE(plant(0));
    struct Case {
        const char* name;
        eng::Vec2 at;
    };
    const Case cases[] = {
        {"over the planted spot", screen->plantingspots[0]},
        {"away from every spot", {320, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case has to pick a hair, as plant() used up the last one. Its release plants
        // nothing, so the second case finds the hair still held and only takes the tweezers again.
        if (screen->heldhair->isVisible())
            down();
        else
            pick();
        move(c.at);
        up();
        EXPECT_EQ(screen->plantedcount, 1);
        EXPECT_TRUE(screen->heldhair->isVisible());  // the hair stays in the tweezers
        // The one hair is that of plant(0); a refused release must not leave another on the skin.
        EXPECT_EQ(shown(*screen, kHair, 1).size(), 1u);
    }

    // Two free circles under one held hair: the first in list order takes it, alone.
    screen->spotcircles[3]->setPosition(screen->spotcircles[2]->getPosition());
    // No pick is needed: the hair refused in the last case is still in the tweezers.
    down();
    move(screen->plantingspots[2]);
    up();
    EXPECT_EQ(screen->plantedcount, 2);
    EXPECT_FALSE(screen->spotcircles[2]->isVisible());
    EXPECT_TRUE(screen->spotcircles[3]->isVisible());
    // Circle 2 is hidden now, so a second hair released at the same place goes to circle 3.
    pick();
    move(screen->plantingspots[2]);
    up();
    EXPECT_EQ(screen->plantedcount, 3);
    EXPECT_FALSE(screen->spotcircles[3]->isVisible());
}

TEST_F(Transplant, ThePickUpLooksWhereTheTweezersWereBeforeTheMove) {
    parkLice();
    down();
    // This move ends over the bowl hair but began elsewhere, so nothing is picked. The same move
    // again starts from over the hair and picks it.
    move(overBowl(2));
    EXPECT_FALSE(screen->heldhair->isVisible());
    move(overBowl(2));
    EXPECT_TRUE(screen->heldhair->isVisible());
    move(overBowl(2));
    EXPECT_EQ(h.audio().count("sounds/tuzerpicksound.mp3"), 1);  // held: nothing more to pick
}

TEST_F(Transplant, ALouseTakesTheHeldHairEvenWhileTheTweezersRest) {
    parkLice();
    pick();
    // Released over the bowl, away from the planting spots, the hair stays in the tweezers.
    up();
    ASSERT_EQ(screen->tweezers->getTag(), 0);
    ASSERT_TRUE(screen->heldhair->isVisible());
    // The other three lice stay parked far off, so this one alone can reach the hair.
    eng::Sprite* thief = screen->lice[1];
    thief->setPosition(tip());
    h.step();
    EXPECT_FALSE(screen->heldhair->isVisible());
    EXPECT_EQ(h.audio().count("sounds/licekillsound.wav"), 1);
    ASSERT_EQ(thief->getChildren().size(), 1u);
    eng::Node* stolen = thief->getChildren().front();
    EXPECT_EQ(stolen->imageName(), kHair);
    EXPECT_EQ(stolen->getZOrder(), 3);
    EXPECT_EQ(stolen->getRotation(), -90);
    EXPECT_GT(stolen->getScale(), 1.0f);  // from 1.1, settling in its first frame
    EXPECT_LT(stolen->getScale(), 1.1f);
    const eng::Size louse = thief->getContentSize();
    // The louse's height gives x and its width gives y: a louse 40 wide and 60 high carries the
    // hair at (30, 10).
    EXPECT_EQ(stolen->getPosition(), eng::Vec2(0.5f * louse.height, 0.25f * louse.width));
    h.step(5);
    EXPECT_EQ(stolen->getScale(), 1.0f);
    for (eng::Sprite* other : screen->lice) {
        if (other == thief) continue;
        EXPECT_TRUE(other->getChildren().empty());
    }
}

TEST_F(Transplant, AStolenHairStaysOnItsLouseUntilAMoveStartsFromOffScreen) {
    parkLice();
    struct Case {
        eng::Vec2 from;
        bool drops;
    };
    // The limits themselves still count as inside: the hair stays at x = -100, x = 700 and y =
    // 1000 and drops one point beyond. They lie outside the 640 by 960 window, so a louse just
    // past the edge keeps its hair.
    const Case cases[] = {
        {{320, 480}, false}, {{-100, 480}, false}, {{700, 1000}, false}, {{-101, 480}, true},
        {{701, 480}, true},  {{320, -101}, true},  {{320, 1001}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + ", " + std::to_string(c.from.y));
        eng::Sprite* louse = screen->lice[0];
        louse->stopAllActions();
        // A hair that stayed on in the case before would still hang here, so each case clears the
        // louse and gives it one new hair.
        louse->removeAllChildren();
        screen->createlicehair(louse);
        louse->setPosition(c.from);
        // Called directly, so that the move starts from exactly the position set above.
        screen->MoveGerms(louse);
        EXPECT_EQ(louse->getChildren().empty(), c.drops);
        EXPECT_GT(louse->getNumberOfRunningActions(), 0);  // it walks on either way
    }
}

TEST_F(Transplant, TheCountdownReadsMinutesAndUnpaddedSeconds) {
    struct Case {
        int second;
        const char* text;
    };
    // The text is the time left split by 60, without a leading zero: after 25 s there are 65 s
    // left, which reads 1:5. Seconds must rise from case to case, because the loop only runs
    // frames forward.
    const Case cases[] = {{0, "1:30"},  {1, "1:29"}, {25, "1:5"}, {30, "1:0"},
                          {31, "0:59"}, {85, "0:5"}, {89, "0:1"}, {90, "0:0"}};
    for (const Case& c : cases) {
        while (h.frames() < c.second * 60) h.step();
        EXPECT_EQ(screen->timerlabel->getString(), c.text) << c.second << " s";
        // At 90 s the label already reads 0:0 but is hidden.
        EXPECT_EQ(screen->timerlabel->isVisible(), c.second < 90) << c.second << " s";
    }
}

TEST_F(Transplant, TimeOutShowsTheButtonsStopsTheEffectsAndKeepsTheMusic) {
    // Stops one frame before the time-out, so the next step shows exactly what that frame changes.
    h.step(90 * 60 - 1);
    EXPECT_EQ(screen->timeleft, 1);
    EXPECT_EQ(screen->skipbtn->getOpacity(), 0);
    // Cleared so that the first event recorded afterwards comes from the time-out frame.
    h.audio().clearEvents();
    h.step();
    EXPECT_EQ(screen->timeleft, 0);
    EXPECT_EQ(screen->tryagainbtn->getOpacity(), 255);
    EXPECT_EQ(screen->skipbtn->getOpacity(), 255);
    EXPECT_FALSE(screen->timerimage->isVisible());
    EXPECT_FALSE(screen->timerlabel->isVisible());
    ASSERT_FALSE(h.audio().events().empty());
    EXPECT_EQ(h.audio().events().front().op, "stopall");
    EXPECT_EQ(h.audio().musicState(), eng::RecordingAudio::State::Playing);
    h.advance(5);
    EXPECT_EQ(screen->timeleft, 0);  // the countdown stopped
}

TEST_F(Transplant, AfterTimeOutTheTweezersNeitherMoveNorPickButAHeldHairCanStillBePlanted) {
    parkLice();
    pick();
    move(screen->plantingspots[4]);  // the finger stays down through the time-out
    timeOut();
    const eng::Vec2 at = tweezersAt();
    // Before the time-out a louse placed here would take the hair in the next frame.
    screen->lice[0]->setPosition(tip());
    h.step();
    EXPECT_TRUE(screen->heldhair->isVisible());  // the lice no longer steal
    move({100, 100});
    EXPECT_EQ(tweezersAt(), at);
    // up() releases where the tweezers stopped, still over spot 4, so the ignored move does not
    // change where the hair goes.
    up();
    EXPECT_EQ(screen->plantedcount, 1);
    EXPECT_FALSE(screen->spotcircles[4]->isVisible());

    // Left resting over the bowl with nothing held: no pick after time-out.
    h.relaunch(false);
    enter();
    parkLice();
    down();
    // A single move only brings the tweezers over the bowl, since the pick looks at where they
    // were before it.
    move(overBowl(0));
    up();
    timeOut();
    down();
    // The same pair of moves that picks a hair while the time runs.
    move(overBowl(0));
    move(overBowl(0));
    EXPECT_FALSE(screen->heldhair->isVisible());
    EXPECT_EQ(h.audio().count("sounds/tuzerpicksound.mp3"), 0);
}

TEST_F(Transplant, CompletionInTheLastSecondsStillChangesSceneAfterThreeSeconds) {
    for (std::size_t i = 0; i < 43; ++i) ASSERT_TRUE(plant(i)) << "spot " << i + 1;
    while (screen->timeleft > 2) h.step();
    // Planted with about two seconds left, so the time-out falls inside the three-second wait.
    ASSERT_TRUE(plant(43));
    const long done = h.frames();
    timeOut();
    EXPECT_EQ(screen->skipbtn->getOpacity(), 255);  // the buttons appear during the wait
    EXPECT_EQ(screen->tryagainbtn->getOpacity(), 255);
    // One frame short of the change at done + 179; the time-out has used up part of the wait
    // already.
    h.step(int(done + 178 - h.frames()));
    EXPECT_EQ(h.screenName(), "HairTransplantScene");
    h.step(4);
    EXPECT_EQ(h.screenName(), "HairOilScene");
    // The time-out must not start a second change on top of the one already waiting.
    EXPECT_EQ(count(h.sceneChanges(), "TransitionFade"), 1);
}

TEST_F(Transplant, AfterTimeOutSkipLeadsToHairOilAndTryAgainRebuildsTheStation) {
    struct Case {
        const char* name;
        bool tryAgain;
        const char* leadsTo;
        int fades;
    };
    const Case cases[] = {
        {"try again", true, "HairTransplantScene", 0},
        {"skip", false, "HairOilScene", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.relaunch(false);
        enter();
        HairTransplantScene* old = screen;
        // Found while the scene is new and used again after the time-out, when the button shows at
        // the same place.
        const eng::Vec2 button = Harness::centreOf(c.tryAgain ? *old->tryagainbtn : *old->skipbtn);
        h.tap(button);  // not yet shown: no answer
        EXPECT_EQ(h.sceneChanges().size(), 1u);
        EXPECT_EQ(h.audio().count("sounds/nextbtnclick.mp3"), 0);

        parkLice();
        ASSERT_TRUE(plant(0));
        timeOut();
        // Leaves only what the tap itself records, so its events can be checked by index.
        h.audio().clearEvents();
        h.tap(button);
        h.step(3);
        EXPECT_EQ(h.screenName(), c.leadsTo);
        EXPECT_EQ(count(h.sceneChanges(), "TransitionFade"), c.fades);
        ASSERT_GE(h.audio().events().size(), 2u);
        // The stop comes before the click; the other way round it would cut off the click's own
        // sound.
        EXPECT_EQ(h.audio().events()[0].op, "stopall");
        EXPECT_EQ(h.audio().events()[1].file, "sounds/nextbtnclick.mp3");
        if (!c.tryAgain) continue;
        // Try again built another screen, so the fixture's pointer has to be fetched anew. The old
        // one had a hair planted and no time left, which makes the checks below show a real reset.
        screen = h.screen<HairTransplantScene>();
        ASSERT_NE(screen, old);
        EXPECT_EQ(screen->plantedcount, 0);
        EXPECT_EQ(screen->timeleft, 90);
        EXPECT_EQ(screen->timerlabel->getString(), "1:30");
        EXPECT_TRUE(screen->spotcircles[0]->isVisible());
        EXPECT_EQ(screen->skipbtn->getOpacity(), 0);
        EXPECT_EQ(h.audio().musicFile(), "sounds/hairtransplantbg.wav");
        h.advance(1);
        EXPECT_EQ(screen->timerlabel->getString(), "1:29");  // a countdown of its own
    }
}

TEST_F(Transplant, TheBackKeyLeadsToHairDotsWithoutATransition) {
    h.back();
    // The first entry is the fixture's own start; a fade would add a TransitionFade between the
    // two.
    EXPECT_EQ(h.sceneChanges(),
              (std::vector<std::string>{"HairTransplantScene", "HairDotingScene"}));
}

}  // namespace
}  // namespace plumbrix
