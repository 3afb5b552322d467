/*
 * Checks the scene tree: geometry, drawing order, tags, entering and leaving, and what happens to
 * actions and timers when nodes move. The geometry tests work on loose nodes and compare boxes and
 * converted points with numbers worked out by hand. The drawing tests give the director a
 * recording renderer and identify sprites by their red channel. The lifetime tests run whole
 * frames, because actions and timers advance only with the director.
 */
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/actions/Action.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/CoreFixture.h"

namespace plumbrix_test {
namespace {

using eng::Node;
using eng::Rect;
using eng::Size;
using eng::Vec2;

class NodeTest : public CoreFixture {};

Node* box(Size size, Vec2 anchor, Vec2 position) {
    Node* n = Node::create();
    n->setContentSize(size);
    n->setAnchorPoint(anchor);
    n->setPosition(position);
    return n;
}

// Rotated boxes come out of sine and cosine with small rounding errors, so the comparison allows a
// thousandth of a point.
void expectRect(const Rect& r, const Rect& expected) {
    EXPECT_NEAR(r.minX(), expected.minX(), 1e-3);
    EXPECT_NEAR(r.minY(), expected.minY(), 1e-3);
    EXPECT_NEAR(r.size.width, expected.size.width, 1e-3);
    EXPECT_NEAR(r.size.height, expected.size.height, 1e-3);
}

TEST_F(NodeTest, BoundingBoxOfScaledRotatedAnchoredNodesInParentSpace) {
    // Rotation is in clockwise degrees. Turning about the bottom-left corner at (200, 300) points
    // the 100-long side down, so the box reaches from y 200 to 300 and x 200 to 240. At 45 degrees
    // about the centre, half the box is (50 + 20) x 0.7071 = 49.4975 in both directions.
    struct Case {
        const char* name;
        Vec2 anchor;
        float scaleX, scaleY, rotation;
        Rect expected;
    };
    // A 100 x 40 node placed at (200, 300).
    const Case cases[] = {
        {"plain, anchor bottom-left", {0, 0}, 1, 1, 0, {200, 300, 100, 40}},
        {"centred", {0.5f, 0.5f}, 1, 1, 0, {150, 280, 100, 40}},
        {"centred, scale 2 x 0.5", {0.5f, 0.5f}, 2, 0.5f, 0, {100, 290, 200, 20}},
        {"centred, quarter turn", {0.5f, 0.5f}, 1, 1, 90, {180, 250, 40, 100}},
        {"bottom-left, quarter turn clockwise", {0, 0}, 1, 1, 90, {200, 200, 40, 100}},
        {"centred, 45 degrees",
         {0.5f, 0.5f},
         1,
         1,
         45,
         {200 - 49.4975f, 300 - 49.4975f, 98.995f, 98.995f}},
        {"mirrored by a negative scale", {0, 0}, -1, 1, 0, {100, 300, 100, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = box({100, 40}, c.anchor, {200, 300});
        n->setScale(c.scaleX, c.scaleY);
        n->setRotation(c.rotation);
        expectRect(n->getBoundingBox(), c.expected);
    }
}

TEST_F(NodeTest, FlipDoesNotChangeTheBoundingBoxAndOpacityOrVisibilityDoNotMatter) {
    eng::Sprite* s = eng::Sprite::create();
    s->setTextureRect(Rect(0, 0, 60, 20));
    s->setPosition(100, 100);
    const Rect before = s->getBoundingBox();
    s->setFlipX(true);
    s->setOpacity(0);
    s->setVisible(false);
    EXPECT_EQ(s->getBoundingBox(), before);
    // A sprite is anchored at its middle by default, so the 60 x 20 box around (100, 100) starts
    // at (70, 90).
    EXPECT_EQ(before, Rect(70, 90, 60, 20));
}

TEST_F(NodeTest, ConversionThroughNestedScaledAndRotatedParents) {
    Node* outer = box({200, 200}, {0.5f, 0.5f}, {320, 480});
    outer->setScale(2);
    outer->setRotation(90);
    Node* inner = box({50, 50}, {0, 0}, {10, 20});
    inner->setScale(0.5f);
    outer->addChild(inner);

    // inner (0,0) -> outer (10,20) -> outer centred at (100,100): offset (-90,-80), scaled x2
    // (-180,-160), turned 90 clockwise (x,y) -> (y,-x): (-160,180), at (320,480).
    Vec2 world = inner->convertToWorldSpace(Vec2(0, 0));
    EXPECT_NEAR(world.x, 160, 1e-3);
    EXPECT_NEAR(world.y, 660, 1e-3);
    // The 25 points are doubled by outer's scale to 50, and the clockwise quarter turn points
    // outer's x axis straight down, so only y changes.
    Vec2 corner = inner->convertToWorldSpace(Vec2(50, 0));  // 25 outer points along outer's x
    EXPECT_NEAR(corner.x, 160, 1e-3);
    EXPECT_NEAR(corner.y, 660 - 50, 1e-3);

    // Converting there and back must return the same point, also for points outside both boxes.
    // The tolerance is wider because rounding errors from two transforms and their inverses add
    // up.
    for (Vec2 p : {Vec2(0, 0), Vec2(13, -7), Vec2(640, 960)}) {
        Vec2 back = inner->convertToWorldSpace(inner->convertToNodeSpace(p));
        EXPECT_NEAR(back.x, p.x, 1e-2);
        EXPECT_NEAR(back.y, p.y, 1e-2);
    }
}

TEST_F(NodeTest, ZeroSizeNodeWithAnchorAtItsOriginPlacesChildrenFromItsPosition) {
    // The patient figure: an empty node whose children are laid out around its position.
    Node* figure = box({0, 0}, {0.5f, 0.5f}, {320, 400});
    figure->setScale(1.5f);
    Node* piece = box({10, 10}, {0.5f, 0.5f}, {20, 0});
    figure->addChild(piece);
    // The box collapses to the position itself; children do not enlarge it.
    EXPECT_EQ(figure->getBoundingBox(), Rect(320, 400, 0, 0));
    // (5, 5) is the piece's centre, which sits at (20, 0) in the figure. Scaled by 1.5 that is 30
    // to the right of 320.
    Vec2 world = piece->convertToWorldSpace(Vec2(5, 5));
    EXPECT_FLOAT_EQ(world.x, 350);
    EXPECT_FLOAT_EQ(world.y, 400);
    Vec2 local = figure->convertToNodeSpace(Vec2(350, 400));
    EXPECT_NEAR(local.x, 20, 1e-4);
    EXPECT_NEAR(local.y, 0, 1e-4);
}

// Untextured sprites of one colour each: the red channel names them in the drawing order.
eng::Sprite* patch(int id, int z, Node* parent) {
    eng::Sprite* s = eng::Sprite::create();
    s->setTextureRect(Rect(0, 0, 4, 4));
    // The id is stored in one colour byte, so ids must stay within 0 to 255 and differ within a
    // test.
    s->setColor({uint8_t(id), 0, 0});
    parent->addChild(s, z);
    return s;
}

TEST_F(NodeTest, DrawsByZThenArrivalChildrenBelowZeroBeforeTheirParent) {
    QuadLog log;
    director().setRenderer(&log);
    eng::Scene* scene = runScene();
    eng::Sprite* parent = patch(10, 0, scene);
    patch(1, 2, parent);
    patch(2, -1, parent);
    patch(3, 0, parent);
    patch(4, -1, parent);
    eng::Sprite* five = patch(5, 0, parent);
    frames(1);
    // First come the children at z -1 in order of arrival, then the parent, then those at z 0, and
    // last the one at z 2, although it was added first.
    EXPECT_EQ(log.reds(), (std::vector<int>{2, 4, 10, 3, 5, 1}));

    parent->reorderChild(five, -1);  // counts as the latest arrival at z -1
    frames(1);
    EXPECT_EQ(log.reds(), (std::vector<int>{2, 4, 5, 10, 3, 1}));
    EXPECT_EQ(parent->getChildren().back(), five) << "getChildren keeps insertion order";
}

TEST_F(NodeTest, HiddenParentHidesItsSubtreeOpacityIsPerNode) {
    QuadLog log;
    director().setRenderer(&log);
    eng::Scene* scene = runScene();
    eng::Sprite* parent = patch(1, 0, scene);
    eng::Sprite* child = patch(2, 0, parent);
    patch(3, 0, child);
    parent->setOpacity(0);
    frames(1);
    // A fully transparent sprite is still drawn, with alpha 0; only visibility takes a node out of
    // the drawing.
    ASSERT_EQ(log.reds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(log.quads[0].color.a, 0);
    EXPECT_EQ(log.quads[1].color.a, 255) << "opacity does not cascade";

    child->setVisible(false);
    frames(1);
    EXPECT_EQ(log.reds(), (std::vector<int>{1}));
    // Hiding a node leaves its children's own flags alone. Whether a node really shows therefore
    // depends on its ancestors too, which is what isVisibleInTree() answers.
    EXPECT_FALSE(child->getChildren()[0]->isVisibleInTree());
    EXPECT_TRUE(child->getChildren()[0]->isVisible());
}

TEST_F(NodeTest, TagsFindRemoveAndSurviveAMove) {
    Node* root = Node::create();
    Node* a = Node::create();
    // The arguments after the child are z order 0 and tag 7.
    root->addChild(a, 0, 7);
    Node* b = Node::create();
    b->setTag(7);
    root->addChild(b);
    EXPECT_EQ(root->getChildByTag(7), a) << "first added wins";
    EXPECT_EQ(root->getChildByTag(8), nullptr);
    // Only the first match is removed, so the second node with the same tag can now be found.
    root->removeChildByTag(7);
    EXPECT_EQ(root->getChildByTag(7), b);

    Node* other = Node::create();
    b->removeFromParent(false);
    // Adding with a z order alone replaces the old z and leaves the tag as it was.
    other->addChild(b, 3);
    EXPECT_EQ(b->getParent(), other);
    EXPECT_EQ(b->getTag(), 7);
    EXPECT_EQ(b->getZOrder(), 3);
    EXPECT_TRUE(root->getChildren().empty());
}

TEST_F(NodeTest, EnterAndExitFollowTheRunningScene) {
    eng::Scene* scene = runScene();
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    // Having a parent is not enough to run: the parent is not yet under the running scene.
    EXPECT_FALSE(child->isRunning());
    scene->addChild(parent);
    EXPECT_TRUE(child->isRunning()) << "added to a running node: enters at once";
    parent->removeFromParent();
    EXPECT_FALSE(child->isRunning());
}

TEST_F(NodeTest, RemovingANodeStopsEveryActionAndTimerOfItsSubtree) {
    eng::Scene* scene = runScene();
    eng::RefPtr<Node> parent = Node::create();  // held, like the patient figure
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent.get());
    int fired = 0;
    // At 60 frames a second this moves one point per frame, so the position also counts the frames
    // the action has run.
    child->runAction(eng::MoveBy::create(1, Vec2(60, 0)));
    // An interval of 0 fires on every frame.
    child->schedule([&](float) { ++fired; }, 0, "count");
    // The 100 would be added after 30 frames. The node is removed after 6, so a total of 6 shows
    // that the pending callback was dropped too.
    parent->runAction(eng::Sequence::create(
        {eng::DelayTime::create(0.5f), eng::CallFunc::create([&] { fired += 100; })}));
    frames(6);
    EXPECT_EQ(fired, 6);

    parent->removeFromParent();
    // Only the parent is removed, yet the child's action and timer must be gone as well. The
    // counts are totals for the whole director, so a leftover anywhere would show.
    EXPECT_EQ(director().getActionManager().totalActions(), 0u);
    EXPECT_EQ(director().getScheduler().totalTimers(), 0u);
    scene->addChild(parent.get());
    // A full second would be enough for both actions to finish had either survived.
    frames(60);
    EXPECT_EQ(fired, 6) << "nothing resumes when it is added again";
    EXPECT_FLOAT_EQ(child->getPositionX(), 6);
}

TEST_F(NodeTest, RemovingWithoutCleanupPausesAndAddingAgainResumes) {
    eng::Scene* scene = runScene();
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(eng::MoveBy::create(1, Vec2(60, 0)));
    frames(30);
    // Without this reference, nothing in the test would hold the node during the 30 frames it
    // spends outside the tree.
    eng::RefPtr<Node> hold(n);
    n->removeFromParent(false);
    frames(30);
    EXPECT_FLOAT_EQ(n->getPositionX(), 30);
    scene->addChild(n);
    // The first 30 frames covered 30 points and the 30 frames outside the tree none. The move goes
    // on from there and ends at 60, so the time away was not counted.
    frames(30);
    EXPECT_FLOAT_EQ(n->getPositionX(), 60);
}

// Calls no player or packager can cause are programming errors: debug builds stop at the
// entry point and name the rule; release builds refuse them (or move the child) and go on.
TEST_F(NodeTest, WrongCallsAtTheTreeAndActionEntryPointsStopADebugBuild) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    Node* stranger = Node::create();
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* rule;
    };
    const Case cases[] = {
        {"null child", [&] { parent->addChild(nullptr); }, "addChild takes a node"},
        {"itself", [&] { parent->addChild(parent); }, "added to itself or below it"},
        {"its own parent", [&] { child->addChild(parent); }, "added to itself or below it"},
        {"a child of another", [&] { stranger->addChild(child); }, "leaves its parent"},
        {"remove a stranger", [&] { parent->removeChild(stranger); }, "a child of this node"},
        {"no action", [&] { parent->runAction(nullptr); }, "runAction takes an action"},
    };
    // In a debug build each call runs in a child process that is expected to die with a message
    // matching the rule, so the tree here stays as built. In a release build the calls run in this
    // process, one after another, and must return.
    for (const Case& c : cases) EXPECT_DEBUG_DEATH(c.call(), c.rule) << c.what;
}

TEST_F(NodeTest, ClassNameWithoutNamespaces) {
    EXPECT_EQ(eng::className(*Node::create()), "Node");
    EXPECT_EQ(eng::className(*eng::Sprite::create()), "Sprite");
    // ProbeLayer is a test type outside the engine's namespace, so the naming is not limited to
    // engine classes.
    EXPECT_EQ(eng::className(*ProbeLayer::create(nullptr, "")), "ProbeLayer");
}

}  // namespace
}  // namespace plumbrix_test
