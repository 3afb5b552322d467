/*
 * Runs each kind of action on a sprite in a running scene, one 1/60 s frame at a time, and checks
 * the frame on which it ends and the values it leaves on the node. Durations turn into frame
 * counts (0.7 s is 42 frames), and many end values are compared exactly, so both lost time and
 * float rounding show up as failures. Composite actions are checked for how they hand time from
 * step to step and how they cope with nodes that leave, enter or get new actions meanwhile. The
 * easing curves are sampled directly, without a node.
 */
#include "engine/actions/Action.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/CoreFixture.h"

namespace plumbrix_test {
namespace {

using namespace eng;

// Gives each test a running scene with one sprite in it. The scene holds the sprite once it is
// added, so the two plain pointers stay good only while the scene lives and the sprite remains its
// child.
class ActionTest : public CoreFixture {
protected:
    void SetUp() override {
        // The base goes first because runScene() below works on what the base fixture prepares.
        CoreFixture::SetUp();
        scene = runScene();
        node = Sprite::create();
        node->setTextureRect(Rect(0, 0, 10, 10));
        scene->addChild(node);
    }
    /// Frames until the node has no action left (at most `limit`).
    int framesUntilIdle(int limit = 1000) {
        int n = 0;
        // Counts every action on the node, so one left over from an earlier step would lengthen
        // the result. An endless action gives `limit` instead of hanging the test, and an idle
        // node gives 0.
        while (node->getNumberOfRunningActions() > 0 && n < limit) {
            frames(1);
            ++n;
        }
        return n;
    }
    Scene* scene = nullptr;
    Sprite* node = nullptr;
};

TEST_F(ActionTest, EveryIntervalActionEndsExactlyOnItsEndValueOnTheRightFrame) {
    // One row of the table: `before` sets the start value, `make` builds the action only when its
    // row is reached, and `check` looks at the node after the last frame.
    struct Case {
        const char* name;
        std::function<void(Node*)> before;
        std::function<Action*()> make;
        int frames;  // 1/60 s frames until it is done
        std::function<void(Node*)> check;
    };
    // The frame count is the duration times 60, so 0.75 s gives 45, but a duration of 0 still
    // needs 1 frame. The end values are compared without tolerance: start plus difference,
    // computed in floats, can miss the target by a last bit, so the final frame has to set the end
    // value itself.
    const Case cases[] = {
        {"move-to", [](Node* n) { n->setPosition(0.1f, 0.7f); },
         [] { return MoveTo::create(0.2f, Vec2(0.3f, 123.456f)); }, 12,
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(0.3f, 123.456f)); }},
        {"move-by", [](Node* n) { n->setPosition(10, 10); },
         [] { return MoveBy::create(1, Vec2(-25, 7.5f)); }, 60,
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(-15, 17.5f)); }},
        {"scale-to uniform", [](Node* n) { n->setScale(0.3f); },
         [] { return ScaleTo::create(1, 1.0f); }, 60,
         [](Node* n) {
             EXPECT_EQ(n->getScaleX(), 1.0f);
             EXPECT_EQ(n->getScaleY(), 1.0f);
         }},
        {"scale-to x and y", [](Node*) {}, [] { return ScaleTo::create(0.5f, 0.8f, 1.1f); }, 30,
         [](Node* n) {
             EXPECT_EQ(n->getScaleX(), 0.8f);
             EXPECT_EQ(n->getScaleY(), 1.1f);
         }},
        {"rotate-by", [](Node* n) { n->setRotation(10); },
         [] { return RotateBy::create(0.75f, 360); }, 45,
         [](Node* n) { EXPECT_EQ(n->getRotation(), 370); }},
        {"rotate-to", [](Node* n) { n->setRotation(200); }, [] { return RotateTo::create(1, 0); },
         60, [](Node* n) { EXPECT_EQ(n->getRotation(), 0); }},
        {"fade-out", [](Node* n) { n->setOpacity(255); }, [] { return FadeOut::create(3); }, 180,
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"fade-in", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(0.1f); }, 6,
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"fade-to", [](Node* n) { n->setOpacity(250); }, [] { return FadeTo::create(0, 255); }, 1,
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"delay", [](Node*) {}, [] { return DelayTime::create(0.2f); }, 12, [](Node*) {}},
        {"blink restores visibility", [](Node*) {}, [] { return Blink::create(3, 3); }, 180,
         [](Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"bounce-out eased move-to", [](Node* n) { n->setPosition(-50, 3); },
         [] { return EaseBounceOut::create(MoveTo::create(1, Vec2(320, 33.3f))); }, 60,
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(320, 33.3f)); }},
        {"back-in-out eased move-to", [](Node* n) { n->setPosition(320, 1200); },
         [] { return EaseBackInOut::create(MoveTo::create(0.7f, Vec2(320, 480))); }, 42,
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(320, 480)); }},
        {"bounce-out eased fade-in", [](Node* n) { n->setOpacity(0); },
         [] { return EaseBounceOut::create(FadeIn::create(1)); }, 60,
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"bounce-out eased scale-to", [](Node* n) { n->setScale(0); },
         [] { return EaseBounceOut::create(ScaleTo::create(1, 1.0f, 1.0f)); }, 60,
         [](Node* n) { EXPECT_EQ(n->getScale(), 1.0f); }},
    };
    // The rows share one sprite and what a row leaves behind stays, so a row has to set in
    // `before` whatever its check depends on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before(node);
        node->runAction(c.make());
        // Checks both directions at once: ending a frame early or a frame late changes the count.
        EXPECT_EQ(framesUntilIdle(), c.frames);
        c.check(node);
    }
}

TEST_F(ActionTest, RotateToTurnsTheShortWay) {
    struct Case {
        float from, to, halfway;
    };
    // From 350 to 10 is +20 rather than -340, so halfway is 360; from 0 to 270 is -90, halfway
    // -45. From 90 to -90 both ways are 180 long and the turn goes up, through 180. A start beyond
    // a full turn is not reduced first: 720 to 45 turns +45 and passes 742.5.
    const Case cases[] = {{350, 10, 360}, {10, 350, 0},      {0, 270, -45},
                          {90, -90, 180}, {-170, 170, -180}, {720, 45, 742.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        node->setRotation(c.from);
        node->runAction(RotateTo::create(1, c.to));
        frames(30);
        EXPECT_NEAR(node->getRotation(), c.halfway, 1e-3);
        frames(30);
        // The node ends on the angle that was asked for, not on an equivalent one: 350 to 10 turns
        // up towards 370 but finishes at 10.
        EXPECT_EQ(node->getRotation(), c.to);
    }
}

TEST_F(ActionTest, SequenceCarriesLeftoverTimeAndZeroDurationStepsComplete) {
    std::vector<std::string> calls;
    // 0.2 + 0 + 0.1 + 0 s = 18 frames; instants run on the frame their turn comes.
    node->runAction(Sequence::create({
        MoveBy::create(0.2f, Vec2(12, 0)),
        CallFunc::create(
            [&] { calls.push_back("a" + std::to_string(director().getFrameCount())); }),
        FadeOut::create(0),
        MoveTo::create(0, Vec2(5, 5)),
        DelayTime::create(0.1f),
        CallFuncN::create([&](Node* n) {
            EXPECT_EQ(n, node);
            calls.push_back("b" + std::to_string(director().getFrameCount()));
        }),
    }));
    EXPECT_EQ(framesUntilIdle(), 18);
    // The counter reads one less than the number of the frame being run: the first call-back comes
    // on frame 12 (0.2 s) and reads 11, the second on frame 18 (0.3 s) and reads 17.
    EXPECT_EQ(calls, (std::vector<std::string>{"a11", "b17"}));
    EXPECT_EQ(node->getOpacity(), 0);
    // The zero-length MoveTo comes after the MoveBy in the sequence, so its target replaces the 12
    // units already moved.
    EXPECT_EQ(node->getPosition(), Vec2(5, 5));
}

TEST_F(ActionTest, AChainOfStepsEndsOnTheFrameOneActionOfTheTotalWould) {
    // Thirds of a second do not fall on frame boundaries: leftovers must carry over.
    auto third = [] { return DelayTime::create(1.0f / 3); };
    // One second in three parts has to take 60 frames. If each part threw away its leftover time,
    // the chain would end later than a single 1 s delay.
    node->runAction(Sequence::create({third(), third(), third()}));
    EXPECT_EQ(framesUntilIdle(), 60);
    node->runAction(Repeat::create(DelayTime::create(0.25f), 8));
    // Eight rounds of 0.25 s are 2 s, or 120 frames; a frame lost at each round's end would show
    // up as several extra frames.
    EXPECT_EQ(framesUntilIdle(), 120);
}

TEST_F(ActionTest, SequenceOfOnlyZeroDurationStepsCompletesInOneFrame) {
    int count = 0;
    // The empty sequence at the end counts as a finished step too, so it must neither hold up the
    // frame nor keep the action alive.
    node->runAction(Sequence::create({CallFunc::create([&] { ++count; }), FadeOut::create(0),
                                      CallFunc::create([&] { ++count; }), Sequence::create({})}));
    EXPECT_EQ(framesUntilIdle(), 1);
    EXPECT_EQ(count, 2);
}

TEST_F(ActionTest, SpawnRunsAllAtOnceAndEndsWithTheLongest) {
    node->setPosition(0, 0);
    // The move is the longest part at 1 s. The three turns take 0.75 s, or 45 frames, and must
    // then hold their end value of 3 x 360 = 1080 while the move goes on.
    node->runAction(
        Spawn::create({MoveTo::create(1, Vec2(60, 0)),
                       Repeat::create(RotateBy::create(0.25f, 360), 3), FadeOut::create(0)}));
    frames(1);
    EXPECT_EQ(node->getOpacity(), 0);
    // One frame has already been run, which leaves 59 of the 60.
    EXPECT_EQ(framesUntilIdle(), 59);
    EXPECT_EQ(node->getPosition(), Vec2(60, 0));
    EXPECT_EQ(node->getRotation(), 1080);
}

TEST_F(ActionTest, TwoMoveBysAtOnceAddUpAndAMoveToStartsFromWhereTheNodeIs) {
    node->setPosition(100, 100);
    node->runAction(MoveBy::create(1, Vec2(60, 0)));
    // Both moves write the position in the same frames. Each must add only its own change to what
    // it finds there; writing its start plus its progress would wipe out the other's move.
    node->runAction(MoveBy::create(0.5f, Vec2(0, -30)));
    frames(60);
    EXPECT_FLOAT_EQ(node->getPositionX(), 160);
    EXPECT_FLOAT_EQ(node->getPositionY(), 70);

    node->runAction(MoveBy::create(1, Vec2(60, 0)));
    frames(30);
    node->runAction(MoveTo::create(0.5f, Vec2(0, 0)));  // starts at (190, 70), overrides
    frames(30);
    // The second half of the MoveBy still runs beside the MoveTo, and both end on this frame. The
    // MoveTo was added later, and its absolute position is the one that stays.
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
}

TEST_F(ActionTest, RepeatNTimesAndForEver) {
    node->setRotation(0);
    node->runAction(Repeat::create(RotateBy::create(0.3f, 360), 6));
    // Six rounds of 0.3 s are 1.8 s, or 108 frames. The turns add up to 2160 and are not wrapped
    // at 360.
    EXPECT_EQ(framesUntilIdle(), 108);
    EXPECT_EQ(node->getRotation(), 6 * 360);

    // The blink loop of the patient's eyelids: delay 3, fade-in 0.1, delay 0.5, fade-out 0.1.
    node->setOpacity(0);
    node->runAction(
        RepeatForever::create(Sequence::create({DelayTime::create(3), FadeIn::create(0.1f),
                                                DelayTime::create(0.5f), FadeOut::create(0.1f)})));
    // One loop is 180 + 6 + 30 + 6 = 222 frames. The checks up to the one after `30 + 6` fall on
    // the ends of steps within the first loop.
    frames(180);
    EXPECT_EQ(node->getOpacity(), 0);
    frames(6);
    EXPECT_EQ(node->getOpacity(), 255);
    frames(30 + 6);
    EXPECT_EQ(node->getOpacity(), 0);
    // These are 2214 frames, which is nine loops of 222 plus 216: the long delay, the fade-in and
    // the short delay, with the fade-out still to come. Time lost or gained in earlier loops would
    // move this boundary and change the opacity.
    frames(180 * 10 + 6 * 10 + 30 * 10 + 6 * 9);  // ten more loops, the next fade-in done
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
}

// Rounding left over at one round's end must not creep into the next: every boundary frame
// shows the exact end value, however many rounds have run.
TEST_F(ActionTest, EveryRoundOfARepeatEndsOnItsExactEndValue) {
    // The pulse of the hand hint and the next buttons.
    node->setScale(1);
    // Each ScaleTo takes its start from the node when its turn comes, so a round that ended
    // slightly off would pass its error on to the next.
    node->runAction(RepeatForever::create(
        Sequence::create({ScaleTo::create(1, 0.8f), ScaleTo::create(1, 1.0f)})));
    std::vector<float> pulse, expected;
    for (int second = 1; second <= 10; ++second) {
        frames(60);
        pulse.push_back(node->getScale());
        // Odd seconds end the shrinking step at 0.8, even ones the growing step at 1.0.
        expected.push_back(second % 2 ? 0.8f : 1.0f);
    }
    EXPECT_EQ(pulse, expected);

    // A square walked again and again, by absolute and relative moves.
    node->stopAllActions();
    node->setPosition(0, 0);
    // The relative moves build on wherever the step before them ended, so an inexact corner would
    // be carried along the next side.
    node->runAction(Repeat::create(
        Sequence::create({MoveTo::create(0.5f, Vec2(30, 0)), MoveBy::create(0.5f, Vec2(0, 30)),
                          MoveTo::create(0.5f, Vec2(0, 30)), MoveBy::create(0.5f, Vec2(0, -30))}),
        6));
    using Corner = std::pair<float, float>;
    const Corner corners[] = {{30, 0}, {30, 30}, {0, 30}, {0, 0}};
    std::vector<Corner> walked, square;
    // 24 sides are the 6 rounds of 4, each side 0.5 s or 30 frames, so every sample is taken on
    // the frame where a side ends.
    for (int side = 0; side < 24; ++side) {
        frames(30);
        walked.emplace_back(node->getPositionX(), node->getPositionY());
        square.push_back(corners[side % 4]);
    }
    // Compared as whole lists, so a failure shows the entire walk and where it first left the
    // square.
    EXPECT_EQ(walked, square);
    // The repeat is used up and the endless pulse was stopped before the walk, so nothing may be
    // left running.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, BlinkTogglesVisibilityAndRestoresItWhenStopped) {
    node->setVisible(true);
    node->runAction(Blink::create(1, 2));
    int changes = 0;
    bool last = true;
    // Stops one frame short of the end, so that the last frame, which must leave the node visible,
    // is checked apart from the blinking.
    for (int i = 0; i < 59; ++i) {
        frames(1);
        changes += node->isVisible() != last;
        last = node->isVisible();
    }
    EXPECT_EQ(changes, 4) << "hidden, shown, hidden, shown";
    frames(1);
    EXPECT_TRUE(node->isVisible());

    node->runAction(Blink::create(1, 2));
    frames(10);
    // Without this the last check would prove nothing: the node has to be hidden at the moment of
    // stopping for the restoring to be seen.
    ASSERT_FALSE(node->isVisible());
    node->stopAllActions();
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionTest, StoppingANodesActionsCancelsItsPendingCallBacks) {
    int calls = 0;
    node->runAction(Sequence::create({DelayTime::create(1), CallFunc::create([&] { ++calls; })}));
    node->runAction(
        Sequence::create({DelayTime::create(0.5f), CallFuncN::create([&](Node*) { ++calls; })}));
    // 20 frames are less than either delay (30 and 60 frames), so both call-backs are still
    // pending when they are stopped.
    frames(20);
    node->stopAllActions();
    frames(120);
    EXPECT_EQ(calls, 0);

    // The two call-backs add 10 and 1, so the sum tells which of them ran: 1 means that only the
    // action without the tag survived.
    Action* tagged = node->runAction(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { calls += 10; })}));
    tagged->setTag(4);
    node->runAction(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++calls; })}));
    EXPECT_EQ(node->getActionByTag(4), tagged);
    node->stopActionByTag(4);
    frames(10);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionTest, ActionOnANodeNotYetRunningStartsWhenItEnters) {
    Sprite* later = Sprite::create();
    later->setPosition(0, 0);
    later->runAction(MoveBy::create(1, Vec2(60, 0)));
    later->setPosition(100, 0);            // start values are taken when it starts
    RefPtr<Node> parent = Node::create();  // held: factory objects die at the end of the frame
    parent->addChild(later);
    // Time spent outside the scene must not count. After entering, the move still needs its full
    // 60 frames and starts from x = 100, which gives 160.
    frames(30);
    EXPECT_EQ(later->getPosition(), Vec2(100, 0));
    scene->addChild(parent.get());
    frames(60);
    EXPECT_EQ(later->getPosition(), Vec2(160, 0));
}

TEST_F(ActionTest, CallBackMayRemoveItsOwnNodeOrRunNewActions) {
    Node* victim = Node::create();
    scene->addChild(victim);
    bool after = false;
    // The call-back takes the node out of the scene, which held it, so `victim` must not be used
    // after the frames below; the test looks only at `after`.
    victim->runAction(Sequence::create({CallFuncN::create([](Node* n) { n->removeFromParent(); }),
                                        CallFunc::create([&] { after = true; })}));
    frames(2);
    EXPECT_FALSE(after) << "removal stopped the rest of its sequence";

    int rounds = 0;
    // The function starts a new sequence that calls it again, and it refers to `rounds` and to
    // itself by reference, so both must outlive those actions. Calls 1 and 2 start another round,
    // call 3 does not.
    std::function<void(Node*)> again = [&](Node* n) {
        if (++rounds < 3)
            n->runAction(Sequence::create({DelayTime::create(0.1f), CallFuncN::create(again)}));
    };
    node->runAction(Sequence::create({DelayTime::create(0.1f), CallFuncN::create(again)}));
    // Three rounds of 0.1 s need about 18 frames; the rest of the 40 would reveal a fourth.
    frames(40);
    EXPECT_EQ(rounds, 3);
}

TEST_F(ActionTest, FlipShowAndHide) {
    // Both steps are instant, so a single frame has to finish the flip and the hiding together.
    node->runAction(Sequence::create({FlipX::create(true), Hide::create()}));
    frames(1);
    EXPECT_TRUE(node->isFlipX());
    EXPECT_FALSE(node->isVisible());
    node->runAction(Sequence::create({FlipX::create(false), Show::create()}));
    frames(1);
    EXPECT_FALSE(node->isFlipX());
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionTest, FrameAnimationShowsEachFrameForItsDelayAndGoesBackToTheFirst) {
    // A sheet of six 10 x 10 frames side by side, as the injection's animation.
    RefPtr<Texture> sheet = Texture::createFromPixels(60, 10, std::vector<uint32_t>(600), "s");
    std::vector<SpriteFrame*> frameList;
    std::vector<RefPtr<SpriteFrame>> held;  // used again after the frames below
    for (int i = 0; i < 6; ++i) {
        // Each frame gets its own name, which lets the checks tell through imageName() which one
        // is on show.
        frameList.push_back(SpriteFrame::create(sheet.get(), Rect(10.f * i, 0, 10, 10),
                                                std::to_string(i + 1) + ".png"));
        held.emplace_back(frameList.back());
    }
    RefPtr<SpriteFrame> before = SpriteFrame::create(sheet.get(), Rect(0, 0, 5, 5), "idle.png");
    node->setSpriteFrame(before.get());
    int after = 0;
    // The `true` asks the animation to put back what the sprite showed before it started, here
    // idle.png, and not to stay on 6.png.
    node->runAction(Sequence::create({Animate::create(Animation::create(frameList, 0.4f, true)),
                                      CallFunc::create([&] { ++after; })}));
    std::vector<std::string> shown;
    // Six frames of 0.4 s are 2.4 s, or 144 frames, 24 for each picture. Only changes are noted,
    // so `shown` holds one entry per picture, and the last one appears on the final frame.
    for (int f = 0; f < 144; ++f) {
        frames(1);
        if (shown.empty() || shown.back() != node->imageName())
            shown.emplace_back(node->imageName());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1.png", "2.png", "3.png", "4.png", "5.png", "6.png",
                                               "idle.png"}));
    EXPECT_EQ(node->getSpriteFrame(), before.get());
    EXPECT_EQ(after, 1) << "2.4 s in all: the call-back on frame 144";

    // A file sprite goes back to its own picture; without going back the last frame stays.
    Sprite* fromFile = Sprite::create("no such file.png");
    scene->addChild(fromFile);
    // Two rounds of 6 x 0.1 s are 72 frames: on frame 71 the last picture is still up, and on
    // frame 72 the sprite must have its own again.
    fromFile->runAction(
        Repeat::create(Animate::create(Animation::create(frameList, 0.1f, true)), 2));
    frames(71);
    EXPECT_EQ(fromFile->imageName(), "6.png");
    frames(1);
    EXPECT_EQ(fromFile->imageName(), "no such file.png");
    // The size has to come back as well: the sheet's frames are 10 x 10, while this sprite, whose
    // file does not exist, measures 64 x 64.
    EXPECT_EQ(fromFile->getContentSize(), Size(64, 64));
    node->runAction(Animate::create(Animation::create(frameList, 0.1f, false)));
    // The animation is over after 36 frames; the others show that the last picture stays.
    frames(60);
    EXPECT_EQ(node->imageName(), "6.png");
}

TEST_F(ActionTest, EasingCurvesStartAtZeroEndAtOneAndHaveTheirShape) {
    // ease() is called directly here. The delays are inside only because an easing needs an action
    // to wrap, and they never run.
    auto* bounce = EaseBounceOut::create(DelayTime::create(1));
    auto* back = EaseBackInOut::create(DelayTime::create(1));
    EXPECT_EQ(bounce->ease(0), 0);
    EXPECT_EQ(bounce->ease(1), 1);
    EXPECT_EQ(back->ease(0), 0);
    EXPECT_EQ(back->ease(1), 1);
    // `lowest` and `highest` start at the ends of the normal range, so they move only if the curve
    // leaves 0 to 1. `dips` counts samples lower than the one before, which a steadily rising
    // curve would leave at 0.
    float lowest = 0, highest = 1, dips = 0, previous = 0;
    for (int i = 1; i < 100; ++i) {
        float t = i / 100.f;
        lowest = std::min(lowest, back->ease(t));
        highest = std::max(highest, back->ease(t));
        float b = bounce->ease(t);
        EXPECT_LE(b, 1.0f);
        dips += b < previous;
        previous = b;
    }
    EXPECT_LT(lowest, -0.05f) << "back-in-out pulls back before it starts";
    EXPECT_GT(highest, 1.05f) << "and overshoots before it settles";
    EXPECT_GT(dips, 0) << "bounce-out comes down again between bounces";
}

// Building an action wrongly is a programming error: debug builds stop and name the rule.
TEST_F(ActionTest, NullPartsAndNegativeDurationsStopADebugBuild) {
    // `make` builds the action wrongly, and `rule` is a pattern that must match what the dying
    // process prints.
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* rule;
    };
    const Case cases[] = {
        {"sequence",
         [] {
             Sequence::create({DelayTime::create(1), nullptr});
         },
         "not nullptr"},
        {"spawn", [] { Spawn::create({nullptr}); }, "not nullptr"},
        {"repeat", [] { Repeat::create(nullptr, 2); }, "Repeat takes an action"},
        {"for ever", [] { RepeatForever::create(nullptr); }, "RepeatForever takes an action"},
        {"easing", [] { EaseBounceOut::create(nullptr); }, "an easing takes an action"},
        {"move", [] { MoveTo::create(-0.5f, Vec2()); }, "a duration is 0 s or more"},
        {"delay", [] { DelayTime::create(-1); }, "a duration is 0 s or more"},
    };
    // In a release build this macro only runs the statement and expects no death, so there each of
    // these calls has to return.
    for (const Case& c : cases) EXPECT_DEBUG_DEATH(c.make(), c.rule) << c.what;
}

TEST_F(ActionTest, CloneMakesAnIndependentCopy) {
    Action* original = Sequence::create({MoveBy::create(0.5f, Vec2(30, 0)), FadeOut::create(0)});
    node->setPosition(0, 0);
    Sprite* other = Sprite::create();
    scene->addChild(other);
    node->runAction(original);
    // The original is already running on `node`, and an action runs on one node at a time, so the
    // second sprite needs a copy with a target and progress of its own.
    other->runAction(original->clone());
    frames(30);
    EXPECT_EQ(node->getPosition(), Vec2(30, 0));
    EXPECT_EQ(other->getPosition(), Vec2(30, 0));
    EXPECT_EQ(other->getOpacity(), 0);
}

}  // namespace
}  // namespace plumbrix_test
