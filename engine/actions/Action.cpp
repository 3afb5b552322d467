/*
 * Moves, scales, turns, fades, blinks or animates a node over time, or makes one change or
 * call-back at once. Each `create` hands a new action to the release pool; startWithTarget() must
 * come before the first step, because it binds the node, resets the clock and reads the values to
 * start from. An interval's step then turns elapsed time into progress and calls the subclass's
 * update(t), while an instant's step calls fire() once. A clone is built from the settings alone,
 * so it carries over neither the tag nor any progress.
 */
#include "engine/actions/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Assert.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace eng {
namespace {

// t == 1 lands exactly on the end value: the game compares end values with ==.
float lerp(float from, float to, float t) {
    // At t == 1 the formula itself can miss by rounding: from 1e8 to 1, the difference rounds to
    // -1e8 and the sum gives 0.
    return t == 1 ? to : from + (to - from) * t;
}
Vec2 lerp(Vec2 from, Vec2 to, float t) {
    return t == 1 ? to : Vec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
}

}  // namespace

// ---- bases ----

void Action::startWithTarget(Node* target) {
    target_ = target;
    // Lets an action that was stopped run again, and its next stop() take effect.
    stopped_ = false;
}

void Action::stop() {
    // Blink and Animate test this flag before calling down to here, so a second stop() leaves the
    // node alone.
    stopped_ = true;
}

ActionInterval::ActionInterval(float duration) {
    ENG_ASSERT(duration >= 0, "a duration is 0 s or more");
    duration_ = std::max(duration, 0.f);
    plainInterval_ = true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    overshoot_ = 0;
    // With no duration the rate is never used, as the first step already finishes; 0 just avoids
    // the division.
    rate_ = duration_ > 0 ? 1.0 / duration_ : 0;
    // For 0.2 s this is 0.19999. For 0 s it is slightly negative, so even a first step of dt 0
    // reaches update(1).
    doneAt_ = double(duration_) - kTimeEpsilon;
    firstTick_ = true;
}

bool ActionInterval::isDone() const {
    // Without the first-tick test a zero-duration action would count as done before any step and
    // never set its end value.
    return !firstTick_ && elapsed_ >= doneAt_;
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
    overshoot_ = 0;
}

void ActionInstant::step(float dt) {
    if (done_) return;
    // Marked before fire(), so game code called from there already finds the action done and
    // cannot fire it twice.
    done_ = true;
    overshoot_ = dt;  // an instant uses no time: the whole step goes on to what follows
    fire();
}

// ---- movement ----

MoveTo* MoveTo::create(float duration, Vec2 target) {
    return autoreleased(new MoveTo(duration, target));
}
MoveTo::MoveTo(float d, Vec2 target) : ActionInterval(d), end_(target) {
    mayRunGameCode_ = false;
}
void MoveTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = previous_ = t->getPosition();
}
void MoveTo::update(float t) {
    // Writes an absolute position: what else moves the node meanwhile is overwritten, unlike in
    // MoveBy.
    target_->setPosition(lerp(start_, end_, t));
}
MoveTo* MoveTo::clone() const {
    return create(duration_, end_);
}

MoveBy* MoveBy::create(float duration, Vec2 delta) {
    return autoreleased(new MoveBy(duration, delta));
}
MoveBy::MoveBy(float d, Vec2 delta) : ActionInterval(d), delta_(delta) {
    mayRunGameCode_ = false;
}
void MoveBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = previous_ = t->getPosition();
}
void MoveBy::update(float t) {
    // Whatever else moved the node since our last step is kept: two move-bys add up.
    Vec2 now = target_->getPosition();
    // Example with delta (100, 0) from (0, 0): at t 0.25 we set x to 25 and something else moves
    // it to 35. At t 0.5 start_.x becomes 10 and x becomes 60, so the extra 10 survives.
    start_ += now - previous_;
    previous_ = start_ + delta_ * t;
    target_->setPosition(previous_);
}
MoveBy* MoveBy::clone() const {
    return create(duration_, delta_);
}

ScaleTo* ScaleTo::create(float duration, float scale) {
    return autoreleased(new ScaleTo(duration, scale, scale));
}
ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return autoreleased(new ScaleTo(duration, scaleX, scaleY));
}
ScaleTo::ScaleTo(float d, float sx, float sy) : ActionInterval(d), endX_(sx), endY_(sy) {
    mayRunGameCode_ = false;
}
void ScaleTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    startX_ = t->getScaleX();
    startY_ = t->getScaleY();
}
void ScaleTo::update(float t) {
    target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}
ScaleTo* ScaleTo::clone() const {
    return create(duration_, endX_, endY_);
}

RotateTo* RotateTo::create(float duration, float degrees) {
    return autoreleased(new RotateTo(duration, degrees));
}
RotateTo::RotateTo(float d, float degrees) : ActionInterval(d), end_(degrees) {
    mayRunGameCode_ = false;
}
void RotateTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = t->getRotation();
    // The short way: the turn lies in (-180, 180].
    float turn = std::fmod(end_ - start_, 360.f);
    // fmod leaves a turn between -360 and 360, so one correction is enough: 350 to 10 gives -340,
    // then +20; 0 to 270 gives 270, then -90.
    if (turn > 180) turn -= 360;
    if (turn <= -180) turn += 360;
    delta_ = turn;
}
void RotateTo::update(float t) {
    // The end angle is set as given, since start plus turn may differ by whole turns: 350 + 20 is
    // 370, not 10.
    target_->setRotation(t == 1 ? end_ : start_ + delta_ * t);
}
RotateTo* RotateTo::clone() const {
    return create(duration_, end_);
}

RotateBy* RotateBy::create(float duration, float degrees) {
    return autoreleased(new RotateBy(duration, degrees));
}
RotateBy::RotateBy(float d, float degrees) : ActionInterval(d), delta_(degrees) {
    mayRunGameCode_ = false;
}
void RotateBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = t->getRotation();
}
void RotateBy::update(float t) {
    // The turn is not reduced, so 720 makes two full rounds.
    target_->setRotation(start_ + delta_ * t);
}
RotateBy* RotateBy::clone() const {
    return create(duration_, delta_);
}

// ---- opacity and visibility ----

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return autoreleased(new FadeTo(duration, opacity));
}
FadeTo::FadeTo(float d, uint8_t opacity) : ActionInterval(d), end_(opacity) {
    mayRunGameCode_ = false;
}
void FadeTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = t->getOpacity();
}
void FadeTo::update(float t) {
    float value = lerp(float(start_), float(end_), t);  // eased curves may leave [0, 255]
    // Clamped before the cast, as converting an out-of-range float is undefined. Adding 0.5 rounds
    // to nearest: 127.5 becomes 128, and 255.5 still truncates to 255.
    target_->setOpacity(uint8_t(std::clamp(value, 0.f, 255.f) + 0.5f));
}
FadeTo* FadeTo::clone() const {
    return create(duration_, end_);
}

FadeIn* FadeIn::create(float duration) {
    // Fades from the opacity the node has at the start, so a node already at 255 shows no change
    // unless it is set to 0 first.
    return autoreleased(new FadeIn(duration));
}
FadeIn* FadeIn::clone() const {
    return create(duration_);
}
FadeOut* FadeOut::create(float duration) {
    return autoreleased(new FadeOut(duration));
}
FadeOut* FadeOut::clone() const {
    return create(duration_);
}

Blink* Blink::create(float duration, int times) {
    return autoreleased(new Blink(duration, times));
}
Blink::Blink(float d, int times) : ActionInterval(d), times_(times) {
    ENG_ASSERT(times >= 0, "a blink happens 0 times or more");
    mayRunGameCode_ = false;
}
void Blink::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    originalVisible_ = t->isVisible();
}
void Blink::update(float t) {
    // Also keeps a count of 0 away from the division below.
    if (t >= 1 || times_ <= 0) {
        target_->setVisible(originalVisible_);
        return;
    }
    // Each blink: hidden for its first half, shown for the second.
    float slice = 1.f / float(times_);
    // With 2 blinks a slice is 0.5: hidden up to t 0.25, shown until 0.5, then hidden again.
    target_->setVisible(std::fmod(t, slice) > slice / 2);
}
void Blink::stop() {
    // A blink cut short in a hidden half would otherwise leave the node invisible. The target is
    // null if the action never started.
    if (target_ && !stopped_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}
Blink* Blink::clone() const {
    return create(duration_, times_);
}

DelayTime* DelayTime::create(float duration) {
    return autoreleased(new DelayTime(duration));
}
DelayTime* DelayTime::clone() const {
    return create(duration_);
}

// ---- call-backs and instant changes ----

CallFunc* CallFunc::create(std::function<void()> fn) {
    return autoreleased(new CallFunc(std::move(fn)));
}
CallFunc* CallFunc::clone() const {
    // The copy has its own captured values, but captured pointers still lead to the same objects.
    return create(fn_);
}
void CallFunc::fire() {
    // Calling an empty std::function throws, so an empty one makes a step that does nothing.
    if (fn_) fn_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    return autoreleased(new CallFuncN(std::move(fn)));
}
CallFuncN* CallFuncN::clone() const {
    return create(fn_);
}
void CallFuncN::fire() {
    if (fn_) fn_(target_);
}

FlipX* FlipX::create(bool flip) {
    return autoreleased(new FlipX(flip));
}
FlipX* FlipX::clone() const {
    return create(flip_);
}
void FlipX::fire() {
    // On a node that is not a sprite this does nothing, yet the action still completes.
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setFlipX(flip_);
}

Show* Show::create() {
    return autoreleased(new Show());
}
Show* Show::clone() const {
    return create();
}
void Show::fire() {
    target_->setVisible(true);
}

Hide* Hide::create() {
    return autoreleased(new Hide());
}
Hide* Hide::clone() const {
    return create();
}
void Hide::fire() {
    target_->setVisible(false);
}

// ---- frame animation ----

Animate* Animate::create(Animation* animation) {
    ENG_ASSERT(animation, "Animate takes an animation");
    return autoreleased(new Animate(animation));
}
Animate::Animate(Animation* animation)
    : ActionInterval(animation ? animation->getDuration() : 0), animation_(animation) {
    mayRunGameCode_ = false;
}
Animate::~Animate() = default;

void Animate::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // No index equals -1, so the first update sets a picture even for frame 0.
    shown_ = -1;
    originalFrame_ = nullptr;
    auto* sprite = dynamic_cast<Sprite*>(t);
    if (!sprite || !animation_ || !animation_->getRestoreOriginalFrame()) return;
    originalFrame_ = sprite->getSpriteFrame();
    if (!originalFrame_ && sprite->getTexture()) {
        // A sprite made from a file: keep its picture as a frame to go back to.
        originalFrame_ = SpriteFrame::create(sprite->getTexture(), sprite->getTextureRect(),
                                             std::string(sprite->imageName()));
    }
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (!sprite || !animation_ || animation_->getFrames().empty()) return;
    const auto& frames = animation_->getFrames();
    // Frames get equal shares of the progress: with 4 frames, t 0.5 shows index 2, and t 1 would
    // give 4 but is clamped to 3.
    const int count = int(frames.size());
    // A hair of slack so frame k starts on the frame its delay ends, despite float rounding.
    int index = std::clamp(int(double(t) * count + 1e-4), 0, count - 1);
    // The sprite is touched only when the index changes, so a picture set by other code stays
    // until the next frame is due.
    if (index == shown_) return;
    shown_ = index;
    sprite->setSpriteFrame(frames[std::size_t(index)].get());
}

void Animate::stop() {
    // originalFrame_ is set only if the animation asks for restoring; otherwise the sprite keeps
    // the last frame shown.
    if (!stopped_ && originalFrame_) {
        if (auto* sprite = dynamic_cast<Sprite*>(target_))
            sprite->setSpriteFrame(originalFrame_.get());
    }
    ActionInterval::stop();
}

Animate* Animate::clone() const {
    // Both actions share one Animation object; the remembered original frame is not passed on.
    return create(animation_.get());
}

}  // namespace eng
