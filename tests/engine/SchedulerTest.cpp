/*
 * Checks when the engine's timers and per-frame ticks fire, counted in frames of game time. Each
 * test schedules callbacks on a node, steps the game with frames(n) and compares the counts with
 * the frames that went by, sixty to a second. The later tests change the set of timers while it is
 * in use: by replacing a key, by unscheduling from inside a callback, and by removing the node
 * itself.
 */
#include "engine/director/Scheduler.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/scene/Node.h"
#include "tests/engine/CoreFixture.h"

namespace plumbrix_test {
namespace {

using namespace eng;

// The scene and node are plain pointers: this fixture takes no reference of its own, and the scene
// holds the node once it is added.
class SchedulerTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        scene = runScene();
        node = Node::create();
        scene->addChild(node);
    }
    Scene* scene = nullptr;
    Node* node = nullptr;
};

// The exact frame lists catch a timer that slips by one frame: a float sixtieth added six times
// need not equal 0.1f, yet the 0.1 s timer must fire on frame 6, not 7.
TEST_F(SchedulerTest, IntervalTimersFireOnWholeIntervalsOfGameTime) {
    struct Case {
        float interval;
        int frames;
        std::vector<int> fireFrames;
    };
    const Case cases[] = {
        {1, 60 * 5, {60, 120, 180, 240, 300}},
        {0.5f, 90, {30, 60, 90}},
        {0.1f, 30, {6, 12, 18, 24, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        std::vector<int> fired;
        std::vector<float> args;
        int frame = 0;
        node->schedule(
            [&](float elapsed) {
                fired.push_back(frame);
                args.push_back(elapsed);
            },
            c.interval, "clock");
        // The callback reads frame by reference, so running one frame per pass records the very
        // frame of each fire.
        for (frame = 1; frame <= c.frames; ++frame) frames(1);
        EXPECT_EQ(fired, c.fireFrames);
        // A callback is handed the time since its last fire, not the length of one frame.
        for (float a : args) EXPECT_FLOAT_EQ(a, c.interval);
        // Must go before the next case: the callback refers to fired and args, which end with this
        // pass.
        node->unschedule("clock");
    }
}

TEST_F(SchedulerTest, AnHourOfOneSecondTimerDoesNotDrift) {
    int fires = 0;
    node->schedule([&](float) { ++fires; }, 1, "clock");
    // One frame short of the hour, so a drift of a single frame either way fails one of the two
    // checks.
    frames(60 * 3600 - 1);
    EXPECT_EQ(fires, 3599);
    frames(1);
    EXPECT_EQ(fires, 3600);
}

TEST_F(SchedulerTest, PerFrameTickGetsDtAfterTheTimers) {
    struct Ticker : Node {
        void update(float dt) override {
            order->push_back("tick");
            total += dt;
        }
        std::vector<std::string>* order = nullptr;
        double total = 0;
    };
    std::vector<std::string> order;
    auto* ticker = new Ticker();
    ticker->autorelease();
    ticker->order = &order;
    scene->addChild(ticker);
    ticker->scheduleUpdate();
    // An interval of 0 fires on every frame.
    ticker->schedule([&](float) { order.push_back("timer"); }, 0, "every frame");
    frames(120);
    EXPECT_NEAR(ticker->total, 2.0, 1e-5);
    // 120 frames with one timer call and one tick each.
    ASSERT_EQ(order.size(), 240u);
    EXPECT_EQ(order[0], "timer");
    EXPECT_EQ(order[1], "tick");
    ticker->unscheduleUpdate();
    frames(1);
    // The tick is gone but the timer goes on, so the last frame adds one entry.
    EXPECT_EQ(order.size(), 241u);
}

TEST_F(SchedulerTest, UnscheduleOneOrAllAndOnceTimers) {
    int a = 0, b = 0, once = 0;
    node->schedule([&](float) { ++a; }, 0.5f, "a");
    node->schedule([&](float) { ++b; }, 0.5f, "b");
    node->scheduleOnce([&](float) { ++once; }, 0.2f, "once");
    EXPECT_TRUE(node->isScheduled("a"));
    frames(30);
    // 0.2 s is 12 frames, so the once timer has fired and removed itself well before frame 30.
    EXPECT_EQ(std::vector<int>({a, b, once}), std::vector<int>({1, 1, 1}));
    EXPECT_FALSE(node->isScheduled("once"));
    node->unschedule("a");
    frames(30);
    EXPECT_EQ(std::vector<int>({a, b}), std::vector<int>({1, 2}));
    // Adds a per-frame tick as well, so the zero below shows that unscheduleAllCallbacks drops
    // ticks along with timers.
    node->scheduleUpdate();
    node->unscheduleAllCallbacks();
    EXPECT_EQ(director().getScheduler().totalTimers(), 0u);
    frames(60);
    EXPECT_EQ(b, 2);
}

TEST_F(SchedulerTest, EachNodesWorkCanBeListedAndLeavesWithItsNode) {
    Node* other = Node::create();
    scene->addChild(other);
    node->schedule([](float) {}, 1, "a");
    node->schedule([](float) {}, 1, "b");
    other->scheduleUpdate();
    std::map<const Node*, std::size_t> listed;
    const auto list = [&] {
        listed.clear();
        director().getScheduler().forEachTarget(
            [&](const Node* n, std::size_t timers) { listed[n] = timers; });
    };
    list();
    // A per-frame tick counts as one timer, hence 1 for the other node.
    EXPECT_EQ(listed, (std::map<const Node*, std::size_t>{{node, 2}, {other, 1}}));
    other->removeFromParent();  // cleanup stops its tick
    list();
    EXPECT_EQ(listed, (std::map<const Node*, std::size_t>{{node, 2}}));
}

TEST_F(SchedulerTest, SchedulingTheSameKeyAgainReplacesIt) {
    int first = 0, second = 0;
    node->schedule([&](float) { ++first; }, 1, "k");
    frames(30);
    node->schedule([&](float) { ++second; }, 1, "k");  // counts from now
    frames(59);
    // The old timer would have fired 30 frames into these 59, and so would a new one that took
    // over its progress.
    EXPECT_EQ(first + second, 0);
    frames(1);
    EXPECT_EQ(second, 1);
}

TEST_F(SchedulerTest, ACallbackMayUnscheduleItselfOrOthersOrRemoveItsNode) {
    int a = 0, b = 0;
    node->schedule(
        [&](float) {
            ++a;
            node->unschedule("a");
            // Still uses the captures after the callback has unscheduled itself, so the scheduler
            // must keep a running callback alive until it returns.
            node->unschedule("b");
        },
        0, "a");
    node->schedule([&](float) { ++b; }, 0, "b");
    frames(3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0) << "unscheduled before its turn in the same frame";

    Node* doomed = Node::create();
    scene->addChild(doomed);
    int fired = 0;
    doomed->schedule(
        [&fired, doomed](float) {
            ++fired;
            doomed->removeFromParent();  // its last holder: dies after the callback returns
        },
        0, "self");
    frames(3);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(director().getScheduler().totalTimers(), 0u);
}

TEST_F(SchedulerTest, TimersOfANodeThatIsNotRunningWait) {
    // No parent holds this node yet, so the RefPtr keeps it alive over the frames.
    RefPtr<Node> offstage = Node::create();
    int fires = 0;
    offstage->schedule([&](float) { ++fires; }, 1, "k");
    frames(120);
    EXPECT_EQ(fires, 0);
    scene->addChild(offstage.get());
    frames(60);
    // Fires a full 60 frames after joining the scene: the 120 frames spent waiting did not count.
    EXPECT_EQ(fires, 1);
    offstage->removeFromParent(false);
    frames(120);
    EXPECT_EQ(fires, 1);
}

}  // namespace
}  // namespace plumbrix_test
