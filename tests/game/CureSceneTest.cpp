// The cure station's layout, its first three phases, the tool protocol, the finish, the lice
// hunt push and the back key, played through the touch handlers frame by frame.
#include "tests/game/CureSceneTest.h"

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/resources/SpriteFrame.h"

// Inside the harness's namespace: the cure fixture, its phases and the harness by name.
namespace plumbrix::test {
namespace {

// The screen size in scene units. Many expected positions below are fractions of it: 0.415625f *
// kW, for instance, is 266.
constexpr float kW = 640, kH = 960;

// Google Test builds a new object for each test, and the fixture's constructor creates the station
// and runs one frame. Every test body therefore starts on a fresh station, here always with
// patient 1.
class CureTest : public ::testing::Test, public CureFixture {
public:
    CureTest() : CureFixture(1) {}
};

// The parameter is the patient number, stored as the selected character before the station is
// created. The suite is instantiated with 1 and 2 at the end of the file.
class CureBothTest : public ::testing::TestWithParam<int>, public CureFixture {
public:
    CureBothTest() : CureFixture(GetParam()) {}
};

// Searches the recorded scene changes, not the screen that shows now, so it also finds a screen
// that was entered and already left again.
bool saw(const Harness& h, const std::string& screen) {
    const auto& changes = h.sceneChanges();
    return std::find(changes.begin(), changes.end(), screen) != changes.end();
}

// ---- layout ----

TEST_P(CureBothTest, BuildsItsNodesInCreationOrderAndStartsTheIntro) {
    ASSERT_NE(c, nullptr);
    // The whole list is compared, so adding, removing or reordering a direct child of the station
    // has to be matched here. The figure's place, index 1, is also checked by pointer further
    // down.
    const std::vector<std::string> expected{
        "curescene/bg.png",
        "",  // the patient figure
        "curescene/tool/tabel.png",
        "curescene/tool/tray.png",
        "curescene/tool/1.png",
        "sezorf1.png",
        "curescene/marker/tabel-marker.png",
        "curescene/marker/marker.png",
        "curescene/machine.png",
        "curescene/tool/newtools/2.png",
        "curescene/tool/newtools/picker2.png",
        "curescene/tool/newtools/tuzer1.png",
        "curescene/tool/newtools/cutter.png",
        "curescene/tool/newtools/tray.png",
        "1.png",
        "germminigame/machine/3.png",
        "curescene/thinking/5.png",
        "curescene/thinking/1.png",
        "curescene/thinking/2.png",
        "curescene/thinking/6.png",
        "curescene/thinking/3.png",
        "curescene/thinking/4.png",
        "curescene/tube.png",
    };
    std::vector<std::string> built;
    // Only direct children are walked. Sprites nested inside a tool, such as the marker's cap, do
    // not appear in the list.
    for (eng::Node* child : c->getChildren()) built.emplace_back(child->imageName());
    EXPECT_EQ(built, expected);
    EXPECT_EQ(c->getChildren()[1], figure);
    EXPECT_EQ(figure->getZOrder(), 0);
    EXPECT_GT(figure->eyelids->getNumberOfRunningActions(), 0);  // blinking

    for (eng::Sprite* tool : {c->cutter, c->syringe, c->injection, c->puspicker, c->tuzer, c->tube,
                              c->scissors, c->marker, c->erasermachine, c->toolsbutton})
        EXPECT_FALSE(tool->isVisible()) << tool->imageName();
    EXPECT_EQ(c->toolhomes[2], eng::Vec2(320, 200.0f / 6));  // the injection, a sixth up
    EXPECT_EQ(c->injection->getScale(), 0.7f);
    // The two bubbles mirror each other: 110 from the left edge and 640 - 110 = 530, which is 110
    // from the right edge, both at height 790.
    EXPECT_EQ(c->syringebubble->getPosition(), eng::Vec2(110, kH - 170));
    EXPECT_EQ(c->tubebubble->getPosition(), eng::Vec2(kW - 110, kH - 170));
    // The pus tray waits left of the screen and the germ machine below it. Both are brought in
    // later, so these are their resting places until then.
    EXPECT_EQ(c->pustray->getPosition(), eng::Vec2(-80, 0.408126f * kH));
    EXPECT_EQ(c->germmachine->getPosition(), eng::Vec2(320, -165));

    // Lets the opening slides end, because the positions that follow are compared exactly.
    wait(2.0f);
    EXPECT_EQ(c->table->getPosition(), eng::Vec2(320, 100));
    EXPECT_EQ(c->tooltray->getPosition(), eng::Vec2(320, 60));
    EXPECT_EQ(c->markertable->getPosition(), eng::Vec2(320, 0.070417f * kH));
    EXPECT_EQ(h.audio().musicFile(),
              GetParam() == 1 ? "sounds/manbgmusic.wav" : "sounds/girlbgmusic.wav");
    EXPECT_TRUE(h.audio().musicLoops());
    EXPECT_EQ(CureScene::currentscene, h.scene());
}

// ---- marker, scissors, eraser machine ----

TEST_P(CureBothTest, TheMarkerComesToTheHeadLosesItsCapAndDrawsFiveDots) {
    wait(1.0f);
    tap(c->markertable);
    EXPECT_FALSE(c->markertable->isVisible());
    ASSERT_TRUE(c->marker->isVisible());
    EXPECT_EQ(c->markercount, 0);  // the table's tap does not also tap the marker

    tap(c->marker);
    tap(c->marker);  // during the move: ignored
    EXPECT_EQ(c->markercount, 1);
    wait(1.05f);
    EXPECT_EQ(c->marker->getPosition(), eng::Vec2(0.415625f * kW, 0.654167f * kH));
    for (eng::Sprite* dot : figure->markerdots) EXPECT_EQ(dot->getOpacity(), 0);
    wait(2.0f);
    EXPECT_EQ(c->markercap->getPosition().x, -kW);  // in the marker's own space
    EXPECT_EQ(c->markercap->getOpacity(), 0);

    // The first tap only brought the marker to the head, so the count runs one ahead of the dots:
    // step 2 draws dot index 0 and step 6 draws index 4. The look at the following dot stops
    // before step 6, where index 5 would lie past the five dots.
    for (int step = 2; step <= 6; ++step) {
        tap(c->marker);
        wait(1.05f);
        EXPECT_EQ(figure->markerdots[step - 2]->getOpacity(), 255) << "step " << step;
        if (step < 6) {
            EXPECT_EQ(figure->markerdots[step - 1]->getOpacity(), 0);
        }
    }
    // The hand-over happens at the end of the sixth move: the scissors are already there while the
    // marker still needs up to a second to leave the screen.
    EXPECT_FALSE(c->markerenabled);
    EXPECT_TRUE(c->scissors->isVisible());
    wait(1.0f);
    EXPECT_EQ(c->marker->getPositionX(), -170);
}

// The finger goes down once and lifts only after the fourth lock, so the test also covers the
// scissors following that same touch again after each fall.
TEST_P(CureBothTest, ScissorsCutFourLocksThatHangOnThenFallAndStayHeldBetweenCuts) {
    playto(Phase::Cutting);
    ASSERT_TRUE(c->scissors->isVisible());
    press(Harness::centreOf(*c->scissors));
    EXPECT_EQ(c->scissors->getTag(), 1);
    EXPECT_FALSE(c->tooltray->isVisible());

    // The offset from the scissors' position to their tip stays the same while they are carried,
    // so it is measured once. With a lock at (300, 700) and an offset of (-20, 60), the finger
    // would have to go to (320, 640) to put the tip on the lock.
    const eng::Vec2 tip = tipoffset(c->scissors, c->scissorstip);
    for (int n = 0; n < 4; ++n) {
        eng::Sprite* lock = figure->scissorhair[n];
        const eng::Vec2 at = shown(lock);
        move(at - tip);
        ASSERT_FALSE(lock->isVisible()) << "lock " << n + 1;
        EXPECT_FALSE(c->scissorsenabled);
        // The layer's two newest children: the cut copy, then the falling lock.
        const auto& kids = c->getChildren();
        // Both are fetched right after the cut, before anything newer can join the end of the
        // list. Each cut adds its own pair, so they are looked up again for every lock.
        eng::Node* copy = kids[kids.size() - 2];
        eng::Node* falling = kids.back();
        EXPECT_EQ(copy->getPosition(), lock->getPosition());
        const eng::Vec2 cutat = c->scissors->getPosition();
        move(at - tip + eng::Vec2(0, -40));  // ignored while the lock hangs on
        EXPECT_EQ(c->scissors->getPosition(), cutat);
        // The waits sample one cut's timeline: snipping at 0.5 s, the copy still hanging at 1.5 s,
        // the falling lock in its place at 1.7 s, everything over at 3.65 s. That total is also
        // the wait per lock in the fixture's cutall(), so the two have to change together.
        wait(0.5f);
        EXPECT_EQ(c->scissors->getSpriteFrame()->getName(), "sezorf2.png");  // snipping
        wait(1.0f);
        EXPECT_EQ(copy->getOpacity(), 255);
        EXPECT_EQ(falling->getOpacity(), 0);
        wait(0.2f);
        EXPECT_EQ(copy->getOpacity(), 0);
        EXPECT_EQ(falling->getOpacity(), 255);
        EXPECT_LT(falling->getPositionY(), lock->getPositionY());
        wait(1.95f);
        EXPECT_EQ(c->scissors->getSpriteFrame()->getName(), "sezorf1.png");
        // The fall ends exactly half a screen, 480 units, below the place where the lock hung, and
        // the lock has faded out by then.
        EXPECT_EQ(falling->getPositionY(), lock->getPositionY() - 0.5f * kH);
        EXPECT_EQ(falling->getOpacity(), 0);
        EXPECT_EQ(c->haircount, n + 1);
        // A tag of 1 marks a held tool. It has to survive the cut, since the next round moves the
        // scissors without a new press.
        EXPECT_EQ(c->scissors->getTag(), 1);
    }
    EXPECT_FALSE(c->scissorsenabled);
    EXPECT_TRUE(c->erasermachine->isVisible());
    lift();
    wait(1.0f);
    EXPECT_EQ(c->scissors->getPositionX(), -100);
}

TEST_P(CureBothTest, TheMachineWipesNothingFirstThenTuftsOneToSixAndShowsTheToolsButton) {
    playto(Phase::Shaving);
    ASSERT_TRUE(c->erasermachine->isVisible());
    tap(c->erasermachine);
    tap(c->erasermachine);  // during the move: ignored
    EXPECT_EQ(c->machinecount, 1);
    wait(1.05f);
    EXPECT_EQ(c->erasermachine->getPosition(), eng::Vec2(0.707813f * kW, 0.557292f * kH));
    for (eng::Sprite* tuft : figure->eraserhair) EXPECT_EQ(tuft->getOpacity(), 255);

    // As with the marker, the first tap only brings the machine, so seven taps wipe six tufts. All
    // six are checked after each step to show that wiping adds up and never runs ahead: at step 3,
    // tufts 1 and 2 are at 0 while 3 to 6 are still at 255.
    for (int step = 2; step <= 7; ++step) {
        tap(c->erasermachine);
        wait(1.05f);
        for (int t = 0; t < 6; ++t)
            EXPECT_EQ(figure->eraserhair[t]->getOpacity(), t <= step - 2 ? 0 : 255)
                << "step " << step << " tuft " << t + 1;
    }
    EXPECT_TRUE(c->toolsbutton->isVisible());
    EXPECT_FALSE(c->machineenabled);
    wait(1.0f);
    EXPECT_EQ(c->erasermachine->getPositionX(), -150);
}

TEST_F(CureTest, ForPatientOneTheToolsButtonZoomsInAndLaysOutTheToolsOnly) {
    playto(Phase::ToolsButton);
    tap(c->toolsbutton);
    EXPECT_FALSE(c->toolsbutton->isVisible());
    // Checked straight after the tap: the tools show at once, and only the zoom and the tray's
    // slide need the second that follows.
    for (eng::Sprite* tool :
         {c->cutter, c->syringe, c->injection, c->puspicker, c->tuzer, c->tube, c->tooltray})
        EXPECT_TRUE(tool->isVisible()) << tool->imageName();
    wait(1.0f);
    // The figure grows to 1.3 and its origin moves to about (-127, -118), off the screen.
    // Blemishes must therefore be aimed at through world coordinates, as the fixture's shown()
    // does, not through their own positions.
    EXPECT_EQ(figure->getScale(), 1.3f);
    EXPECT_EQ(figure->getPosition(), eng::Vec2(-0.198437f * kW, -0.122917f * kH));
    EXPECT_EQ(c->tooltray->getPosition(), eng::Vec2(320, 60));
    // The two checks differ: the first says that the station is showing now, the second that the
    // hunt was not entered and left in between.
    EXPECT_EQ(h.screen<CureScene>(), c);
    EXPECT_FALSE(saw(h, "LiceMiniGame"));
    EXPECT_EQ(h.audio().count("sounds/btnclick.wav"), 1);
}

// ---- the tool protocol ----

TEST_F(CureTest, AHeldToolKeepsOthersOnTheTrayUntilItIsLetGo) {
    playto(Phase::Treatment);
    take(c->cutter);
    move({500, 400});
    press(Harness::centreOf(*c->puspicker));  // a second touch while the cutter is held
    EXPECT_EQ(c->puspicker->getTag(), 0);
    EXPECT_EQ(c->cutter->getTag(), 1);
    EXPECT_EQ(c->toolinhand, 1);
    // The finger is lifted at the helper's default point, (600, 500), while the cutter was last
    // moved to (500, 400). A release therefore does not carry the tool to the release point.
    lift();
    EXPECT_EQ(c->toolinhand, 0);
    EXPECT_EQ(c->cutter->getTag(), 0);
    EXPECT_EQ(c->cutter->getPosition(), eng::Vec2(500, 400));  // stays where it was let go
    take(c->puspicker);
    EXPECT_EQ(c->toolinhand, 1);
}

// One row per tool. The tool is a pointer to member because the table is built when the tests are
// registered, before there is a station whose sprites could be pointed at.
struct Pickup {
    const char* name;
    eng::Sprite* CureScene::*tool;
    bool sendshome;
};
using CurePickupTest = CureCaseTest<Pickup>;

TEST_P(CurePickupTest, PickingUpSendsStillEnabledToolsHomeExceptForTheTube) {
    playto(Phase::Treatment);
    eng::Sprite* tool = c->*GetParam().tool;
    // Other tools dropped away from the tray and the patient: one first, then the tube
    // (picking up the tube leaves the first where it lies).
    std::vector<eng::Sprite*> dropped{tool == c->cutter ? c->tuzer : c->cutter};
    // The tube cannot be both dropped and under test, so its row drops the cutter alone. The
    // cutter's row drops the tuzer at (520, 300) and then the tube at (120, 330). The tube has to
    // come second, since picking up a different tool would send the first one home.
    if (tool != c->tube) dropped.push_back(c->tube);
    const std::vector<eng::Vec2> spots{{520, 300}, {120, 330}};
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        take(dropped[i]);
        move(spots[i]);
        lift(spots[i]);
        ASSERT_EQ(dropped[i]->getPosition(), spots[i]);
    }
    take(tool);
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        // Indexes into toolhomes: 0 is the cutter's home, 4 the tuzer's and 5 the tube's. The
        // comparison comes one frame after the pick-up, so the trip home has to be a jump, not a
        // slide.
        const int home = dropped[i] == c->cutter ? 0 : dropped[i] == c->tuzer ? 4 : 5;
        EXPECT_EQ(dropped[i]->getPosition(), GetParam().sendshome ? c->toolhomes[home] : spots[i])
            << dropped[i]->imageName();
    }
}

INSTANTIATE_TEST_SUITE_P(EachTool, CurePickupTest,
                         ::testing::Values(Pickup{"cutter", &CureScene::cutter, true},
                                           Pickup{"picker", &CureScene::puspicker, true},
                                           Pickup{"tuzer", &CureScene::tuzer, true},
                                           Pickup{"syringe", &CureScene::syringe, true},
                                           Pickup{"injection", &CureScene::injection, true},
                                           Pickup{"tube", &CureScene::tube, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Ties each tool to its own bubble and picture, so a bubble wired to the wrong tool fails in that
// tool's row.
struct BubbleCase {
    const char* name;
    eng::Sprite* CureScene::*tool;
    eng::Sprite* CureScene::*bubble;
    const char* image;
};
using CureBubbleTest = CureCaseTest<BubbleCase>;

TEST_P(CureBubbleTest, ABubblePopsForASecondAtPickUpAndVanishesAtOnceOnRelease) {
    playto(Phase::Treatment);
    eng::Sprite* tool = c->*GetParam().tool;
    eng::Sprite* bubble = c->*GetParam().bubble;
    EXPECT_EQ(bubble->imageName(), GetParam().image);
    // The sound is counted relative to this point, so that whatever played on the way here does
    // not matter.
    const int sounds = h.audio().count("sounds/thinkingsound.mp3");
    take(tool);
    EXPECT_EQ(h.audio().count("sounds/thinkingsound.mp3"), sounds + 1);
    wait(0.5f);
    EXPECT_EQ(bubble->getScale(), 1.0f);
    EXPECT_EQ(bubble->getOpacity(), 255);
    wait(0.5f);
    EXPECT_EQ(bubble->getOpacity(), 0);  // held on: gone after its second

    // The tool was not moved, so it can be taken again from the same spot. This time it is let go
    // at a quarter of a second, in the middle of the pop. The half second afterwards would be long
    // enough for the growth to show again if the release had hidden the bubble without stopping
    // its animation.
    lift();
    take(tool);
    wait(0.25f);
    EXPECT_GT(bubble->getOpacity(), 0);
    lift();
    EXPECT_EQ(bubble->getOpacity(), 0);
    EXPECT_EQ(bubble->getScale(), 0.0f);
    wait(0.5f);  // and it does not grow back
    EXPECT_EQ(bubble->getOpacity(), 0);
    EXPECT_EQ(bubble->getScale(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    EachTool, CureBubbleTest,
    ::testing::Values(
        BubbleCase{"cutter", &CureScene::cutter, &CureScene::cutterbubble,
                   "curescene/thinking/5.png"},
        BubbleCase{"picker", &CureScene::puspicker, &CureScene::pickerbubble,
                   "curescene/thinking/1.png"},
        BubbleCase{"syringe", &CureScene::syringe, &CureScene::syringebubble,
                   "curescene/thinking/2.png"},
        BubbleCase{"injection", &CureScene::injection, &CureScene::injectionbubble,
                   "curescene/thinking/6.png"},
        BubbleCase{"tuzer", &CureScene::tuzer, &CureScene::tuzerbubble, "curescene/thinking/3.png"},
        BubbleCase{"tube", &CureScene::tube, &CureScene::tubebubble, "curescene/thinking/4.png"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CureTest, AToolThatLeftForGoodIgnoresTouchesAndStaysAway) {
    playto(Phase::Treatment);
    // Saved while the tuzer is still on the tray, because wiping the wound moves it and then sends
    // it off the screen.
    const eng::Vec2 home = c->tuzer->getPosition();
    wipebigwound();
    EXPECT_FALSE(c->tuzerenabled);
    const float lefty = c->tuzer->getPositionY();  // it leaves from where the wound was
    wait(1.0f);
    const eng::Vec2 gone{-50, lefty};
    EXPECT_EQ(c->tuzer->getPosition(), gone);
    // A touch where it was, and a pick-up that sends the others home: it stays away.
    c->tuzer->setPosition(home);  // as if it were still there to be touched
    press(home);
    EXPECT_EQ(c->toolinhand, 0);
    move({400, 300});
    EXPECT_EQ(c->tuzer->getPosition(), home);
    lift();
    c->tuzer->setPosition(gone);
    // Picking up the cutter sends home the tools that are still enabled. The tuzer no longer is,
    // so it must be left out and stay off the screen.
    take(c->cutter);
    EXPECT_EQ(c->tuzer->getPosition(), gone);
}

// ---- the whole station ----

TEST_P(CureBothTest, PlaysToTheFinishAndFadesIntoTheGermBlasterFiveSecondsAfterTheMachineRises) {
    playto(Phase::Treatment);
    // For patient 2 the tools button has pushed the hunt, so playto() ends on that screen. It must
    // be won before treatall() can reach the station's tools.
    if (GetParam() == 2) {
        ASSERT_EQ(h.screenName(), "LiceMiniGame");
        ASSERT_TRUE(squashall());
        ASSERT_EQ(h.screen<CureScene>(), c);
    } else {
        EXPECT_FALSE(saw(h, "LiceMiniGame"));
    }
    treatall();
    EXPECT_EQ(c->toolused, 5);  // the cream was counted at its touch end, after the check
    EXPECT_TRUE(c->creamdone);
    // A full second without a touch shows that the count of five does not start the finish by
    // itself.
    wait(1.0f);
    EXPECT_EQ(c->germmachine->getPosition(), eng::Vec2(320, -165));

    h.tap({600, 300});  // one more touch end
    EXPECT_EQ(c->toolused, 0);
    wait(1.0f);
    EXPECT_EQ(c->germmachine->getPosition(), eng::Vec2(0.504687f * kW, 0.783854f * kH));
    // The newest effect is taken as the last entry of the map: its key asks for the playing state,
    // its value holds the file and the loop flag.
    EXPECT_EQ(h.audio().effectState(h.audio().effects().rbegin()->first),
              eng::RecordingAudio::State::Playing);  // the television's noise
    EXPECT_EQ(h.audio().effects().rbegin()->second.file, "sounds/tv distorted.wav");
    EXPECT_TRUE(h.audio().effects().rbegin()->second.loop);
    // With the second already waited this makes 4.9 s after the touch, just short of the change. A
    // picture that began to grow at 4 s is then about nine tenths grown, and the tolerance absorbs
    // the frame steps.
    wait(3.9f);
    EXPECT_EQ(h.screen<CureScene>(), c);
    EXPECT_NEAR(c->germmachinepicture->getScale(), 0.9f, 0.05f);  // growing since 4 s
    wait(0.1f);
    // While the fade runs, the current scene is the transition itself, so the germ blaster's name
    // can be checked only after its one second has passed.
    auto* fade = dynamic_cast<eng::TransitionFade*>(h.scene());
    ASSERT_NE(fade, nullptr) << h.screenName();
    EXPECT_EQ(fade->getDuration(), 1.0f);
    EXPECT_EQ(CureScene::flaggermsScene, 0);
    wait(1.1f);
    EXPECT_EQ(h.screenName(), "GermsLayer");
    EXPECT_NE(Character::INSTANCE, nullptr);  // the figure goes on along the chain
}

// What a full play sounds like, in the order the station plays it (patient 1 cries out
// with one sound, so the list is fixed).
TEST_F(CureTest, TheStationsSoundsComeInTheOrderOfPlay) {
    const std::string select = "sounds/toolselect.mp3", think = "sounds/thinkingsound.mp3",
                      snip = "sounds/scisorsound.mp3", bottle = "sounds/bottle opening sound.mp3",
                      cry = "sounds/mancrysound.wav", pick = "sounds/tuzerpicksound.mp3";
    std::vector<std::string> expected;
    // Appends the group as a whole, as often as asked: {select, cry} six times gives select, cry,
    // select, cry and so on, twelve entries.
    auto add = [&](std::initializer_list<std::string> sounds, int times = 1) {
        for (int i = 0; i < times; ++i) expected.insert(expected.end(), sounds);
    };
    add({select, bottle});         // the first marker move, then the cap flies
    add({select}, 5);              // five dots
    add({select});                 // scissors taken
    add({snip}, 4);                // four locks
    add({select});                 // the machine's first move
    add({select, cry}, 6);         // six tufts
    add({"sounds/btnclick.wav"});  // tools button
    // From here the groups follow the order of the calls in the fixture's treatall(): big wound,
    // wounds, pus, blisters, bumps, cream. Reordering those calls breaks this list although the
    // station behaves the same.
    add({think, select});          // tuzer
    add({think, select});          // cutter
    add({cry}, 4);                 // four wounds
    add({think, select});          // pus picker
    add({pick, pick}, 6);          // six drops, each onto the tray
    add({think, select});          // blister syringe
    add({"sounds/bumpblastsound.mp3", cry, bottle}, 2);
    add({think, select});  // injection
    add({snip, "sounds/inj_push.wav", cry}, 2);
    add({think, select});                      // tube
    add({select, "sounds/tv distorted.wav"});  // the finish

    playto(Phase::Treatment);
    treatall();
    h.tap({600, 300});
    // Long enough for the television's noise to start, but well short of the fade at five seconds,
    // so no sound of the next screen can enter the list.
    wait(2.0f);
    EXPECT_EQ(h.audio().effectsPlayed(), expected);
}

// ---- the lice hunt push ----

TEST_F(CureTest, PatientOneNeverSeesTheLiceHunt) {
    playto(Phase::Treatment);
    wait(2.0f);
    EXPECT_EQ(h.screen<CureScene>(), c);
    // A depth of one means that nothing lies on top of the station or beneath it; the next check
    // also rules out a hunt that came and went.
    EXPECT_EQ(eng::Director::get().sceneStackDepth(), 1u);
    EXPECT_FALSE(saw(h, "LiceMiniGame"));
}

// Patient 2 throughout, the one whose tools button leads to the lice hunt.
class CureLicePushTest : public ::testing::Test, public CureFixture {
public:
    CureLicePushTest() : CureFixture(2) {}

    /// Taps the tools button in the very frame it is shown, while the machine still leaves.
    void taptoolsbuttonatonce() {
        playto(Phase::Shaving);
        for (int i = 0; i < 6; ++i) {
            tap(c->erasermachine);
            wait(1.05f);
        }
        // The seventh tap stands apart from the loop so that its wait can stop on the very frame
        // the button appears, not after a fixed 1.05 s, when most of the machine's exit would be
        // over.
        tap(c->erasermachine);
        while (!c->toolsbutton->isVisible()) h.step();
        tap(c->toolsbutton);
    }

    // The end values of the zoom, the tray's slide and the machine's exit. The callers give these
    // moves only about 0.1 s before the hunt covers the station and add no wait after the return,
    // so everything must already be in place when the station comes back.
    void expectsettled() {
        EXPECT_EQ(figure->getScale(), 1.3f);
        EXPECT_EQ(figure->getPosition(), eng::Vec2(-0.198437f * kW, -0.122917f * kH));
        EXPECT_EQ(c->tooltray->getPosition(), eng::Vec2(320, 60));
        EXPECT_EQ(c->erasermachine->getPositionX(), -150);
        for (eng::Sprite* tool :
             {c->cutter, c->syringe, c->injection, c->puspicker, c->tuzer, c->tube, c->tooltray})
            EXPECT_TRUE(tool->isVisible());
    }
};

TEST_F(CureLicePushTest, TheToolsButtonPushesTheHuntWhichPopsBackToTheVerySameStation) {
    taptoolsbuttonatonce();
    wait(0.1f);
    ASSERT_EQ(h.screenName(), "LiceMiniGame");
    // Two scenes on the stack: the station is kept beneath the hunt, not replaced by it.
    EXPECT_EQ(eng::Director::get().sceneStackDepth(), 2u);
    EXPECT_EQ(h.audio().musicFile(), "sounds/licebgmusic.wav");
    for (eng::Sprite* louse : figure->lice) EXPECT_EQ(louse->getOpacity(), 0);
    EXPECT_EQ(figure->eyelids->getNumberOfRunningActions(), 0);  // stopped with the station

    ASSERT_TRUE(squashall());
    // Compares pointers, so a rebuilt station that merely looked the same would fail.
    ASSERT_EQ(h.screen<CureScene>(), c);
    EXPECT_EQ(h.scene(), CureScene::currentscene);
    EXPECT_EQ(eng::Director::get().sceneStackDepth(), 1u);
    EXPECT_EQ(h.audio().musicFile(), "sounds/girlbgmusic.wav");
    EXPECT_TRUE(h.audio().musicLoops());
    EXPECT_GT(figure->eyelids->getNumberOfRunningActions(), 0);
    for (eng::Sprite* louse : figure->lice) EXPECT_EQ(louse->getOpacity(), 0);
    expectsettled();
    // Seven taps on the machine and four locks cut, all from before the push.
    EXPECT_EQ(c->machinecount, 7);  // flags and counters as they were
    EXPECT_EQ(c->haircount, 4);

    take(c->cutter);  // and play goes on
    aim(c->cutter, shown(figure->wounds[0]));
    EXPECT_FALSE(figure->wounds[0]->isVisible());
}

TEST_F(CureLicePushTest, TheBackKeyPopsWithoutRestartingTheMusicOrTheBlink) {
    taptoolsbuttonatonce();
    wait(0.1f);
    ASSERT_EQ(h.screenName(), "LiceMiniGame");
    h.back();
    ASSERT_EQ(h.screen<CureScene>(), c);
    // This is where the back key differs from a win: the hunt's music plays on and the eyelids
    // stay still, while the lice are hidden and the layout is settled in both cases.
    EXPECT_EQ(h.audio().musicFile(), "sounds/licebgmusic.wav");
    EXPECT_EQ(figure->eyelids->getNumberOfRunningActions(), 0);
    for (eng::Sprite* louse : figure->lice) EXPECT_EQ(louse->getOpacity(), 0);
    expectsettled();
    EXPECT_NE(Character::INSTANCE, nullptr);
}

// ---- the back key ----

struct BackCase {
    const char* name;
    Phase phase;
    bool holding;    ///< a tool in hand when the key comes
    bool finishing;  ///< the germ machine rising
};
using CureBackKeyTest = CureCaseTest<BackCase>;

TEST_P(CureBackKeyTest, LeadsToSelectionAndDisposesOfTheFigureAFreshOneComesForTheNextPatient) {
    playto(GetParam().phase);
    if (GetParam().holding) {
        take(c->cutter);
        move({400, 300});
    }
    if (GetParam().finishing) {
        // Sets the count by hand in place of playing all the tools, so that the next touch end
        // starts the finish. Half a second later the machine is still on its way up, as its rise
        // takes up to a second.
        c->toolused = 5;
        h.tap({600, 300});
        wait(0.5f);
    }
    h.back();
    // One more frame after the key before the new screen is looked at.
    h.step();
    EXPECT_EQ(h.screenName(), "SelectionScene");
    EXPECT_EQ(Character::INSTANCE, nullptr);
    EXPECT_EQ(CureScene::flaggermsScene, 0);

    auto* selection = h.screen<SelectionScene>();
    ASSERT_NE(selection, nullptr);
    h.tap(Harness::centreOf(*selection->rightarrow));  // patient 2 this time
    h.tap(Harness::centreOf(*selection->donebtn));
    wait(0.2f);
    auto* again = h.screen<CureScene>();
    ASSERT_NE(again, nullptr);
    // From here on only the new pointers are used: the fixture's own station and figure belong to
    // the play that was just left.
    Character* fresh = Character::INSTANCE.get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getParent(), again);
    EXPECT_EQ(fresh->body->imageName(), "curescene/character/2.png");
    EXPECT_EQ(fresh->getScale(), 1.0f);
    // These are the things that play changes: wounds and locks get hidden, tufts wiped, dots
    // drawn, lice removed and the figure scaled. Checking them after every phase shows that
    // nothing carries over to the next patient.
    for (eng::Sprite* piece : fresh->wounds) EXPECT_TRUE(piece->isVisible());
    for (eng::Sprite* piece : fresh->scissorhair) EXPECT_TRUE(piece->isVisible());
    for (eng::Sprite* piece : fresh->eraserhair) EXPECT_EQ(piece->getOpacity(), 255);
    for (eng::Sprite* piece : fresh->markerdots) EXPECT_EQ(piece->getOpacity(), 0);
    for (eng::Sprite* louse : fresh->lice) EXPECT_EQ(louse->getOpacity(), 255);
}

INSTANTIATE_TEST_SUITE_P(AnyPhase, CureBackKeyTest,
                         ::testing::Values(BackCase{"setup", Phase::Setup, false, false},
                                           BackCase{"marking", Phase::Marking, false, false},
                                           BackCase{"cutting", Phase::Cutting, false, false},
                                           BackCase{"shaving", Phase::Shaving, false, false},
                                           BackCase{"toolsbutton", Phase::ToolsButton, false,
                                                    false},
                                           BackCase{"treatment", Phase::Treatment, true, false},
                                           BackCase{"finish", Phase::Treatment, false, true}),
                         [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(BothPatients, CureBothTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace plumbrix::test
