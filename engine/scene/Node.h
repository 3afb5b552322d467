#pragma once
// The scene graph node: tree, z-order, tag, visibility, opacity, transform, bounding box,
// space conversion, and the node's entry points to actions and timers.
//
// Rules:
// - A parent holds its children (one reference each). Members that point at children do not.
// - Removing a node from its parent with cleanup (the default) stops every action and timer on
//   its whole subtree, for good. Discarding a scene does the same (the director cleans it up).
// - Actions and timers of a node that is not in a running scene wait; they start or go on
//   when the node enters a running scene (onEnter).
// - Visibility cascades (a hidden parent hides its subtree); opacity does not.
// - Children draw in z order, then in the order they were added; children with z < 0 draw
//   before their parent, the others after it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Action;
class Layer;
class Menu;
class Renderer;
class ScrollView;
class Texture;

class Node : public Ref {
public:
    static constexpr int kNoTag = -1;

    static Node* create();

    // ---- tree ----
    /// Adds `child` at z-order `z`; a child added to a running node enters at once. A child
    /// that still has a parent is a programming error: remove it first (without cleanup to
    /// keep its actions). Release builds move it from the old parent instead.
    void addChild(Node* child, int z = 0);
    void addChild(Node* child, int z, int tag);
    /// Removes `child`, which must be a child of this node; with cleanup its subtree's actions
    /// and timers stop.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    Node* getParent() const { return parent_; }
    /// In insertion order; drawing order is z, then insertion.
    const std::vector<Node*>& getChildren() const { return children_; }
    /// Children sorted for drawing: z, then arrival (reorderChild counts as a new arrival).
    /// Input routing walks it backwards (topmost first).
    const std::vector<Node*>& getChildrenInDrawOrder() const;
    Node* getChildByTag(int tag) const;
    void reorderChild(Node* child, int z);

    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    int getZOrder() const { return z_; }
    /// Same as the parent's reorderChild when there is a parent.
    void setZOrder(int z);

    // ---- transform (all in the parent's space) ----
    void setPosition(Vec2 p) {
        position_ = p;
        transformDirty_ = true;
    }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    /// Fractions of the content size; (0, 0) is the bottom-left corner. Node default (0, 0).
    void setAnchorPoint(Vec2 a);
    Vec2 getAnchorPoint() const { return anchor_; }
    /// Unscaled size in points.
    virtual void setContentSize(Size s);
    Size getContentSize() const { return contentSize_; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
        transformDirty_ = true;
    }
    void setScaleX(float sx);
    void setScaleY(float sy);
    /// The x scale (callers that scale uniformly read this).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    /// Degrees, positive clockwise.
    void setRotation(float degrees) {
        rotation_ = degrees;
        transformDirty_ = true;
    }
    float getRotation() const { return rotation_; }

    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    /// This node and every ancestor visible.
    bool isVisibleInTree() const;
    /// 0..255, this node only (children keep their own).
    void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }

    /// Maps this node's own space to its parent's space.
    const AffineTransform& nodeToParentTransform() const;
    /// Maps this node's own space to the scene's (world) space.
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    /// Axis-aligned box around the node as placed, scaled and turned, in the parent's space.
    /// Flipping does not change it; opacity and visibility do not matter.
    Rect getBoundingBox() const;

    // ---- actions (see engine/actions/Action.h) ----
    /// Runs `action` on this node and returns it. Waits until the node is running.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    int getNumberOfRunningActions() const;

    // ---- timers (see engine/director/Scheduler.h) ----
    /// Calls update(dt) every frame while the node is running.
    void scheduleUpdate();
    void unscheduleUpdate();
    /// Calls `callback(elapsed)` every `interval` seconds of game time (0: every frame), keyed
    /// by `key` (scheduling the same key again replaces it).
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    /// Every timer of this node, the per-frame update included.
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    /// Per-frame tick for nodes that called scheduleUpdate.
    virtual void update(float dt);

    // ---- lifecycle ----
    /// Called when the node (or an ancestor) enters a running scene. Overrides call the base.
    virtual void onEnter();
    /// Called when the node (or an ancestor) leaves the running scene. Overrides call the base.
    virtual void onExit();
    bool isRunning() const { return running_; }
    /// Stops every action and timer of this node and its subtree, for good.
    void cleanup();

    // ---- drawing ----
    /// Draws this node alone; `world` maps its own space to design space.
    virtual void draw(Renderer& renderer, const AffineTransform& world);
    /// Draws the subtree in order (skips hidden nodes). Virtual so a node can clip its
    /// subtree (the scroll view).
    virtual void visit(Renderer& renderer, const AffineTransform& parentWorld);

    /// Image path or sheet frame name the node shows, empty when it shows none (tools and
    /// scripts find nodes by it).
    virtual std::string_view imageName() const { return {}; }
    /// The texture the node draws from, nullptr when none (the director uploads a new scene's
    /// pictures ahead of their first showing).
    virtual Texture* shownTexture() const { return nullptr; }

    /// What the input routing looks for, asked of every node on each dispatch: a virtual
    /// call is far cheaper there than a dynamic_cast.
    virtual Layer* asLayer() { return nullptr; }
    virtual Menu* asMenu() { return nullptr; }
    virtual ScrollView* asScrollView() { return nullptr; }

protected:
    Node();
    ~Node() override;

private:
    void sortChildrenIfNeeded() const;
    void markTransformDirty() { transformDirty_ = true; }
    void detachChild(Node* child, bool cleanup);
    void insertChild(Node* child, int z);
    bool isAncestorOrSelf(const Node* node) const;

    // What actions change every frame first, next to the reference count, so a step touches
    // one cache line of the node.
    Vec2 position_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    uint8_t opacity_ = 255;
    bool visible_ = true;
    bool running_ = false;
    mutable bool transformDirty_ = true;
    Vec2 anchor_;
    Size contentSize_;
    mutable AffineTransform toParent_;

    Node* parent_ = nullptr;
    std::vector<Node*> children_;           ///< insertion order, one reference each
    mutable std::vector<Node*> drawOrder_;  ///< the same nodes, sorted when needed
    mutable bool childrenSorted_ = true;
    unsigned arrival_ = 0;
    unsigned nextArrival_ = 0;
    int z_ = 0;
    int tag_ = kNoTag;
};

/// The node's dynamic class name without namespaces ("Sprite", "CureScene"); used by traces,
/// dumps and logs.
std::string className(const Node& node);

}  // namespace eng
