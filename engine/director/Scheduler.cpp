/*
 * Keeps two lists, keyed timers with call-backs and plain per-node ticks, and walks both once a
 * frame in update, timers first. Each entry collects game time or gets its call only while it is
 * neither dead nor paused. Call-backs may change the lists in mid-walk, so removal only marks an
 * entry dead, and compactUnlessWalking erases marked entries once no walk is on. Targets are raw
 * pointers held only for the length of a call, so a node has to be unscheduled before it is
 * destroyed.
 */
#include "engine/director/Scheduler.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Node.h"

namespace eng {
namespace {

// Frame times are rounded floats; a timer due within this fires on that frame.
constexpr double kTimeEpsilon = 1e-5;

struct Timer {
    Node* target = nullptr;
    std::string key;
    std::function<void(float)> callback;
    double interval = 0, delay = 0;
    unsigned repeat = 0, fired = 0;
    double elapsed = 0;   // game time since scheduling, while not paused
    double lastFire = 0;  // in the same clock
    bool paused = false, dead = false;

    // With delay 0.5 and interval 2 the first firing is due at 2.5, the next at 4.5.
    double nextFire() const { return delay + interval * (fired + 1); }
};

struct Tick {
    Node* target = nullptr;
    bool paused = false, dead = false;
};

}  // namespace

struct Scheduler::Impl {
    // Timers live behind pointers so a call-back that schedules more cannot move the one
    // running; removals are marked and dropped after the walk.
    std::vector<std::unique_ptr<Timer>> timers;
    std::vector<Tick> ticks;
    bool walking = false, garbage = false;

    Timer* findTimer(const Node* target, const std::string& key) {
        for (auto& t : timers)
            if (!t->dead && t->target == target && t->key == key) return t.get();
        return nullptr;
    }
    Tick* findTick(const Node* target) {
        for (Tick& t : ticks)
            if (!t.dead && t.target == target) return &t;
        return nullptr;
    }
    void kill(Timer& t) {
        t.dead = true;
        garbage = true;
    }

    void compactUnlessWalking() {
        if (walking || !garbage) return;
        // Cleared before anything is destroyed, so that removals made by the destructors below can
        // ask for a pass of their own.
        garbage = false;
        std::vector<std::unique_ptr<Timer>> dying;
        // Moving the dead timers out leaves null entries, which the next step erases; both lists
        // are whole again before any call-back is destroyed.
        for (auto& t : timers)
            if (t->dead) dying.push_back(std::move(t));
        std::erase_if(timers, [](const std::unique_ptr<Timer>& t) { return !t; });
        std::erase_if(ticks, [](const Tick& t) { return t.dead; });
        dying.clear();  // call-backs' captures may hold nodes that die here and come back
    }

    void fire(Timer& t) {
        // An interval timer reports its due time, not the frame's, so a late frame still passes
        // exactly one interval. The first call also counts the delay, since lastFire starts at 0.
        double at = t.interval <= 0 ? t.elapsed : t.nextFire();
        float since = float(at - t.lastFire);
        t.lastFire = at;
        ++t.fired;
        // A repeat of 2 gives three calls: the third makes fired 3. Marking it dead before the
        // call lets the last call-back schedule the same key anew without that new timer being
        // hit.
        if (t.repeat != kRepeatForever && t.fired > t.repeat) kill(t);
        t.callback(since);
    }

    void run(Timer& t, float dt) {
        RefPtr<Node> hold(t.target);
        t.elapsed += dt;
        if (t.interval <= 0) {
            if (t.elapsed >= t.delay - kTimeEpsilon) fire(t);
            // A long frame catches up: at interval 1, a first dt of 2.5 fires twice, for 1 and 2.
            // Dead and paused are tested again each round because the call-back may have set them.
            return;
        }
        // Due times are delay + k * interval: whole seconds stay whole seconds, no drift.
        while (!t.dead && !t.paused && t.elapsed >= t.nextFire() - kTimeEpsilon) fire(t);
    }
};

Scheduler::Scheduler() : impl_(new Impl) {}
Scheduler::~Scheduler() {
    delete impl_;
}

void Scheduler::scheduleUpdate(Node* target, bool paused) {
    // A repeated request is dropped whole, its paused flag included.
    if (!target || impl_->findTick(target)) return;
    impl_->ticks.push_back({target, paused, false});
}

void Scheduler::unscheduleUpdate(Node* target) {
    if (Tick* t = impl_->findTick(target)) {
        t->dead = true;
        impl_->garbage = true;
    }
    impl_->compactUnlessWalking();
}

void Scheduler::schedule(Node* target, const std::string& key, std::function<void(float)> callback,
                         float interval, unsigned repeat, float delay, bool paused) {
    // An empty call-back leaves a timer already under this key running.
    if (!callback) return;
    if (Timer* old = impl_->findTimer(target, key)) impl_->kill(*old);
    auto t = std::make_unique<Timer>();
    t->target = target;
    t->key = key;
    t->callback = std::move(callback);
    // A negative interval becomes 0, which means every frame.
    t->interval = std::max(interval, 0.f);
    t->delay = std::max(delay, 0.f);
    t->repeat = repeat;
    t->paused = paused;
    impl_->timers.push_back(std::move(t));
    impl_->compactUnlessWalking();
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    if (Timer* t = impl_->findTimer(target, key)) impl_->kill(*t);
    impl_->compactUnlessWalking();
}

void Scheduler::unscheduleAll(Node* target) {
    for (auto& t : impl_->timers)
        if (t->target == target && !t->dead) impl_->kill(*t);
    for (Tick& t : impl_->ticks) {
        if (t.target == target && !t.dead) {
            t.dead = true;
            impl_->garbage = true;
        }
    }
    impl_->compactUnlessWalking();
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    return impl_->findTimer(target, key) != nullptr;
}

bool Scheduler::isUpdateScheduled(const Node* target) const {
    return impl_->findTick(target) != nullptr;
}

// Takes effect within a walk too: entries not yet reached are skipped. Anything scheduled later
// follows its own paused argument.
void Scheduler::pauseTarget(Node* target) {
    for (auto& t : impl_->timers)
        if (t->target == target) t->paused = true;
    for (Tick& t : impl_->ticks)
        if (t.target == target) t.paused = true;
}

void Scheduler::resumeTarget(Node* target) {
    for (auto& t : impl_->timers)
        if (t->target == target) t->paused = false;
    for (Tick& t : impl_->ticks)
        if (t.target == target) t.paused = false;
}

void Scheduler::update(float dt) {
    Impl& m = *impl_;
    m.walking = true;
    // What is scheduled during the walk starts next frame.
    const std::size_t timers = m.timers.size();
    for (std::size_t i = 0; i < timers; ++i) {
        Timer& t = *m.timers[i];
        if (!t.dead && !t.paused) m.run(t, dt);
    }
    // Counted after the timers have run, so a tick added by a timer's call-back already runs in
    // this frame, while one added by another tick waits.
    const std::size_t ticks = m.ticks.size();
    for (std::size_t i = 0; i < ticks; ++i) {
        // Indexed afresh each time, as an update that adds a tick may reallocate the vector and
        // leave a reference dangling.
        if (m.ticks[i].dead || m.ticks[i].paused) continue;
        RefPtr<Node> hold(m.ticks[i].target);
        hold->update(dt);
    }
    m.walking = false;
    m.compactUnlessWalking();
}

void Scheduler::removeAll() {
    for (auto& t : impl_->timers) impl_->kill(*t);
    for (Tick& t : impl_->ticks) t.dead = true;
    impl_->garbage = true;
    impl_->compactUnlessWalking();
}

void Scheduler::forEachTarget(
    const std::function<void(const Node*, std::size_t timers)>& visit) const {
    // Counting first means visit runs on a snapshot, with no walk over the lists in progress.
    std::map<const Node*, std::size_t> counts;
    for (const auto& t : impl_->timers)
        if (!t->dead) ++counts[t->target];
    for (const Tick& t : impl_->ticks)
        if (!t.dead) ++counts[t.target];
    for (const auto& [target, n] : counts) visit(target, n);
}

std::size_t Scheduler::totalTimers() const {
    std::size_t total = 0;
    for (const auto& t : impl_->timers) total += !t->dead;
    for (const Tick& t : impl_->ticks) total += !t.dead;
    return total;
}

}  // namespace eng
