#pragma once
// Runs every action of every node once per frame (the director owns one).
// Safe against change while walking: an action's step may stop actions, remove nodes or add
// actions; removed actions stop at once and are dropped after the walk, added ones start
// next frame. The target of the action being stepped is kept alive for the step.
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    /// `paused`: the node is not running yet; its actions wait until resumeTarget.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    /// Forgets the target's actions without stopping them: the node is being destroyed.
    void dropTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t numberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    /// Steps every unpaused action by dt; done actions are stopped and dropped.
    void update(float dt);
    void removeAll();
    std::size_t totalActions() const;
    /// Calls `visit` once for every node that has actions, with their number (soak checks:
    /// no node outside the running scene may keep work).
    void forEachTarget(const std::function<void(const Node*, std::size_t actions)>& visit) const;

private:
    struct TargetState;
    struct Impl;
    Impl* impl_;
};

}  // namespace eng
