/*
 * Feeds a scroll view hand-made touches and frame updates, then checks where its container comes
 * to rest. The content offset starts at 0 and goes negative as the content moves left or down, as
 * far as the view size minus the scaled content size. Moves shift the container, while update()
 * measures the finger's speed and carries the glide after release, so the order of touches and
 * updates decides the outcome. Most tests call the view directly; the last one sends touches
 * through the director in a running scene.
 */
#include "engine/scene/ScrollView.h"

#include <array>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "tests/engine/ResourceFixture.h"

namespace {

using eng::Rect;
using eng::ScrollView;
using eng::Size;
using eng::Vec2;
using plumbrix_test::RecordingRenderer;

constexpr float kFrame = 1.0f / 60;
// The hair style strip: a 550 x 200 window onto 3.3 window widths of cards.
constexpr Size kView{550, 200};
// 2112 points wide, so the container can travel to 550 - 2112 = -1562.
constexpr Size kStrip{3.3f * 640, 200};

// A finger at a scene point (the director's view has y down from the top).
eng::Touch finger(int id, Vec2 scene) {
    eng::Touch t;
    t.id = id;
    t.view = eng::Director::get().convertToView(scene);
    // Both points are equal, so the touch itself carries no movement; a drag shows in how
    // successive touches differ.
    t.previousView = t.view;
    return t;
}

// Draws one quad of its own size with the world transform it is given, so a recorded quad tells
// where the node ended up.
class QuadNode : public eng::Node {
public:
    static QuadNode* create(Size s) {
        auto* n = new QuadNode();
        n->setContentSize(s);
        n->autorelease();
        return n;
    }
    void draw(eng::Renderer& r, const eng::AffineTransform& world) override {
        eng::DrawQuad q;
        q.size = getContentSize();
        q.transform = world;
        r.drawQuad(q);
    }
};

class ScrollViewTest : public ::testing::Test {
protected:
    // The views that get no parent are left to the pool, which this empties.
    void TearDown() override { eng::ReleasePool::drain(); }

    ScrollView* strip(Size content = kStrip) {
        // With a null container the view has to make its own, as the next line uses it at once.
        ScrollView* view = ScrollView::create(kView, nullptr);
        view->getContainer()->setContentSize(content);
        return view;
    }
    // Drags from `from` by `by` in `steps` moves, one frame apart, then lifts the finger.
    static void drag(ScrollView* v, Vec2 from, Vec2 by, int steps = 1) {
        v->touchBegan(finger(1, from));
        for (int i = 1; i <= steps; ++i) {
            // Each point is worked out from the start, so rounding does not add up: -50 in 5 steps
            // gives -10, -20 and so on to -50.
            v->touchMoved(finger(1, from + by * (float(i) / float(steps))));
            // An update after each move lets the view see how far the finger went in that frame.
            v->update(kFrame);
        }
        // Lifts at the point of the last move, so the release adds no travel of its own.
        v->touchEnded(finger(1, from + by));
    }
};

struct DragCase {
    const char* what;
    Vec2 by;
    float scaleX;
    float expectedX;
};

TEST_F(ScrollViewTest, DraggingMovesTheContainerWithinTheStrip) {
    // The cases follow from view width minus scaled strip width. At scale 0.5 the strip is 1056
    // wide and stops at -506; at 0.2 it is 422.4, narrower than 550, and stays at 0.
    constexpr float kMin = 550 - 3.3f * 640;
    const std::array<DragCase, 6> kCases = {{
        {"left", {-100, 0}, 1, -100},
        {"right from the start stays", {50, 0}, 1, 0},
        {"far left stops at the end", {-5000, 0}, 1, kMin},
        {"up and down are ignored", {-30, 70}, 1, -30},
        {"a scaled strip is shorter", {-5000, 0}, 0.5f, 550 - 3.3f * 320},
        {"a strip narrower than the view does not move", {-100, 0}, 0.2f, 0},
    }};
    for (const DragCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new view for each case, so neither offset nor scale carries over.
        ScrollView* view = strip();
        view->getContainer()->setScaleX(c.scaleX);
        drag(view, {300, 100}, c.by);
        // No update follows the release in drag, so the offset is read before a glide can add to
        // it.
        EXPECT_FLOAT_EQ(view->getContentOffset().x, c.expectedX);
        EXPECT_EQ(view->getContentOffset().y, 0);
        EXPECT_FALSE(view->isDragging());
    }
    EXPECT_FLOAT_EQ(strip()->minContainerOffset().x, kMin);
}

TEST_F(ScrollViewTest, DirectionDecidesWhichAxesMove) {
    ScrollView* vertical = strip(Size(550, 900));
    vertical->setDirection(ScrollView::Direction::Vertical);
    drag(vertical, {300, 100}, {-40, -60});
    EXPECT_EQ(vertical->getContentOffset(), Vec2(0, -60));

    ScrollView* both = strip(Size(900, 900));
    both->setDirection(ScrollView::Direction::Both);
    drag(both, {300, 100}, {-40, -60});
    EXPECT_EQ(both->getContentOffset(), Vec2(-40, -60));
    both->setContentOffset(Vec2(100, -2000));
    // Each axis is held to its own range: x from -350 to 0 and y from -700 to 0, so 100 becomes 0
    // and -2000 becomes -700.
    EXPECT_EQ(both->getContentOffset(), Vec2(0, -700));
}

TEST_F(ScrollViewTest, AReleaseGlidesOnSlowingDownFrameByFrameThenStops) {
    ScrollView* view = strip();
    drag(view, {500, 100}, {-50, 0}, 5);  // 10 points a frame
    const float released = view->getContentOffset().x;
    EXPECT_FLOAT_EQ(released, -50);
    // The drag went 10 points a frame; starting the bound at -10.5 lets the first glide step be
    // almost as long, but no faster.
    float last = released, lastStep = -10.5f;
    int frames = 0;
    for (; frames < 600; ++frames) {
        view->update(kFrame);
        const float step = view->getContentOffset().x - last;
        last = view->getContentOffset().x;
        // A step of exactly 0 means the glide has ended. The 600 frame cap keeps a glide that
        // never ends from hanging the test.
        if (step == 0) break;
        EXPECT_LT(step, 0);         // keeps the drag's direction
        EXPECT_GT(step, lastStep);  // ever slower
        lastStep = step;
    }
    EXPECT_GT(frames, 10);
    EXPECT_LT(frames, 200);  // a short glide
    EXPECT_LT(last, released - 50);
    for (int i = 0; i < 10; ++i) view->update(kFrame);
    EXPECT_EQ(view->getContentOffset().x, last);  // stopped for good
}

TEST_F(ScrollViewTest, AGlideStopsAtTheEndWithoutBouncing) {
    ScrollView* view = strip(Size(700, 200));  // 150 points of travel
    drag(view, {500, 100}, {-120, 0}, 4);      // 30 points a frame
    // The drag leaves 30 points of travel, about one frame at that speed, so the glide would
    // overshoot if it were not held at -150.
    for (int i = 0; i < 120; ++i) view->update(kFrame);
    EXPECT_EQ(view->getContentOffset().x, -150);
}

TEST_F(ScrollViewTest, AFingerHeldStillBeforeTheReleaseLeavesNoGlide) {
    ScrollView* view = strip();
    view->touchBegan(finger(1, {500, 100}));
    view->touchMoved(finger(1, {450, 100}));
    view->update(kFrame);
    // The finger rests for this frame, so the speed at release is zero although the frame before
    // moved 50 points.
    view->update(kFrame);  // no move this frame
    view->touchEnded(finger(1, {450, 100}));
    for (int i = 0; i < 30; ++i) view->update(kFrame);
    EXPECT_EQ(view->getContentOffset().x, -50);
}

TEST_F(ScrollViewTest, OnlyAFirstFingerInsideTheVisibleViewDrags) {
    ScrollView* view = strip();
    view->touchBegan(finger(1, {300, 250}));  // above the 200-high view
    view->touchMoved(finger(1, {200, 250}));
    // A touch that began outside is not picked up later, even when its moves are reported.
    EXPECT_FALSE(view->isDragging());
    EXPECT_EQ(view->getContentOffset().x, 0);

    // The same id may start a drag now, although its refused touch was never ended.
    view->touchBegan(finger(1, {300, 100}));
    view->touchBegan(finger(2, {400, 100}));
    view->touchMoved(finger(2, {100, 100}));  // a second finger does not scroll
    view->touchMoved(finger(1, {280, 100}));
    EXPECT_EQ(view->getContentOffset().x, -20);
    view->touchEnded(finger(2, {100, 100}));
    // Lifting the second finger must not end the first one's drag.
    EXPECT_TRUE(view->isDragging());
    view->touchEnded(finger(1, {280, 100}));
    EXPECT_FALSE(view->isDragging());

    view->setVisible(false);
    view->touchBegan(finger(3, {300, 100}));
    EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollViewTest, ClipsTheContainerToTheViewRectangleInWorldSpace) {
    eng::RefPtr<eng::Node> parent = eng::Node::create();
    parent->setPosition(50, 20);
    parent->setScale(2);
    ScrollView* view = ScrollView::create(Size(100, 50), nullptr);
    view->setPosition(10, 10);
    parent->addChild(view);
    view->getContainer()->setContentSize(Size(400, 50));
    view->getContainer()->addChild(QuadNode::create(Size(30, 30)));
    // Origin 50 + 2 * 10 = 70 and 20 + 2 * 10 = 40; the parent's scale doubles 100 x 50 to 200 x
    // 100.
    EXPECT_EQ(view->viewRectInWorld(), Rect(70, 40, 200, 100));

    RecordingRenderer renderer;
    parent->visit(renderer, eng::AffineTransform::identity());
    ASSERT_EQ(renderer.clips.size(), 1u);
    EXPECT_EQ(renderer.clips[0].rect, Rect(70, 40, 200, 100));
    EXPECT_EQ(renderer.clips[0].quadsBefore, 0u);
    ASSERT_EQ(renderer.quads.size(), 1u);
    EXPECT_EQ(renderer.pops, std::vector<size_t>{1});  // the card was drawn inside the clip
    EXPECT_EQ(renderer.depth, 0);

    view->setContentOffset(Vec2(-100, 0));
    // Clears the quads alone; clips and pops keep growing, so their earlier counts no longer hold
    // after the second visit.
    renderer.quads.clear();
    parent->visit(renderer, eng::AffineTransform::identity());
    // The offset of -100 is doubled to -200 by the parent's scale, and the centre of the 30 point
    // card, 15 in, is doubled to 30.
    EXPECT_EQ(plumbrix_test::quadCentre(renderer.quads[0]), Vec2(70 - 200 + 30, 40 + 30));
}

class CountingLayer : public eng::Layer {
public:
    static CountingLayer* create() {
        auto* layer = new CountingLayer();
        layer->init();
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    // Adds the number of fingers, not the number of calls.
    void onTouchesBegan(const eng::Touches& t) override { began += int(t.size()); }
    void onTouchesEnded(const eng::Touches& t) override { ended += int(t.size()); }
    int began = 0, ended = 0;
};

TEST_F(ScrollViewTest, InARunningSceneTheDirectorsTouchesScrollItAndTheLayerSeesThemToo) {
    eng::Director& director = eng::Director::get();
    director.reset();
    // Taken after the reset, so objects left by earlier tests are not in the baseline.
    const size_t liveBefore = eng::Ref::liveCount();
    {
        eng::Scene* scene = eng::Scene::create();
        director.runWithScene(scene);
        CountingLayer* layer = CountingLayer::create();
        scene->addChild(layer);
        ScrollView* view = strip();
        // y is -76.8, so the view reaches up to 123.2 and a finger at y 100 is inside it.
        view->setPosition(0, -0.08f * 960);  // as the hair style book places it
        layer->addChild(view, 1);
        director.mainLoop(kFrame);

        director.touchesBegan({finger(1, {300, 100})});
        director.mainLoop(kFrame);
        for (float x : {260.0f, 220.0f, 180.0f}) {
            director.touchesMoved({finger(1, {x, 100})});
            director.mainLoop(kFrame);
        }
        // Three moves of 40 points each.
        EXPECT_EQ(view->getContentOffset().x, -120);
        director.touchesEnded({finger(1, {180, 100})});
        for (int i = 0; i < 120; ++i) director.mainLoop(kFrame);
        EXPECT_LT(view->getContentOffset().x, -200);  // glided on in the frames after
        // The scroll view did not keep the touch to itself: the layer beneath got one begin and
        // one end.
        EXPECT_EQ(layer->began, 1);
        EXPECT_EQ(layer->ended, 1);
    }
    director.reset();
    eng::ReleasePool::drain();
    // With the scene and the pool gone the count must be back at the baseline; a reference cycle
    // between view, container and layer would show here.
    EXPECT_EQ(eng::Ref::liveCount(), liveBefore);
}

}  // namespace
