// The hair dots station played through its touch handlers, frame by frame, and the patient
// figure carried through the hair stations.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/Chain.h"
#include "engine/director/Director.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/cure/BandigeScene.h"
#include "stations/hair/HairCuttingScene.h"
#include "stations/hair/HairDotingScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;

// The fixture counts this sound from just before a spot is aimed at, so that each spot's jabs can
// be checked by their number.
constexpr const char* kStitch = "sounds/stitch.wav";
/// A finger here puts the injector's box (its bottom-right corner on the finger) over a point.
constexpr eng::Vec2 kOverDot{10, -10};
/// Jab areas as fractions of the window: x from-to, y from-to.
struct Area {
    // jabs() multiplies x by 640 and y by 960. The first area, for example, spans x 224 to 288 and
    // y 768 to 816, and with the 50 points of lift the injector may rise to 866.
    float x0, x1, y0, y1;
};
// The index is the spot number, the same one that picks the dot out of figure->hairdots, so a
// change in the order of spots has to be made here too.
constexpr Area kAreas[] = {
    {0.35f, 0.45f, 0.8f, 0.85f},
    {0.5f, 0.6f, 0.78f, 0.83f},
    {0.55f, 0.65f, 0.7f, 0.75f},
    {0.35f, 0.45f, 0.7f, 0.78f},
};

class HairDotingTest : public ::testing::Test {
public:
    // The patient is chosen before the scene is created, so that the station is played with that
    // patient's figure.
    void start(int patient = 1) {
        SelectionScene::characterselected = patient;
        h.run(HairDotingScene::createScene());
        s = h.screen<HairDotingScene>();
        ASSERT_NE(s, nullptr);
        figure = s->character;
    }

    // A dot's own position is in the figure's space. It is converted anew on each call, because
    // the figure's zoom moves the dots across the window.
    eng::Vec2 dot(int spot) const {
        eng::Sprite* d = figure->hairdots[std::size_t(spot)];
        return figure->convertToWorldSpace(d->getPosition());
    }
    /// A point just inside the injector's box, next to the needle's tip.
    eng::Vec2 oninjector() const { return s->injector->getPosition() + eng::Vec2(-5, 5); }

    /// Takes the injector from the table and waits for the patient's zoom to end.
    void takeinjector() {
        h.tap(Harness::centreOf(*s->tableinjector));
        ASSERT_TRUE(s->injector->isVisible());
        // Once the zoom is over the dots stand still, and a target worked out before a drag still
        // holds when the finger gets there.
        h.advance(1.0f);
    }
    /// Drags the injector onto the current spot's dot: the jabs start.
    void aim() {
        const int spot = s->spotindex;
        // The count is taken before the drag, so that a stitch sound played while the drag is
        // still going on counts towards the spot's nine.
        stitches = h.audio().count(kStitch);
        h.drag(oninjector(), dot(spot) + kOverDot);
        // A locked injector together with a first jab shows that the station took the hit. The
        // spot number moves on at the end of the jabs, not here.
        ASSERT_FALSE(s->injectortouchenabled);
        ASSERT_EQ(s->spotindex, spot);
        ASSERT_EQ(s->jabcount, 1);
    }
    /// Runs the current spot's jabs to their end, checking each frame that the injector stays
    /// in the spot's area (or up to 50 points above it, the jab's lift).
    void jabs() {
        const int spot = s->spotindex;
        const Area& a = kAreas[spot];
        // The first three spots end by raising spotindex. The last one ends with the next button,
        // so both conditions are needed to leave the loop.
        for (int frame = 0; s->spotindex == spot && !s->nextbtn->isVisible(); ++frame) {
            // Two seconds of frames is the limit. Without it, a spot that never finishes would
            // hang the test run instead of failing it.
            ASSERT_LT(frame, 2 * 60) << "spot " << spot << " never ends";
            // The position is read before the step. The place where aim() left the injector is
            // therefore checked as well, while its move to the next dot, which comes with the new
            // spotindex, is not held against the old area.
            const eng::Vec2 p = s->injector->getPosition();
            EXPECT_GE(p.x, 640 * a.x0);
            EXPECT_LE(p.x, 640 * a.x1);
            EXPECT_GE(p.y, 960 * a.y0);
            EXPECT_LE(p.y, 960 * a.y1 + 50);
            h.step();
        }
        EXPECT_EQ(h.audio().count(kStitch) - stitches, 9) << "spot " << spot;
    }
    void allspots() {
        for (int spot = 0; spot < 4; ++spot) {
            // A fatal failure inside a helper returns from that helper alone. The macro passes it
            // on, so that the next spot is not played on top of a broken state.
            ASSERT_NO_FATAL_FAILURE(aim());
            ASSERT_NO_FATAL_FAILURE(jabs());
        }
    }

    // The tests pick their first scene themselves through h.run(), so the harness is told not to
    // launch.
    Harness h{{.launch = false}};
    // Set to null by the tests when they leave the station, since the scene may be gone after
    // that.
    HairDotingScene* s = nullptr;
    // The figure outlives the station, so tests go on reading its dots and running actions after s
    // has been cleared.
    Character* figure = nullptr;
    int stitches = 0;  ///< stitch sounds played before the current spot's jabs
};

// Each patient has a cry of their own, and a full play of the four spots is expected to sound it
// four times.
struct PatientCase {
    int patient;
    const char* cry;
};
// GoogleTest finds this overload through the namespace of the type and uses it to name the
// parameter in failure messages, instead of printing its bytes.
void PrintTo(const PatientCase& c, std::ostream* os) {
    *os << "patient " << c.patient;
}

// The plain fixture serves the TEST_F cases, so the parameter is mixed in here for TEST_P alone.
class HairDotingPlay : public HairDotingTest, public ::testing::WithParamInterface<PatientCase> {};

TEST_P(HairDotingPlay, PlaysToTheNextButtonAndOnToTheHairTransplant) {
    start(GetParam().patient);
    ASSERT_NO_FATAL_FAILURE(takeinjector());
    for (int spot = 0; spot < 4; ++spot) {
        ASSERT_NO_FATAL_FAILURE(aim());
        EXPECT_FALSE(s->handhint->isVisible());
        ASSERT_NO_FATAL_FAILURE(jabs());
        // After the fourth spot there is no next dot to wait on, and the injector stays locked,
        // which is checked after the loop.
        if (spot < 3) {
            EXPECT_EQ(s->spotindex, spot + 1);
            EXPECT_TRUE(s->injectortouchenabled);
            EXPECT_EQ(s->injector->getPosition(), dot(spot + 1));  // waits on the next dot
        }
    }
    EXPECT_EQ(h.audio().count(GetParam().cry), 4);
    EXPECT_TRUE(s->nextbtn->isVisible());
    EXPECT_FALSE(s->injectortouchenabled);
    // Long enough for the injector's exit and for the last dot, which needs about four seconds
    // from its first jab to become opaque.
    h.advance(4.0f);
    EXPECT_LE(s->injector->getPositionX(), -120);
    // The angle is the plain sum of three full turns, 1080 degrees, and is not brought back to 0.
    EXPECT_EQ(s->injector->getRotation(), 3 * 360);
    for (eng::Sprite* d : figure->hairdots) EXPECT_EQ(d->getOpacity(), 255);

    h.tap(Harness::centreOf(*s->nextbtn));
    s = nullptr;
    ASSERT_TRUE(h.until([&] { return h.screenName() == "HairTransplantScene"; }, 0.5f));
    const std::vector<std::string>& changes = h.sceneChanges();
    // The fade is recorded as a scene change of its own, so it stands just before the last entry,
    // the hair transplant.
    EXPECT_EQ(changes[changes.size() - 2], "TransitionFade");
    for (eng::Sprite* d : figure->hairdots) EXPECT_EQ(d->getOpacity(), 255);
}

INSTANTIATE_TEST_SUITE_P(Patients, HairDotingPlay,
                         ::testing::Values(PatientCase{1, "sounds/mancrysound.wav"},
                                           PatientCase{2, "sounds/girlscream.wav"}),
                         [](const auto& row) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the text from PrintTo, which has a space, would not do.
                             return "Patient" + std::to_string(row.param.patient);
                         });

TEST_F(HairDotingTest, TheTouchThatTakesTheInjectorDoesNotDragIt) {
    start();
    const eng::Vec2 home = s->injector->getPosition();
    h.touchDown(Harness::centreOf(*s->tableinjector));
    h.step();
    // The same finger moves to a place where a real drag would start the jabs. The injector stays
    // at home because this touch began on the table, not on the injector.
    h.touchMove(dot(0) + kOverDot);
    h.step();
    EXPECT_EQ(s->injector->getPosition(), home);
    EXPECT_EQ(s->jabcount, 0);
}

TEST_F(HairDotingTest, TheDotFadesInOverTwoSecondsTwoSecondsAfterArrival) {
    start();
    ASSERT_NO_FATAL_FAILURE(takeinjector());
    ASSERT_NO_FATAL_FAILURE(aim());
    eng::Sprite* first = figure->hairdots[0];
    // The checks fall at about 1.9, 2.1 and 4.05 seconds after the aim: before the fade, inside it
    // and just past its end.
    h.advance(1.9f);
    EXPECT_EQ(first->getOpacity(), 0);
    h.advance(0.2f);
    EXPECT_GT(first->getOpacity(), 0);
    EXPECT_LT(first->getOpacity(), 255);
    h.advance(1.95f);
    EXPECT_EQ(first->getOpacity(), 255);
    // The second dot stays clear because its spot has not been aimed at, even though the first
    // spot's jabs are long over.
    EXPECT_EQ(figure->hairdots[1]->getOpacity(), 0);
}

TEST_F(HairDotingTest, DotsAreAimedAtInWorldCoordinatesDuringTheZoom) {
    start();
    h.tap(Harness::centreOf(*s->tableinjector));
    h.advance(0.4f);
    ASSERT_LT(figure->getScale(), 1.3f);  // still zooming in
    // The target is computed from the figure as it stands in the middle of the zoom. A station
    // that compared the finger with the dot's position inside the figure would miss it.
    h.drag(oninjector(), dot(0) + kOverDot, 1);
    EXPECT_FALSE(s->injectortouchenabled);
    EXPECT_EQ(s->jabcount, 1);
}

/// After the first spot's jabs the injector waits on the second dot: a drag from its tip by
/// `by` starts the second spot when the dot stays inside the injector's box.
struct NudgeCase {
    const char* name;
    // The box reaches left and up from the finger. A move of (1, -1) keeps the dot inside, (-1,
    // -1) leaves it beyond the right edge and (1, 1) leaves it below the bottom edge. At (119,
    // -119) the dot is still inside, far from the finger.
    eng::Vec2 by;
    bool starts;
};
void PrintTo(const NudgeCase& c, std::ostream* os) {
    *os << c.name;
}

class HairDotingNudge : public HairDotingTest, public ::testing::WithParamInterface<NudgeCase> {};

TEST_P(HairDotingNudge, TheSmallestDragAfterASpotStartsTheNext) {
    start();
    ASSERT_NO_FATAL_FAILURE(takeinjector());
    ASSERT_NO_FATAL_FAILURE(aim());
    ASSERT_NO_FATAL_FAILURE(jabs());
    const eng::Vec2 tip = dot(1);
    // The injector already lies exactly on the second dot, yet the spot has not started. It takes
    // a move of the finger to start it.
    ASSERT_EQ(s->injector->getPosition(), tip);
    h.touchDown(tip + eng::Vec2(-2, 2));
    h.step();
    h.touchMove(tip + GetParam().by);
    h.step();
    EXPECT_EQ(s->injectortouchenabled, !GetParam().starts);
    // A count of 0 in the cases that miss also shows that the first spot's jabs were cleared from
    // the counter.
    EXPECT_EQ(s->jabcount, GetParam().starts ? 1 : 0);
    EXPECT_EQ(s->spotindex, 1);
}

INSTANTIATE_TEST_SUITE_P(Nudges, HairDotingNudge,
                         ::testing::Values(NudgeCase{"RightDown", {1, -1}, true},
                                           NudgeCase{"FarCorner", {119, -119}, true},
                                           NudgeCase{"Left", {-1, -1}, false},
                                           NudgeCase{"Up", {1, 1}, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(HairDotingTest, TouchesDuringTheJabsAndAfterTheExitDoNothingButTheNextButton) {
    start();
    ASSERT_NO_FATAL_FAILURE(takeinjector());
    ASSERT_NO_FATAL_FAILURE(aim());
    // The place is noted while the button is hidden, so that touches on it can be tried during the
    // jabs as well.
    const eng::Vec2 next = Harness::centreOf(*s->nextbtn);  // hidden until the end
    const std::vector<eng::Vec2> fingers{dot(0), dot(1) + kOverDot, oninjector(),
                                         Harness::centreOf(*s->tableinjector), next};
    // The eight drags go through the five places in turn and have to fit into the first spot's
    // jabs. After each one the injector must not be where the finger ended, which would mean it
    // had followed.
    for (int jab = 0; jab < 8; ++jab) {
        const eng::Vec2 finger = fingers[std::size_t(jab) % fingers.size()];
        h.drag(finger, finger + eng::Vec2(3, -3), 2);
        EXPECT_NE(s->injector->getPosition(), finger + eng::Vec2(3, -3));
        EXPECT_EQ(s->spotindex, 0);
    }
    // The nine stitches are counted from aim(), so those that sounded during the drags above are
    // included.
    ASSERT_NO_FATAL_FAILURE(jabs());
    EXPECT_EQ(s->injector->getPosition(), dot(1));
    // One of the drags began right at the second dot. A running action here would mean that it had
    // set off that dot's fade too early.
    EXPECT_EQ(figure->hairdots[1]->getNumberOfRunningActions(), 0);

    for (int spot = 1; spot < 4; ++spot) {
        ASSERT_NO_FATAL_FAILURE(aim());
        ASSERT_NO_FATAL_FAILURE(jabs());
    }
    h.advance(1.0f);
    // The exit has to be over by now, otherwise the injector would move by itself and the
    // comparisons below would fail.
    const eng::Vec2 gone = s->injector->getPosition();
    const std::size_t scenes = h.sceneChanges().size();
    // The last finger is left out because the next button is visible now, and a touch on it would
    // leave the station.
    for (std::size_t i = 0; i + 1 < fingers.size(); ++i) {
        h.drag(fingers[i], dot(3) + kOverDot, 3);
        EXPECT_EQ(s->injector->getPosition(), gone);
    }
    EXPECT_EQ(h.sceneChanges().size(), scenes);
    h.tap(next);
    s = nullptr;
    EXPECT_TRUE(h.until([&] { return h.screenName() == "HairTransplantScene"; }, 0.5f));
}

TEST_F(HairDotingTest, AFingerLiftedDuringTheJabsKeepsTheInjectorMarked) {
    start();
    ASSERT_NO_FATAL_FAILURE(takeinjector());
    // Let go short of the dot while the injector can be used: the mark is cleared.
    h.drag(oninjector(), {500, 300});
    EXPECT_EQ(s->injector->getTag(), 0);
    // This drag ends on the dot but starts away from the injector. With the mark cleared, the
    // injector must stay where it was dropped.
    h.drag({100, 500}, dot(0) + kOverDot);
    EXPECT_EQ(s->injector->getPosition(), eng::Vec2(500, 300));

    ASSERT_NO_FATAL_FAILURE(aim());  // lifted during the jabs
    EXPECT_EQ(s->injector->getTag(), 1);
    ASSERT_NO_FATAL_FAILURE(jabs());
    // Any later drag, wherever it starts, moves the injector.
    h.touchDown({600, 300});
    h.step();
    h.touchMove({550, 350});
    h.step();
    EXPECT_EQ(s->injector->getPosition(), eng::Vec2(550, 350));
    // The injector carried by this unrelated finger still counts as aimed, so reaching the second
    // dot starts the second spot.
    h.touchMove(dot(1) + kOverDot);
    h.step();
    EXPECT_EQ(s->jabcount, 1);
    EXPECT_EQ(s->spotindex, 1);
}

/// How the player leaves the station as soon as the next button shows.
struct LeaveCase {
    const char* name;
    // True taps the next button and false presses the back key.
    bool nextbutton;
    const char* to;
};
void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

class HairDotingLeave : public HairDotingTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(HairDotingLeave, LeavingAtOnceKeepsTheFourthDotClear) {
    start();
    ASSERT_NO_FATAL_FAILURE(takeinjector());
    ASSERT_NO_FATAL_FAILURE(allspots());
    ASSERT_TRUE(s->nextbtn->isVisible());
    if (GetParam().nextbutton) {
        h.tap(Harness::centreOf(*s->nextbtn));
    } else {
        h.back();
    }
    s = nullptr;
    ASSERT_TRUE(h.until([&] { return h.screenName() == GetParam().to; }, 0.5f));
    // The fourth dot's fade was still waiting when the player left. Three more seconds would let
    // it show if it were still running on the figure, which lives on in the next screens.
    h.advance(3);
    EXPECT_EQ(figure->hairdots[3]->getOpacity(), 0);
    EXPECT_EQ(figure->getNumberOfRunningActions(), 0);
    EXPECT_EQ(figure->hairdots[3]->getNumberOfRunningActions(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, HairDotingLeave,
                         ::testing::Values(LeaveCase{"NextButton", true, "HairTransplantScene"},
                                           LeaveCase{"BackKey", false, "HairCuttingScene"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(HairDotingTest, TheFigureCarriesEarlierChangesInAndOutAgain) {
    SelectionScene::characterselected = 2;
    h.run(makeScene(ScreenId::Bandage));
    h.step();
    auto* bandage = h.screen<BandigeScene>();
    ASSERT_NE(bandage, nullptr);
    figure = Character::INSTANCE.get();
    // What the cure and bandage stations leave behind.
    figure->bigwound->setOpacity(0);
    figure->scissorhair[1]->setVisible(false);
    figure->eraserhair[2]->setOpacity(0);
    figure->hidelice();
    for (eng::Sprite* strip : figure->bandigepieces) strip->setScaleX(1);
    // Run in the hair dots station and again in both scenes on the way back. The pointer
    // comparison also catches a figure that was replaced by a new one with the same look.
    auto unchanged = [&] {
        EXPECT_EQ(Character::INSTANCE.get(), figure);
        EXPECT_EQ(figure->bigwound->getOpacity(), 0);
        EXPECT_FALSE(figure->scissorhair[1]->isVisible());
        EXPECT_EQ(figure->eraserhair[2]->getOpacity(), 0);
        for (eng::Sprite* louse : figure->lice) EXPECT_EQ(louse->getOpacity(), 0);
    };

    // The button is shown by hand, which skips the bandaging itself. Only what it leaves on the
    // figure matters here.
    bandage->nextbtn->setVisible(true);
    h.tap(Harness::centreOf(*bandage->nextbtn));
    ASSERT_TRUE(h.until([&] { return h.screenName() == "HairCuttingScene"; }, 0.5f));
    // The hair cutting scene does not show the figure, so it must hang on no parent until the next
    // station takes it.
    EXPECT_EQ(figure->getParent(), nullptr);
    h.screen<HairCuttingScene>()->changeScene();  // its own flow is played in its own tests
    h.step();
    s = h.screen<HairDotingScene>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->character, figure);
    EXPECT_EQ(figure->getParent(), s);
    unchanged();
    for (eng::Sprite* strip : figure->bandigepieces) EXPECT_EQ(strip->getScaleX(), 0);

    ASSERT_NO_FATAL_FAILURE(takeinjector());
    ASSERT_NO_FATAL_FAILURE(allspots());
    h.advance(4.0f);
    for (eng::Sprite* d : figure->hairdots) EXPECT_EQ(d->getOpacity(), 255);

    s = nullptr;
    h.back();
    EXPECT_EQ(h.screenName(), "HairCuttingScene");
    // The old scene is given a frame to let go of the figure before its parent is checked.
    h.step();
    EXPECT_EQ(figure->getParent(), nullptr);
    unchanged();
    for (eng::Sprite* d : figure->hairdots) EXPECT_EQ(d->getOpacity(), 255);
    h.back();
    EXPECT_EQ(h.screenName(), "BandigeScene");
    EXPECT_EQ(figure->getParent(), h.screen<BandigeScene>());
    unchanged();
    for (eng::Sprite* strip : figure->bandigepieces) EXPECT_EQ(strip->getScaleX(), 0);
    // The dots are still opaque in the hair cutting scene and are cleared on the return to the
    // bandage station, while the cure's changes stay.
    for (eng::Sprite* d : figure->hairdots) EXPECT_EQ(d->getOpacity(), 0);
}

}  // namespace
}  // namespace plumbrix
