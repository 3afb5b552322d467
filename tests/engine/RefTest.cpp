/*
 * Checks who keeps an engine object alive: the release pool, a RefPtr handle, a parent node or the
 * running scene. The tests compare the count of live objects before and after frames, drains and
 * scene changes, so an object leaked or freed too early shows up as a wrong number. Baselines are
 * taken after the setup whose objects should not count, and the last two tests also return to the
 * fixture's own baseline, liveBefore.
 */
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/CoreFixture.h"

namespace plumbrix_test {
namespace {

using namespace eng;

class RefTest : public CoreFixture {};

TEST_F(RefTest, FactoryObjectsDieAtTheEndOfTheFrameUnlessHeld) {
    runScene();
    const std::size_t base = Ref::liveCount(), pending = ReleasePool::pending();
    Node::create();
    RefPtr<Node> held = Node::create();
    Node* child = Node::create();
    held->addChild(child);
    EXPECT_EQ(Ref::liveCount(), base + 3);
    EXPECT_EQ(ReleasePool::pending(), pending + 3);
    frames(1);
    EXPECT_EQ(Ref::liveCount(), base + 2) << "the loose one is gone; the parent holds its child";
    // The pool has dropped its reference, leaving the parent's alone.
    EXPECT_EQ(child->refCount(), 1);
    // Frees the held node, and the child goes with it because nothing else refers to it.
    held = nullptr;
    EXPECT_EQ(Ref::liveCount(), base);
}

TEST_F(RefTest, ObjectsReleasedWhileThePoolDrainsWaitForTheNextDrain) {
    // Its destructor puts the next object into the pool, so the pool grows while it is being
    // drained.
    struct Chain : Ref {
        ~Chain() override {
            if (next) next->autorelease();
        }
        Ref* next = nullptr;
    };
    auto* first = new Chain();
    first->next = new Chain();
    first->autorelease();
    // Taken with both links alive: the first drain removes one and queues the other, the second
    // removes that one.
    const std::size_t base = Ref::liveCount();
    ReleasePool::drain();
    EXPECT_EQ(Ref::liveCount(), base - 1);
    EXPECT_EQ(ReleasePool::pending(), 1u);
    ReleasePool::drain();
    EXPECT_EQ(Ref::liveCount(), base - 2);
}

TEST_F(RefTest, HandleRetainsCopiesMovesAndResets) {
    Node* n = Node::create();
    RefPtr<Node> a = n;
    RefPtr<Node> b = a;
    // One reference each for the pool, a and b; no frame runs here, so the pool's stays to the
    // end.
    EXPECT_EQ(n->refCount(), 3);
    RefPtr<Node> c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(n->refCount(), 3);
    RefPtr<Ref> base = a;  // up-cast
    EXPECT_EQ(n->refCount(), 4);
    c.reset();
    base = nullptr;
    a.reset(n);  // the same object again keeps its count
    // From four, clearing c and base leaves the pool's reference and a's.
    EXPECT_EQ(n->refCount(), 2);
    EXPECT_TRUE(a == n);
}

// The patient figure: held by a static for the whole chain, added to each station's layer.
TEST_F(RefTest, AHoldByALongLivedOwnerSurvivesSceneChangesWithItsActionsStopped) {
    static RefPtr<Node> figure;
    figure = Node::create();
    Sprite* eyelids = Sprite::create();
    figure->addChild(eyelids);
    // Already includes the figure and its eyelids, so later differences count only what is added
    // to them.
    const std::size_t base = Ref::liveCount();

    Scene* first = runScene();
    first->addChild(figure.get());
    eyelids->runAction(RepeatForever::create(Blink::create(1, 1)));
    figure->runAction(ScaleTo::create(5, 2));
    frames(10);
    director().replaceScene(Scene::create());
    frames(1);
    EXPECT_EQ(figure->getParent(), nullptr) << "the old scene let go of it when it died";
    EXPECT_EQ(director().getActionManager().totalActions(), 0u);
    const float scale = figure->getScale();

    director().getRunningScene()->addChild(figure.get());
    frames(60);
    EXPECT_EQ(figure->getScale(), scale) << "nothing restarts by itself";
    EXPECT_EQ(eyelids->getParent(), figure.get());
    EXPECT_EQ(Ref::liveCount(), base + 1) << "only the new scene besides the figure";
    // The running scene still holds the figure after this, and resetting the director then
    // releases the scene, figure and eyelids. Left set, the static handle would keep them alive
    // beyond the test.
    figure = nullptr;
    director().reset();
    EXPECT_EQ(Ref::liveCount(), liveBefore);
}

TEST_F(RefTest, ScenesLayersNodesActionsAndTimersAllGoWithADiscardedScene) {
    for (int round = 0; round < 3; ++round) {
        Scene* scene = probeScene(&events, "s");
        Node* layer = scene->getChildren()[0];
        for (int i = 0; i < 50; ++i) {
            Sprite* s = Sprite::create();
            s->setTextureRect(Rect(0, 0, 4, 4));
            layer->addChild(s, i % 3);
            // Repeats without end, so only the teardown of the scene can remove these actions.
            s->runAction(RepeatForever::create(Sequence::create(
                {MoveBy::create(0.5f, Vec2(1, 0)),
                 CallFuncN::create([](Node* n) { n->setRotation(n->getRotation() + 1); })})));
            s->schedule([](float) {}, 0.25f, "t");
        }
        director().replaceScene(scene);
        frames(40);
    }
    // Replaces the last populated scene too, since the loop itself only discards those of earlier
    // rounds.
    director().replaceScene(Scene::create());
    frames(1);
    EXPECT_EQ(director().getActionManager().totalActions(), 0u);
    EXPECT_EQ(director().getScheduler().totalTimers(), 0u);
    EXPECT_EQ(Ref::liveCount(), liveBefore + 1) << "the running scene alone";
}

}  // namespace
}  // namespace plumbrix_test
