// Sequence, spawn and repeats. Each steps its parts itself so that time left over when a
// part finishes goes on to the next part in the same frame. A part's call-back may stop the
// whole action (stopAllActions on its node): after every part's step the loop checks.
#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/base/Assert.h"

namespace eng {
namespace {

// A null part is a programming error; release builds leave it out.
std::vector<FiniteTimeAction*> withoutNulls(std::vector<FiniteTimeAction*> actions) {
    ENG_ASSERT(std::find(actions.begin(), actions.end(), nullptr) == actions.end(),
               "a sequence or spawn takes actions, not nullptr");
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    return actions;
}

float totalDuration(const std::vector<FiniteTimeAction*>& actions) {
    double sum = 0;
    for (const FiniteTimeAction* a : actions) sum += a->getDuration();
    return float(sum);
}

template <class Actions>
bool anyRunsGameCode(const Actions& actions) {
    for (const auto& a : actions)
        if (a->mayRunGameCode()) return true;
    return false;
}

float longestDuration(const std::vector<FiniteTimeAction*>& actions) {
    float longest = 0;
    for (const FiniteTimeAction* a : actions) longest = std::max(longest, a->getDuration());
    return longest;
}

template <class Actions>
std::vector<FiniteTimeAction*> clones(const Actions& actions) {
    std::vector<FiniteTimeAction*> copies;
    for (const auto& a : actions) copies.push_back(a->clone());
    return copies;
}

// Composites under an easing curve are driven by update(t): they only move forward in time.
double forwardStep(double t, float duration, double elapsed, bool firstTick) {
    // Progress becomes seconds still to run: with a duration of 2 and 0.5 elapsed, t = 0.5 gives a
    // target of 1 and dt = 0.5. The clamp keeps a curve that dips below 0 or rises over 1 within
    // the action's length.
    double target = std::clamp(t, 0.0, 1.0) * duration;
    double dt = target - elapsed;
    // The small surplus helps the last part over its end when rounded steps add up to slightly
    // less than the duration.
    if (t >= 1) dt += 2 * ActionInterval::kTimeEpsilon;
    // -1 tells update() to skip the step, as when a curve turns back. The first tick goes through
    // even with dt = 0, because step() is what clears firstTick_ and isDone() stays false until
    // then, even for an empty composite.
    return dt > 0 || firstTick ? std::max(dt, 0.0) : -1;
}

}  // namespace

// ---- Sequence ----

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}
Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return autoreleased(new Sequence(withoutNulls(actions)));
}
Sequence::Sequence(const std::vector<FiniteTimeAction*>& actions)
    : ActionInterval(totalDuration(actions)), actions_(actions.begin(), actions.end()) {
    plainInterval_ = false;  // steps its parts itself
    // An easing copies this flag from its inner action, and the manager steps a plain interval
    // without it unguarded. A call-back hidden here would then run with neither the node held nor
    // the slot list read again.
    mayRunGameCode_ = anyRunsGameCode(actions_);
}
Sequence::~Sequence() = default;

void Sequence::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    current_ = 0;
    if (!actions_.empty()) actions_[0]->startWithTarget(t);
}

void Sequence::step(float dt) {
    firstTick_ = false;
    elapsed_ += dt;
    double remaining = dt;
    // With parts of 0.3 and 0.5 s, a first step of 0.4 finishes part one with 0.1 left over; part
    // two starts and is stepped by that 0.1 in the same call.
    while (current_ < actions_.size()) {
        FiniteTimeAction* part = actions_[current_].get();
        part->step(float(remaining));
        if (stopped_) return;
        if (!part->isDone()) return;
        remaining = part->getOvershoot();
        part->stop();
        if (stopped_) return;
        if (++current_ < actions_.size()) actions_[current_]->startWithTarget(target_);
    }
    // Reached once no part is left, so an enclosing sequence or repeat can spend the rest. An
    // empty sequence passes on its whole dt.
    overshoot_ = remaining;
}

bool Sequence::isDone() const {
    return !firstTick_ && current_ >= actions_.size();
}

void Sequence::update(float t) {
    double dt = forwardStep(t, duration_, elapsed_, firstTick_);
    if (dt >= 0) step(float(dt));
}

void Sequence::stop() {
    // During a part's call-back current_ still points at that part, so a stop from inside ends it
    // here, and step() then returns at its stopped_ check before touching it again.
    if (!stopped_ && current_ < actions_.size() && !actions_[current_]->isStopped())
        actions_[current_]->stop();
    ActionInterval::stop();
}

Sequence* Sequence::clone() const {
    return create(clones(actions_));
}

// ---- Spawn ----

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return autoreleased(new Spawn(withoutNulls(actions)));
}
Spawn::Spawn(const std::vector<FiniteTimeAction*>& actions)
    : ActionInterval(longestDuration(actions)), actions_(actions.begin(), actions.end()) {
    plainInterval_ = false;
    mayRunGameCode_ = anyRunsGameCode(actions_);
}
Spawn::~Spawn() = default;

void Spawn::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    for (auto& part : actions_) part->startWithTarget(t);
}

void Spawn::step(float dt) {
    firstTick_ = false;
    elapsed_ += dt;
    for (auto& part : actions_) {
        if (part->isStopped()) continue;  // finished earlier
        part->step(dt);
        if (stopped_) return;
        // A part's own stopped flag is the only record that it has finished: the loop skips it
        // from then on and isDone() counts on it.
        if (part->isDone()) part->stop();
        if (stopped_) return;
    }
    // Taken from the spawn's own clock, since the last part in the list may have ended frames ago
    // and its overshoot says nothing about the whole.
    if (isDone()) overshoot_ = overshootOf(elapsed_);
}

bool Spawn::isDone() const {
    if (firstTick_) return false;
    return std::all_of(actions_.begin(), actions_.end(),
                       [](const auto& part) { return part->isStopped(); });
}

void Spawn::update(float t) {
    double dt = forwardStep(t, duration_, elapsed_, firstTick_);
    if (dt >= 0) step(float(dt));
}

void Spawn::stop() {
    if (!stopped_) {
        for (auto& part : actions_)
            if (!part->isStopped()) part->stop();
    }
    ActionInterval::stop();
}

Spawn* Spawn::clone() const {
    return autoreleased(new Spawn(clones(actions_)));
}

// ---- Repeat ----

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    ENG_ASSERT(action, "Repeat takes an action");
    // With no action the count becomes 0, which keeps start, step and stop from touching the null
    // inner_.
    return autoreleased(new Repeat(action, action ? times : 0));
}
Repeat::Repeat(FiniteTimeAction* action, unsigned times)
    : ActionInterval(action ? float(double(action->getDuration()) * times) : 0),
      inner_(action),
      times_(times) {
    plainInterval_ = false;
    mayRunGameCode_ = !action || action->mayRunGameCode();
}
Repeat::~Repeat() = default;

void Repeat::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    done_ = 0;
    if (times_ > 0) inner_->startWithTarget(t);
}

void Repeat::step(float dt) {
    firstTick_ = false;
    elapsed_ += dt;
    double remaining = dt;
    // An inner action of 0.4 s repeated 3 times and stepped by 1.0 runs two whole rounds, with 0.6
    // and then 0.2 left, and stays 0.2 into the third. A zero-length one that finishes in each
    // step runs all its rounds in one call.
    while (done_ < times_) {
        inner_->step(float(remaining));
        if (stopped_) return;
        if (!inner_->isDone()) return;
        remaining = inner_->getOvershoot();
        inner_->stop();
        if (stopped_) return;
        // Counting before the restart keeps the inner action from being started once too often;
        // the break leaves the unused time for overshoot_.
        if (++done_ == times_) break;
        inner_->startWithTarget(target_);
        // With nothing left of this frame the next round starts next frame.
        if (remaining <= 0 && inner_->getDuration() > 0) return;
    }
    overshoot_ = remaining;
}

bool Repeat::isDone() const {
    return !firstTick_ && done_ >= times_;
}

void Repeat::update(float t) {
    double dt = forwardStep(t, duration_, elapsed_, firstTick_);
    if (dt >= 0) step(float(dt));
}

void Repeat::stop() {
    if (!stopped_ && done_ < times_ && !inner_->isStopped()) inner_->stop();
    ActionInterval::stop();
}

Repeat* Repeat::clone() const {
    return create(inner_->clone(), times_);
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action) {
    ENG_ASSERT(action, "RepeatForever takes an action");
    return autoreleased(new RepeatForever(action));
}
RepeatForever::RepeatForever(ActionInterval* action) : inner_(action) {
    mayRunGameCode_ = !action || action->mayRunGameCode();
}
RepeatForever::~RepeatForever() = default;

void RepeatForever::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    if (inner_) inner_->startWithTarget(t);
}

void RepeatForever::step(float dt) {
    if (!inner_) return;
    // Time left after 1000 rounds is dropped: an inner action of 0.00001 s stepped by 0.016 would
    // need 1600 rounds, so the last 0.006 s is lost.
    double remaining = dt;
    // Bounded: a very short inner action cannot spin a frame for ever.
    for (int round = 0; round < 1000; ++round) {
        inner_->step(float(remaining));
        if (stopped_ || !inner_->isDone()) return;
        remaining = inner_->getOvershoot();
        inner_->stop();
        if (stopped_) return;
        // Restarted before the check below can return, so between frames the inner action is
        // already started for the next step.
        inner_->startWithTarget(target_);
        // A zero-length loop runs once a frame.
        if (remaining <= 0 || inner_->getDuration() <= 0) return;
    }
}

void RepeatForever::stop() {
    if (!stopped_ && inner_ && !inner_->isStopped()) inner_->stop();
    Action::stop();
}

RepeatForever* RepeatForever::clone() const {
    return create(inner_ ? inner_->clone() : nullptr);
}

}  // namespace eng
