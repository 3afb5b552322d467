#pragma once
// A node that can receive touches (the multi-touch form: every phase with the set of touches)
// and the device back key. Screens are layers.
#include <vector>

#include "engine/scene/Node.h"

namespace eng {

/// One finger. Locations are kept both as the view gave them (pixels, origin top-left) and
/// converted to scene coordinates (design points, origin bottom-left).
struct Touch {
    int id = 0;
    Vec2 view;          ///< location in the view, origin top-left, y down
    Vec2 previousView;  ///< previous location in the view
    Vec2 getLocationInView() const { return view; }
    Vec2 getPreviousLocationInView() const { return previousView; }
    /// Scene coordinates (the director's view-to-scene conversion of `view`).
    Vec2 getLocation() const;
};
using Touches = std::vector<Touch>;

class Layer : public Node {
public:
    static Layer* create();
    Layer* asLayer() override { return this; }

    /// The engine layer's own setup: sizes the layer to the window (design size) with anchor
    /// (0, 0) at (0, 0). Returns false only when the engine is not running.
    virtual bool init();

    /// While enabled and in the running scene, the layer gets touch phases.
    void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool isTouchEnabled() const { return touchEnabled_; }
    /// While enabled and in the running scene, the layer gets the back key.
    void setBackKeyEnabled(bool enabled) { backKeyEnabled_ = enabled; }
    bool isBackKeyEnabled() const { return backKeyEnabled_; }

    virtual void onTouchesBegan(const Touches& touches);
    virtual void onTouchesMoved(const Touches& touches);
    virtual void onTouchesEnded(const Touches& touches);
    /// Defaults to onTouchesEnded.
    virtual void onTouchesCancelled(const Touches& touches);
    virtual void onBackKey();

protected:
    Layer();
    ~Layer() override;

private:
    bool touchEnabled_ = false;
    bool backKeyEnabled_ = false;
};

}  // namespace eng
