// The cure station's six treatment tools and their checks, with the figure zoomed in as it
// always is once the tools are out: each check is aimed where the blemish is drawn.
#include "tests/game/CureSceneTest.h"

#include <string>

#include "engine/resources/SpriteFrame.h"

// Inside the harness's namespace: the cure fixture, its phases and the harness by name.
namespace plumbrix::test {
namespace {

constexpr float kW = 640, kH = 960;

// The parameter, 1 or 2, is the patient. It goes to the fixture and also picks the cry that is
// counted, the extra step in SetUp() and the place where the cream lands.
class CureToolsTest : public ::testing::TestWithParam<int>, public CureFixture {
public:
    CureToolsTest() : CureFixture(GetParam()) {}

    void SetUp() override {
        playto(Phase::Treatment);
        // Patient 2 has one more job to finish before the tools can be used. A failed ASSERT here
        // ends the set-up, and gtest then skips the test body.
        if (GetParam() == 2) {
            ASSERT_TRUE(squashall());
        }
        // The tests read everything through c, so it must still be the running screen. The scale
        // matters because every aim is taken at the zoomed figure.
        ASSERT_EQ(h.screen<CureScene>(), c);
        ASSERT_EQ(figure->getScale(), 1.3f);
    }

    int cries() {
        return h.audio().count(GetParam() == 1 ? "sounds/mancrysound.wav"
                                               : "sounds/girlscream.wav");
    }
    // Counts direct children by picture name, whether they are visible or not; grandchildren are
    // left out.
    static int childrenshowing(const eng::Node* parent, std::string_view image) {
        int n = 0;
        for (const eng::Node* child : parent->getChildren()) n += child->imageName() == image;
        return n;
    }
};

TEST_P(CureToolsTest, TheCutterCutsEachOfTheFourWoundsOnceAndThenLeaves) {
    take(c->cutter);
    aim(c->cutter, {600, 800});  // nowhere near a wound
    EXPECT_EQ(c->woundcount, 0);
    for (int n = 0; n < 4; ++n) {
        eng::Sprite* wound = figure->wounds[n];
        // Taken afresh for each wound, since the count covers every cry so far and just the one
        // this cut adds is wanted.
        const int before = cries();
        aim(c->cutter, shown(wound));
        EXPECT_FALSE(wound->isVisible()) << "wound " << n + 1;
        EXPECT_EQ(c->woundcount, n + 1);
        EXPECT_EQ(cries(), before + 1);
        // The picture each cut adds stays on the figure, so the count grows with the wounds: 3
        // after the third.
        EXPECT_EQ(childrenshowing(figure, "curescene/wound/partical.png"), n + 1);
        aim(c->cutter, shown(wound));  // again over the cut wound: nothing more
        EXPECT_EQ(c->woundcount, n + 1);
    }
    // All of this holds while the finger is still down: the fourth cut itself retires the cutter,
    // with no release needed.
    EXPECT_EQ(c->toolused, 1);
    EXPECT_FALSE(c->cutterenabled);
    EXPECT_EQ(c->toolinhand, 0);
    wait(1.0f);
    EXPECT_EQ(c->cutter->getPositionX(), -48);
    lift();
}

TEST_P(CureToolsTest, ThePickerCarriesOnePusDropAtATimeOntoTheTrayThatSlidesInAndOut) {
    take(c->puspicker);
    aim(c->puspicker, shown(figure->pus[0]));
    EXPECT_FALSE(figure->pus[0]->isVisible());
    EXPECT_TRUE(c->pickedpus->isVisible());
    aim(c->puspicker, shown(figure->pus[2]));  // holding one: the next stays
    EXPECT_TRUE(figure->pus[2]->isVisible());
    // The pick calls the tray in. It has to be at rest before the next aim, which reads the tray's
    // centre at that moment.
    wait(1.0f);
    EXPECT_EQ(c->pustray->getPosition(), eng::Vec2(80, 0.408126f * kH));

    aim(c->puspicker, Harness::centreOf(*c->pustray));
    EXPECT_FALSE(c->pickedpus->isVisible());
    EXPECT_EQ(c->puscount, 1);
    EXPECT_EQ(childrenshowing(c->pustray, "curescene/pus/2.png"), 1);
    wait(1.0f);
    EXPECT_EQ(c->pustray->getPosition(), eng::Vec2(-80, 0.408126f * kH));  // gone with it
    aim(c->puspicker, {80, 392});  // an empty picker over where the tray was: nothing
    EXPECT_EQ(c->puscount, 1);

    // Drop 0 is on the tray already, so the loop starts at 1. Drop 2, refused earlier while the
    // picker was full, is taken in its turn.
    for (int n = 1; n < 6; ++n) {
        aim(c->puspicker, shown(figure->pus[n]));
        ASSERT_FALSE(figure->pus[n]->isVisible()) << "drop " << n + 1;
        EXPECT_EQ(childrenshowing(c->pustray, "curescene/pus/2.png"), 0);  // last one cleared
        wait(1.0f);
        // No wait follows this, so the next pick comes right after the drop is put down, and the
        // tray must still be in reach a second later.
        aim(c->puspicker, Harness::centreOf(*c->pustray));
        EXPECT_EQ(c->puscount, n + 1);
    }
    EXPECT_EQ(c->toolused, 1);
    EXPECT_FALSE(c->pickerenabled);
    // Two plays for each of the six drops. A sound from the refused pick or from the empty visit
    // would take the count past 12.
    EXPECT_EQ(h.audio().count("sounds/tuzerpicksound.mp3"), 12);
    lift();
}

// Each move over the wound takes 3 off its opacity: 255 - 42 * 3 = 129 is still above half, and
// the 43rd move gives 126, the first value below it, which ends the tool's work.
TEST_P(CureToolsTest, TheTuzerFadesTheBigWoundToHalfIn43MovesAndNoFurther) {
    eng::Sprite* wound = figure->bigwound;
    take(c->tuzer);
    for (int i = 0; i < 42; ++i) aim(c->tuzer, shown(wound));
    EXPECT_EQ(wound->getOpacity(), 129);
    EXPECT_TRUE(c->tuzerenabled);
    aim(c->tuzer, shown(wound));
    EXPECT_EQ(wound->getOpacity(), 126);
    // Exactly what the wound has lost: 255 - 126 = 129.
    EXPECT_EQ(c->tuzeroverlay->getOpacity(), 129);
    EXPECT_FALSE(c->tuzerenabled);
    EXPECT_EQ(c->toolinhand, 0);
    EXPECT_EQ(c->toolused, 0);    // the tuzer does not count
    aim(c->tuzer, shown(wound));  // gone: a last move leaves the wound half faded
    EXPECT_EQ(wound->getOpacity(), 126);
    lift();
}

// One treatment runs for about 5.55 s: the blister shrinks, the overlay takes the syringe's place,
// and the syringe comes back to its rest. It is disabled throughout, so neither a move nor a
// release may disturb it.
TEST_P(CureToolsTest, TheSyringeTreatsBlistersOneAndThreeOnceEachWithItsReturnInBetween) {
    take(c->syringe);
    EXPECT_EQ(c->syringe->getRotation(), 135.0f);
    aim(c->syringe, shown(blister(2)));  // a bump: not the syringe's
    aim(c->syringe, shown(blister(4)));
    EXPECT_EQ(blister(2)->getScale(), 1.0f);
    EXPECT_EQ(blister(4)->getScale(), 1.0f);

    aim(c->syringe, shown(blister(1)));
    // The shrinking has just begun, so the scale is a little under 1; the tolerance allows for a
    // frame or so.
    EXPECT_NEAR(blister(1)->getScale(), 0.98f, 0.01f);  // and shrinking
    EXPECT_FALSE(c->syringeenabled);
    EXPECT_EQ(childrenshowing(figure, "curescene/blister/blister1.png"), 1);
    const eng::Vec2 stuck = c->syringe->getPosition();
    move({500, 300});  // it does not follow while it works
    EXPECT_EQ(c->syringe->getPosition(), stuck);
    lift();  // nor is it let go
    EXPECT_EQ(c->syringe->getTag(), 1);

    wait(3.0f);
    EXPECT_EQ(blister(1)->getScale(), 0.0f);
    // The overlay is fully shown while the syringe itself is hidden; the checks after the return
    // expect the two swapped back.
    EXPECT_EQ(c->syringeoverlay->getOpacity(), 255);
    EXPECT_EQ(c->syringe->getOpacity(), 0);
    EXPECT_EQ(h.audio().count("sounds/bottle opening sound.mp3"), 2);  // the cap, then this
    // With the 3 s above this makes 5.55 s, enough for the whole treatment. The second blister is
    // given 5.6 s in one go.
    wait(2.55f);
    EXPECT_EQ(c->syringe->getPosition(), eng::Vec2(0.309375f * kW, 0.083334f * kH));
    EXPECT_EQ(c->syringe->getRotation(), 0.0f);
    EXPECT_EQ(c->syringe->getOpacity(), 255);
    EXPECT_EQ(c->syringeoverlay->getOpacity(), 0);
    EXPECT_EQ(c->blistercount, 1);
    EXPECT_TRUE(c->syringeenabled);
    EXPECT_EQ(c->toolinhand, 0);

    // Still marked held: a drag that begins anywhere brings it to the finger.
    press({600, 250});
    aim(c->syringe, shown(blister(1)));  // treated already
    EXPECT_EQ(c->blistercount, 1);
    EXPECT_TRUE(c->syringeenabled);
    aim(c->syringe, shown(blister(3)));
    EXPECT_NEAR(blister(3)->getScale(), 0.98f, 0.01f);
    wait(5.6f);
    EXPECT_EQ(c->blistercount, 2);
    // Counted once for the tool, after its second blister, and not once per blister.
    EXPECT_EQ(c->toolused, 1);
    EXPECT_FALSE(c->syringeenabled);
    EXPECT_EQ(c->syringebubble->getOpacity(), 0);
    wait(1.0f);
    EXPECT_EQ(c->syringe->getPositionX(), -112);
    lift();
}

TEST_P(CureToolsTest, TheInjectionTreatsBumpsTwoAndFourOnceEachAndStaysHeldBetween) {
    take(c->injection);
    EXPECT_EQ(c->injection->getRotation(), 35.0f);
    aim(c->injection, shown(blister(1)));  // a blister: not the injection's
    EXPECT_EQ(blister(1)->getScale(), 1.0f);

    // A baseline, so that plays from before this treatment do not matter.
    const int snips = h.audio().count("sounds/scisorsound.mp3");
    aim(c->injection, shown(blister(2)));
    EXPECT_NEAR(blister(2)->getScale(), 0.99f, 0.01f);
    EXPECT_FALSE(c->injectionenabled);
    EXPECT_EQ(h.audio().count("sounds/inj_push.wav"), 1);
    EXPECT_EQ(h.audio().count("sounds/scisorsound.mp3"), snips + 1);
    wait(1.0f);
    EXPECT_NE(c->injection->getSpriteFrame()->getName(), "1.png");  // the plunger goes
    lift();
    wait(1.45f);
    EXPECT_EQ(c->injection->getSpriteFrame()->getName(), "1.png");  // back to its first frame
    EXPECT_EQ(c->bumpcount, 1);
    EXPECT_TRUE(c->injectionenabled);
    EXPECT_EQ(c->toolinhand, 1);  // the finger lifted while it worked: still in hand
    EXPECT_EQ(c->injection->getTag(), 1);

    press({600, 250});
    aim(c->injection, shown(blister(2)));  // treated already
    // Gives a treatment started by mistake a few frames to show itself by disabling the injection.
    wait(0.1f);
    EXPECT_TRUE(c->injectionenabled);
    aim(c->injection, shown(blister(4)));
    EXPECT_NEAR(blister(4)->getScale(), 0.99f, 0.01f);
    wait(2.45f);
    EXPECT_EQ(c->bumpcount, 2);
    EXPECT_EQ(c->toolused, 1);
    EXPECT_EQ(c->toolinhand, 0);
    EXPECT_FALSE(c->injectionenabled);
    wait(1.0f);
    EXPECT_EQ(c->injection->getPositionX(), -128);
    lift();
}

// A release before any cream is made leaves the tube lying where the finger let go, ready to be
// taken again. Once the drop exists, the release sends it away.
TEST_P(CureToolsTest, TheTubeMakesOneCreamDropAndLeavesOnReleaseOnlyAfterMakingIt) {
    take(c->tube);
    move({560, 420});
    lift({560, 420});
    EXPECT_TRUE(c->tubeenabled);
    EXPECT_EQ(c->tube->getPosition(), eng::Vec2(560, 420));
    EXPECT_EQ(c->creamdrop, nullptr);

    take(c->tube);
    aim(c->tube, shown(figure->dandruff[0]));
    ASSERT_NE(c->creamdrop, nullptr);
    // The drop appears at a fixed place for each patient, y 816 or 691.2, and not at the flake
    // that was touched.
    const eng::Vec2 at = GetParam() == 1 ? eng::Vec2(320, 0.85f * kH) : eng::Vec2(320, 0.72f * kH);
    EXPECT_EQ(c->creamdrop->getPosition(), at);
    EXPECT_NEAR(c->creamdrop->getScale(), 0.5f, 0.02f);  // growing
    EXPECT_EQ(c->creamdrop->getTag(), 1);
    // The other flakes must not make a second drop while the first is there.
    aim(c->tube, shown(figure->dandruff[1]));
    aim(c->tube, shown(figure->dandruff[2]));
    EXPECT_EQ(childrenshowing(c, "curescene/paste.png"), 1);
    wait(1.0f);
    EXPECT_EQ(c->creamdrop->getScale(), 1.5f);
    lift();
    EXPECT_FALSE(c->tubeenabled);
    wait(1.0f);
    EXPECT_EQ(c->tube->getPositionX(), -70);
    EXPECT_EQ(c->toolused, 0);  // the cream counts once rubbed away
}

// One way of touching the screen while rubbing. The name becomes part of the gtest name, so it
// must be unique and hold just letters, digits or underscores.
struct Rub {
    const char* name;
    bool cutterheld;
};
using CureRubTest = CureCaseTest<Rub>;

TEST_P(CureRubTest, AnyTouchRubsTheCreamAwayWithTheDandruffAndItCountsAtTheNextTouchEnd) {
    playto(Phase::Treatment);
    makecream();
    // The drop needs this second to grow to its full size before it is rubbed.
    wait(1.0f);
    const eng::Vec2 at = shown(c->creamdrop);
    if (GetParam().cutterheld)
        take(c->cutter);
    else
        press({600, 500});
    // Each move takes 3 off, and 255 - 84 * 3 = 3, so the next one reaches 0. The offset cycles
    // through 0, 1 and 2, so no two moves in a row land on the same point.
    for (int i = 0; i < 84; ++i) move(at + eng::Vec2(float(i % 3), 0));
    EXPECT_EQ(c->creamdrop->getOpacity(), 3);
    for (eng::Sprite* flake : figure->dandruff) EXPECT_EQ(flake->getOpacity(), 3);
    move(at);
    EXPECT_EQ(c->creamdrop->getOpacity(), 0);
    for (eng::Sprite* flake : figure->dandruff) EXPECT_EQ(flake->getOpacity(), 0);
    move(at);  // nothing left to rub
    EXPECT_EQ(c->creamdrop->getOpacity(), 0);
    // Fully rubbed away, yet not counted while the finger is down: the touch end does the
    // counting, and creamdone is set by then.
    EXPECT_EQ(c->toolused, 0);
    lift(at);
    EXPECT_EQ(c->toolused, 1);
    EXPECT_TRUE(c->creamdone);
    h.tap({600, 500});
    EXPECT_EQ(c->toolused, 1);  // once
}

INSTANTIATE_TEST_SUITE_P(Touches, CureRubTest,
                         ::testing::Values(Rub{"freefinger", false}, Rub{"cutterheld", true}),
                         [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(BothPatients, CureToolsTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace plumbrix::test
