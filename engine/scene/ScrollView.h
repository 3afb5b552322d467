#pragma once
// A clipped window onto a larger container node, scrolled by dragging. It sees the touches
// that begin inside its view rectangle but does not take them: the layers under it get them
// too. The container's position is the content offset.
#include "engine/scene/Layer.h"

namespace eng {

class ScrollView : public Layer {
public:
    ScrollView* asScrollView() override { return this; }
    enum class Direction { Horizontal, Vertical, Both };

    /// `container` may be nullptr (an empty one is made). View size in points.
    static ScrollView* create(Size viewSize, Node* container);

    Node* getContainer() const { return container_; }
    void setViewSize(Size s);
    Size getViewSize() const { return viewSize_; }
    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }
    /// Scrolls so the container sits at `offset` (clamped to the scrollable range).
    void setContentOffset(Vec2 offset);
    Vec2 getContentOffset() const;
    /// Range the offset may take: [minContainerOffset, maxContainerOffset].
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    bool isDragging() const { return dragging_; }

    /// The rectangle of the view in world (scene) coordinates, used for clipping and hits.
    Rect viewRectInWorld() const;

    /// Touch routing used by the director (never takes a touch).
    void touchBegan(const Touch& t);
    void touchMoved(const Touch& t);
    void touchEnded(const Touch& t);

    /// Draws the subtree clipped to the view rectangle (visit does this).
    void visitClipped(Renderer& renderer, const AffineTransform& parentWorld);
    void visit(Renderer& renderer, const AffineTransform& parentWorld) override;
    void update(float dt) override;

protected:
    ScrollView();
    ~ScrollView() override;

private:
    Vec2 clamped(Vec2 offset) const;
    Vec2 alongDirection(Vec2 v) const;
    void glide(float dt);
    Node* container_ = nullptr;
    Size viewSize_;
    Direction direction_ = Direction::Horizontal;
    bool dragging_ = false;
    int touchId_ = -1;
    Vec2 lastTouch_;       ///< in this node's space
    Vec2 movedThisFrame_;  ///< drag distance since the last update
    Vec2 velocity_;        ///< points per second, while gliding after a release
};

}  // namespace eng
