// Steering the capsule maze: grabbing a capsule, the bar rules that keep it in the tubes, and
// the pipe rides.
#include "minigames/CapsuleGame.h"

#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"

namespace plumbrix {

using namespace capsule;

namespace {

eng::ActionInterval* ridesteps(const Ride& ride) {
    std::vector<eng::FiniteTimeAction*> steps;
    for (std::size_t i = 0; i < ride.count; ++i) {
        const RideStep& s = ride.steps[i];
        if (s.turn) {
            steps.push_back(eng::RotateTo::create(0, s.angle));
        } else {
            steps.push_back(eng::MoveTo::create(s.seconds, s.to));
        }
    }
    return eng::Sequence::create(steps);
}

}  // namespace

bool CapsuleGame::grabbable(std::size_t slot) const {
    const eng::Sprite* capsule = capsules[slot];
    if (!capsule) return false;
    // Capsule 1 waits hidden until go; the next ones wait transparent until their turn.
    const bool shown = slot == 0 ? capsule->isVisible() : capsule->getOpacity() == 255;
    return shown && capsule->getTag() != kLocked;
}

void CapsuleGame::touchBegan(eng::Vec2 p) {
    if (play) {
        for (std::size_t slot = 0; slot < capsules.size(); ++slot) {
            if (!grabbable(slot) || !capsules[slot]->getBoundingBox().containsPoint(p)) continue;
            plumbrix::play(kClick);
            capsules[slot]->setTag(kSteerable);
            drag = true;
        }
    }
    tapbuttons(p);
}

void CapsuleGame::touchMoved(eng::Vec2 p) {
    if (!play) return;
    // Every capsule present is steered, a waiting one too once a ride made it steerable; a
    // ride clears the drag flag, which ends this move for the later capsules.
    for (eng::Sprite* capsule : capsules) {
        if (capsule && drag) steer(capsule, p);
    }
}

void CapsuleGame::touchEnded(eng::Vec2) {
    drag = false;
}

void CapsuleGame::steer(eng::Sprite* capsule, eng::Vec2 p) {
    // The rules do not exclude each other: each one that passes moves the capsule again, so
    // the last passing rule with a heading decides the rotation.
    for (const BarRule& rule : kBarRules) {
        const eng::Rect bar = bars[std::size_t(rule.bar - 1)]->getBoundingBox();
        if (capsule->getTag() != kSteerable || !capsule->getBoundingBox().intersectsRect(bar) ||
            !bar.containsPoint(p))
            continue;
        capsule->setPosition(p);
        if (rule.heading) capsule->setRotation(*rule.heading);
        for (Entry e : rule.entries) {
            if (e == Entry::None) continue;
            const PipeEntry& pipe = entry(e);
            const eng::Rect mouth = mouths[std::size_t(pipe.mouth - 1)]->getBoundingBox();
            if (!pipes[std::size_t(pipe.pipe - 1)] ||
                !capsule->getBoundingBox().intersectsRect(mouth))
                continue;
            startride(capsule, pipe);
            // One ride per move. The tag stops the later rules, but not the rule's other
            // entry: a capsule set at this mouth that also touched the other one would
            // start that ride too, two rides moving one capsule at once.
            return;
        }
    }
}

void CapsuleGame::startride(eng::Sprite* capsule, const PipeEntry& pipe) {
    eng::log("capsule maze: pipe %d from mouth M%d", pipe.pipe, pipe.mouth);
    capsule->setPosition(pipe.setAt);
    if (pipe.rotation) capsule->setRotation(*pipe.rotation);
    pipes[std::size_t(pipe.pipe - 1)] = false;
    capsule->setTag(kLocked);
    drag = false;
    std::vector<eng::FiniteTimeAction*> steps{
        ridesteps(pipe.ride), eng::CallFunc::create([this] { setCapsuleTagForTouchEnable(); })};
    if (pipe.levelAfter)
        steps.push_back(eng::CallFunc::create([this] { capsuleRotationForRect1(); }));
    capsule->runAction(eng::Sequence::create(steps));
}

void CapsuleGame::setCapsuleTagForTouchEnable() {
    for (eng::Sprite* capsule : capsules) {
        if (capsule) capsule->setTag(kSteerable);
    }
}

void CapsuleGame::capsuleRotationForRect1() {
    for (eng::Sprite* capsule : capsules) {
        if (capsule) capsule->setRotation(0);
    }
}

}  // namespace plumbrix
