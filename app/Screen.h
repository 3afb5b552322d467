#pragma once
// The common shape of every screen: a layer class with a layer factory and a scene factory,
// a setup that starts and ends the same way, and touch handlers that get the touch point.
//
//   class SelectionScene : public Screen<SelectionScene> {
//   public:
//       bool init() override {            // the engine calls the layer's setup `init`
//           if (!beginSetup()) return false;
//           ... build the nodes ...
//           finishSetup();                // touches and the back key
//           return true;
//       }
//   private:
//       void touchBegan(eng::Vec2 p) override;  // p: the touch in scene coordinates
//   };
//   eng::Scene* scene = SelectionScene::createScene();
//
// A screen keeps the public default constructor the compiler gives it: the factories
// allocate it. Members that point at children do not own them.
#include <functional>
#include <string>
#include <vector>

#include "app/Layout.h"
#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace plumbrix {

/// The base of every screen layer: `winsize`, the common start and end of setup, the touch
/// hooks, and the looping effects the screen started, which end with it.
class ScreenLayer : public eng::Layer {
public:
    /// The window size read at setup (design points, 640 x 960).
    eng::Size winsize;

    /// (a, b) of the window: (a * width, b * height).
    eng::Vec2 ofWindow(float a, float b) const { return {winsize.width * a, winsize.height * b}; }
    eng::Vec2 ofWindow(eng::Vec2 fraction) const { return ofWindow(fraction.x, fraction.y); }
    /// A random point of `area` in the window (the game's random source, x drawn first).
    eng::Vec2 randomin(const RandomArea& area) const;

    /// Stops the screen's looping effects that are still going, whichever way it is left
    /// (replaced, covered by a pushed scene, faded out). Overrides call it first.
    void onExit() override;

    /// The engine's touch hooks, the same for every screen: the set's touch point in the scene
    /// (touchPoint), a debug line, then the screen's handler of that phase. A cancelled set
    /// ends the touch, as the engine's layer does.
    void onTouchesBegan(const eng::Touches& touches) final;
    void onTouchesMoved(const eng::Touches& touches) final;
    void onTouchesEnded(const eng::Touches& touches) final;

protected:
    /// The engine layer's own setup, then `winsize`. False when the engine layer fails.
    bool beginSetup();
    /// Lets the layer receive touches and, unless told otherwise, the back key.
    void finishSetup(bool backKey = true);

    /// Starts `file` as a looping effect and keeps its id in `slot`. A loop this screen still
    /// runs in that slot stops first (a second finger on the same tool), so none is lost.
    void playLoop(unsigned& slot, const std::string& file);
    /// Stops effect `id`, and forgets it if it is one of the screen's loops.
    void stopLoop(unsigned id);
    /// Stops every effect; the screen's loops are gone with them.
    void stopAllEffects();

private:
    /// A screen's handlers of one touch, at `point` in scene coordinates; by default nothing.
    /// A screen overrides the phases it handles, called by this base only.
    virtual void touchBegan(eng::Vec2 point);
    virtual void touchMoved(eng::Vec2 point);
    virtual void touchEnded(eng::Vec2 point);
    /// The debug line of a touch phase at `point`, naming the screen.
    void logtouch(const char* phase, eng::Vec2 point) const;

    /// Ids of the loops this screen started and has not stopped itself.
    std::vector<unsigned> loopingeffects;
};

/// Gives a screen class its two factories, the game's one way to make its objects: like the
/// engine's `create`, each hands back an object the release pool owns.
template <class T>
class Screen : public ScreenLayer {
public:
    /// A new T after its setup, or nullptr when the setup fails (the T is gone at once).
    static T* create() {
        T* layer = new T();
        // Through Ref, so a screen's own member named release or autorelease cannot hide them.
        eng::Ref* counted = layer;
        if (!layer->init()) {
            counted->release();
            return nullptr;
        }
        counted->autorelease();
        return layer;
    }
    /// An empty scene with one new T at z 0 (an empty scene when T's setup failed).
    static eng::Scene* createScene() {
        eng::Scene* scene = eng::Scene::create();
        if (T* layer = create()) scene->addChild(layer, 0);
        return scene;
    }
};

/// Where a handler's touch set points in the scene: one touch of the set (the first), its
/// view location converted by the director. The engine never hands a layer an empty set;
/// should one come, the point lies far outside the design area and hits nothing.
eng::Vec2 touchPoint(const eng::Touches& touches);
inline constexpr eng::Vec2 kNoTouchPoint{-100000.0f, -100000.0f};

/// A touch hits `node` when the node is shown and its box (in its parent's space) holds
/// `point`. A hidden node used as a hit area is tested by its box alone.
bool hit(const eng::Node* node, eng::Vec2 point);

/// A new delay of `seconds`, then `call`: a call made later, cancelled with its node's actions.
eng::Sequence* after(float seconds, std::function<void()> call);

/// A new endless pulse: scale-to `low` in `lowTime`, scale-to `high` in `highTime`, repeated.
/// Actions are bound to one node: call this once per node.
eng::RepeatForever* pulse(float lowTime, float low, float highTime, float high);
/// The shared "pulse for ever": scale-to 0.8 in 1 s, scale-to 1.0 in 1 s, repeated.
eng::RepeatForever* pulseForever();

/// A new move-to (minus the node's own width, its current y) in 1 s: a finished tool leaves
/// to the left. The width is the node's bounding box width when the move is made.
eng::MoveTo* leaveLeft(const eng::Node& node);

}  // namespace plumbrix
