// The germ blaster played through its touch handlers, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "app/Chain.h"
#include "app/Screen.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "minigames/GermsLayer.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/cure/BandigeScene.h"
#include "stations/cure/CureScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;

constexpr eng::Vec2 kFarAway{-3000, -3000};
/// A spot that hits no piece of the screen.
constexpr eng::Vec2 kNowhere{600, 930};
constexpr const char* kRope = "sounds/rope.mp3";
constexpr const char* kLaser = "sounds/laser_fire.mp3";
constexpr const char* kHit = "sounds/gunsound.mp3";

class GermsTest : public ::testing::Test {
public:
    void SetUp() override {
        h.run(GermsLayer::createScene());
        h.step();
        g = h.screen<GermsLayer>();
        ASSERT_NE(g, nullptr);
    }

    eng::Vec2 tip() const { return g->claw->convertToWorldSpace(g->clawtip->getPosition()); }
    eng::Vec2 button() const { return Harness::centreOf(*g->germgunbutton); }
    eng::Vec2 ballbutton() const { return Harness::centreOf(*g->ballgunbutton); }
    /// Where to take each gun without touching its button (it sits in the gun's middle).
    eng::Vec2 gungrip() const { return Harness::centreOf(*g->germgun) + eng::Vec2(0, 50); }
    eng::Vec2 ballgrip() const { return Harness::centreOf(*g->ballgun) + eng::Vec2(0, 90); }
    bool clawhome() const { return g->claw->getPosition() == g->clawhome; }

    /// Every germ stands still far off screen.
    void parkgerms() {
        for (eng::Sprite* germ : g->germs) {
            germ->stopAllActions();
            germ->setPosition(kFarAway);
        }
    }

    /// One parked germ put on the claw's path and caught; the claw is back home after it.
    void catchparked(eng::Sprite* germ) {
        ASSERT_TRUE(h.until([&] { return clawhome() && !g->catching; }, 5));
        germ->setPosition(tip().x, 400);
        h.tap(button());
        ASSERT_TRUE(h.until([&] { return germ->getOpacity() == germs::kCaught; }, 0.3f));
    }

    void catchall() {
        parkgerms();
        std::vector<eng::Sprite*> left = g->germs;
        for (eng::Sprite* germ : left) catchparked(germ);
        ASSERT_TRUE(g->germs.empty());
    }

    /// The vacuum's mouth relative to the finger that holds it.
    eng::Vec2 mouthoffset() const {
        return g->vacuum->convertToWorldSpace(g->vacuummouth->getPosition()) -
               g->vacuum->getPosition();
    }

    static bool onscreen(eng::Vec2 p) { return p.x > 0 && p.x < 640 && p.y > 0 && p.y < 960; }

    /// Holds the vacuum and chases specks that fly over the screen until none is left.
    bool vacuumall() {
        h.touchDown(Harness::centreOf(*g->vacuum));
        h.step();
        if (g->vacuum->getTag() != 1) return false;
        bool done = h.until(
            [&] {
                for (eng::Sprite* dirt : g->dirts) {
                    if (!onscreen(dirt->getPosition())) continue;
                    h.touchMove(dirt->getPosition() - mouthoffset());
                    return false;
                }
                return g->dirts.empty();
            },
            120);
        h.touchUp(g->vacuum->getPosition());
        h.step();
        return done;
    }

    /// From setup to the first ball, through the handlers.
    void toballs() {
        catchall();
        h.tap(kNowhere);
        ASSERT_FALSE(g->germphase);
        h.advance(1.1f);
        ASSERT_TRUE(vacuumall());
        ASSERT_TRUE(g->ballgun->isVisible());
    }

    /// The ball phase at once: no speck has been made yet, so the vacuum leaves when asked.
    void startballs() {
        g->Vacumegoingoufscreen();
        ASSERT_EQ(g->balls.size(), 1u);
    }

    /// Every ball stands still on the ball gun's line of fire.
    void parkballs(float y) {
        for (eng::Sprite* ball : g->balls) {
            ball->stopAllActions();
            ball->setPosition(g->ballgun->getPositionX() + germs::kShotStart.x, y);
        }
    }

    int ballsmade() const {
        return int(
            std::count_if(g->getChildren().begin(), g->getChildren().end(),
                          [](const eng::Node* n) { return n->imageName() == germs::kBallImage; }));
    }

    Harness h{{.launch = false}};
    GermsLayer* g = nullptr;
};

// ---- claw ----

TEST_F(GermsTest, AGermCrossingTheTipWhileTheClawRisesIsCaughtAndBurstsASecondLater) {
    parkgerms();
    eng::Sprite* germ = g->germs[0];
    germ->setPosition(tip().x, 400);
    h.tap(button());
    ASSERT_TRUE(h.until([&] { return germ->getOpacity() == germs::kCaught; }, 0.25f));

    EXPECT_EQ(g->germs.size(), 7u);
    EXPECT_TRUE(g->catching);
    EXPECT_FALSE(g->gundrag);
    EXPECT_EQ(g->claw->getOpacity(), germs::kClawResting);
    eng::Vec2 held = g->claw->getPosition();
    h.advance(0.9f);
    EXPECT_EQ(g->claw->getPosition(), held);  // halted with its catch
    EXPECT_TRUE(germ->isVisible());

    h.advance(0.15f);
    EXPECT_FALSE(germ->isVisible());
    ASSERT_NE(g->lastburst, nullptr);
    EXPECT_EQ(g->lastburst->imageName(), "germminigame/minigame/germ/1/3.png");
    EXPECT_TRUE(g->burstsmoke->isActive());
    EXPECT_TRUE(g->blast->isVisible());
    EXPECT_FALSE(g->catching);
    EXPECT_EQ(h.audio().count("sounds/germexplode.mp3"), 1);
    // The claw waits a second, puts the blast out and goes home.
    ASSERT_TRUE(h.until([&] { return clawhome(); }, 1.4f));
    EXPECT_FALSE(g->blast->isVisible());
    EXPECT_FALSE(g->blastfire->isVisible());
}

TEST_F(GermsTest, TheClawAtItsTopCatchesNothingUntilATapRaisesItAgainFromThere) {
    parkgerms();
    eng::Sprite* germ = g->germs[0];
    h.tap(button());
    h.advance(0.3f);
    ASSERT_EQ(g->claw->getOpacity(), germs::kClawResting);  // up, pausing
    germ->setPosition(tip());
    h.advance(0.2f);
    EXPECT_EQ(germ->getOpacity(), germs::kFree);
    EXPECT_EQ(g->germs.size(), 8u);

    float top = g->claw->getPositionY();
    h.touchDown(button());
    h.step();
    EXPECT_EQ(germ->getOpacity(), germs::kCaught);
    EXPECT_EQ(g->claw->getPositionY(), top);
    EXPECT_EQ(h.audio().count(kRope), 2);
}

TEST_F(GermsTest, ASecondTapWhileTheClawRisesDoesNothing) {
    parkgerms();
    long start = h.frames();
    h.tap(button());
    h.advance(0.1f);
    ASSERT_EQ(g->claw->getOpacity(), germs::kClawRising);
    h.tap(button());
    EXPECT_EQ(h.audio().count(kRope), 1);
    // One rise, pause and return: home a second after the first tap. A restarted claw would
    // still be on its way back.
    h.step(int(start + 63 - h.frames()));
    EXPECT_TRUE(clawhome());
}

TEST_F(GermsTest, ATapWhileTheClawReturnsRaisesItFromWhereItIs) {
    parkgerms();
    h.tap(button());
    h.advance(0.85f);
    float from = g->claw->getPositionY();
    ASSERT_GT(from, g->clawhome.y);
    ASSERT_FALSE(clawhome());
    h.touchDown(button());
    h.step();
    EXPECT_EQ(g->claw->getOpacity(), germs::kClawRising);
    float lowest = from;
    for (int i = 0; i < 15; ++i) {
        lowest = std::min(lowest, g->claw->getPositionY());
        h.step();
    }
    EXPECT_EQ(lowest, from);
    EXPECT_FLOAT_EQ(g->claw->getPositionY(),
                    germs::kClaw.top * g->germgun->getContentSize().height);
}

/// A tap on the button this many frames after the frame of a catch (the germ bursts about
/// 60 frames later; a shot rises for 15).
class GermsBurstTapTest : public GermsTest, public ::testing::WithParamInterface<int> {};

TEST_P(GermsBurstTapTest, ATapAnyFrameAroundABurstLeavesTheClawFreeToShootAndThePhaseToFinish) {
    parkgerms();
    eng::Sprite* germ = g->germs[0];
    germ->setPosition(tip().x, 400);
    h.tap(button());
    ASSERT_TRUE(h.until([&] { return germ->getOpacity() == germs::kCaught; }, 0.3f));
    const long caught = h.frames();
    h.step(int(caught + GetParam() - h.frames()));
    const int ropes = h.audio().count(kRope);
    h.tap(button());
    ASSERT_EQ(h.audio().count(kRope), ropes + 1);  // the claw is at rest while a germ shakes
    ASSERT_TRUE(h.until([&] { return !germ->isVisible(); }, 1.5f));

    // Back home at rest, and the button shoots again.
    ASSERT_TRUE(h.until([&] { return clawhome(); }, 3));
    EXPECT_EQ(g->claw->getOpacity(), germs::kClawResting);
    h.tap(button());
    EXPECT_EQ(h.audio().count(kRope), ropes + 2);
    h.advance(1.1f);
    std::vector<eng::Sprite*> left = g->germs;
    for (eng::Sprite* other : left) ASSERT_NO_FATAL_FAILURE(catchparked(other));
    h.tap(kNowhere);
    EXPECT_FALSE(g->germphase);
}

INSTANTIATE_TEST_SUITE_P(FramesAroundTheBurst, GermsBurstTapTest, ::testing::Range(40, 66),
                         [](const auto& row) { return "frame" + std::to_string(row.param); });

TEST_F(GermsTest, TheGunStaysLockedFromACatchUntilTheBurstHasFadedAndATouchEnds) {
    parkgerms();
    catchparked(g->germs[0]);
    eng::Vec2 gun = gungrip();
    float x = g->germgun->getPositionX();
    h.drag(gun, gun + eng::Vec2(100, 0), 5);
    EXPECT_EQ(g->germgun->getPositionX(), x);

    h.advance(1.5f);  // burst under way
    h.tap(kNowhere);
    EXPECT_GT(g->lastburst->getOpacity(), 0);
    EXPECT_FALSE(g->gundrag);
    h.advance(1.0f);
    EXPECT_EQ(g->lastburst->getOpacity(), 0);
    EXPECT_FALSE(g->gundrag);  // faded, but no touch has ended since
    h.tap(kNowhere);
    EXPECT_TRUE(g->gundrag);
    h.drag(gun, gun + eng::Vec2(100, 0), 5);
    EXPECT_FLOAT_EQ(g->germgun->getPositionX(), x + 100);
    EXPECT_FLOAT_EQ(g->germgun->getPositionY(), 0.101875f * 960);  // x only
}

TEST_F(GermsTest, TheGermGunIsDraggedAlongXOnlyAndPastTheEdge) {
    h.drag(gungrip(), {-200, 700}, 8);
    EXPECT_FLOAT_EQ(g->germgun->getPositionX(), -200);
    EXPECT_FLOAT_EQ(g->germgun->getPositionY(), 0.101875f * 960);
    EXPECT_EQ(g->germgun->getTag(), 0);
}

TEST_F(GermsTest, GermsGrowlEveryTwoSecondsWhileAnyIsLeft) {
    auto growls = [&] {
        return h.audio().count("sounds/g1.mp3") + h.audio().count("sounds/g2.mp3");
    };
    EXPECT_EQ(growls(), 1);
    h.advance(4.05f);
    EXPECT_EQ(growls(), 3);
    catchall();
    int atlast = growls();
    h.advance(6);
    EXPECT_LE(growls(), atlast + 1);  // the one already waiting, then no more
}

// ---- vacuum ----

TEST_F(GermsTest, TheLastCatchHandsOverToTheVacuumAtTheNextTouchEnd) {
    catchall();
    ASSERT_TRUE(g->germphase);  // the catching tap ended before the catch
    EXPECT_EQ(g->vacuum->getOpacity(), 0);

    h.tap(kNowhere);
    EXPECT_FALSE(g->germphase);
    EXPECT_FALSE(g->germgun->isVisible());
    ASSERT_EQ(g->dirts.size(), 22u);
    for (std::size_t i = 0; i < g->dirts.size(); ++i) {
        EXPECT_EQ(g->dirts[i]->getTag(), int(i % 11) + 1);
        EXPECT_EQ(g->dirts[i]->getZOrder(), 2);
        EXPECT_GE(g->dirts[i]->getScale(), 0.7f);
        EXPECT_LT(g->dirts[i]->getScale(), 1.0f);
    }
    h.advance(1.0f);
    EXPECT_EQ(g->vacuum->getOpacity(), 255);
}

TEST_F(GermsTest, TheHandoverComesWhileTheLastGermStillShakes) {
    parkgerms();
    std::vector<eng::Sprite*> left = g->germs;
    for (std::size_t i = 0; i + 1 < left.size(); ++i) catchparked(left[i]);
    catchparked(left.back());
    h.tap(kNowhere);
    EXPECT_FALSE(g->germphase);
    EXPECT_TRUE(left.back()->isVisible());  // still shaking
    h.advance(1.0f);
    EXPECT_FALSE(left.back()->isVisible());
    EXPECT_EQ(h.audio().count("sounds/germexplode.mp3"), 8);
}

TEST_F(GermsTest, TheVacuumSucksSpecksUnderItsMouthAndStaysWhileAnyIsLeft) {
    catchall();
    h.tap(kNowhere);
    h.advance(1.0f);  // faded in; the specks wait 3 s before they fly
    auto it = std::find_if(g->dirts.begin(), g->dirts.end(), [](eng::Sprite* d) {
        return d->getPosition().x > 100 && d->getPosition().x < 540 && d->getPosition().y > 100 &&
               d->getPosition().y < 860;
    });
    ASSERT_NE(it, g->dirts.end());
    eng::Sprite* speck = *it;
    eng::Vec2 vacuum = Harness::centreOf(*g->vacuum);

    h.touchDown(vacuum);
    h.step();
    ASSERT_EQ(g->vacuum->getTag(), 1);
    unsigned sound = g->vacuumsound;
    EXPECT_EQ(h.audio().effectState(sound), eng::RecordingAudio::State::Playing);
    EXPECT_TRUE(g->vacuumsmoke->isActive());
    h.touchMove(speck->getPosition() - mouthoffset());
    h.step();
    EXPECT_EQ(speck->getOpacity(), germs::kCaught);
    EXPECT_EQ(g->dirts.size(), 21u);
    h.touchUp(g->vacuum->getPosition());
    h.step();

    EXPECT_TRUE(g->vacuumphase);
    EXPECT_FALSE(g->ballgun->isVisible());
    EXPECT_EQ(h.audio().effectState(sound), eng::RecordingAudio::State::Stopped);
    EXPECT_FALSE(g->vacuumsmoke->isActive());
    h.advance(1.0f);
    EXPECT_EQ(speck->getScale(), 0);
    // Still there, and it can be taken again.
    h.touchDown(Harness::centreOf(*g->vacuum));
    h.step();
    EXPECT_EQ(g->vacuum->getTag(), 1);
}

TEST_F(GermsTest, TheVacuumCannotBeTakenBeforeItHasFadedIn) {
    catchall();
    h.tap(kNowhere);
    h.touchDown(Harness::centreOf(*g->vacuum));
    h.step();
    EXPECT_EQ(g->vacuum->getTag(), 0);
}

TEST_F(GermsTest, LettingGoOfTheVacuumWithNoSpeckLeftBringsTheBallGunAndTheFirstBall) {
    catchall();
    h.tap(kNowhere);
    h.advance(1.1f);
    ASSERT_TRUE(vacuumall());
    EXPECT_FALSE(g->vacuumphase);
    EXPECT_TRUE(g->ballgun->isVisible());
    ASSERT_EQ(g->balls.size(), 1u);
    EXPECT_EQ(g->balls[0]->getScale(), 1.0f);
    EXPECT_EQ(g->balls[0]->getTag(), 1);
    for (const auto& [id, effect] : h.audio().effects())
        EXPECT_EQ(effect.state, eng::RecordingAudio::State::Stopped) << effect.file;
    h.advance(1.0f);
    EXPECT_LT(g->vacuum->getPositionX(), 0);
}

// ---- laser balls ----

TEST_F(GermsTest, AShotSplitsOneBallOnlyAndNoSecondShotFliesWithinASecond) {
    toballs();
    parkballs(500);
    h.tap(ballbutton());
    ASSERT_EQ(g->shots.size(), 1u);
    EXPECT_FALSE(g->fireready);
    ASSERT_TRUE(h.until([&] { return g->balls.size() == 3; }, 0.5f));
    h.step(3);
    EXPECT_EQ(g->balls.size(), 3u);  // the new balls at the spot are not hit by it
    for (eng::Sprite* ball : g->balls) EXPECT_EQ(ball->getScale(), 0.7f);
    EXPECT_FALSE(g->shots[0]->isVisible());
    EXPECT_EQ(h.audio().count(kHit), 1);

    h.tap(ballbutton());  // it already hit, but it has not flown for 1 s
    EXPECT_EQ(g->shots.size(), 1u);
    EXPECT_EQ(h.audio().count(kLaser), 1);
    ASSERT_TRUE(h.until([&] { return g->fireready; }, 1.0f));
    h.tap(ballbutton());
    EXPECT_EQ(g->shots.size(), 2u);
}

TEST_F(GermsTest, OneBigBallTakesSixteenHitsThenTheRainbowAndTheBandageStationThreeSecondsLater) {
    toballs();
    int shots = 0;
    while (!g->balls.empty() && shots < 40) {
        parkballs(500);
        h.tap(ballbutton());
        ++shots;
        ASSERT_TRUE(h.until([&] { return g->fireready; }, 1.1f));
    }
    EXPECT_TRUE(g->balls.empty());
    EXPECT_EQ(shots, 16);
    EXPECT_EQ(h.audio().count(kHit), 16);
    EXPECT_EQ(ballsmade(), 1 + 2 + 3 * 3);
    // The last hit came after the tap had ended: the next touch end finds no ball left.
    EXPECT_TRUE(g->ballgun->isVisible());
    EXPECT_FALSE(g->rainbow->isActive());
    h.tap(kNowhere);
    EXPECT_FALSE(g->ballgun->isVisible());
    EXPECT_TRUE(g->rainbow->isActive());

    h.advance(2.9f);
    EXPECT_EQ(h.screenName(), "GermsLayer");
    ASSERT_TRUE(h.until([&] { return h.screen<BandigeScene>() != nullptr; }, 0.5f));
}

TEST_F(GermsTest, BallsASplitMakesAreTestedInTheSameFrame) {
    toballs();
    // Four spent shots, then all four and the big ball on one spot for a single frame.
    parkballs(-3000);
    for (int i = 0; i < 4; ++i) {
        h.tap(ballbutton());
        ASSERT_TRUE(h.until([&] { return g->fireready; }, 1.1f));
    }
    ASSERT_EQ(g->shots.size(), 4u);
    eng::Vec2 spot{320, 500};
    for (eng::Sprite* shot : g->shots) shot->setPosition(spot);
    g->balls[0]->setPosition(spot);
    h.step();
    // Three shots take the big ball down to nothing (2 + 3 balls made); the fourth meets a
    // middle ball made this frame and splits it too.
    EXPECT_EQ(h.audio().count(kHit), 4);
    EXPECT_EQ(g->balls.size(), 2u + 3u + 3u);
    for (eng::Sprite* shot : g->shots) EXPECT_FALSE(shot->isVisible());
}

/// Where a shot's centre can be: the finger keeps the gun on the screen, and a shot flies one
/// window height up from the gun in its second.
eng::Rect lineoffire(const GermsLayer& g) {
    eng::Vec2 low = eng::Vec2(0, g.ballgun->getPositionY()) + germs::kShotStart;
    return {low, {640, 960}};
}

TEST(GermsBallFlight, EveryBallComesIntoTheLineOfFireWithinFourRounds) {
    // 99, 253, 264, 459 and 988 draw a first round that, flown over and over, never comes
    // within reach of the gun: the game could not be finished.
    constexpr std::array<uint64_t, 50> kSeeds{
        99, 253, 264, 459, 988, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
        13, 14,  15,  16,  17,  18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
        30, 31,  32,  33,  34,  35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45};
    constexpr int kFourRounds = 4 * germs::kBallHops * 60;
    for (uint64_t seed : kSeeds) {
        Harness h({.launch = false});
        h.run(GermsLayer::createScene());
        h.step();
        auto* g = h.screen<GermsLayer>();
        ASSERT_NE(g, nullptr);
        eng::Random::seed(seed);  // the ball's first round is the seed's first draws
        g->Vacumegoingoufscreen();
        ASSERT_EQ(g->balls.size(), 1u);
        const eng::Sprite& ball = *g->balls[0];
        eng::Rect reach = lineoffire(*g);
        int frames = 0;
        while (!reach.containsPoint(ball.getPosition()) && frames < kFourRounds) {
            h.step();
            ++frames;
        }
        EXPECT_TRUE(reach.containsPoint(ball.getPosition()))
            << "seed " << seed << ": still at (" << ball.getPositionX() << ", "
            << ball.getPositionY() << ") after four rounds";
    }
}

TEST_F(GermsTest, ABallThatIsGoneEndsItsRoundAndFliesNoMoreWhileTheOthersFlyOn) {
    startballs();
    eng::Sprite* ball = g->balls[0];
    for (int hit = 0; hit < 3; ++hit) {
        ASSERT_TRUE(h.until([&] { return g->fireready; }, 1.1f));
        h.tap(ballbutton());
        g->shots.back()->setPosition(ball->getPosition());
        h.step();
    }
    ASSERT_FALSE(ball->isVisible());
    ASSERT_EQ(g->balls.size(), 2u + 3u);
    h.advance(4.1f);  // past the end of every ball's round
    EXPECT_EQ(ball->getNumberOfRunningActions(), 0u);
    eng::Vec2 rest = ball->getPosition();
    for (eng::Sprite* other : g->balls) EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
    std::vector<eng::Vec2> before;
    for (eng::Sprite* other : g->balls) before.push_back(other->getPosition());
    h.step();
    EXPECT_EQ(ball->getPosition(), rest);
    for (std::size_t i = 0; i < g->balls.size(); ++i)
        EXPECT_NE(g->balls[i]->getPosition(), before[i]);
}

// ---- played by aiming, as a player would ----

/// Slides the gun under a germ flying low enough and shoots when it is over the claw.
bool aimclaw(GermsTest& t, Harness& h, GermsLayer& g, float seconds) {
    return h.until(
        [&] {
            if (g.germs.empty()) return true;
            if (g.catching || g.claw->getOpacity() != germs::kClawResting) return false;
            if (!g.gundrag) {
                if (g.lastburst && g.lastburst->getOpacity() == 0) h.tap(kNowhere);
                return false;
            }
            eng::Sprite* target = nullptr;
            for (eng::Sprite* germ : g.germs) {
                eng::Vec2 p = germ->getPosition();
                if (p.y > 300 && p.y < 560 && p.x > 40 && p.x < 600) target = germ;
            }
            if (!target) return false;
            float dx = target->getPositionX() - t.tip().x;
            if (std::abs(dx) < 30) {
                h.tap(t.button());
                return false;
            }
            eng::Vec2 gun = t.gungrip();
            h.drag(gun, gun + eng::Vec2(dx, 0), 1);
            return false;
        },
        seconds);
}

/// Plays the laser balls as a player would. A ball flies straight for a second at a time, to
/// a place nobody knows beforehand: watch each ball's pace and when it turned, and once one
/// will cross the line of fire before it turns again, slide the gun under that spot (the
/// finger stays on the screen) and shoot in time.
class BallHunter {
public:
    BallHunter(Harness& h, GermsLayer& g) : h_(h), g_(g) {}

    bool run(float seconds) {
        long end = h_.frames() + long(seconds * 60);
        while (!g_.balls.empty() && h_.frames() < end) {
            watch();
            if (!g_.fireready || !shoot()) h_.step();
        }
        return g_.balls.empty();
    }

private:
    static constexpr long kHop = 60;          ///< frames of one straight flight
    static constexpr long kLead = 4;          ///< frames to slide the gun and press the button
    static constexpr float kShotStep = 16;    ///< a window height a second
    static constexpr float kShotHalf = 30;    ///< half the shot picture's height
    static constexpr float kMargin = 8;       ///< of the boxes' overlap, against rounding
    static constexpr float kFingerMin = 10;   ///< where the finger may put the gun
    static constexpr float kFingerMax = 630;  ///< (inside the screen)

    struct Track {
        long seen = -1;  ///< frame of the last sighting
        eng::Vec2 at;
        eng::Vec2 pace;  ///< points a frame, known when seen on two frames running
        bool paced = false;
        long turned = -1;  ///< a frame on which it began a hop
    };

    void watch() {
        long now = h_.frames();
        for (eng::Sprite* ball : g_.balls) {
            Track& t = tracks_[ball];
            if (t.seen == now) continue;
            eng::Vec2 at = ball->getPosition();
            bool followed = t.seen == now - 1;
            if (followed) {
                eng::Vec2 pace = at - t.at;
                if (t.paced && (pace - t.pace).length() > 0.01f) t.turned = now;
                t.pace = pace;
            }
            t.paced = followed;
            t.at = at;
            t.seen = now;
        }
    }

    /// A ball's last frame of its present hop, or -1 while that is unknown.
    long hopend(const Track& t, long now) const {
        if (!t.paced || t.seen != now || t.turned < 0) return -1;
        return t.turned + ((now - t.turned) / kHop + 1) * kHop - 1;
    }

    bool shoot() {
        long now = h_.frames();
        float muzzle = g_.ballgun->getPositionY() + germs::kShotStart.y;
        for (long fire = now + kLead; fire < now + kLead + kHop; ++fire) {
            for (eng::Sprite* ball : g_.balls) {
                const Track& t = tracks_[ball];
                long last = hopend(t, now);
                float reach = ball->getBoundingBox().size.height / 2 + kShotHalf - kMargin;
                // The shot is made on frame `fire`; the test of frame fire + k finds it k
                // steps up and the ball where the frame before left it.
                for (long k = 1; k <= kHop && fire + k - 1 <= last; ++k) {
                    eng::Vec2 p = t.at + t.pace * float(fire + k - 1 - now);
                    float gunx = p.x - germs::kShotStart.x;
                    if (std::abs(p.y - (muzzle + kShotStep * float(k))) > reach) continue;
                    if (gunx < kFingerMin || gunx > kFingerMax) continue;
                    aim(gunx, fire);
                    return true;
                }
            }
        }
        return false;
    }

    void aim(float gunx, long fire) {
        eng::Vec2 grip = Harness::centreOf(*g_.ballgun) + eng::Vec2(0, 90);
        h_.drag(grip, {gunx, grip.y}, 1);
        h_.step(int(fire - 1 - h_.frames()));
        h_.tap(Harness::centreOf(*g_.ballgunbutton));
    }

    Harness& h_;
    GermsLayer& g_;
    std::map<eng::Sprite*, Track> tracks_;
};

class GermsAimedPlay : public GermsTest, public ::testing::WithParamInterface<int> {};

TEST_P(GermsAimedPlay, EveryPhaseCanBeWonByAimingAndLeadsToTheBandageStation) {
    SelectionScene::characterselected = GetParam();
    ASSERT_TRUE(aimclaw(*this, h, *g, 240)) << g->germs.size() << " germs left";
    h.tap(kNowhere);
    ASSERT_FALSE(g->germphase);
    h.advance(1.1f);
    ASSERT_TRUE(vacuumall()) << g->dirts.size() << " specks left";
    ASSERT_TRUE(BallHunter(h, *g).run(300)) << g->balls.size() << " balls left";
    h.tap(kNowhere);
    EXPECT_TRUE(g->rainbow->isActive());
    EXPECT_EQ(h.audio().count(kHit), 16);
    h.advance(3.2f);
    auto* bandage = h.screen<BandigeScene>();
    ASSERT_NE(bandage, nullptr);
    EXPECT_EQ(h.audio().musicFile(),
              GetParam() == 1 ? "sounds/manbgmusic.wav" : "sounds/girlbgmusic.wav");
}

INSTANTIATE_TEST_SUITE_P(BothPatients, GermsAimedPlay, ::testing::Values(1, 2));

// ---- the back key ----

TEST_F(GermsTest, TheBackKeyDisposesOfTheFigureAndOpensANewCureStation) {
    eng::Sprite* oldwound = Character::getInstance()->bigwound;  // left by the cure station
    oldwound->setOpacity(0);
    h.back();
    ASSERT_EQ(h.screenName(), "CureScene");
    ASSERT_TRUE(Character::INSTANCE);
    EXPECT_EQ(Character::INSTANCE->getParent(), h.screen<CureScene>());
    EXPECT_EQ(Character::INSTANCE->bigwound->getOpacity(), 255);  // every overlay back
    EXPECT_TRUE(h.errors().empty());
}

TEST(GermsBackKey, HoldsBecauseTheCureStationLeftForwardHasLetGoOfTheFigure) {
    for (int patient : {1, 2}) {
        Harness h({.launch = false});
        SelectionScene::characterselected = patient;
        h.run(CureScene::createScene());
        h.step();
        auto* cure = h.screen<CureScene>();
        ASSERT_NE(cure, nullptr);
        cure->changescene();  // the station's finish: a 1 s fade to the germ blaster
        h.advance(1.2f);
        ASSERT_EQ(h.screenName(), "GermsLayer");
        h.step(2);

        // The discarded station's layer has let go; the figure's own actions have stopped.
        ASSERT_TRUE(Character::INSTANCE);
        Character& figure = *Character::INSTANCE;
        EXPECT_EQ(figure.getParent(), nullptr);
        EXPECT_EQ(figure.refCount(), 1);  // Character::INSTANCE alone
        EXPECT_EQ(figure.eyelids->getNumberOfRunningActions(), 0);
        for (eng::Sprite* louse : figure.lice) EXPECT_EQ(louse->getNumberOfRunningActions(), 0);

        h.back();
        ASSERT_EQ(h.screenName(), "CureScene");
        ASSERT_TRUE(Character::INSTANCE);  // a fresh figure, on the new station
        EXPECT_EQ(Character::INSTANCE->getParent(), h.screen<CureScene>());
        EXPECT_EQ(Character::INSTANCE->bigwound->getOpacity(), 255);
        h.advance(0.5f);  // the sanitizer build sees any use of the old figure from here on
    }
}

}  // namespace
}  // namespace plumbrix
