#include "engine/actions/ActionManager.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace eng {
namespace {

struct Slot {
    RefPtr<Action> action;
    bool started = false;  ///< startWithTarget runs at the first step, when the node runs
    bool dead = false;
};

}  // namespace

struct ActionManager::Entry {
    Node* target = nullptr;
    bool paused = false;
    bool dead = false;  ///< the target is being destroyed
    std::size_t live = 0;
    std::vector<Slot> slots;
};

struct ActionManager::Impl {
    std::vector<Entry> entries;  // stepping order: targets in the order they got actions
    std::unordered_map<const Node*, std::size_t> index;
    std::vector<RefPtr<Action>> graveyard;  // released only after the lists are consistent
    bool walking = false;
    bool garbage = false;

    Entry* find(const Node* target) {
        auto it = index.find(target);
        return it == index.end() ? nullptr : &entries[it->second];
    }

    void kill(Entry& e, Slot& s, bool stop) {
        if (s.dead) return;
        s.dead = true;
        --e.live;
        garbage = true;
        Action* action = s.action.get();
        action->managed_ = false;
        if (stop && s.started && !action->isStopped()) action->stop();
    }

    // Never changes a list while the frame walks it (removals are marked and dropped here).
    void compactUnlessWalking() {
        if (walking || !garbage) return;
        garbage = false;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Entry& e = entries[i];
            std::size_t keptSlots = 0;
            for (Slot& s : e.slots) {
                if (s.dead)
                    graveyard.push_back(std::move(s.action));
                else
                    e.slots[keptSlots++] = std::move(s);
            }
            e.slots.erase(e.slots.begin() + std::ptrdiff_t(keptSlots), e.slots.end());
            if (e.dead) continue;  // its index entry went with dropTarget
            if (e.slots.empty()) {
                index.erase(e.target);
                continue;
            }
            if (kept != i) entries[kept] = std::move(e);
            index[entries[kept].target] = kept;
            ++kept;
        }
        entries.erase(entries.begin() + std::ptrdiff_t(kept), entries.end());
        // Dropping an action may drop what its call-back captured (nodes that then die and
        // come back here): do it with the lists already consistent.
        std::vector<RefPtr<Action>> dying;
        dying.swap(graveyard);
        dying.clear();
        if (graveyard.empty()) graveyard.swap(dying);
    }
};

ActionManager::ActionManager() : impl_(new Impl) {}
ActionManager::~ActionManager() {
    delete impl_;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    if (action->managed_) {
        logError("an action can run on one node at a time: build another or clone() it");
        return;
    }
    Entry* e = impl_->find(target);
    if (!e) {
        impl_->index[target] = impl_->entries.size();
        e = &impl_->entries.emplace_back();
        e->target = target;
    }
    e->paused = paused;
    action->managed_ = true;
    action->target_ = target;
    e->slots.push_back({RefPtr<Action>(action)});
    ++e->live;
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->managed_) return;
    Entry* e = impl_->find(action->getTarget());
    if (!e) return;
    for (Slot& s : e->slots) {
        if (s.action.get() == action && !s.dead) {
            impl_->kill(*e, s, true);
            break;
        }
    }
    impl_->compactUnlessWalking();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = impl_->find(target);
    if (!e) return;
    for (std::size_t i = 0; i < e->slots.size(); ++i) impl_->kill(*e, e->slots[i], true);
    impl_->compactUnlessWalking();
}

void ActionManager::dropTarget(Node* target) {
    Entry* e = impl_->find(target);
    if (!e) return;
    for (Slot& s : e->slots) impl_->kill(*e, s, false);
    e->dead = true;
    impl_->garbage = true;
    // A new node may be born at this address before the walk ends: forget it now.
    impl_->index.erase(target);
    impl_->compactUnlessWalking();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = impl_->find(target);
    if (!e) return;
    for (Slot& s : e->slots) {
        if (!s.dead && s.action->getTag() == tag) {
            impl_->kill(*e, s, true);
            break;
        }
    }
    impl_->compactUnlessWalking();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* e = impl_->find(target);
    if (!e) return nullptr;
    for (const Slot& s : e->slots)
        if (!s.dead && s.action->getTag() == tag) return s.action.get();
    return nullptr;
}

std::size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    const Entry* e = impl_->find(target);
    return e ? e->live : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = impl_->find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = impl_->find(target)) e->paused = false;
}

void ActionManager::update(float dt) {
    Impl& m = *impl_;
    m.walking = true;
    // Targets and actions added during the walk wait for the next frame.
    const std::size_t targets = m.entries.size();
    for (std::size_t i = 0; i < targets; ++i) {
        if (m.entries[i].dead || m.entries[i].paused || m.entries[i].live == 0) continue;
        // Keeps the node alive while its own call-back removes it from the scene.
        RefPtr<Node> hold(m.entries[i].target);
        const std::size_t count = m.entries[i].slots.size();
        for (std::size_t j = 0; j < count; ++j) {
            Entry& e = m.entries[i];  // again each time: a call-back may add targets
            if (e.dead || e.paused) break;
            Slot& s = e.slots[j];
            if (s.dead) continue;
            Action* action = s.action.get();  // held by the slot until the walk is over
            if (!s.started) {
                s.started = true;
                action->startWithTarget(e.target);
            }
            action->step(dt);
            Entry& after = m.entries[i];
            if (!after.slots[j].dead && action->isDone()) m.kill(after, after.slots[j], true);
        }
    }
    m.walking = false;
    m.compactUnlessWalking();
}

void ActionManager::removeAll() {
    for (Entry& e : impl_->entries)
        for (Slot& s : e.slots) impl_->kill(e, s, true);
    impl_->compactUnlessWalking();
}

std::size_t ActionManager::totalActions() const {
    std::size_t total = 0;
    for (const Entry& e : impl_->entries) total += e.live;
    return total;
}

}  // namespace eng
