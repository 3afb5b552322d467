/*
 * Runs actions through the director's ActionManager and checks where nodes end up and how many
 * actions are still registered. Most tests call update() with a chosen time step instead of
 * running whole frames, so each expected position is speed times the time given. Much of the code
 * changes the manager's list from inside a call-back, while update() is still walking it: adding,
 * removing, re-adding, or dropping the node that is being stepped.
 */
#include "engine/actions/ActionManager.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"
#include "tests/engine/CoreFixture.h"

namespace plumbrix_test {
namespace {

using namespace eng;

class ActionManagerTest : public CoreFixture {
protected:
    // This is the manager the nodes use too: runAction and stopAllActions on a node change the
    // same list as the direct calls in these tests.
    ActionManager& manager() { return director().getActionManager(); }
};

TEST_F(ActionManagerTest, PausedTargetsWaitAndResume) {
    RefPtr<Node> n = Node::create();
    // The last argument adds the target paused, so the first update moves nothing. The move covers
    // 60 units in 1 s, and each 0.5 s update while resumed is worth 30.
    manager().addAction(MoveBy::create(1, Vec2(60, 0)), n.get(), true);
    manager().update(0.5f);
    EXPECT_EQ(n->getPositionX(), 0);
    manager().resumeTarget(n.get());
    manager().update(0.5f);
    manager().pauseTarget(n.get());
    manager().update(0.5f);
    // Of the three updates so far only the second found the target resumed: 30, not 90.
    EXPECT_FLOAT_EQ(n->getPositionX(), 30);
    manager().resumeTarget(n.get());
    manager().update(0.5f);
    EXPECT_EQ(n->getPositionX(), 60);
    EXPECT_EQ(manager().totalActions(), 0u) << "done actions are dropped";
}

TEST_F(ActionManagerTest, EachNodesActionsCanBeListedUntilTheyEnd) {
    RefPtr<Node> a = Node::create();
    RefPtr<Node> b = Node::create();
    manager().addAction(MoveBy::create(1, Vec2(1, 0)), a.get(), false);
    manager().addAction(DelayTime::create(1), a.get(), false);
    manager().addAction(DelayTime::create(0.5f), b.get(), true);
    std::map<const Node*, std::size_t> listed;
    const auto list = [&] {
        listed.clear();
        // The call-back gets each target once with its number of actions, so `a` appears with 2
        // and not as two entries.
        manager().forEachTarget([&](const Node* n, std::size_t k) { listed[n] = k; });
    };
    list();
    EXPECT_EQ(listed, (std::map<const Node*, std::size_t>{{a.get(), 2}, {b.get(), 1}}));
    manager().update(1.0f);  // a's actions end; b's waits, paused
    list();
    EXPECT_EQ(listed, (std::map<const Node*, std::size_t>{{b.get(), 1}}));
    manager().removeAllActionsFromTarget(b.get());
    list();
    EXPECT_TRUE(listed.empty());
}

TEST_F(ActionManagerTest, ActionsAddedDuringTheWalkStartNextFrame) {
    RefPtr<Node> n = Node::create();
    int steps = 0;
    // The call-back adds to the list that update() is walking. The new action must wait for the
    // next update, which is why `steps` is still 0 after the first.
    manager().addAction(CallFuncN::create([&](Node* target) {
                            manager().addAction(
                                RepeatForever::create(Sequence::create(
                                    {DelayTime::create(0), CallFunc::create([&] { ++steps; })})),
                                target, false);
                        }),
                        n.get(), false);
    manager().update(kFrame);
    EXPECT_EQ(steps, 0);
    manager().update(kFrame);
    // The loop's body takes no time, so repeating it until the step's time is used up would never
    // return. One round per update keeps it finite.
    EXPECT_EQ(steps, 1) << "a zero-length loop runs once a frame";
    manager().update(kFrame);
    EXPECT_EQ(steps, 2);
}

TEST_F(ActionManagerTest, StoppingFromACallBackStopsAtOnceAndIsSafe) {
    RefPtr<Node> n = Node::create();
    int later = 0;
    Action* victim =
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++later; })});
    // Runs in the first update, long before the victim's 0.1 s are over, so the victim's call-back
    // must never come.
    manager().addAction(CallFunc::create([&] { manager().removeAction(victim); }), n.get(), false);
    manager().addAction(victim, n.get(), false);
    // Here the sequence removes itself while it is being stepped. The CallFunc after it is instant
    // and would run in the same step if the sequence did not notice that it was stopped.
    manager().addAction(Sequence::create({DelayTime::create(0.05f), CallFuncN::create([&](Node* t) {
                                              manager().removeAllActionsFromTarget(t);
                                          }),
                                          CallFunc::create([&] { later += 10; })}),
                        n.get(), false);
    // 20 frames are about 0.33 s, past both the 0.05 s and the 0.1 s delay, so a call-back that
    // survived would have shown itself.
    for (int i = 0; i < 20; ++i) manager().update(kFrame);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(manager().totalActions(), 0u);
}

TEST_F(ActionManagerTest, ACallBackThatDropsTheLastHoldOfItsNodeIsSafe) {
    RefPtr<Node> n = Node::create();
    frames(1);  // the pool lets go: `n` is the only holder
    bool ran = false;
    // The first call-back releases the test's hold in the middle of the step, yet the zero-length
    // move after it still has to write to the node.
    n->runAction(
        Sequence::create({CallFunc::create([&] { n = nullptr; }), MoveBy::create(0, Vec2(1, 1)),
                          CallFunc::create([&] { ran = true; })}));
    // The node is in no scene, so runAction leaves the action waiting until its target is resumed
    // by hand.
    manager().resumeTarget(n.get());
    manager().update(kFrame);
    EXPECT_TRUE(ran) << "the node was kept for the rest of the step";
    EXPECT_EQ(manager().totalActions(), 0u);
}

TEST_F(ActionManagerTest, OneActionRunsOnOneNodeAtATime) {
    RefPtr<Node> a = Node::create(), b = Node::create();
    Action* move = MoveBy::create(1, Vec2(10, 0));
    manager().addAction(move, a.get(), false);
    // A programming error: debug builds stop, release builds refuse it with a line.
    EXPECT_DEBUG_DEATH(manager().addAction(move, b.get(), false), "one node at a time");
    // In a debug build the statement above runs in a child process and this one never tries it. In
    // a release build it runs here, and the refusal must leave `b` with no action.
    EXPECT_EQ(manager().numberOfRunningActionsInTarget(b.get()), 0u);
}

TEST_F(ActionManagerTest, ManyRemovalsLeaveTheOthersRunningAndFindable) {
    std::vector<RefPtr<Node>> nodes;
    for (int i = 0; i < 300; ++i) {
        nodes.emplace_back(Node::create());
        manager().addAction(MoveBy::create(1, Vec2(60, 0)), nodes.back().get(), false);
    }
    EXPECT_EQ(manager().totalActions(), 300u);
    // Stops 200 of the 300 actions, leaving those at 0, 3, 6 and so on up to 297.
    for (int i = 0; i < 300; ++i)
        if (i % 3 != 0) nodes[std::size_t(i)]->stopAllActions();  // enough to squeeze the list
    manager().update(0.5f);
    // Removing after the squeeze must hit the right action, not a neighbour.
    nodes[3]->stopAllActions();
    manager().update(0.5f);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        const float x = nodes[std::size_t(i)]->getPositionX();
        // Node 3 had one update of 0.5 s before it was stopped, hence 30. The other multiples of 3
        // had both and reached 60; the rest were stopped before the first update.
        if (i == 3)
            EXPECT_FLOAT_EQ(x, 30);
        else if (i % 3 == 0)
            EXPECT_EQ(x, 60);
        else
            EXPECT_EQ(x, 0);
    }
    EXPECT_EQ(manager().totalActions(), 0u);
}

TEST_F(ActionManagerTest, AnActionStoppedAndRunAgainByACallBackRunsOnceAFrame) {
    RefPtr<Node> n = Node::create();
    // Held here so that the action outlives stopAction and can be registered again.
    RefPtr<Action> again = MoveBy::create(1, Vec2(60, 0));
    manager().addAction(again.get(), n.get(), false);
    manager().addAction(CallFuncN::create([&](Node* target) {
                            target->stopAction(again.get());
                            manager().addAction(again.get(), target, false);
                        }),
                        n.get(), false);
    manager().update(kFrame);  // moves once, then is stopped and registered anew
    manager().update(kFrame);  // the new registration starts from where the node is
    // The move goes 1 unit a frame. A new registration that was also stepped in the frame it was
    // made, or an old one left in the list, would give more than 2.
    EXPECT_FLOAT_EQ(n->getPositionX(), 2);
    EXPECT_EQ(manager().numberOfRunningActionsInTarget(n.get()), 1u);
}

TEST_F(ActionManagerTest, ADyingNodeLeavesNothingBehind) {
    {
        RefPtr<Node> n = Node::create();
        manager().addAction(RepeatForever::create(RotateBy::create(1, 10)), n.get(), false);
        // Lets the pool drop its hold, so that the node dies at the closing brace with an action
        // still registered.
        frames(1);
    }
    // The action repeats for ever and cannot end by itself, so the count reaches 0 only if the
    // node's death removed it.
    EXPECT_EQ(manager().totalActions(), 0u);
    // A node born where the dead one was starts with nothing (the sanitizer build checks
    // nothing reached the dead one).
    RefPtr<Node> fresh = Node::create();
    EXPECT_EQ(manager().numberOfRunningActionsInTarget(fresh.get()), 0u);
    manager().update(kFrame);
}

}  // namespace
}  // namespace plumbrix_test
