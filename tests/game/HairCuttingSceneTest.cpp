// The hair cutting station played through its touch handlers, frame by frame.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/hair/HairCuttingScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;
using Tool = HairCuttingScene::Tool;

constexpr const char* kCapSound = "sounds/bottle opening sound.mp3";
constexpr const char* kMachineSound = "sounds/xray sound.wav";
/// Where the finger holding the tweezers must be for their held piece to cover a point.
constexpr eng::Vec2 kTweezersGrip{100, 20};

// The members are public because the tool table further down takes the addresses of takemarker and
// outline from outside the class.
class HairCuttingTest : public ::testing::Test {
public:
    void start(int patient = 1) {
        SelectionScene::characterselected = patient;
        h.run(HairCuttingScene::createScene());
        s = h.screen<HairCuttingScene>();
        ASSERT_NE(s, nullptr);
    }

    // Runs frames until the tool accepts touches again, which marks the end of its move. False
    // means that 1.1 seconds went by without that.
    bool settles(const Tool& tool) {
        return h.until([&] { return tool.touchenabled; }, 1.1f);
    }

    static eng::Vec2 centre(const eng::Node* node) { return Harness::centreOf(*node); }
    // Read afresh on each call, because the patch sinks by 15 after the cut and an older point
    // would miss it.
    eng::Vec2 patch() const { return s->hairpatch->getPosition(); }

    // The marker on the table and the one that is dragged are separate sprites. Tapping the first
    // brings out the second, so this has to come before any use of s->marker.
    void takemarker() { h.tap(centre(s->tablemarker)); }
    /// Drags a tool from where it is onto the hair patch and waits for its first move.
    void place(const Tool& tool) {
        // The drop on the patch counts as the tool's first step, so a placed tool stands at step
        // 1, not 0.
        h.drag(centre(tool.node), patch());
        ASSERT_TRUE(tool.placed);
        ASSERT_TRUE(settles(tool));
    }
    /// Taps a placed tool until `steps` steps were made, each after the last move ended.
    void tapthrough(const Tool& tool, int steps) {
        // Counts from the step the tool is at. A placed marker at step 1 needs four taps to reach
        // 5, while the second cutter, which is not placed, starts at 0 and needs six to reach 6.
        while (tool.step < steps) {
            const int before = tool.step;
            h.tap(centre(tool.node));
            ASSERT_EQ(tool.step, before + 1);
            // After the last step the tool may stay closed to touches, as the second cutter does,
            // so a wait that runs out is accepted there but fails on earlier steps.
            ASSERT_TRUE(settles(tool) || tool.step == steps);
        }
    }
    // Plays the marker from the table to its fifth step, after which the cutter must be out. The
    // stages build on one another: outline, then cut, then lift.
    void outline() {
        takemarker();
        // A failed ASSERT inside a helper only returns from that helper. The wrapper makes this
        // function stop as well, so later stages do not run on a scene in the wrong state.
        ASSERT_NO_FATAL_FAILURE(place(s->marker));
        ASSERT_NO_FATAL_FAILURE(tapthrough(s->marker, 5));
        ASSERT_TRUE(s->cutter.node->isVisible());
    }
    void cut() {
        ASSERT_NO_FATAL_FAILURE(place(s->cutter));
        ASSERT_NO_FATAL_FAILURE(tapthrough(s->cutter, 5));
        ASSERT_TRUE(s->tweezers->isVisible());
        h.advance(1.0f);  // the patch sinks
    }
    /// Takes the patch with the tweezers and drops it into the bowl.
    void lift() {
        // The finger ends at the patch plus (100, 20), since the held piece hangs off the
        // tweezers' own position by that much. The bowl is reached with the same shift.
        h.drag(centre(s->tweezers), patch() + kTweezersGrip);
        ASSERT_TRUE(s->heldhair->isVisible());
        h.drag(centre(s->tweezers), s->bowl->getPosition() + kTweezersGrip);
        ASSERT_NE(s->bowlhair, nullptr);
    }

    Harness h{{.launch = false}};
    // Does not own the scene. Tests that leave the station set it to null first, so that no later
    // line reads a deleted scene.
    HairCuttingScene* s = nullptr;
};

struct PatientCase {
    int patient;
    const char* picture;
    const char* patch;
};
// GoogleTest finds this function by its name and uses it to print the parameter in failure
// messages, instead of dumping the struct's bytes.
void PrintTo(const PatientCase& c, std::ostream* os) {
    *os << "patient " << c.patient;
}

// Adds the parameter to the plain fixture, which the TEST_F tests go on using without one.
class HairCuttingPlay : public HairCuttingTest,
                        public ::testing::WithParamInterface<PatientCase> {};

TEST_P(HairCuttingPlay, PlaysToTheHairDotsStation) {
    const PatientCase& c = GetParam();
    start(c.patient);
    EXPECT_EQ(s->patient->imageName(), c.picture);
    EXPECT_EQ(s->hairpatch->imageName(), c.patch);
    // Taken before any cutting, as the later check measures how far the patch has sunk from here.
    const eng::Vec2 patchhome = patch();

    ASSERT_NO_FATAL_FAILURE(outline());
    EXPECT_EQ(h.audio().count(kCapSound), 2);  // the cap's sound starts twice
    for (eng::Sprite* stroke : s->outlines) EXPECT_EQ(stroke->getOpacity(), 255);
    h.advance(1.0f);
    EXPECT_LT(s->marker.node->getPositionX(), 0);

    ASSERT_NO_FATAL_FAILURE(cut());
    EXPECT_EQ(patch(), patchhome + eng::Vec2(0, -15));
    EXPECT_FALSE(s->tray->isVisible());
    EXPECT_TRUE(s->bowl->isVisible());

    // The same two drags as in lift(), written out so that the state between taking the patch and
    // dropping it can be checked.
    h.drag(centre(s->tweezers), patch() + kTweezersGrip);
    EXPECT_FALSE(s->hairpatch->isVisible());
    // The held piece shows hair.png for both patients, even though the second patient's patch on
    // the head is hair2.png.
    EXPECT_EQ(s->heldhair->imageName(), "haircutscene/hair.png");
    for (eng::Sprite* stroke : s->outlines) EXPECT_FALSE(stroke->isVisible());
    h.drag(centre(s->tweezers), s->bowl->getPosition() + kTweezersGrip);
    ASSERT_NE(s->bowlhair, nullptr);
    EXPECT_EQ(s->bowlhair->imageName(), "haircutscene/hair.png");
    EXPECT_EQ(s->bowlhair->getParent(), s->bowl);
    EXPECT_FALSE(s->heldhair->isVisible());
    EXPECT_FALSE(s->patient->isVisible());
    EXPECT_TRUE(s->cutter2.node->isVisible());

    // After the drop the bowl and tweezers leave to the left while the machine comes in, stopping
    // at 320, the middle of the 640 wide window.
    h.advance(2.1f);
    EXPECT_EQ(s->machine->getPositionX(), 320);
    EXPECT_EQ(h.audio().count(kMachineSound), 1);
    EXPECT_LT(s->bowl->getPositionX(), 0);
    EXPECT_LT(s->tweezers->getPositionX(), 0);

    // The strands' places before the second cutter starts, as the shifts below are relative to
    // them.
    std::vector<float> hairx;
    for (eng::Sprite* hair : s->machinehairs) hairx.push_back(hair->getPositionX());
    ASSERT_NO_FATAL_FAILURE(tapthrough(s->cutter2, 6));
    h.advance(1.1f);  // the last strand's move; the light is still blinking
    // One shift for each strand, from left by 25 down to none. A strand that began at x 300 and is
    // first in the list must end at 275, while the sixth keeps its x.
    const std::vector<float> shift{-25, -20, -15, -10, -5, 0};
    for (std::size_t i = 0; i < shift.size(); ++i)
        EXPECT_EQ(s->machinehairs[i]->getPositionX(), hairx[i] + shift[i]) << "hair " << i + 1;
    EXPECT_EQ(h.screenName(), "HairCuttingScene");

    s = nullptr;  // the layer goes with its scene
    ASSERT_TRUE(h.until([&] { return h.screenName() == "HairDotingScene"; }, 2.1f));
    const std::vector<std::string>& changes = h.sceneChanges();
    // Guards the index below: with fewer than two entries, size() - 2 would wrap round to a huge
    // unsigned number.
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes[changes.size() - 2], "HairCuttingScene");  // directly, no fade
    EXPECT_EQ(h.hostArgs("showChartBoostInterstital"), std::vector<std::string>{"mid"});
}

// The last argument names the cases Patient1 and Patient2. GoogleTest needs such names to be
// unique within the suite and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Patients, HairCuttingPlay,
    ::testing::Values(PatientCase{1, "haircutscene/chracter.png", "haircutscene/hair.png"},
                      PatientCase{2, "haircutscene/chracter2.png", "haircutscene/hair2.png"}),
    [](const auto& row) { return "Patient" + std::to_string(row.param.patient); });

TEST_F(HairCuttingTest, TheTouchThatTakesTheMarkerDoesNotDragIt) {
    start();
    // Read before the marker is taken, so any movement during the first touch shows up against it.
    const eng::Vec2 home = s->marker.node->getPosition();
    h.touchDown(centre(s->tablemarker));
    h.step();
    ASSERT_TRUE(s->marker.node->isVisible());
    h.touchMove(patch());
    h.step();
    h.touchUp(patch());
    h.step();
    EXPECT_EQ(s->marker.node->getPosition(), home);
    EXPECT_FALSE(s->marker.placed);

    // A second touch, starting on the marker itself, does drag it. This shows that the first was
    // ignored for where it began and not because the marker was stuck.
    h.drag(centre(s->marker.node), patch());
    EXPECT_TRUE(s->marker.placed);
    EXPECT_EQ(s->marker.step, 1);
}

/// Which tool, and how to get it into the player's hand.
struct ToolCase {
    const char* name;
    // A pointer to a member, because the table is built before any scene exists. It is joined to
    // the running scene in tool().
    Tool HairCuttingScene::*tool;
    void (HairCuttingTest::*reach)();
};
void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name;
}

class HairCuttingTools : public HairCuttingTest, public ::testing::WithParamInterface<ToolCase> {
protected:
    // Needs start() to have run, since it reads the tool out of the current scene.
    Tool& tool() { return s->*GetParam().tool; }
    // The brackets around this->* are required, because a call binds more tightly than the member
    // pointer operator.
    void reach() { (this->*GetParam().reach)(); }
};

TEST_P(HairCuttingTools, ReleasedShortStaysAndCanBeTakenAgain) {
    start();
    ASSERT_NO_FATAL_FAILURE(reach());
    // A point 200 below the patch, far enough away that the release does not count as placing the
    // tool.
    const eng::Vec2 shortOf{patch().x, patch().y - 200};
    h.drag(centre(tool().node), shortOf);
    h.advance(0.5f);
    EXPECT_EQ(tool().node->getPosition(), shortOf);
    EXPECT_EQ(tool().node->getTag(), 0);
    EXPECT_FALSE(tool().placed);
    EXPECT_TRUE(s->handhint->isVisible());

    // Starts from the point where the tool was dropped, so it also proves that the tool can be
    // picked up there.
    h.drag(shortOf, patch());
    EXPECT_TRUE(tool().placed);
    EXPECT_EQ(tool().step, 1);
    EXPECT_FALSE(s->handhint->isVisible());
}

TEST_P(HairCuttingTools, OncePlacedEachTouchAdvancesOneStep) {
    start();
    ASSERT_NO_FATAL_FAILURE(reach());
    ASSERT_NO_FATAL_FAILURE(place(tool()));
    for (int step = 2; step <= 5; ++step) {
        // A drag that starts on the placed tool is one step; the tool does not follow.
        const eng::Vec2 away{100, 800};
        // The centre is read again on each turn because the tool has moved on since the last step.
        h.drag(centre(tool().node), away, 3);
        EXPECT_EQ(tool().step, step);
        EXPECT_NE(tool().node->getPosition(), away);
        h.tap(centre(tool().node));  // during the move: nothing
        EXPECT_EQ(tool().step, step);
        // Step 5 is the last one, so no further opening for touches is waited for after it.
        if (step < 5) {
            ASSERT_TRUE(settles(tool()));
            // Nor does a drag that starts elsewhere once the move is over.
            const eng::Vec2 at = tool().node->getPosition();
            h.drag({600, 900}, away, 3);
            EXPECT_EQ(tool().node->getPosition(), at);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    MarkerAndCutter, HairCuttingTools,
    ::testing::Values(ToolCase{"marker", &HairCuttingScene::marker, &HairCuttingTest::takemarker},
                      ToolCase{"cutter", &HairCuttingScene::cutter, &HairCuttingTest::outline}),
    [](const auto& row) { return std::string(row.param.name); });

// The second cutter comes out once the patch is in the bowl, so all three earlier stages are
// played first. It needs no placing: the first tap on it already makes step 1.
TEST_F(HairCuttingTest, SecondCutterStepsOncePerTapAfterEachMove) {
    start();
    ASSERT_NO_FATAL_FAILURE(outline());
    ASSERT_NO_FATAL_FAILURE(cut());
    ASSERT_NO_FATAL_FAILURE(lift());
    for (int step = 1; step <= 6; ++step) {
        h.tap(centre(s->cutter2.node));
        EXPECT_EQ(s->cutter2.step, step);
        h.tap(centre(s->cutter2.node));  // during the move: nothing
        EXPECT_EQ(s->cutter2.step, step);
        if (step < 6) {
            ASSERT_TRUE(settles(s->cutter2));
        }
    }
    h.advance(2.0f);  // the last move, then the exit
    // After the sixth step the cutter stays closed to touches and leaves past the left edge,
    // unlike after the five steps before.
    EXPECT_FALSE(s->cutter2.touchenabled);
    EXPECT_LT(s->cutter2.node->getPositionX(), 0);
}

TEST_F(HairCuttingTest, OutlineStrokesFadeInOverTwoOneTwoOneSeconds) {
    start();
    takemarker();
    ASSERT_NO_FATAL_FAILURE(place(s->marker));
    // Seconds for each stroke in turn. Placing the marker draws none of them, so stroke 1 belongs
    // to the first touch after it.
    const float fades[] = {2, 1, 2, 1};
    for (int stroke = 0; stroke < 4; ++stroke) {
        const int frames = int(fades[stroke] * 60);
        // Pressed and released by hand so that the frames can be counted from the touch. For a two
        // second fade, 1 + 117 frames leave the stroke not yet opaque, and two more make the full
        // 120.
        h.touchDown(centre(s->marker.node));
        h.step();
        h.touchUp(centre(s->marker.node));
        h.step(frames - 3);
        EXPECT_LT(s->outlines[std::size_t(stroke)]->getOpacity(), 255) << "stroke " << stroke + 1;
        h.step(2);
        EXPECT_EQ(s->outlines[std::size_t(stroke)]->getOpacity(), 255) << "stroke " << stroke + 1;
        if (stroke < 3) {
            ASSERT_TRUE(settles(s->marker));
        }
    }
}

TEST_F(HairCuttingTest, AsksForTheMidInterstitialOnce) {
    start();
    // Eleven steps without a request and one on the twelfth fix the moment. The three seconds
    // afterwards show that it is not repeated.
    h.step(11);
    EXPECT_TRUE(h.hostArgs("showChartBoostInterstital").empty());
    h.step(1);
    EXPECT_EQ(h.hostArgs("showChartBoostInterstital"), std::vector<std::string>{"mid"});
    h.advance(3);
    EXPECT_EQ(h.hostArgs("showChartBoostInterstital").size(), 1u);
}

TEST_F(HairCuttingTest, BackKeyHidesTheBandageAndReturnsToTheBandageStation) {
    Character* figure = Character::getInstance();
    // Stretches the bandage strips to full width first, so that the zero scale found at the end
    // can only come from leaving the station.
    for (eng::Sprite* strip : figure->bandigepieces) strip->setScaleX(1);
    start();
    ASSERT_NO_FATAL_FAILURE(outline());
    ASSERT_NO_FATAL_FAILURE(cut());
    ASSERT_NO_FATAL_FAILURE(lift());
    // Starts a cutter move and leaves in the middle of it, so that work is still pending when the
    // back key is pressed.
    h.tap(centre(s->cutter2.node));

    s = nullptr;
    h.back();
    EXPECT_EQ(h.screenName(), "BandigeScene");
    const std::vector<std::string>& changes = h.sceneChanges();
    EXPECT_EQ(changes[changes.size() - 2], "HairCuttingScene");  // directly, no fade
    EXPECT_EQ(Character::INSTANCE.get(), figure);
    for (eng::Sprite* strip : figure->bandigepieces) EXPECT_EQ(strip->getScaleX(), 0);
    // Six seconds are longer than the rest of the station's sequence would need, so a leftover
    // callback would have changed the scene by then.
    h.advance(6);  // nothing of the left station fires later
    EXPECT_EQ(h.screenName(), "BandigeScene");
}

TEST_F(HairCuttingTest, TheDroppedPatchCannotBeLiftedAgain) {
    start();
    ASSERT_NO_FATAL_FAILURE(outline());
    ASSERT_NO_FATAL_FAILURE(cut());
    // Both points are stored now, because the bowl slides away after the drop and could not be
    // aimed at later.
    const eng::Vec2 onpatch = patch() + kTweezersGrip;
    const eng::Vec2 onbowl = s->bowl->getPosition() + kTweezersGrip;
    h.drag(centre(s->tweezers), onpatch);
    h.touchDown(onpatch);
    h.step();
    h.touchMove(onbowl);
    h.step();
    ASSERT_NE(s->bowlhair, nullptr);
    // The same finger keeps dragging after the tweezers have left, over the patch and back.
    for (int i = 0; i < 90; ++i) {
        // The finger jumps between patch and bowl on alternate frames, which would take and drop
        // the patch again if the tweezers still answered to it.
        h.touchMove(i % 2 ? onbowl : onpatch);
        h.step();
    }
    h.touchMove(onpatch);
    h.step();
    h.touchMove(onbowl);
    h.step();
    h.touchUp(onbowl);
    h.advance(2.5f);
    EXPECT_FALSE(s->heldhair->isVisible());
    // A second drop would have added another hair to the bowl and started the machine's sound
    // again.
    EXPECT_EQ(s->bowl->getChildren().size(), 1u);
    EXPECT_EQ(h.audio().count(kMachineSound), 1);
}

/// The tweezers are done once the patch is in the bowl; `finger` a spot on the screen.
class HairCuttingDropTest : public HairCuttingTest {
public:
    /// Up to the lift; the finger then takes the patch and, still down, drops it.
    void droppatch() {
        start();
        ASSERT_NO_FATAL_FAILURE(outline());
        ASSERT_NO_FATAL_FAILURE(cut());
        const eng::Vec2 onpatch = patch() + kTweezersGrip;
        // Brings the tweezers onto the patch and releases them there. The touch that follows takes
        // them up once more and is still down when this helper returns, so the tests have to end
        // it.
        h.drag(centre(s->tweezers), onpatch);
        h.touchDown(onpatch);
        h.step();
        h.touchMove(s->bowl->getPosition() + kTweezersGrip);
        h.step();
        ASSERT_NE(s->bowlhair, nullptr);
        // One full width left of the window's edge, at the height they have at the drop. It is
        // noted here because they leave sideways and must end exactly on this point.
        away = {-s->tweezers->getContentSize().width, s->tweezers->getPositionY()};
    }

    static constexpr eng::Vec2 finger{320, 300};
    eng::Vec2 away;  ///< where they leave to
};

TEST_F(HairCuttingDropTest, TheFingerThatDroppedThePatchNoLongerHoldsThem) {
    ASSERT_NO_FATAL_FAILURE(droppatch());
    EXPECT_EQ(s->tweezers->getTag(), 0);
    for (int i = 0; i < 70; ++i) {
        // The finger moves right by one each frame. Held tweezers would sit exactly under it, so
        // being at that very point in any frame fails the test.
        h.touchMove(finger + eng::Vec2(float(i), 0));
        h.step();
        ASSERT_NE(s->tweezers->getPosition(), finger + eng::Vec2(float(i), 0)) << i;
    }
    h.touchUp(finger);
    h.step();
    // The exit still ends at its goal, so the finger's moves neither stopped it nor bent its path.
    EXPECT_EQ(s->tweezers->getPosition(), away);
}

TEST_F(HairCuttingDropTest, ANewTouchOnThemAsTheySpinAwayTakesNothing) {
    ASSERT_NO_FATAL_FAILURE(droppatch());
    h.touchUp(finger);
    h.step();
    // Each turn runs three frames, hence the step of 3: fifty touches spread over 150 frames,
    // which is 2.5 seconds at 60 frames a second.
    for (int i = 0; i < 150; i += 3) {
        // Aims at where the tweezers are in this frame, so each touch lands on them while they
        // move and is not refused merely for missing.
        h.touchDown(centre(s->tweezers));
        h.step();
        EXPECT_EQ(s->tweezers->getTag(), 0) << "frame " << i;
        h.touchMove(finger);
        h.step();
        h.touchUp(finger);
        h.step();
    }
    EXPECT_EQ(s->tweezers->getPosition(), away);
}

}  // namespace
}  // namespace plumbrix
