#pragma once
// Timed actions run on nodes. Durations in seconds, angles in degrees (clockwise), opacity
// 0..255.
//
// Rules:
// - Every interval action ends on its exact end value (a fade-out ends at 0, a scale-to 1 at
//   1.0, a move-to at its target), whatever the frame times were.
// - A zero-duration action completes in the frame it starts; a sequence of zero-duration
//   steps completes them all in that frame.
// - Sequences carry the time left over in a frame into the next step, so a chain ends on the
//   frame a single action of the total duration would. Leftovers within the done epsilon are
//   rounding and are dropped, so every round of a repeat ends on its exact end value too.
// - Two move-bys running at once add up; a move-to started while another move runs starts
//   from where the node is.
// - Stopping a node's actions drops their pending call-backs (they never run).
// - Actions are one-shot objects bound to one node: build a new one (or clone()) per node.
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Node;
class Animation;
class SpriteFrame;

class Action : public Ref {
public:
    static constexpr int kNoTag = -1;

    /// Binds the action to `target` and takes its start values. The action manager calls it
    /// at the action's first step, so start values are those the node has when it starts.
    virtual void startWithTarget(Node* target);
    /// Advances by dt seconds of game time.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    /// Called once when the action ends or is stopped (after which it does nothing).
    virtual void stop();
    virtual Action* clone() const = 0;
    /// True between stop() and the next startWithTarget().
    bool isStopped() const { return stopped_; }
    /// Whether a step may call back into the game (see mayRunGameCode_).
    bool mayRunGameCode() const { return mayRunGameCode_; }

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    /// The body of every action's `create`: the new action handed to the release pool.
    template <class T>
    static T* autoreleased(T* action) {
        action->autorelease();
        return action;
    }
    Node* target_ = nullptr;  ///< not owned: the action manager drops actions of dying nodes
    int tag_ = kNoTag;
    bool stopped_ = false;
    /// True for interval actions that keep ActionInterval's step() and isDone(): the action
    /// manager then steps them inline. A subclass overriding either clears it.
    bool plainInterval_ = false;
    /// False for actions whose steps only set properties of their node (moves, scales,
    /// fades...): the manager then need not hold the node for the step. Anything that may
    /// call back into the game (call-backs, and what contains them) keeps it true.
    bool mayRunGameCode_ = true;

private:
    friend class ActionManager;
    // The action manager's bookkeeping, kept here so a step touches one object.
    bool managed_ = false;          ///< registered with the action manager right now
    bool started_ = false;          ///< startWithTarget has run since it was registered
    bool paused_ = false;           ///< its node is not running
    unsigned slot_ = 0;             ///< its place in the manager's stepping list
    void* managerState_ = nullptr;  ///< the manager's record of its target
};

/// An action with a duration (instant actions have 0).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    FiniteTimeAction* clone() const override = 0;
    /// Seconds of the finishing step the action did not need (0 until it is done). A
    /// sequence hands them to its next step.
    double getOvershoot() const { return overshoot_; }

protected:
    float duration_ = 0;
    double overshoot_ = 0;
};

/// Runs over its duration, calling update(t) with t going 0..1 (exactly 1 at the end).
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override { advance(dt); }
    bool isDone() const override;
    /// Sets the target's state for progress t in [0, 1].
    virtual void update(float t) = 0;
    float getElapsed() const { return float(elapsed_); }
    ActionInterval* clone() const override = 0;
    /// Done once elapsed is within this of the duration (frame times are rounded floats), so
    /// 12 frames of 1/60 s make 0.2 s and not one frame more.
    static constexpr double kTimeEpsilon = 1e-5;

protected:
    explicit ActionInterval(float duration);
    /// step() without the virtual call; true when this step finished it.
    bool advance(float dt) {
        firstTick_ = false;
        elapsed_ += dt;
        if (elapsed_ >= doneAt_) {
            overshoot_ = overshootOf(elapsed_);
            update(1);
            return true;
        }
        update(float(elapsed_ * rate_));
        return false;
    }
    /// Time past the end worth handing on. Rounding (within the epsilon) is not: carried
    /// into the next round it would leave that round's boundary frame off its end value.
    double overshootOf(double elapsed) const {
        double over = elapsed - duration_;
        return over > kTimeEpsilon ? over : 0;
    }
    double elapsed_ = 0;     ///< double: many 1/60 frames add up without drift
    double rate_ = 0;        ///< 1 / duration, taken at start (a multiply per step, not a divide)
    double doneAt_ = 0;      ///< duration less the epsilon, taken at start
    bool firstTick_ = true;  ///< not stepped since it started

private:
    friend class ActionManager;
};

/// Completes in the frame it starts.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }
    ActionInstant* clone() const override = 0;

protected:
    virtual void fire() = 0;
    bool done_ = false;
};

// ---- movement ----
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, Vec2 target);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    MoveTo* clone() const override;

protected:
    MoveTo(float d, Vec2 target);
    Vec2 end_, start_, previous_;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, Vec2 delta);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    MoveBy* clone() const override;

protected:
    MoveBy(float d, Vec2 delta);
    Vec2 delta_, start_, previous_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    ScaleTo* clone() const override;

protected:
    ScaleTo(float d, float sx, float sy);
    float endX_, endY_, startX_ = 1, startY_ = 1;
};

/// Turns the short way to an absolute angle.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    RotateTo* clone() const override;

protected:
    RotateTo(float d, float degrees);
    float end_, start_ = 0, delta_ = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    RotateBy* clone() const override;

protected:
    RotateBy(float d, float degrees);
    float delta_, start_ = 0;
};

// ---- opacity and visibility ----
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    FadeTo* clone() const override;

protected:
    FadeTo(float d, uint8_t opacity);
    uint8_t end_, start_ = 0;
};
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;

protected:
    explicit FadeIn(float d) : FadeTo(d, 255) {}
};
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;

protected:
    explicit FadeOut(float d) : FadeTo(d, 0) {}
};

/// Toggles visibility `times` times over the duration; restores the starting visibility.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int times);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    Blink* clone() const override;

protected:
    Blink(float d, int times);
    int times_;
    bool originalVisible_ = true;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    void update(float) override {}
    DelayTime* clone() const override;

protected:
    explicit DelayTime(float d) : ActionInterval(d) { mayRunGameCode_ = false; }
};

// ---- composition ----
/// One after the other. Empty lists are allowed (done at once).
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* t) override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float t) override;
    void stop() override;
    Sequence* clone() const override;

protected:
    explicit Sequence(const std::vector<FiniteTimeAction*>& actions);
    ~Sequence() override;
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::size_t current_ = 0;
};

/// All at once; done when the longest is.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    void startWithTarget(Node* t) override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float t) override;
    void stop() override;
    Spawn* clone() const override;

protected:
    explicit Spawn(const std::vector<FiniteTimeAction*>& actions);
    ~Spawn() override;
    std::vector<RefPtr<FiniteTimeAction>> actions_;
};

/// Runs `action` n times in a row (restarting it each time).
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    void startWithTarget(Node* t) override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float t) override;
    void stop() override;
    Repeat* clone() const override;

protected:
    Repeat(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_, done_ = 0;
};

/// Runs `action` again and again until stopped.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    void startWithTarget(Node* t) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    RepeatForever* clone() const override;

protected:
    explicit RepeatForever(ActionInterval* action);
    ~RepeatForever() override;
    RefPtr<ActionInterval> inner_;
};

// ---- call-backs and instant changes ----
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    CallFunc* clone() const override;

protected:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void fire() override;
    std::function<void()> fn_;
};

/// Calls back with the node the action runs on.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    CallFuncN* clone() const override;

protected:
    explicit CallFuncN(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    void fire() override;
    std::function<void(Node*)> fn_;
};

/// Mirrors a sprite's picture (on) or restores it (off).
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool flip);
    FlipX* clone() const override;

protected:
    explicit FlipX(bool flip) : flip_(flip) { mayRunGameCode_ = false; }
    void fire() override;
    bool flip_;
};

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;

protected:
    Show() { mayRunGameCode_ = false; }
    void fire() override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;

protected:
    Hide() { mayRunGameCode_ = false; }
    void fire() override;
};

// ---- frame animation ----
/// Shows the animation's frames on a sprite, each for its delay; with "back to first frame"
/// the sprite shows the frame it had before the animation when it ends.
class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    Animate* clone() const override;

protected:
    explicit Animate(Animation* animation);
    ~Animate() override;
    RefPtr<Animation> animation_;
    RefPtr<SpriteFrame> originalFrame_;  ///< what the sprite showed before (back to first frame)
    int shown_ = -1;
};

// ---- easing ----
/// Wraps an interval action and reshapes its time curve.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* t) override;
    void stop() override;
    void update(float t) override;
    virtual float ease(float t) const = 0;

protected:
    explicit ActionEase(ActionInterval* inner);
    ~ActionEase() override;
    RefPtr<ActionInterval> inner_;
};

/// Overshoots like a dropped ball: ends with bounces.
class EaseBounceOut : public ActionEase {
public:
    static EaseBounceOut* create(ActionInterval* inner);
    float ease(float t) const override;
    EaseBounceOut* clone() const override;

protected:
    using ActionEase::ActionEase;
};

/// Pulls back a little at both ends.
class EaseBackInOut : public ActionEase {
public:
    static EaseBackInOut* create(ActionInterval* inner);
    float ease(float t) const override;
    EaseBackInOut* clone() const override;

protected:
    using ActionEase::ActionEase;
};

}  // namespace eng
