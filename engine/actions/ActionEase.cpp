/*
 * Bends the progress of an inner interval: update() sends t through a curve and hands the result
 * to the inner action's update(), so the wrapper alone keeps time. It takes over the inner
 * duration and starts and stops the inner action along with itself. Both curves return exactly 0
 * and 1 at the ends.
 */
#include <cmath>

#include "engine/actions/Action.h"
#include "engine/base/Assert.h"

namespace eng {

ActionEase::ActionEase(ActionInterval* inner)
    : ActionInterval(inner ? inner->getDuration() : 0), inner_(inner) {
    mayRunGameCode_ = !inner || inner->mayRunGameCode();
}
ActionEase::~ActionEase() = default;

void ActionEase::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    if (inner_) inner_->startWithTarget(t);
}

void ActionEase::update(float t) {
    if (inner_) inner_->update(ease(t));
}

void ActionEase::stop() {
    if (!stopped_ && inner_ && !inner_->isStopped()) inner_->stop();
    ActionInterval::stop();
}

EaseBounceOut* EaseBounceOut::create(ActionInterval* inner) {
    ENG_ASSERT(inner, "an easing takes an action");
    return autoreleased(new EaseBounceOut(inner));
}

float EaseBounceOut::ease(float t) const {
    if (t <= 0) return 0;
    if (t >= 1) return 1;  // exact, so the inner action ends on its end value
    constexpr float k = 7.5625f, w = 2.75f;
    if (t < 1 / w) return k * t * t;
    if (t < 2 / w) {
        // Each later arc is the same parabola moved to its own centre and raised: t = 0.5 becomes
        // about -0.045 here and gives 0.765625.
        t -= 1.5f / w;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / w) {
        t -= 2.25f / w;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / w;
    return k * t * t + 0.984375f;
}

EaseBounceOut* EaseBounceOut::clone() const {
    return create(inner_ ? inner_->clone() : nullptr);
}

EaseBackInOut* EaseBackInOut::create(ActionInterval* inner) {
    ENG_ASSERT(inner, "an easing takes an action");
    return autoreleased(new EaseBackInOut(inner));
}

float EaseBackInOut::ease(float t) const {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr float s = 1.70158f * 1.525f;  // about a tenth of the way past each end
    t *= 2;
    // Dips below 0 first: t = 0.25 gives about -0.1, and its mirror 0.75 about 1.1, so the inner
    // update() must cope with both.
    if (t < 1) return t * t * ((s + 1) * t - s) / 2;
    t -= 2;
    return t * t * ((s + 1) * t + s) / 2 + 1;
}

EaseBackInOut* EaseBackInOut::clone() const {
    return create(inner_ ? inner_->clone() : nullptr);
}

}  // namespace eng
