/*
 * Keeps the scene tree and derives draw order, transforms and running state from it. Children are
 * stored in two lists, one in insertion order and one sorted lazily, and insertChild and
 * detachChild change both together. Each node caches its own transform, while world transforms are
 * multiplied up the parent chain on every call. Actions and timers live in the director's managers
 * under the node's address: onEnter resumes them, onExit pauses them and cleanup removes them.
 * Game code may change the tree during enter and exit, so those walks hold references and check
 * parent_ again.
 */
#include "engine/scene/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"

namespace eng {
namespace {

// ~Node goes through these too, so the director's managers must still exist when the last node is
// destroyed.
ActionManager& actions() {
    return Director::get().getActionManager();
}
Scheduler& scheduler() {
    return Director::get().getScheduler();
}

// Lifecycle calls may add or remove children: walk a held copy of the list.
template <class Fn>
void forEachChildHeld(const std::vector<Node*>& children, Fn fn) {
    if (children.empty()) return;
    // A child added during the walk is not visited; one removed is still alive and visited, so
    // callers check parent_ where that matters.
    std::vector<RefPtr<Node>> held(children.begin(), children.end());
    for (const RefPtr<Node>& child : held) fn(child.get());
}

}  // namespace

Node* Node::create() {
    auto* node = new Node();
    node->autorelease();
    return node;
}

Node::Node() = default;

Node::~Node() {
    // Forget (without stopping: the subclass parts are gone) what is still registered for us.
    actions().dropTarget(this);
    scheduler().unscheduleAll(this);
    for (Node* child : children_) {
        // Cleared before onExit so that code running there cannot reach this dying node through
        // getParent or removeFromParent.
        child->parent_ = nullptr;
        if (child->running_) child->onExit();  // a holder elsewhere keeps a consistent child
        child->release();
    }
}

// ---- tree ----

void Node::addChild(Node* child, int z) {
    // The child's tag is read before the other overload can reject null, hence the test here.
    addChild(child, z, child ? child->tag_ : kNoTag);
}

// Climbs from this node to the root. addChild relies on it to prevent cycles, which would make the
// loops over parent_ endless.
bool Node::isAncestorOrSelf(const Node* node) const {
    for (const Node* p = this; p; p = p->parent_)
        if (p == node) return true;
    return false;
}

void Node::addChild(Node* child, int z, int tag) {
    ENG_ASSERT(child, "addChild takes a node");
    ENG_ASSERT(!child || !isAncestorOrSelf(child), "a node cannot be added to itself or below it");
    ENG_ASSERT(!child || !child->parent_, "a child leaves its parent before it is added again");
    // Without the checks (release builds) a wrong call is refused or moves the child.
    if (!child || child == this) {
        logError("addChild: %s", child ? "a node cannot be its own child" : "null child");
        return;
    }
    if (isAncestorOrSelf(child)) {
        logError("addChild: a node cannot be added below itself");
        return;
    }
    // Leaving the old parent releases that parent's reference, which may be the last one.
    RefPtr<Node> hold(child);
    if (child->parent_) child->parent_->detachChild(child, false);
    child->tag_ = tag;
    insertChild(child, z);
    // Entering comes last, so onEnter already sees the parent, tag and z order in place.
    if (running_) child->onEnter();
}

void Node::insertChild(Node* child, int z) {
    child->retain();
    child->parent_ = this;
    child->z_ = z;
    child->arrival_ = nextArrival_++;
    children_.push_back(child);
    drawOrder_.push_back(child);
    childrenSorted_ = false;
}

void Node::detachChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    // The list's reference may be the last, and the child is still used after game code has run in
    // onExit.
    RefPtr<Node> hold(child);
    // Exit runs before cleanup, so actions or timers started inside onExit are removed as well.
    // Without cleanup they stay registered, paused.
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    // onExit may have removed it already (game code runs there).
    it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    // Erasing keeps the remaining order, so childrenSorted_ needs no change.
    drawOrder_.erase(std::find(drawOrder_.begin(), drawOrder_.end(), child));
    child->parent_ = nullptr;
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    ENG_ASSERT(child && child->parent_ == this, "removeChild takes a child of this node");
    if (child && child->parent_ == this) detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    // A child's exit may take others off first (game code runs there).
    std::vector<RefPtr<Node>> held(children_.begin(), children_.end());
    for (const RefPtr<Node>& child : held)
        if (child->parent_ == this) detachChild(child.get(), cleanup);
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    // With duplicate tags the child added earliest is returned, whatever its z.
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

void Node::reorderChild(Node* child, int z) {
    ENG_ASSERT(child && child->parent_ == this, "reorderChild takes a child of this node");
    if (!child || child->parent_ != this) return;
    child->z_ = z;
    // A new arrival number moves the child behind its equals even when z is unchanged: A and B at
    // z 0 with arrivals 0 and 1 draw A, B; after reorderChild(A, 0) A has arrival 2 and they draw
    // B, A. The insertion-order list stays as it was.
    child->arrival_ = nextArrival_++;
    childrenSorted_ = false;
}

void Node::setZOrder(int z) {
    if (parent_)
        parent_->reorderChild(this, z);
    else
        z_ = z;
}

void Node::sortChildrenIfNeeded() const {
    if (childrenSorted_) return;
    // Distinct arrival numbers break ties in z, so an unstable sort still gives a fixed order.
    std::sort(drawOrder_.begin(), drawOrder_.end(), [](const Node* l, const Node* r) {
        return l->z_ != r->z_ ? l->z_ < r->z_ : l->arrival_ < r->arrival_;
    });
    childrenSorted_ = true;
}

// Returns the live list, not a copy; adding or removing a child during a walk invalidates its
// iterators.
const std::vector<Node*>& Node::getChildrenInDrawOrder() const {
    sortChildrenIfNeeded();
    return drawOrder_;
}

// ---- transform ----

void Node::setAnchorPoint(Vec2 a) {
    anchor_ = a;
    markTransformDirty();
}

void Node::setContentSize(Size s) {
    contentSize_ = s;
    markTransformDirty();
}

void Node::setScaleX(float sx) {
    setScale(sx, scaleY_);
}
void Node::setScaleY(float sy) {
    setScale(scaleX_, sy);
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

const AffineTransform& Node::nodeToParentTransform() const {
    if (transformDirty_) {
        // position * rotation * scale * (minus the anchor point in points)
        AffineTransform m = AffineTransform::rotation(rotation_);
        m.a *= scaleX_;
        m.b *= scaleX_;
        m.c *= scaleY_;
        m.d *= scaleY_;
        Vec2 anchorPoints(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
        // Shifts the origin so that the anchor point lands on the position. With position (100,
        // 50), size 40 x 20, anchor (0.5, 0.5), scale 2 and no rotation, the anchor is (20, 10) in
        // points and the translation is (100 - 40, 50 - 20) = (60, 30).
        m.tx = position_.x - (m.a * anchorPoints.x + m.c * anchorPoints.y);
        m.ty = position_.y - (m.b * anchorPoints.x + m.d * anchorPoints.y);
        toParent_ = m;
        transformDirty_ = false;
    }
    return toParent_;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Each ancestor multiplies on the left, so a point passes through this node's transform first
    // and the root's last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

AffineTransform Node::worldToNodeTransform() const {
    return nodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return worldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

Rect Node::getBoundingBox() const {
    // Built from the content size alone; children that reach outside it do not enlarge the box.
    return nodeToParentTransform().apply(Rect(Vec2(), contentSize_));
}

// ---- actions ----

Action* Node::runAction(Action* action) {
    ENG_ASSERT(action, "runAction takes an action");
    if (!action) return nullptr;
    // Added paused when the node is not running; onEnter resumes it.
    actions().addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    actions().removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    actions().removeAction(action);
}
void Node::stopActionByTag(int tag) {
    actions().removeActionByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return actions().getActionByTag(tag, this);
}

int Node::getNumberOfRunningActions() const {
    return int(actions().numberOfRunningActionsInTarget(this));
}

// ---- timers ----

void Node::scheduleUpdate() {
    scheduler().scheduleUpdate(this, !running_);
}
void Node::unscheduleUpdate() {
    scheduler().unscheduleUpdate(this);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    ENG_ASSERT(callback && interval >= 0 && !key.empty(),
               "schedule takes a call-back, an interval of 0 s or more and a key");
    scheduler().schedule(this, key, std::move(callback), interval, Scheduler::kRepeatForever, 0,
                         !running_);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    ENG_ASSERT(callback && delay >= 0 && !key.empty(),
               "scheduleOnce takes a call-back, a delay of 0 s or more and a key");
    // The delay goes in as the interval, with a repeat count of 0 where schedule passes
    // kRepeatForever.
    scheduler().schedule(this, key, std::move(callback), delay, 0, 0, !running_);
}

void Node::unschedule(const std::string& key) {
    scheduler().unschedule(this, key);
}
void Node::unscheduleAllCallbacks() {
    scheduler().unscheduleAll(this);
}
bool Node::isScheduled(const std::string& key) const {
    return scheduler().isScheduled(this, key);
}

void Node::update(float) {}

// ---- lifecycle ----

void Node::onEnter() {
    // Set before the children are walked, so a child added from a sibling's onEnter enters through
    // addChild. The test of running_ below then keeps a child from entering twice.
    running_ = true;
    actions().resumeTarget(this);
    scheduler().resumeTarget(this);
    forEachChildHeld(children_, [this](Node* child) {
        if (child->parent_ == this && !child->running_) child->onEnter();
    });
}

void Node::onExit() {
    // Cleared first, so a child added to this node during the exit walk is not entered.
    running_ = false;
    actions().pauseTarget(this);
    scheduler().pauseTarget(this);
    forEachChildHeld(children_, [this](Node* child) {
        if (child->parent_ == this && child->running_) child->onExit();
    });
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    forEachChildHeld(children_, [](Node* child) { child->cleanup(); });
}

// ---- drawing ----

void Node::draw(Renderer&, const AffineTransform&) {}

void Node::visit(Renderer& renderer, const AffineTransform& parentWorld) {
    if (!visible_) return;
    const AffineTransform world = parentWorld * nodeToParentTransform();
    if (children_.empty()) {
        draw(renderer, world);
        return;
    }
    sortChildrenIfNeeded();
    std::size_t i = 0;
    // The index carries over to the second loop: children at z -1, 0 and 2 give the order -1, this
    // node, 0, 2.
    for (; i < drawOrder_.size() && drawOrder_[i]->z_ < 0; ++i)
        drawOrder_[i]->visit(renderer, world);
    draw(renderer, world);
    for (; i < drawOrder_.size(); ++i) drawOrder_[i]->visit(renderer, world);
}

std::string className(const Node& node) {
    const char* mangled = typeid(node).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The name was copied into the string above, so the buffer can go; free accepts the null left
    // by a failed demangling.
    std::free(demangled);
    // Strip namespaces of the class itself, not of template arguments.
    std::size_t end = name.find('<');
    // The search starts at the first '<' and goes backwards: in "eng::Box<eng::Sprite>" it finds
    // the "::" at index 3, and the result is "Box<eng::Sprite>".
    std::size_t colons = name.rfind("::", end == std::string::npos ? name.size() : end);
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

}  // namespace eng
