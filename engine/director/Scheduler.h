#pragma once
// Per-frame ticks and interval timers, in game time. Owned by the director.
// An interval of 1 s fires on whole seconds of game time (1, 2, 3 ... s after scheduling),
// without drift, also at 1/60 s frames. Timers of a node that is not running wait.
// Safe against change while walking (a callback may unschedule anything, itself included).
#include <cstddef>
#include <functional>
#include <string>

namespace eng {

class Node;

class Scheduler {
public:
    static constexpr unsigned kRepeatForever = ~0u;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Calls target->update(dt) every frame.
    void scheduleUpdate(Node* target, bool paused);
    void unscheduleUpdate(Node* target);
    /// `callback(elapsed)` every `interval` s (0: every frame), first after `delay` + interval,
    /// `repeat` extra times after the first (kRepeatForever). Same target and key replaces.
    void schedule(Node* target, const std::string& key, std::function<void(float)> callback,
                  float interval, unsigned repeat, float delay, bool paused);
    void unschedule(Node* target, const std::string& key);
    void unscheduleAll(Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
    bool isUpdateScheduled(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    /// One frame: interval timers first, then per-frame ticks (the director runs actions next).
    void update(float dt);
    void removeAll();
    std::size_t totalTimers() const;
    /// Calls `visit` once for every node with live timers or a per-frame tick, with how many
    /// (a tick counts one).
    void forEachTarget(const std::function<void(const Node*, std::size_t timers)>& visit) const;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace eng
