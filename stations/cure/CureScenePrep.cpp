// The cure station's first three phases: the marker draws five dots, the scissors cut four
// locks, the eraser machine shaves six tufts.
#include "app/Numbered.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "patient/Character.h"
#include "stations/cure/CureScene.h"

namespace plumbrix {

namespace {

eng::ActionInterval* bounce(eng::ActionInterval* action) {
    return eng::EaseBounceOut::create(action);
}

}  // namespace

// Scissors, then marker, then marker table, then machine: the marker is tested before its
// table, so the tap that shows it does not also tap it.
void CureScene::tapprep(eng::Vec2 p) {
    // Pressing the scissors tags them as held, and dragscissors moves them only while that tag is
    // set.
    if (scissorsenabled && hit(scissors, p)) {
        scissors->setTag(cure::kHeld);
        tooltray->setVisible(false);
        play(sounds::kToolSelect);
    }
    // The count goes up before the move, so steps run from 1: the first tap passes 1, which
    // movemarker reads as row 0 of its table.
    if (markerenabled && hit(marker, p)) {
        markercount += 1;
        movemarker(markercount);
    }
    if (hit(markertable, p)) {
        markertable->setVisible(false);
        marker->setVisible(true);
    }
    if (machineenabled && hit(erasermachine, p)) {
        machinecount += 1;
        moveerasermachine(machinecount);
    }
}

// The position is set before removehair runs because the cutting point is derived from the
// scissors' tip, not from the finger. The point handed on is not used there.
void CureScene::dragscissors(eng::Vec2 p) {
    if (!scissorsenabled || scissors->getTag() != cure::kHeld) return;
    scissors->setPosition(p);
    removehair(p);
}

// Starts one tap's move. Taps stay off until the move's last action calls enablemarkertouch, so a
// second tap cannot start a competing move. A step outside the table only plays the sound.
void CureScene::movemarker(int step) {
    play(sounds::kToolSelect);
    if (step < 1 || step > int(cure::kMarkerSteps.size())) return;
    const cure::MarkerStep& row = cure::kMarkerSteps[step - 1];
    markerenabled = false;
    marker->runAction(
        eng::Sequence::create({bounce(eng::MoveTo::create(cure::kMarkerMove, ofWindow(row.target))),
                               eng::CallFunc::create([this] { enablemarkertouch(); })}));
    // A negative dot index marks a step that moves the marker without drawing. Otherwise the dot
    // fades in alongside the move, not after it.
    if (row.dot >= 0)
        character->markerdots[row.dot]->runAction(bounce(eng::FadeIn::create(cure::kDotFade)));
}

// Runs when a marker move ends. The first arrival throws off the cap. The last switches taps off
// again, sends the marker away and brings out the scissors, which starts the next phase.
void CureScene::enablemarkertouch() {
    markerenabled = true;
    if (markercount == 1) moveandrotatecover(markercap);
    if (markercount == int(cure::kMarkerSteps.size())) {
        markerenabled = false;
        marker->runAction(eng::MoveTo::create(cure::kLeave, leftof(*marker, 1)));
        scissors->setVisible(true);
    }
}

// The tip is a child position of the scissors, so it goes to world space first and then into each
// lock's parent space, where the lock can be tested.
void CureScene::removehair(eng::Vec2) {
    const eng::Vec2 tip = scissors->convertToWorldSpace(scissorstip->getPosition());
    for (eng::Sprite* lock : character->scissorhair) {
        const eng::Vec2 at = lock->getParent()->convertToNodeSpace(tip);
        if (!hit(lock, at)) continue;
        lock->setVisible(false);
        scissors->runAction(eng::Repeat::create(
            Animation(cure::kSnipFrames, cure::kSnipFrameCount, true), cure::kSnips));
        createandmovehairdown(lock->getTag(), lock->getPosition());
        // With this off, dragscissors ignores the finger until the falling lock's sequence ends in
        // scisorgoingoutofscreen.
        scissorsenabled = false;  // still held: it follows the finger again once the lock fell
        character->besad();
    }
}

// Shows the cut in two stages: one sprite rests where the lock was for kLockHold, then vanishes
// just as a second one appears and drops. The end of the second sequence is what counts the lock
// and frees the scissors, so removing that callback would stall the station here.
void CureScene::createandmovehairdown(int tag, eng::Vec2 point) {
    eng::Sprite* cut = eng::Sprite::create(numbered(cure::kCutLock[patient() - 1], tag));
    cut->setPosition(point);
    addChild(cut, 0);
    cut->runAction(
        eng::Sequence::create({eng::DelayTime::create(cure::kLockHold), eng::FadeOut::create(0)}));

    eng::Sprite* falling = eng::Sprite::create(cure::kFallingLock);
    falling->setPosition(point);
    addChild(falling, 0);
    // Starts transparent so that it does not show over the resting lock during the hold.
    falling->setOpacity(0);
    falling->runAction(eng::Sequence::create(
        {eng::DelayTime::create(cure::kLockHold), eng::FadeIn::create(0),
         eng::MoveBy::create(cure::kLockFall, {0, -cure::kLockDrop * winsize.height}),
         eng::FadeOut::create(0), eng::CallFunc::create([this] { scisorgoingoutofscreen(); })}));
}

// Counts a lock once it has fallen. Until haircount reaches kLocks the scissors simply become
// usable again; at kLocks they spin away, are switched off for good and hand over to the eraser
// machine.
void CureScene::scisorgoingoutofscreen() {
    scissorsenabled = true;
    haircount += 1;
    if (haircount != cure::kLocks) return;
    scissors->runAction(eng::MoveTo::create(cure::kLeave, leftof(*scissors, 1)));
    scissors->runAction(eng::Repeat::create(
        eng::RotateBy::create(cure::kScissorsSpin.seconds, cure::kScissorsSpin.degrees),
        cure::kScissorsSpin.times));
    scissorsenabled = false;
    erasermachine->setVisible(true);
}

// Works like movemarker: a step counted from 1, taps off during the move, and a callback that
// turns them on again. The tuft starts fading as the machine sets off, so the two run side by
// side.
void CureScene::moveerasermachine(int step) {
    play(sounds::kToolSelect);
    if (step < 1 || step > int(cure::kMachineSteps.size())) return;
    const cure::MachineStep& row = cure::kMachineSteps[step - 1];
    machineenabled = false;
    std::vector<eng::FiniteTimeAction*> moves{
        bounce(eng::MoveTo::create(cure::kMachineMove, ofWindow(row.target)))};
    // The optional jump takes no time and comes before the callback, so the next tap finds the
    // machine already at its snapped place.
    if (row.snaps) moves.push_back(eng::MoveTo::create(0, ofWindow(row.snap)));
    moves.push_back(eng::CallFunc::create([this] { enableerasermachinetouch(); }));
    erasermachine->runAction(eng::Sequence::create(moves));
    if (row.tuft < 0) return;
    character->eraserhair[row.tuft]->runAction(bounce(eng::FadeOut::create(cure::kTuftFade)));
    character->openmouthandeyes();
}

// After the last step the machine is switched off again and leaves, and the tools button appears,
// opening the way to the treatment tools.
void CureScene::enableerasermachinetouch() {
    machineenabled = true;
    if (machinecount != int(cure::kMachineSteps.size())) return;
    machineenabled = false;
    erasermachine->runAction(eng::MoveTo::create(cure::kLeave, leftof(*erasermachine, 1)));
    toolsbutton->setVisible(true);
}

}  // namespace plumbrix
