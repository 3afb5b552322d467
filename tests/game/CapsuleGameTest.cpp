// The capsule maze played through its handlers, frame by frame: countdown and germs, steering
// and pipe rides, collecting, losing and winning, and the end buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/Sounds.h"
#include "minigames/CapsuleGame.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using namespace capsule;
using test::Harness;

constexpr eng::Vec2 kFarAway{-3000, -3000};
/// A spot that hits no capsule, bar or button.
constexpr eng::Vec2 kNowhere{600, 930};
constexpr int kFramesPerSecond = 60;

int frames(float seconds) {
    return int(std::lround(seconds * kFramesPerSecond));
}
/// The frame of the maze's own time `seconds` (its first frame, 1, covers time 0).
long frameat(float seconds) {
    return std::max(1L, long(frames(seconds)));
}

/// A pipe entry driven through touch moves: the capsule is put on `bar` at `from` and the
/// finger slides along the tube towards the entry's mouth.
struct RideCase {
    Entry entry;
    int bar;
    eng::Vec2 from, to;
};
constexpr RideCase kRides[] = {
    {Entry::E2a, 12, {339, 806}, {216, 806}},  {Entry::E1a, 12, {276, 806}, {420, 806}},
    {Entry::E5a, 15, {357, 86}, {183, 116}},   {Entry::E8a, 15, {239, 106}, {413, 76}},
    {Entry::E2b, 26, {28, 550}, {11, 644}},    {Entry::E3a, 26, {15, 620}, {33, 520}},
    {Entry::E3c, 27, {35, 308}, {42, 388}},    {Entry::E5b, 27, {39, 346}, {30, 244}},
    {Entry::E1b, 28, {586, 568}, {607, 684}},  {Entry::E9a, 28, {602, 656}, {581, 540}},
    {Entry::E6a, 11, {343, 709}, {185, 695}},  {Entry::E7a, 11, {306, 706}, {427, 717}},
    {Entry::E4a, 16, {329, 178}, {198, 196}},  {Entry::E9b, 16, {257, 188}, {370, 172}},
    {Entry::E3b, 23, {64, 551}, {53, 509}},    {Entry::E6b, 23, {64, 551}, {71, 579}},
    {Entry::E7b, 24, {571, 569}, {559, 611}},  {Entry::E9a, 24, {567, 583}, {585, 517}},
    {Entry::E3c, 25, {64, 348}, {51, 395}},    {Entry::E4b, 25, {65, 343}, {77, 301}},
    {Entry::E11a, 18, {241, 266}, {115, 416}}, {Entry::E10a, 20, {409, 269}, {511, 391}},
    {Entry::E10b, 21, {409, 623}, {477, 592}}, {Entry::E11b, 22, {232, 626}, {132, 542}},
};

class CapsuleTest : public ::testing::Test {
public:
    void SetUp() override { start(); }

    /// A fresh maze as the running scene.
    void start() {
        h.run(CapsuleGame::createScene());
        h.step();
        g = h.screen<CapsuleGame>();
        ASSERT_NE(g, nullptr);
    }

    eng::Sprite* capsule(int k) const { return g->capsules[std::size_t(k - 1)]; }
    eng::Sprite* germ(int tag) const { return g->germs[std::size_t(tag - 1)]; }

    /// Every germ stands still far away.
    void parkgerms() {
        for (eng::Sprite* germ : g->germs) {
            germ->stopAllActions();
            germ->setPosition(kFarAway);
        }
    }
    /// Play is on and the germ house has opened; then no germ moves.
    void playalone() {
        h.advance(10.7f);
        ASSERT_EQ(g->germs.size(), 8u);
        parkgerms();
    }

    /// Touches down on capsule k (its own position).
    void grab(int k) {
        h.touchDown(capsule(k)->getPosition());
        h.step();
    }
    /// The finger moves from `from` to `to` in steps of about `step` points, a frame each;
    /// stops early once `stop` holds.
    template <class F>
    void slide(eng::Vec2 from, eng::Vec2 to, F stop, float step = 2) {
        int n = std::max(1, int(std::ceil((to - from).length() / step)));
        for (int i = 1; i <= n && !stop(); ++i) {
            h.touchMove(from + (to - from) * (float(i) / float(n)));
            h.step();
        }
    }
    void slide(eng::Vec2 from, eng::Vec2 to) {
        slide(from, to, [] { return false; });
    }
    void release() {
        h.touchUp(kNowhere);
        h.step();
    }

    /// Puts germ `tag` (standing still) on capsule k; the next tick decides.
    void germon(int tag, int k) {
        germ(tag)->stopAllActions();
        germ(tag)->setPosition(capsule(k)->getPosition());
    }
    /// Capsule k, once in play, is lost to germ `tag` at the start point (inside Z4); the germ
    /// is parked again right after.
    void lose(int k, int tag) {
        ASSERT_TRUE(h.until([&] { return capsule(k)->getOpacity() == 255; }, 1.1f));
        capsule(k)->setPosition(kStart);
        germon(tag, k);
        h.step();
        ASSERT_EQ(capsule(k), nullptr);
        germ(tag)->stopAllActions();
        germ(tag)->setPosition(kFarAway);
    }
    /// Every capsule lost at the start point, while cells are left.
    void loseall() {
        for (int k = 1; k <= 3; ++k) ASSERT_NO_FATAL_FAILURE(lose(k, 6));
        h.step();
    }

    /// The pipe entry case of `kRides` for `entry` along `bar`.
    static const RideCase& row(Entry entry, int bar);

    int monsters() {
        int n = 0;
        for (int i = 1; i <= 5; ++i)
            n += h.audio().count("sounds/monstersound " + std::to_string(i) + ".wav");
        return n;
    }

    Harness h{{.launch = false}};
    CapsuleGame* g = nullptr;
};

const RideCase& CapsuleTest::row(Entry entry, int bar) {
    for (const RideCase& c : kRides)
        if (c.entry == entry && c.bar == bar) return c;
    ADD_FAILURE() << "no ride case";
    return kRides[0];
}

// ---- board, countdown, germs and sounds ----

TEST_F(CapsuleTest, TheBoardWaitsForTheCountdown) {
    EXPECT_TRUE(h.missingAssets().empty()) << h.missingAssets().front();
    EXPECT_TRUE(h.errors().empty()) << h.errors().front();
    EXPECT_EQ(h.audio().musicFile(), kMusic);
    EXPECT_TRUE(h.audio().musicLoops());
    EXPECT_EQ(h.audio().effectsVolume(), 0.5f);
    EXPECT_EQ(h.audio().preloaded(),
              (std::vector<std::string>{"sounds/monstersound 1.wav", "sounds/monstersound 4.wav",
                                        "sounds/monstersound 5.wav"}));
    EXPECT_FALSE(g->isBackKeyEnabled());
    EXPECT_TRUE(g->isTouchEnabled());
    EXPECT_TRUE(g->play);
    EXPECT_EQ(g->scorelabel->getString(), "Score: 00");
    EXPECT_EQ(g->tryagain->getOpacity(), 0);
    EXPECT_EQ(g->skip->getOpacity(), 0);
    EXPECT_FALSE(capsule(1)->isVisible());
    EXPECT_EQ(capsule(2)->getOpacity(), 0);
    EXPECT_EQ(capsule(3)->getOpacity(), 0);
    for (const eng::Sprite* c : g->capsules) EXPECT_EQ(c->getPosition(), kStart);
    EXPECT_EQ(g->cells.size(), 50u);
    for (const eng::Sprite* cell : g->cells) EXPECT_TRUE(cell->isVisible());
    ASSERT_EQ(g->germs.size(), 4u);
    for (const eng::Sprite* germ : g->germs) {
        EXPECT_FALSE(germ->isVisible());
        EXPECT_EQ(germ->getPosition(), kGermHouse);
    }
    // A bar's hit area is the upright box around the turned tube: rec1, 270 x 30 at -37.
    const eng::Rect rec1 = g->bars[0]->getBoundingBox();
    const float c = std::cos(37 * std::numbers::pi_v<float> / 180);
    const float s = std::sin(37 * std::numbers::pi_v<float> / 180);
    EXPECT_NEAR(rec1.size.width, 270 * c + 30 * s, 1e-3);
    EXPECT_NEAR(rec1.size.height, 270 * s + 30 * c, 1e-3);
    EXPECT_NEAR(rec1.midX(), 122, 1e-3);
    EXPECT_NEAR(rec1.midY(), 730, 1e-3);
    for (const eng::Node* bar : g->bars) EXPECT_FALSE(bar->isVisible());
    for (const eng::Sprite* mouth : g->mouths) {
        EXPECT_FALSE(mouth->isVisible());
        EXPECT_FLOAT_EQ(mouth->getBoundingBox().size.width, 32);
        EXPECT_FLOAT_EQ(mouth->getBoundingBox().size.height, 32);
    }
}

TEST_F(CapsuleTest, EachCountdownPictureFlashesAndFadesOutInItsTurn) {
    // The frame in which each picture shows, and the first in which it is gone again.
    std::array<long, 4> shown{-1, -1, -1, -1}, gone{-1, -1, -1, -1};
    long readygo = -1, capsuleshown = -1;
    while (h.frames() < frames(4.5f)) {
        for (std::size_t i = 0; i < 4; ++i) {
            const uint8_t o = g->countdown[i]->getOpacity();
            if (o == 255 && shown[i] < 0) shown[i] = h.frames();
            if (o == 0 && shown[i] >= 0 && gone[i] < 0) gone[i] = h.frames();
        }
        if (readygo < 0 && h.audio().count(kReadyGo) == 1) readygo = h.frames();
        if (capsuleshown < 0 && capsule(1)->isVisible()) capsuleshown = h.frames();
        h.step();
    }
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kCountdown[i]);
        EXPECT_EQ(shown[i], frameat(1.2f * float(i)));
        EXPECT_EQ(gone[i] - shown[i], frames(0.8f));
    }
    EXPECT_EQ(readygo, shown[2]);
    EXPECT_EQ(capsuleshown, shown[3]);
    EXPECT_EQ(h.audio().count(kReadyGo), 1);
}

TEST_F(CapsuleTest, TheBackKeyLeadsToTheOilStationOnlyOncePlayHasStarted) {
    h.step(int(frameat(5.6f) - 2 - h.frames()));
    h.back();  // the last frame of the countdown
    EXPECT_EQ(h.screen<CapsuleGame>(), g);
    EXPECT_FALSE(g->isBackKeyEnabled());
    h.step();
    EXPECT_TRUE(g->isBackKeyEnabled());
    h.back();
    EXPECT_EQ(h.screenName(), "HairOilScene");
    EXPECT_EQ(std::count(h.sceneChanges().begin(), h.sceneChanges().end(), "TransitionFade"), 0);
}

TEST_F(CapsuleTest, GermsFiveToEightComeOutWithPlayAndTheHouseOpensFiveSecondsLater) {
    h.step(int(frameat(5.6f) - 1 - h.frames()));
    EXPECT_EQ(g->germs.size(), 4u);
    h.step();
    ASSERT_EQ(g->germs.size(), 8u);
    h.step(10);
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(germ(tag)->getTag(), tag);
        EXPECT_FLOAT_EQ(germ(tag)->getScale(), 0.6f);
        EXPECT_EQ(germ(tag)->isVisible(), tag > 4);
        EXPECT_EQ(germ(tag)->getPosition() == kGermHouse, tag <= 4);
    }
    h.step(int(frameat(10.6f) - 1 - h.frames()));
    EXPECT_FALSE(germ(1)->isVisible());
    h.step(2);
    for (int tag = 1; tag <= 4; ++tag) {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(germ(tag)->isVisible());
        EXPECT_EQ(germ(tag)->getOpacity(), 255);
        EXPECT_NE(germ(tag)->getPosition(), kGermHouse);
    }
}

TEST_F(CapsuleTest, AMonsterSoundEverySecondFromFiveSecondsOnAndOnlyNumbersOneToThree) {
    std::vector<long> at;
    int before = 0;
    while (h.frames() < frames(30)) {
        h.step();
        // Once all are out the germs stand still: a lost game would end the sounds.
        if (g->germs.size() == 8 && g->germs[0]->isVisible()) parkgerms();
        if (int n = monsters(); n != before) {
            EXPECT_EQ(n, before + 1);
            before = n;
            at.push_back(h.frames());
        }
    }
    ASSERT_EQ(at.size(), 26u);
    EXPECT_EQ(at[0], frameat(5));
    for (std::size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], frames(1)) << i;
    EXPECT_EQ(h.audio().count("sounds/monstersound 4.wav"), 0);
    EXPECT_EQ(h.audio().count("sounds/monstersound 5.wav"), 0);
}

TEST(CapsuleMonsterSound, TheDrawIsScaledInSinglePrecision) {
    struct Case {
        int32_t r;
        int n;
    };
    // In double precision the second and the last would give 1.
    constexpr Case kCases[] = {
        {0, 1},           // 0
        {21474836, 2},    // 0.99999998 rounds to 1
        {42949673, 3},    // 2.0000000
        {1073741824, 3},  // 50
        {2147483647, 2},  // the draw itself rounds to 2^31: 100
    };
    for (const Case& c : kCases) EXPECT_EQ(CapsuleGame::monsterSoundNumber(c.r), c.n) << c.r;
}

// ---- steering ----

TEST_F(CapsuleTest, NothingCanBeGrabbedBeforeGo) {
    const eng::Vec2 along{290, 806};  // further along rec12
    h.advance(1);
    grab(1);
    slide(kStart, along);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(capsule(k)->getPosition(), kStart);
        EXPECT_NE(capsule(k)->getTag(), CapsuleGame::kSteerable);
    }
    EXPECT_FALSE(g->drag);
    EXPECT_EQ(h.audio().count(kClick), 0);
    release();

    h.step(int(frameat(3.6f) - h.frames()));
    ASSERT_TRUE(capsule(1)->isVisible());
    grab(1);
    EXPECT_EQ(h.audio().count(kClick), 1);
    slide(kStart, along);
    EXPECT_EQ(capsule(1)->getPosition(), along);
    // The waiting ones are transparent: not grabbed, not steered.
    EXPECT_EQ(capsule(2)->getPosition(), kStart);
    EXPECT_EQ(capsule(3)->getPosition(), kStart);
}

TEST_F(CapsuleTest, DraggingOffTheTubesLeavesTheCapsuleWhereItIs) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    grab(1);
    struct Case {
        const char* what;
        eng::Vec2 to;
    };
    constexpr Case kCases[] = {
        {"outside every bar", kNowhere},
        {"into rec15, which the capsule does not touch", {298, 96}},
        {"a swipe past the end of rec12 into the middle of rec1", {122, 730}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        h.touchMove(c.to);
        h.step();
        EXPECT_EQ(capsule(1)->getPosition(), kStart);
    }
    // Still held: back inside rec12 it follows again.
    h.touchMove({300, 806});
    h.step();
    EXPECT_EQ(capsule(1)->getPosition(), (eng::Vec2{300, 806}));
}

TEST_F(CapsuleTest, TheCapsuleTakesTheHeadingOfTheLastRuleThatPassesAndTheShortBarsKeepIt) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    struct Case {
        const char* where;
        eng::Vec2 put, to;
        std::optional<float> heading;  ///< none: the rotation the capsule had (33)
    };
    const Case kCases[] = {
        {"rec29", {288, 224}, {276, 212}, -20},
        {"rec1, then rec13 later in the rules", {130, 660}, {131, 661}, -52},
        {"rec32", {350, 756}, {334, 732}, kKeep},
        {"rec33", {296, 762}, {296, 732}, kKeep},
        {"rec34", {356, 134}, {347, 132}, kKeep},
        {"rec35", {248, 136}, {248, 132}, kKeep},
        {"rec36", {306, 146}, {293, 132}, kKeep},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.where);
        capsule(1)->setPosition(c.put);
        capsule(1)->setRotation(33);
        grab(1);
        h.touchMove(c.to);
        h.step();
        EXPECT_EQ(capsule(1)->getPosition(), c.to);
        EXPECT_EQ(capsule(1)->getRotation(), c.heading.value_or(33));
        release();
    }
}

TEST_F(CapsuleTest, EveryPipeEntryRidesFromItsTubeToItsEnd) {
    // Among them: M9 from rec26 ends at (46, 410), from rec23 at (42, 410); the ride from M4
    // turns every capsule present to 0.
    for (const RideCase& c : kRides) {
        const PipeEntry& e = entry(c.entry);
        SCOPED_TRACE("pipe " + std::to_string(e.pipe) + " from M" + std::to_string(e.mouth) +
                     " along rec" + std::to_string(c.bar));
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(playalone());
        capsule(1)->setPosition(c.from);
        for (int k = 2; k <= 3; ++k) capsule(k)->setRotation(45);
        grab(1);
        slide(c.from, c.to, [&] { return capsule(1)->getTag() == CapsuleGame::kLocked; });
        ASSERT_EQ(capsule(1)->getTag(), CapsuleGame::kLocked) << "the mouth was not reached";
        // Set at the entry's point, one frame into the first move.
        const RideStep& first = e.ride.steps[0];
        EXPECT_LT((capsule(1)->getPosition() - e.setAt).length(),
                  (first.to - e.setAt).length() / float(frames(first.seconds)) + 0.01f);
        EXPECT_FALSE(g->drag);
        for (int pipe = 1; pipe <= kPipeCount; ++pipe)
            EXPECT_EQ(g->pipes[std::size_t(pipe - 1)], pipe != e.pipe) << pipe;

        float seconds = 0;
        std::optional<float> rotation = e.rotation;
        eng::Vec2 end;
        for (std::size_t i = 0; i < e.ride.count; ++i) {
            const RideStep& st = e.ride.steps[i];
            seconds += st.seconds;
            if (st.turn) rotation = st.angle;
            if (!st.turn) end = st.to;
        }
        h.step(frames(seconds) - 2);
        EXPECT_EQ(capsule(1)->getTag(), CapsuleGame::kLocked);
        h.step();
        EXPECT_EQ(capsule(1)->getPosition(), end);
        EXPECT_EQ(capsule(1)->getRotation(), e.levelAfter ? 0 : *rotation);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(capsule(k)->getTag(), CapsuleGame::kSteerable) << k;
            if (k > 1) {
                EXPECT_EQ(capsule(k)->getRotation(), e.levelAfter ? 0 : 45) << k;
            }
        }
        release();
    }
}

TEST_F(CapsuleTest, OneMoveStartsOneRideThoughTheCapsuleSetAtTheMouthTouchesTheOtherEntrysToo) {
    // Each tube with two entries, its second mouth moved onto the first: the capsule set at
    // the first entry's point touches both, and would ride both pipes at once.
    for (const BarRule& rule : kBarRules) {
        if (rule.entries[1] == Entry::None) continue;
        const PipeEntry& first = entry(rule.entries[0]);
        const PipeEntry& other = entry(rule.entries[1]);
        SCOPED_TRACE("rec" + std::to_string(rule.bar));
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(playalone());
        eng::Sprite* othermouth = g->mouths[std::size_t(other.mouth - 1)];
        othermouth->setPosition(g->mouths[std::size_t(first.mouth - 1)]->getPosition());
        RideCase c = row(rule.entries[0], rule.bar);
        // Off rec28, whose rule comes first and would ride 9a from the moved mouth M5.
        if (rule.bar == 24) c = {Entry::E7b, 24, {562, 575}, {558, 610}};
        capsule(1)->setPosition(c.from);
        grab(1);
        slide(c.from, c.to, [&] { return capsule(1)->getTag() == CapsuleGame::kLocked; });
        ASSERT_EQ(capsule(1)->getTag(), CapsuleGame::kLocked) << "the mouth was not reached";

        // Where the ride set it, it touches the other mouth.
        const eng::Vec2 riding = capsule(1)->getPosition();
        const float turned = capsule(1)->getRotation();
        capsule(1)->setPosition(first.setAt);
        ASSERT_TRUE(capsule(1)->getBoundingBox().intersectsRect(othermouth->getBoundingBox()));
        capsule(1)->setPosition(riding);
        capsule(1)->setRotation(turned);

        EXPECT_FALSE(g->pipes[std::size_t(first.pipe - 1)]);
        EXPECT_TRUE(g->pipes[std::size_t(other.pipe - 1)]);
        EXPECT_EQ(capsule(1)->getNumberOfRunningActions(), 1u);
        ASSERT_TRUE(h.until([&] { return capsule(1)->getTag() == CapsuleGame::kSteerable; }, 8));
        eng::Vec2 end;
        for (std::size_t i = 0; i < first.ride.count; ++i) {
            if (!first.ride.steps[i].turn) end = first.ride.steps[i].to;
        }
        EXPECT_EQ(capsule(1)->getPosition(), end);
        release();
    }
}

TEST_F(CapsuleTest, APipeOnceRiddenIsClosedForEveryCapsuleAtBothEnds) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    const RideCase& there = row(Entry::E9a, 28);
    capsule(1)->setPosition(there.from);
    grab(1);
    slide(there.from, there.to, [&] { return capsule(1)->getTag() == CapsuleGame::kLocked; });
    ASSERT_FALSE(g->pipes[8]);
    h.advance(5);
    release();
    ASSERT_EQ(capsule(1)->getTag(), CapsuleGame::kSteerable);

    // Pipe 9's other end lets the capsule pass.
    const RideCase& back = row(Entry::E9b, 16);
    capsule(1)->setPosition(back.from);
    grab(1);
    slide(back.from, back.to);
    EXPECT_EQ(capsule(1)->getTag(), CapsuleGame::kSteerable);
    EXPECT_EQ(capsule(1)->getPosition(), back.to);
    release();

    // So does the first end for the next capsule, from both tubes that lead to it.
    ASSERT_NO_FATAL_FAILURE(lose(1, 6));
    for (const RideCase* c : {&there, &row(Entry::E9a, 24)}) {
        SCOPED_TRACE(c->bar);
        ASSERT_TRUE(h.until([&] { return capsule(2)->getOpacity() == 255; }, 1.1f));
        capsule(2)->setPosition(c->from);
        grab(2);
        slide(c->from, c->to);
        EXPECT_EQ(capsule(2)->getTag(), CapsuleGame::kSteerable);
        EXPECT_EQ(capsule(2)->getPosition(), c->to);
        release();
    }
}

TEST_F(CapsuleTest, ARidingCapsuleCannotBeGrabbedAndMustBeTouchedAgainAfterwards) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    grab(1);
    slide(kStart, {420, 806}, [&] { return capsule(1)->getTag() == CapsuleGame::kLocked; });
    ASSERT_EQ(capsule(1)->getTag(), CapsuleGame::kLocked);  // pipe 1 from M1
    release();

    const eng::Vec2 finger{540, 717};  // in rec4, where the ride ends
    h.touchDown(capsule(1)->getPosition());
    h.step();
    EXPECT_EQ(h.audio().count(kClick), 1);
    EXPECT_FALSE(g->drag);
    h.touchMove(finger);
    h.step();
    EXPECT_NE(capsule(1)->getPosition(), finger);
    // The ride ends while the finger is still down: it does not follow.
    h.advance(2.5f);
    const eng::Vec2 end{556.419f, 707.825f};
    ASSERT_EQ(capsule(1)->getPosition(), end);
    EXPECT_EQ(capsule(1)->getTag(), CapsuleGame::kSteerable);
    h.touchMove(finger);
    h.step();
    EXPECT_EQ(capsule(1)->getPosition(), end);
    release();

    grab(1);
    EXPECT_EQ(h.audio().count(kClick), 2);
    h.touchMove(finger);
    h.step();
    EXPECT_EQ(capsule(1)->getPosition(), finger);
}

// ---- collisions, score and end ----

TEST_F(CapsuleTest, TheScoreReadsTwoZerosUntilTheFirstPointThenCountsWithoutALeadingZero) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    grab(1);
    slide(kStart, {322, 793});
    EXPECT_EQ(g->scorelabel->getString(), "Score: 00");
    // Along the bottom of rec12 to cell C4, then up into mouth M3: pipe 2 passes C5 to C8.
    slide({322, 793}, {240, 793});
    EXPECT_EQ(g->score, 1);
    EXPECT_EQ(g->scorelabel->getString(), "Score: 1");
    EXPECT_EQ(h.audio().count(sounds::kSparkle), 1);
    EXPECT_FALSE(g->cells[3]->isVisible());
    slide({240, 793}, {240, 806}, [&] { return capsule(1)->getTag() == CapsuleGame::kLocked; });
    h.advance(2.6f);
    EXPECT_EQ(g->scorelabel->getString(), "Score: 5");
    for (int cell : {5, 6, 7, 8})
        EXPECT_FALSE(g->cells[std::size_t(cell - 1)]->isVisible()) << cell;
}

TEST_F(CapsuleTest, AGermOutsideEveryZoneDoesNoHarmAndInsideOneTakesTheCapsule) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    grab(1);
    slide(kStart, {322, 793});
    slide({322, 793}, {240, 793});  // left of Z4
    germ(6)->setPosition({270, 793});
    h.advance(1);
    ASSERT_NE(capsule(1), nullptr);
    ASSERT_TRUE(capsule(1)->getBoundingBox().intersectsRect(germ(6)->getBoundingBox()));

    slide({240, 793}, {262, 793}, [&] { return capsule(1) == nullptr; });
    ASSERT_EQ(capsule(1), nullptr);  // it reached Z4
    EXPECT_EQ(g->lifeicons[0], nullptr);
    EXPECT_NE(g->lifeicons[1], nullptr);
    EXPECT_EQ(h.audio().count(kBurst), 1);
    EXPECT_TRUE(g->capsulesmoke->isActive());
    EXPECT_EQ(g->capsulesmoke->getPositionY(), 793);
    EXPECT_GT(g->capsulesmoke->getPositionX(), 250);
    EXPECT_EQ(capsule(2)->getPosition(), kStart);
    // The germ goes home and patrols again from there.
    EXPECT_EQ(germ(6)->getPosition(), kGermHouse);
    EXPECT_EQ(germ(6)->getOpacity(), 255);
    h.step(2);
    EXPECT_NE(germ(6)->getPosition(), kGermHouse);
}

/// A point of tube `bar`: `along` -1..1 from one end of its long side to the other, `across`
/// -1..1 from one wall to the other.
eng::Vec2 tubepoint(const Bar& bar, float along, float across) {
    const float r = -bar.rotation * std::numbers::pi_v<float> / 180;  // counter-clockwise
    const bool wide = bar.size.width >= bar.size.height;
    const eng::Vec2 length =
        wide ? eng::Vec2{std::cos(r), std::sin(r)} : eng::Vec2{-std::sin(r), std::cos(r)};
    const eng::Vec2 side{-length.y, length.x};
    const float half = std::max(bar.size.width, bar.size.height) / 2;
    const float wall = std::min(bar.size.width, bar.size.height) / 2;
    return bar.centre + length * (along * half) + side * (across * wall);
}

TEST_F(CapsuleTest, DraggedThroughEveryTubeTheCapsuleCollectsEveryCellAndWins) {
    // With the placeholder pictures: down the middle and along both walls of every tube, with
    // the pipes closed so that the capsule stays in the tube.
    ASSERT_NO_FATAL_FAILURE(playalone());
    g->pipes.fill(false);
    for (const Bar& bar : kBars) {
        for (float across : {-0.7f, 0.0f, 0.7f}) {
            if (!g->play) break;
            SCOPED_TRACE("rec" + std::to_string(bar.number));
            const eng::Vec2 from = tubepoint(bar, -0.95f, across);
            const eng::Vec2 to = tubepoint(bar, 0.95f, across);
            capsule(1)->setPosition(from);
            grab(1);
            slide(from, to, [&] { return !g->play; });
            if (g->play) {
                EXPECT_LT((capsule(1)->getPosition() - to).length(), 1e-3f);
            }
            release();
        }
    }
    for (const eng::Sprite* cell : g->cells) EXPECT_FALSE(cell->isVisible());
    EXPECT_EQ(g->score, 50);
    EXPECT_FALSE(g->play);
    EXPECT_EQ(h.audio().count(sounds::kSparkle), 50);
    EXPECT_TRUE(h.missingAssets().empty()) << h.missingAssets().front();
}

TEST_F(CapsuleTest, OfTwoGermsOnTheCapsuleOnlyTheFirstInTheListTakesIt) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    germon(5, 1);
    germon(2, 1);
    h.step();
    ASSERT_EQ(capsule(1), nullptr);
    EXPECT_EQ(h.audio().count(kBurst), 1);
    EXPECT_EQ(germ(2)->getPosition(), kGermHouse);
    EXPECT_GT(germ(2)->getNumberOfRunningActions(), 0);
    EXPECT_EQ(germ(5)->getPosition(), kStart);
    EXPECT_EQ(germ(5)->getNumberOfRunningActions(), 0);
}

TEST_F(CapsuleTest, TheNextCapsuleWaitsASecondAtTheStartThenCollectsAndIsLostInOneFrame) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    grab(1);
    slide(kStart, {322, 793});
    slide({322, 793}, {300, 793});  // still in Z4
    release();
    // Wherever the next capsule stood, it comes to the start.
    capsule(2)->setPosition({240, 793});
    germon(6, 1);
    h.step();
    ASSERT_EQ(capsule(1), nullptr);
    const long lost = h.frames();
    EXPECT_EQ(capsule(2)->getPosition(), kStart);
    EXPECT_EQ(capsule(2)->getOpacity(), 0);

    // A cell and a germ wait at the start with it.
    g->cells[0]->setPosition(kStart);
    germ(5)->setPosition(kStart);
    h.touchDown(kStart);
    h.step();
    ASSERT_NE(capsule(2), nullptr);
    EXPECT_NE(capsule(2)->getTag(), CapsuleGame::kSteerable);
    EXPECT_FALSE(g->drag);
    release();
    h.step(int(lost - 1 + frames(1) - h.frames()));
    ASSERT_NE(capsule(2), nullptr);
    EXPECT_EQ(capsule(2)->getOpacity(), 255);
    EXPECT_TRUE(g->cells[0]->isVisible());
    EXPECT_EQ(g->score, 0);
    // In play from the next tick: the cell is collected first, then the germ takes it.
    h.step();
    EXPECT_EQ(capsule(2), nullptr);
    EXPECT_FALSE(g->cells[0]->isVisible());
    EXPECT_EQ(g->scorelabel->getString(), "Score: 1");
}

TEST_F(CapsuleTest, CapsulesTwoAndThreeCanBeGrabbedOnlyOnceTheyHaveFadedIn) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k + 1);
        ASSERT_NO_FATAL_FAILURE(lose(k, 6));
        const int clicks = h.audio().count(kClick);
        h.touchDown(kStart);
        h.step();
        EXPECT_NE(capsule(k + 1)->getTag(), CapsuleGame::kSteerable);
        release();
        ASSERT_TRUE(h.until([&] { return capsule(k + 1)->getOpacity() == 255; }, 1.1f));
        grab(k + 1);
        EXPECT_EQ(h.audio().count(kClick), clicks + 1);
        slide(kStart, {300, 806});
        EXPECT_EQ(capsule(k + 1)->getPosition(), (eng::Vec2{300, 806}));
        release();
    }
}

TEST_F(CapsuleTest, LosingTheLastCapsuleWithCellsLeftEndsTheGameInTheNextFrame) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    ASSERT_NO_FATAL_FAILURE(lose(1, 6));
    ASSERT_NO_FATAL_FAILURE(lose(2, 6));
    ASSERT_TRUE(h.until([&] { return capsule(3)->getOpacity() == 255; }, 1.1f));
    g->cells[0]->setPosition(kStart);
    germon(6, 3);
    h.step();
    ASSERT_EQ(capsule(3), nullptr);
    EXPECT_EQ(g->scorelabel->getString(), "Score: 1");  // scored in the frame of the loss
    EXPECT_EQ(h.audio().count(kGameOver), 0);
    EXPECT_TRUE(g->scorelabel->isVisible());

    h.step();
    EXPECT_EQ(h.audio().count(kGameOver), 1);
    EXPECT_EQ(g->tryagain->getOpacity(), 255);
    EXPECT_EQ(g->skip->getOpacity(), 255);
    EXPECT_FALSE(g->scorebar->isVisible());
    EXPECT_FALSE(g->scorelabel->isVisible());
    const int sounds = monsters();
    h.advance(3);
    EXPECT_EQ(h.audio().count(kGameOver), 1);
    EXPECT_EQ(monsters(), sounds);  // the monster sounds ended with the game
    // No win: play goes on being possible in name, and no germ burst.
    EXPECT_TRUE(g->play);
    for (const eng::Sprite* germ : g->germs) EXPECT_TRUE(germ->isVisible());
}

TEST_F(CapsuleTest,
       CollectingTheLastCellWinsTheGermsFreezeAndBurstAndTheButtonsComeTwoSecondsLater) {
    // How long after the win germ 1, 2, ... 8 bursts.
    constexpr std::array<float, 8> kBurstsAfterWin{0, 0.3f, 0.6f, 0.9f, 1.2f, 1.5f, 1.8f, 2.0f};
    // The house has opened: all eight germs patrol.
    h.advance(10.7f);
    for (eng::Sprite* cell : g->cells) cell->setVisible(false);
    g->cells[3]->setVisible(true);  // C4, at the left end of rec12
    grab(1);
    slide(kStart, {322, 793});
    bool patrolling = false;  // every germ out and moving in the frame before the win
    slide({322, 793}, {240, 793}, [&] {
        if (!g->cells[3]->isVisible()) return true;
        patrolling = std::all_of(g->germs.begin(), g->germs.end(), [](const eng::Sprite* germ) {
            return germ->isVisible() && germ->getNumberOfRunningActions() > 0;
        });
        return false;
    });
    ASSERT_FALSE(g->cells[3]->isVisible());
    ASSERT_NE(capsule(1), nullptr);
    EXPECT_TRUE(patrolling);
    const long won = h.frames();
    EXPECT_FALSE(g->play);
    EXPECT_FALSE(g->scorebar->isVisible());
    EXPECT_FALSE(g->scorelabel->isVisible());
    for (const eng::Sprite* c : g->capsules) EXPECT_EQ(c->getTag(), CapsuleGame::kLocked);
    std::array<eng::Vec2, 8> frozen;
    for (int tag = 1; tag <= 8; ++tag) {
        frozen[std::size_t(tag - 1)] = germ(tag)->getPosition();
        EXPECT_EQ(germ(tag)->getNumberOfRunningActions(), 0) << tag;
    }

    // Each germ stays where it froze and bursts there in its turn, with a sound of its own.
    // Meanwhile the capsule can be neither grabbed nor moved, and the buttons come at 2 s and
    // cannot be tapped before.
    const eng::Vec2 held = capsule(1)->getPosition();
    const int monstersatwin = monsters();
    std::array<long, 8> burst{}, moved{};
    std::array<int, 8> sounds{};
    long buttons = -1;
    for (long after = 0; after < frames(2.5f); ++after) {
        for (std::size_t i = 0; i < 8; ++i) {
            const eng::Sprite* germ = g->germs[i];
            if (burst[i] == 0 && !germ->isVisible()) {
                burst[i] = h.frames();
                sounds[i] = h.audio().count(kBurst);
            }
            if (moved[i] == 0 && germ->getPosition() != frozen[i]) moved[i] = h.frames();
        }
        if (buttons < 0 && g->skip->getOpacity() == 255) buttons = h.frames();
        if (after == 1) h.touchDown(held);
        if (after == 2) h.touchMove({300, 806});
        if (after == 3 || after == frames(1) + 1) h.touchUp(kNowhere);
        if (after == frames(1)) h.touchDown(kTryAgain.at);
        h.step();
        ASSERT_EQ(h.screen<CapsuleGame>(), g) << "try again was tapped before its time";
    }
    EXPECT_EQ(capsule(1)->getPosition(), held);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE("germ " + std::to_string(i + 1));
        EXPECT_EQ(burst[i] - (won - 1), frameat(kBurstsAfterWin[i]));
        EXPECT_EQ(sounds[i], int(i + 1));
        EXPECT_EQ(moved[i], 0) << "moved after the win";
        EXPECT_TRUE(g->germsmokes[i]->isVisible());
        EXPECT_EQ(g->germsmokes[i]->getPosition(), frozen[i]);
    }
    EXPECT_EQ(buttons - (won - 1), frameat(2));
    EXPECT_EQ(g->tryagain->getOpacity(), 255);
    EXPECT_EQ(h.audio().count(kBurst), 8);
    EXPECT_GT(monsters(), monstersatwin);  // the monster sounds go on
}

TEST_F(CapsuleTest, TryAgainRestartsTheWholeMaze) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    grab(1);
    slide(kStart, {420, 806}, [&] { return capsule(1)->getTag() == CapsuleGame::kLocked; });
    h.advance(2.6f);  // pipe 1 collects C1 to C3 on the way
    release();
    ASSERT_FALSE(g->pipes[0]);
    ASSERT_GT(g->score, 0);
    ASSERT_NO_FATAL_FAILURE(loseall());
    ASSERT_EQ(g->tryagain->getOpacity(), 255);
    const int clicks = h.audio().count(kClick);
    h.audio().clearEvents();

    h.tap(kTryAgain.at);
    CapsuleGame* again = h.screen<CapsuleGame>();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, g);
    EXPECT_EQ(std::count(h.sceneChanges().begin(), h.sceneChanges().end(), "TransitionFade"), 0);
    EXPECT_EQ(h.audio().count(kClick), clicks + 1);
    EXPECT_EQ(h.audio().events().front().op, "stopall");
    g = again;
    for (bool open : g->pipes) EXPECT_TRUE(open);
    for (const eng::Sprite* cell : g->cells) EXPECT_TRUE(cell->isVisible());
    EXPECT_EQ(g->score, 0);
    EXPECT_EQ(g->scorelabel->getString(), "Score: 00");
    EXPECT_FALSE(capsule(1)->isVisible());
    EXPECT_EQ(g->countdown[0]->getOpacity(), 255);  // the countdown again
    EXPECT_FALSE(g->isBackKeyEnabled());
}

TEST_F(CapsuleTest, SkipFadesToTheStyleChoice) {
    ASSERT_NO_FATAL_FAILURE(playalone());
    ASSERT_NO_FATAL_FAILURE(loseall());
    h.tap(kSkip.at);
    EXPECT_EQ(h.audio().count(kClick), 1);
    EXPECT_EQ(g->skip->getOpacity(), 0);
    ASSERT_TRUE(h.until([&] { return h.screenName() == "HairChangeScene"; }, 0.2f));
    EXPECT_NE(std::count(h.sceneChanges().begin(), h.sceneChanges().end(), "TransitionFade"), 0);
}

}  // namespace
}  // namespace plumbrix
