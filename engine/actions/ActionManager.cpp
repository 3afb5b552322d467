#include "engine/actions/ActionManager.h"

#include <algorithm>
#include <memory>

#include "engine/actions/Action.h"
#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace eng {

/// What the manager knows of one node with actions.
struct ActionManager::TargetState {
    Node* target = nullptr;
    bool paused = false;
    std::vector<Action*> actions;  ///< registered, in the order they were run
};

// Removing an action empties its slot at once; its reference is dropped when the lists are
// consistent again (after the walk), and empty slots are squeezed out once they add up.
struct ActionManager::Impl {
    std::vector<Action*> slots;  ///< stepping order; each non-null slot holds one reference
    std::size_t emptySlots = 0;
    std::size_t live = 0;
    std::unordered_map<const Node*, std::unique_ptr<TargetState>> targets;
    std::vector<std::unique_ptr<TargetState>> retired;  // freed in settle()
    std::vector<Action*> releasing;                     // released in settle()
    bool walking = false;

    TargetState* find(const Node* target) const {
        auto it = targets.find(target);
        return it == targets.end() ? nullptr : it->second.get();
    }

    // Does not free anything: callers walking a target's list stay valid until settle().
    void kill(Action* action, bool stop) {
        if (!action->managed_) return;
        action->managed_ = false;
        slots[action->slot_] = nullptr;
        ++emptySlots;
        --live;
        auto* state = static_cast<TargetState*>(action->managerState_);
        state->actions.erase(std::find(state->actions.begin(), state->actions.end(), action));
        if (state->actions.empty()) retire(state->target);
        releasing.push_back(action);
        if (stop && action->started_ && !action->isStopped()) action->stop();
    }

    void retire(const Node* target) {
        auto it = targets.find(target);
        if (it == targets.end()) return;
        retired.push_back(std::move(it->second));
        targets.erase(it);
    }

    void squeeze() {
        std::size_t kept = 0;
        for (Action* a : slots) {
            if (!a) continue;
            a->slot_ = unsigned(kept);
            slots[kept++] = a;
        }
        slots.resize(kept);
        emptySlots = 0;
    }

    void settle() {
        if (walking) return;
        if (emptySlots > 64 && emptySlots * 4 > slots.size()) squeeze();
        // Releasing may drop what a call-back captured (nodes that die and come back here).
        while (!releasing.empty()) {
            std::vector<Action*> batch;
            batch.swap(releasing);
            for (Action* a : batch) a->release();
        }
        retired.clear();
    }
};

ActionManager::ActionManager() : impl_(new Impl) {}

ActionManager::~ActionManager() {
    removeAll();
    delete impl_;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    ENG_ASSERT(action && target, "addAction takes an action and its node");
    ENG_ASSERT(!action || !action->managed_, "an action runs on one node at a time");
    if (!action || !target) return;
    if (action->managed_) {
        logError("an action can run on one node at a time: build another or clone() it");
        return;
    }
    auto& state = impl_->targets[target];
    if (!state) {
        state = std::make_unique<TargetState>();
        state->target = target;
    }
    state->paused = paused;
    for (Action* a : state->actions) a->paused_ = paused;
    state->actions.push_back(action);
    action->retain();
    action->managed_ = true;
    action->started_ = false;
    action->paused_ = paused;
    action->managerState_ = state.get();
    action->target_ = target;
    action->slot_ = unsigned(impl_->slots.size());
    impl_->slots.push_back(action);
    ++impl_->live;
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->managed_) return;
    impl_->kill(action, true);
    impl_->settle();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    TargetState* state = impl_->find(target);
    if (!state) return;
    // kill() takes each from the list; the state itself stays valid until settle().
    while (!state->actions.empty()) impl_->kill(state->actions.back(), true);
    impl_->settle();
}

void ActionManager::dropTarget(Node* target) {
    TargetState* state = impl_->find(target);
    if (!state) return;
    while (!state->actions.empty()) impl_->kill(state->actions.back(), false);
    impl_->settle();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Action* a = getActionByTag(tag, target)) removeAction(a);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (TargetState* state = impl_->find(target))
        for (Action* a : state->actions)
            if (a->getTag() == tag) return a;
    return nullptr;
}

std::size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    const TargetState* state = impl_->find(target);
    return state ? state->actions.size() : 0;
}

// The flag is kept on each action too, so a step needs nothing but the action and its node.
void ActionManager::pauseTarget(Node* target) {
    if (TargetState* state = impl_->find(target)) {
        state->paused = true;
        for (Action* a : state->actions) a->paused_ = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (TargetState* state = impl_->find(target)) {
        state->paused = false;
        for (Action* a : state->actions) a->paused_ = false;
    }
}

void ActionManager::update(float dt) {
    Impl& m = *impl_;
    m.walking = true;
    // Actions added during the walk wait for the next frame.
    const std::size_t count = m.slots.size();
    Action** slots = m.slots.data();  // again after each step: a call-back may add actions
    for (std::size_t i = 0; i < count; ++i) {
        // Actions and nodes are scattered on the heap: ask for the next ones' memory early.
        if (i + 12 < count) {
            __builtin_prefetch(slots[i + 12]);
            __builtin_prefetch(reinterpret_cast<const char*>(slots[i + 12]) + 64);
        }
        if (i + 6 < count && slots[i + 6]) __builtin_prefetch(slots[i + 6]->target_);
        Action* action = slots[i];  // its slot's reference keeps it until the walk is over
        if (!action || action->paused_) continue;
        if (!action->started_) [[unlikely]] {
            action->started_ = true;
            action->startWithTarget(action->target_);
        }
        if (action->plainInterval_ && !action->mayRunGameCode_) {
            // Only sets properties of its node: nothing can change under the walk.
            if (static_cast<ActionInterval*>(action)->advance(dt)) m.kill(action, true);
            continue;
        }
        // A call-back may remove its own node from the scene: keep the node for the step.
        RefPtr<Node> hold(action->target_);
        bool done = false;
        const bool plain = action->plainInterval_;
        if (plain)
            done = static_cast<ActionInterval*>(action)->advance(dt);
        else
            action->step(dt);
        slots = m.slots.data();
        // Still this registration (not stopped, nor stopped and run again, by a call-back)?
        if (slots[i] == action && (plain ? done : action->isDone())) m.kill(action, true);
    }
    m.walking = false;
    m.settle();
}

void ActionManager::removeAll() {
    for (Action* a : impl_->slots)
        if (a) impl_->kill(a, true);
    impl_->settle();
    impl_->squeeze();
}

std::size_t ActionManager::totalActions() const {
    return impl_->live;
}

void ActionManager::forEachTarget(
    const std::function<void(const Node*, std::size_t actions)>& visit) const {
    for (const auto& [target, state] : impl_->targets)
        if (!state->actions.empty()) visit(target, state->actions.size());
}

}  // namespace eng
