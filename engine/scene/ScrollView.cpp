/*
 * Moves a container node under a clip rectangle, by dragging and by a glide after release. The
 * touch methods shift the container at once and add up how far it really went; update turns that
 * sum into a velocity once a frame and, with no finger down, glides on with it. Drag, glide and
 * resizing all set the position through setContentOffset, which clamps it to the scrollable range.
 */
#include "engine/scene/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Assert.h"
#include "engine/render/Renderer.h"

namespace eng {
namespace {

// After a release the strip glides on and slows down: its speed keeps this share every
// 1/60 s, and it stops below kStopSpeed (about a point a frame).
constexpr float kDecayPer60th = 0.95f;
constexpr float kStopSpeed = 60;  // points per second
constexpr float kFramesPerSecond = 60;

}  // namespace

ScrollView* ScrollView::create(Size viewSize, Node* container) {
    ENG_ASSERT(!container || !container->getParent(), "a scroll view's container has no parent");
    auto* view = new ScrollView();
    // container_ must be set before setViewSize, which reads the container's size and position to
    // clamp the offset.
    view->container_ = container ? container : Node::create();
    view->addChild(view->container_);
    view->setViewSize(viewSize);
    view->scheduleUpdate();  // starts when the view enters a running scene
    view->autorelease();
    return view;
}

ScrollView::ScrollView() {
    setAnchorPoint(Vec2());
}

ScrollView::~ScrollView() = default;

void ScrollView::setViewSize(Size s) {
    ENG_ASSERT(s.width >= 0 && s.height >= 0, "a view size is 0 or more each way");
    viewSize_ = s;
    setContentSize(s);
    // Setting the current offset again clamps it to the range of the new view size.
    setContentOffset(getContentOffset());
}

Vec2 ScrollView::minContainerOffset() const {
    const Size content = container_->getContentSize();
    const float width = content.width * container_->getScaleX();
    const float height = content.height * container_->getScaleY();
    // A 300 wide view over content 500 wide at scale 2 gives -700. Content smaller than the view
    // gives 0, which pins it and keeps low <= high, as std::clamp requires.
    return Vec2(std::min(viewSize_.width - width, 0.0f), std::min(viewSize_.height - height, 0.0f));
}

Vec2 ScrollView::maxContainerOffset() const {
    return Vec2();
}

Vec2 ScrollView::clamped(Vec2 offset) const {
    const Vec2 low = minContainerOffset(), high = maxContainerOffset();
    return Vec2(std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y));
}

Vec2 ScrollView::alongDirection(Vec2 v) const {
    switch (direction_) {
        case Direction::Horizontal:
            return Vec2(v.x, 0);
        case Direction::Vertical:
            return Vec2(0, v.y);
        case Direction::Both:
            break;
    }
    return v;
}

void ScrollView::setContentOffset(Vec2 offset) {
    container_->setPosition(clamped(offset));
}

Vec2 ScrollView::getContentOffset() const {
    return container_->getPosition();
}

Rect ScrollView::viewRectInWorld() const {
    return nodeToWorldTransform().apply(Rect(Vec2(), viewSize_));
}

void ScrollView::touchBegan(const Touch& t) {
    // One finger drags at a time; others are ignored until it lifts.
    if (dragging_ || !isVisibleInTree()) return;
    if (!viewRectInWorld().containsPoint(t.getLocation())) return;
    dragging_ = true;
    touchId_ = t.id;
    lastTouch_ = convertToNodeSpace(t.getLocation());
    // Clearing the velocity lets a touch catch a gliding strip.
    movedThisFrame_ = velocity_ = Vec2();
}

void ScrollView::touchMoved(const Touch& t) {
    if (!dragging_ || t.id != touchId_) return;
    const Vec2 here = convertToNodeSpace(t.getLocation());
    const Vec2 step = alongDirection(here - lastTouch_);
    lastTouch_ = here;
    const Vec2 before = getContentOffset();
    setContentOffset(before + step);
    // Counts the clamped movement, not the finger's, so pushing against an edge builds up no
    // speed.
    movedThisFrame_ += getContentOffset() - before;
}

void ScrollView::touchEnded(const Touch& t) {
    if (!dragging_ || t.id != touchId_) return;
    // Must run while dragging_ is still true, or touchMoved would ignore the last stretch.
    touchMoved(t);
    dragging_ = false;
    touchId_ = -1;
}

void ScrollView::update(float dt) {
    if (dt <= 0) return;
    // The speed of the drag is what it moved in the last frame; a finger held still
    // before the release leaves nothing to glide on.
    if (dragging_ || movedThisFrame_ != Vec2()) {
        velocity_ = movedThisFrame_ / dt;
        movedThisFrame_ = Vec2();
    }
    if (!dragging_) glide(dt);
}

void ScrollView::glide(float dt) {
    if (velocity_ == Vec2()) return;
    const Vec2 wanted = getContentOffset() + velocity_ * dt;
    setContentOffset(wanted);
    const Vec2 after = getContentOffset();
    // An edge stops the glide along that axis (no bounce).
    if (after.x != wanted.x) velocity_.x = 0;
    if (after.y != wanted.y) velocity_.y = 0;
    // The power makes the slowing independent of frame rate: a frame of 1/30 s keeps 0.95 squared,
    // about 0.90.
    velocity_ = velocity_ * std::pow(kDecayPer60th, dt * kFramesPerSecond);
    if (velocity_.length() < kStopSpeed) velocity_ = Vec2();
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentWorld) {
    visitClipped(renderer, parentWorld);
}

void ScrollView::visitClipped(Renderer& renderer, const AffineTransform& parentWorld) {
    if (!isVisible()) return;
    // Uses the transform passed in, so the clip follows where the subtree is drawn. The hidden
    // case returns before this, keeping push and pop paired.
    renderer.pushClip((parentWorld * nodeToParentTransform()).apply(Rect(Vec2(), viewSize_)));
    // The qualified call is needed: a plain visit would come back here without end.
    Node::visit(renderer, parentWorld);
    renderer.popClip();
}

}  // namespace eng
