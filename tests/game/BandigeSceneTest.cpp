// The bandage and wash station played through its touch handlers, frame by frame.
#include <gtest/gtest.h>

#include <array>

#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/cure/BandigeScene.h"
#include "stations/cure/CureScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;
using State = eng::RecordingAudio::State;

constexpr const char* kSoapSound = "sounds/soap rub.wav";
constexpr const char* kShowerSound = "sounds/shower_sound.wav";
constexpr eng::Vec2 kOutside{320, 400};  // below the head area

// Builds the station afresh for each test and offers its stages as helpers, to be used in the
// order soapall, washall, then the pad. It is parameterised only for BandagePlay: the TEST_F tests
// have no parameter, so they must not call GetParam and take patient() as it stands here. An
// ASSERT that fails in a helper ends the helper alone, not the test.
class BandageTest : public ::testing::TestWithParam<int> {
public:
    void SetUp() override {
        // The patient is chosen before the scene is created, and the step lets the new scene
        // become the running one before it is looked up.
        SelectionScene::characterselected = patient();
        h.run(BandigeScene::createScene());
        h.step();
        b = h.screen<BandigeScene>();
        ASSERT_NE(b, nullptr);
        // A bare pointer to a figure that INSTANCE owns; it is stale once INSTANCE is replaced, as
        // happens after the back key.
        figure = Character::INSTANCE.get();
        ASSERT_NE(figure, nullptr);
    }

    virtual int patient() const { return 1; }

    /// 200 points inside the head area (x 107-507, y 633-833), row by row.
    static std::vector<eng::Vec2> headpoints() {
        std::vector<eng::Vec2> points;
        // The last point is (120 + 19 x 19, 645 + 19 x 9) = (481, 816), so the grid keeps clear of
        // the area's edges.
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 20; ++i) points.push_back({120.0f + 19 * i, 645.0f + 19 * j});
        return points;
    }

    void takesoap() {
        h.touchDown(Harness::centreOf(*b->soap));
        h.step();
        ASSERT_EQ(b->soap->getTag(), 1);
    }

    void move(eng::Vec2 to) {
        h.touchMove(to);
        h.step();
    }

    void letgo(eng::Vec2 at) {
        h.touchUp(at);
        h.step();
    }

    void soapall() {
        takesoap();
        // Each of the 200 points counts as one rub, starting from none, and the last one brings
        // out the shower.
        for (eng::Vec2 p : headpoints()) move(p);
        letgo(headpoints().back());
        ASSERT_TRUE(b->showerenabled);
    }

    /// Where the finger must be for the shower's water to fall on `p`.
    eng::Vec2 showerfor(eng::Vec2 p) const {
        // The shower follows the finger and the water hangs at an offset from it, so that offset
        // is taken off the target. With the water 50 left of and 80 below the shower, the finger
        // has to be at p + (50, 80).
        return p - (b->shower->convertToWorldSpace(b->showerwater->getPosition()) -
                    b->shower->getPosition());
    }

    void takeshower() {
        h.touchDown(Harness::centreOf(*b->shower));
        h.step();
        ASSERT_EQ(b->shower->getTag(), 1);
    }

    /// Washes the last bubble left, `n` times.
    void wash(int n) {
        // The target is read anew for each move because washed bubbles leave the list; the empty
        // check also keeps back() valid when they run out early.
        for (int i = 0; i < n && !b->bubbles.empty(); ++i)
            move(showerfor(b->bubbles.back()->getPosition()));
    }

    void washall() {
        takeshower();
        // The 1000 is only a limit, well above the 199 bubbles, so that a shower that washes
        // nothing fails the next check instead of looping for ever.
        wash(1000);
        ASSERT_TRUE(b->bubbles.empty());
        letgo(b->shower->getPosition());
    }

    void tappad() { h.tap(Harness::centreOf(*b->plasterpad)); }

    /// Taps the pad and waits for its move to end.
    void plaster() {
        tappad();
        h.advance(1.05f);
    }

    // Strips are counted from 1: strip 8 is bandigepieces[7].
    eng::Sprite* strip(int n) const { return figure->bandigepieces[std::size_t(n - 1)]; }

    Harness h{{.launch = false}};
    BandigeScene* b = nullptr;
    Character* figure = nullptr;
};

TEST_F(BandageTest, ShowsTheFigureZoomedInWithHairDotsHiddenAndPlaysThePatientMusic) {
    EXPECT_EQ(figure->getParent(), b);
    EXPECT_EQ(figure->getZOrder(), 0);
    for (eng::Sprite* dot : figure->hairdots) EXPECT_EQ(dot->getOpacity(), 0);
    h.advance(1.0f);
    EXPECT_EQ(figure->getScale(), 1.3f);
    EXPECT_EQ(h.audio().musicFile(), "sounds/manbgmusic.wav");
    EXPECT_TRUE(h.audio().musicLoops());
    EXPECT_FALSE(b->shower->isVisible());
    EXPECT_FALSE(b->plasterpad->isVisible());
    EXPECT_FALSE(b->nextbtn->isVisible());
}

// ---- soap ----

TEST_F(BandageTest, MovesOutsideTheHeadAreaCountForNothingAndTheRubSoundStartsWithTheFirstInside) {
    takesoap();
    unsigned sound = b->soapsound;
    EXPECT_EQ(h.audio().effects().at(sound).file, kSoapSound);
    EXPECT_EQ(h.audio().effectState(sound), State::Paused);
    move(kOutside);
    move(kOutside + eng::Vec2(0, 100));
    EXPECT_EQ(b->soap->getPosition(), kOutside + eng::Vec2(0, 100));  // it follows the finger
    EXPECT_EQ(b->rubcount, 0);
    EXPECT_TRUE(b->bubbles.empty());
    EXPECT_EQ(h.audio().effectState(sound), State::Paused);

    move({300, 700});
    EXPECT_EQ(b->rubcount, 1);
    ASSERT_EQ(b->bubbles.size(), 1u);
    EXPECT_EQ(b->bubbles[0]->getPosition(), eng::Vec2(300, 700));
    EXPECT_EQ(h.audio().effectState(sound), State::Playing);
    move(kOutside);
    EXPECT_EQ(h.audio().effectState(sound), State::Playing);  // until let go
    letgo(kOutside);
    EXPECT_EQ(h.audio().effectState(sound), State::Stopped);
    EXPECT_EQ(b->soap->getTag(), 0);
}

TEST_F(BandageTest, TwoHundredMovesInsideLeave199BubblesAndSendTheSoapAway) {
    std::vector<eng::Vec2> points = headpoints();
    takesoap();
    // Points 0 to 99 in the first hold and 100 to 198 in the second make 199 rubs, one short of
    // the end; the count survives letting go in between.
    for (std::size_t i = 0; i < 100; ++i) move(points[i]);
    letgo(points[99]);
    takesoap();  // taken again: a new rub sound, silent until the next inside move
    EXPECT_EQ(h.audio().effectState(b->soapsound), State::Paused);
    for (std::size_t i = 100; i < 199; ++i) move(points[i]);
    EXPECT_EQ(b->bubbles.size(), 199u);
    EXPECT_FALSE(b->showerenabled);

    move(points[199]);
    EXPECT_EQ(b->rubcount, 200);
    EXPECT_EQ(b->bubbles.size(), 199u);
    EXPECT_FALSE(b->soapenabled);
    EXPECT_TRUE(b->showerenabled);
    EXPECT_TRUE(b->shower->isVisible());
    EXPECT_EQ(b->soap->getTag(), 0);
    EXPECT_EQ(h.audio().count("sounds/sparkle.wav"), 1);
    EXPECT_EQ(h.audio().effectState(b->soapsound), State::Stopped);
    // The soap is no longer held, so a further move inside is not counted.
    move(points[0]);
    EXPECT_EQ(b->rubcount, 200);
    h.advance(1.0f);
    EXPECT_LT(b->soap->getPositionX(), 0);
}

// ---- shower ----

TEST_F(BandageTest, TheShowerIsTakenAndLetGoRepeatedlyUntilTheLastBubbleIsWashed) {
    soapall();
    EXPECT_EQ(figure->bigwound->getOpacity(), 255);
    // Letting go with bubbles left stops the water and its sound but keeps the shower usable. The
    // three rounds must leave some bubbles over, since back() is read after them.
    for (int round = 0; round < 3; ++round) {
        takeshower();
        EXPECT_TRUE(b->showerwater->isActive());
        unsigned sound = b->showersound;
        EXPECT_EQ(h.audio().effects().at(sound).file, kShowerSound);
        EXPECT_EQ(h.audio().effectState(sound), State::Playing);
        std::size_t before = b->bubbles.size();
        wash(3);
        EXPECT_LT(b->bubbles.size(), before);
        EXPECT_EQ(figure->bigwound->getOpacity(), 0);  // gone with the first bubble
        letgo(b->shower->getPosition());
        EXPECT_FALSE(b->showerwater->isActive());
        EXPECT_EQ(h.audio().effectState(sound), State::Stopped);
        EXPECT_TRUE(b->showerenabled);
    }
    eng::Sprite* washed = b->bubbles.back();
    EXPECT_EQ(washed->getParent(), b);
    takeshower();
    wash(1000);
    EXPECT_TRUE(b->bubbles.empty());
    EXPECT_FALSE(b->showerenabled);
    EXPECT_TRUE(b->plasterpad->isVisible());
    // Covers every effect started so far, the soap's rub sound included, so none can be left
    // playing.
    for (const auto& [id, effect] : h.audio().effects())
        EXPECT_EQ(effect.state, State::Stopped) << effect.file;
    h.advance(0.5f);
    EXPECT_EQ(figure->smileface->getOpacity(), 255);  // the patient smiles
    h.advance(0.6f);
    EXPECT_LT(b->shower->getPositionX(), 0);
}

TEST_F(BandageTest, TheShowerWashesOnlyBubblesUnderItsWater) {
    soapall();
    takeshower();
    move(showerfor({600, 300}));  // far from the head
    EXPECT_EQ(b->bubbles.size(), 199u);
    EXPECT_EQ(figure->bigwound->getOpacity(), 255);
}

// ---- plaster pad ----

struct Tap {
    // Value of plasterstep after the tap. The table starts at 2 because the first tap only moves
    // the pad aside; from then on tap n grows strip 10 - n.
    int tap;
    int strip;      ///< the strip that grows
    float waitsAt;  ///< y of the window where the pad waits after the move; 0: no return
};
constexpr std::array<Tap, 8> kTaps{{
    {2, 8, 0.731771f},
    {3, 7, 0.731771f},
    {4, 6, 0.811771f},
    {5, 5, 0.810938f},
    {6, 4, 0.810938f},
    {7, 3, 0.810938f},
    {8, 2, 0.840938f},
    {9, 1, 0},
}};

TEST_F(BandageTest, ThePlasterPadIgnoresTapsWhileMovingAndGrowsStripsEightDownToOne) {
    soapall();
    washall();
    tappad();
    EXPECT_EQ(b->plasterstep, 1);
    // 0.5 s and 0.55 s make up the 1.05 s that plaster() waits: the tap between them falls within
    // the move and must change nothing.
    h.advance(0.5f);
    tappad();  // still moving aside
    EXPECT_EQ(b->plasterstep, 1);
    h.advance(0.55f);
    EXPECT_TRUE(b->plasterenabled);
    EXPECT_EQ(b->plasterpad->getPosition(), b->ofWindow(0.15f, 0.702604f));
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(strip(n)->getScaleX(), 0) << "strip " << n;

    for (const Tap& t : kTaps) {
        tappad();
        EXPECT_EQ(b->plasterstep, t.tap);
        h.advance(0.3f);
        // At 0.3 s the strip is already growing while the pad still moves, so the next tap must be
        // ignored; 0.75 s more completes the 1.05 s.
        EXPECT_GT(strip(t.strip)->getScaleX(), 0) << "tap " << t.tap;
        tappad();
        EXPECT_EQ(b->plasterstep, t.tap) << "tap while moving";
        h.advance(0.75f);
        EXPECT_EQ(strip(t.strip)->getScaleX(), 1.0f);
        EXPECT_EQ(strip(t.strip)->getScaleY(), 1.0f);
        for (int n = 1; n < t.strip; ++n) EXPECT_EQ(strip(n)->getScaleX(), 0) << "strip " << n;
        // The last tap has no waiting place: the pad ends up transparent instead, which the checks
        // after the loop cover.
        if (t.waitsAt > 0) {
            EXPECT_TRUE(b->plasterenabled);
            EXPECT_EQ(b->plasterpad->getPosition(), b->ofWindow(0.154687f, t.waitsAt))
                << "tap " << t.tap;
        }
    }
    EXPECT_EQ(b->legplastercount, 8);
    EXPECT_EQ(b->returncount, 7);
    EXPECT_FALSE(b->plasterenabled);
    EXPECT_EQ(b->plasterpad->getOpacity(), 0);
    EXPECT_TRUE(b->nextbtn->isVisible());
    // One click for the tap that moves the pad aside and eight for the strips; the nine taps made
    // while the pad was moving are silent.
    EXPECT_EQ(h.audio().count("sounds/btn_clicksound.wav"), 9);
}

// ---- leaving ----

TEST_F(BandageTest, TheBackKeyDestroysTheFigureAndOpensANewCureStation) {
    takesoap();
    move({300, 700});
    // Marks this figure, so that a wound of full opacity afterwards shows a new one. The figure
    // pointer must not be used after the back key.
    figure->bigwound->setOpacity(0);
    h.back();
    ASSERT_EQ(h.screenName(), "CureScene");
    ASSERT_TRUE(Character::INSTANCE);  // a fresh figure on the new station
    EXPECT_EQ(Character::INSTANCE->getParent(), h.screen<CureScene>());
    EXPECT_EQ(Character::INSTANCE->bigwound->getOpacity(), 255);
    EXPECT_TRUE(h.errors().empty());
}

class BandagePlay : public BandageTest {
public:
    int patient() const override { return GetParam(); }
};

TEST_P(BandagePlay, PlaysToTheNextButtonWhichLeavesWithTheFigureDetached) {
    EXPECT_EQ(h.audio().musicFile(),
              patient() == 1 ? "sounds/manbgmusic.wav" : "sounds/girlbgmusic.wav");
    soapall();
    washall();
    for (int i = 0; i < 9; ++i) plaster();
    for (eng::Sprite* piece : figure->bandigepieces) EXPECT_EQ(piece->getScaleX(), 1.0f);
    EXPECT_EQ(figure->bigwound->getOpacity(), 0);
    ASSERT_TRUE(b->nextbtn->isVisible());

    h.tap(Harness::centreOf(*b->nextbtn));
    // The figure is already off the station before the next screen comes up, and INSTANCE keeps it
    // alive without a parent.
    EXPECT_EQ(figure->getParent(), nullptr);
    EXPECT_EQ(h.audio().count("sounds/nextbtnclick.mp3"), 1);
    h.step(3);
    EXPECT_EQ(h.screenName(), "HairCuttingScene");
    EXPECT_EQ(figure->getParent(), nullptr);  // hair cutting does not show it
    // What this station did stays on the figure.
    ASSERT_EQ(Character::INSTANCE.get(), figure);
    EXPECT_EQ(figure->bigwound->getOpacity(), 0);
    EXPECT_EQ(strip(1)->getScaleX(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(BothPatients, BandagePlay, ::testing::Values(1, 2));

}  // namespace
}  // namespace plumbrix
