#pragma once
// The director: scenes, the design space and the view, the frame loop, the scheduler and the
// action manager, and input dispatch.
//
// One frame (mainLoop): queued input is dispatched, then the scheduler (interval timers,
// ticks), then actions, then any pending scene switch, then drawing, then the release pool.
// Time advances by the frame's dt; headless hosts pass exactly 1/60 s.
//
// Scene switches: replaceScene and pushScene/popScene take effect at the end of the frame they
// are asked in, before that frame is drawn. The scene being left is cleaned up (its actions
// and timers stop for good) unless it was pushed; it is released once nothing holds it.
// Through a fade, the scene being left runs on until the fade's switch point and is left
// there (the fade's new scene enters when the fade starts).
// After a frame with a switch (its release pool drained) the texture cache lets go of the
// pictures nothing holds any more (TextureCache::dropUnused): the left screen's.
// pushScene(s) puts `s` on top of the stack; replaceScene replaces the top entry. So
// push(running) then replace(other) keeps the running scene below `other` (cleaned up:
// nothing of it resumes), and popScene shows it again.
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"

namespace eng {

class ActionManager;
class Renderer;
class Scene;
class Scheduler;
class Texture;

class Director {
public:
    static Director& get();

    // ---- design space and view ----
    /// Design resolution; exact fit: the whole design area is stretched to the view in both
    /// directions. Default 640 x 960.
    void setDesignResolution(Size design);
    /// The game's window size in design points (the design resolution).
    Size getWinSize() const { return design_; }
    /// The view (window drawable) size in pixels. Default equals the design size.
    void setViewSize(Size pixels);
    Size getViewSize() const { return view_; }
    /// View location (pixels, origin top-left, y down) to scene coordinates (design points,
    /// origin bottom-left, y up).
    Vec2 convertToGL(Vec2 viewPoint) const;
    /// Scene coordinates to view pixels.
    Vec2 convertToView(Vec2 scenePoint) const;

    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { stats_ = on; }
    bool isDisplayStats() const { return stats_; }
    /// Orthographic 2D projection (the only one there is); kept for the launch settings.
    void setProjection2D() {}

    // ---- scenes ----
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    /// Ends the application: the host stops its loop and exits.
    void end();
    bool hasEnded() const { return ended_; }
    Scene* getRunningScene() const { return running_.get(); }
    std::size_t sceneStackDepth() const { return stack_.size(); }
    /// The scene stack, bottom first; the top is the running scene (or the one taking over).
    const std::vector<RefPtr<Scene>>& sceneStack() const { return stack_; }
    /// Called with the scene that just became the running one (after replace, push, pop, and
    /// when a transition hands over). Hosts trace it.
    void setSceneObserver(std::function<void(Scene*)> observer) {
        sceneObserver_ = std::move(observer);
    }
    void setEndObserver(std::function<void()> observer) { endObserver_ = std::move(observer); }

    // ---- frame loop ----
    /// Stopping freezes actions, timers and drawing; mainLoop does nothing until started.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    /// One frame of dt seconds. Returns false (and does nothing) while stopped or ended.
    bool mainLoop(float dt);
    /// Game seconds and frames run so far.
    double getTotalTime() const { return totalTime_; }
    unsigned long getFrameCount() const { return frames_; }

    Scheduler& getScheduler() { return *scheduler_; }
    ActionManager& getActionManager() { return *actions_; }
    /// Not owned; nullptr draws nothing.
    void setRenderer(Renderer* r) { renderer_ = r; }
    Renderer* getRenderer() const { return renderer_; }
    /// Draws the running scene into the renderer (mainLoop does it each frame).
    void drawScene();

    // ---- input (hosts call these; delivered at the start of the next frame) ----
    // Routing of each touch phase, within the running scene only:
    // 1. menus, topmost first: a touch that begins on an enabled, visible item of an enabled,
    //    visible menu is taken by that menu for its whole life and withheld from the rest;
    // 2. scroll views whose view rectangle the touch began in see it, without taking it;
    // 3. touch-enabled layers, topmost first, get the touches left (not called when none is).
    // The back key goes to every back-key-enabled layer. While a transition runs, touches
    // and the back key are dropped.
    void touchesBegan(const Touches& touches);
    void touchesMoved(const Touches& touches);
    void touchesEnded(const Touches& touches);
    void touchesCancelled(const Touches& touches);
    void backKey();

    /// Drops every scene, timer, action and queued input (tests and hosts shutting down).
    void reset();

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

private:
    Director();
    ~Director();
    enum class Phase { Began, Moved, Ended, Cancelled, Back };
    struct InputEvent {
        Phase phase;
        Touches touches;
    };
    struct Routing;
    void dispatchInput();
    void dispatch(const InputEvent& e);
    void dispatchBegan(const Touches& touches);
    void dispatchLater(Phase phase, const Touches& touches);
    void setNextScene();
    void leave(Scene* old, Scene* incoming);
    /// Lists the running scene's pictures (a fade's incoming one's) for warmOne.
    void listWarming();
    void warmOne();
    void finishTransitionIfDone(float dt);

    Size design_{640, 960};
    Size view_{640, 960};
    double interval_ = 1.0 / 60;
    bool stats_ = false;
    bool animating_ = true;
    bool ended_ = false;
    double totalTime_ = 0;
    unsigned long frames_ = 0;

    RefPtr<Scene> running_, next_;
    std::vector<RefPtr<Scene>> stack_;
    bool cleanupLeaving_ = true;
    std::vector<InputEvent> input_;
    std::unique_ptr<Routing> routing_;  ///< which menu or scroll views each touch went to
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actions_;
    Renderer* renderer_ = nullptr;
    /// The running scene's pictures, shown or not yet, for the renderer to upload one a frame
    /// when nothing decoded ahead waits: a picture that comes on later (off screen at first,
    /// or hidden) would otherwise upload in the frame that first shows it. Listed at the first
    /// drawing after a switch.
    std::vector<RefPtr<Texture>> warming_;
    bool warmingOwed_ = false;
    std::function<void(Scene*)> sceneObserver_;
    std::function<void()> endObserver_;
};

}  // namespace eng
