// The cure station's six treatment tools: what each checks while it is dragged and what a
// treated blemish does. Check points are taken into the figure's own space, so they keep
// hitting while the figure is zoomed in.
#include <algorithm>

#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "patient/Character.h"
#include "stations/cure/CureScene.h"

namespace plumbrix {

using cure::Tool;

namespace {

// A bounding box is expressed in the parent's space, so the scene point is converted to that space
// first. Visibility is not considered; callers that care must test it themselves.
bool contains(const eng::Node& blemish, eng::Vec2 scenePoint) {
    return blemish.getBoundingBox().containsPoint(
        blemish.getParent()->convertToNodeSpace(scenePoint));
}

eng::Vec2 centreof(const eng::Node& node) {
    const eng::Size box = node.getContentSize();
    return {box.width / 2, box.height / 2};
}

}  // namespace

// ---- cutter: the small wounds ----

void CureScene::removewounds() {
    // The cutting point lies above the cutter's position by a fraction of its height, so a wound
    // is hit by the blade end and not by the point being dragged.
    const float reach = cure::kCutterReach * cutter->getContentSize().height;
    const eng::Vec2 top = convertToWorldSpace(cutter->getPosition() + eng::Vec2(0, reach));
    for (eng::Sprite* wound : character->wounds) {
        // Hiding a wound is what marks it as treated. Without the visibility test, one wound could
        // be counted on each further drag over it.
        if (!wound->isVisible() || !contains(*wound, top)) continue;
        wound->setVisible(false);
        createwoundparticle(wound->getPosition());
        character->openmouthandeyes();
    }
}

// Besides the falling, spinning particle, this keeps the wound count, so it must run exactly once
// per wound. The wound that brings the count to kWounds retires the cutter.
void CureScene::createwoundparticle(eng::Vec2 point) {
    const cure::WoundParticle& p = cure::kWoundParticle;
    eng::Sprite* particle = eng::Sprite::create(cure::kWoundParticleImage);
    particle->setPosition(point);
    character->addChild(particle, 0);
    particle->runAction(eng::Sequence::create(
        {eng::MoveBy::create(p.fall, {0, -p.drop * winsize.height}), eng::FadeOut::create(0)}));
    particle->runAction(
        eng::Repeat::create(eng::RotateBy::create(p.spin.seconds, p.spin.degrees), p.spin.times));
    woundcount += 1;
    if (woundcount != cure::kWounds) return;
    toolused += 1;
    leaveforgood(Tool::Cutter);
}

// ---- pus picker: one drop at a time, onto the pus tray ----

void CureScene::removepuss() {
    // The visible sprite on the picker doubles as the record that it is loaded; droptest reads the
    // same flag.
    const eng::Vec2 tip = puspicker->convertToWorldSpace(pickedpus->getPosition());
    for (eng::Sprite* drop : character->pus) {
        if (!contains(*drop, tip) || !drop->isVisible()) continue;
        if (pickedpus->isVisible()) continue;  // the picker holds one drop at a time
        drop->setVisible(false);
        pickedpus->setVisible(true);
        // Stops a slide-out that may still be running from the previous drop; otherwise two moves
        // would pull the tray in different directions.
        pustray->stopAllActions();
        const eng::Vec2 in{pustray->getContentSize().width / 2, cure::kPusTrayY * winsize.height};
        pustray->runAction(
            eng::EaseBounceOut::create(eng::MoveTo::create(cure::kPusTraySlide, in)));
        pustray->removeAllChildren();  // the drop left there last time
        play(sounds::kTweezersPick);
    }
}

// Delivers a drop only when the picker is loaded and its tip is over the tray, so an empty picker
// changes nothing.
void CureScene::droptest() {
    const eng::Vec2 tip = puspicker->convertToWorldSpace(pickedpus->getPosition());
    if (contains(*pustray, tip) && pickedpus->isVisible()) createtraypuss(tip);
}

// Empties the picker and counts the delivery. The drop is placed at the tray's centre whatever
// point is passed in, and as the tray's child it slides out with it.
void CureScene::createtraypuss(eng::Vec2) {
    eng::Sprite* drop = eng::Sprite::create(cure::kTrayPusImage);
    drop->setPosition(centreof(*pustray));
    pustray->addChild(drop, 2);
    play(sounds::kTweezersPick);
    pickedpus->setVisible(false);
    pustray->stopAllActions();
    // The tray leaves to minus half its width. One 200 wide rests at x 100 when in and moves to x
    // -100.
    const eng::Vec2 out{-pustray->getContentSize().width / 2, cure::kPusTrayY * winsize.height};
    pustray->runAction(eng::MoveTo::create(cure::kPusTraySlide, out));
    puscount += 1;
    if (puscount != cure::kPusDrops) return;
    toolused += 1;
    leaveforgood(Tool::Picker);
}

// ---- tuzer: the big wound, half faded ----

void CureScene::removewound() {
    const float reach = cure::kTuzerReach * tuzer->getContentSize().height;
    const eng::Vec2 tip = convertToWorldSpace(tuzer->getPosition() + eng::Vec2(0, reach));
    eng::Sprite* wound = character->bigwound;
    // Below the floor the wound no longer reacts, which ends the fading and keeps the subtraction
    // from going on.
    if (!contains(*wound, tip) || wound->getOpacity() < cure::kBigWoundFloor) return;
    wound->setOpacity(uint8_t(wound->getOpacity() - cure::kTuzerStep));
    tuzeroverlay->setOpacity(uint8_t(tuzeroverlay->getOpacity() + cure::kTuzerStep));
    // This is an exact match, so steps of kTuzerStep from the wound's starting opacity must land
    // on kBigWoundDone. Change the three values together, or the tuzer will not retire here.
    if (wound->getOpacity() == cure::kBigWoundDone) leaveforgood(Tool::Tuzer);
}

// ---- blister syringe: blisters tagged 1 and 3 ----

void CureScene::removerobra() {
    const eng::Vec2 tip = syringe->convertToWorldSpace(syringetip->getPosition());
    for (eng::Sprite* blister : character->blisters) {
        if (blister->getTag() != 1 && blister->getTag() != 3) continue;
        // A treated blister shrinks from below 1, so it is never treated twice.
        if (!contains(*blister, tip) || blister->getScale() != 1.0f) continue;
        blister->setScale(cure::kSyringeScale);
        blister->runAction(eng::ScaleTo::create(cure::kSyringe.shrink, 0));
        // The overlay fades in while the syringe fades out, so it appears to fill. When that ends,
        // rotateinjecion takes the syringe away and brings it back.
        syringeoverlay->runAction(eng::FadeIn::create(cure::kSyringe.fill));
        syringe->runAction(
            eng::Sequence::create({eng::FadeOut::create(cure::kSyringe.fill),
                                   eng::CallFunc::create([this] { rotateinjecion(); })}));
        createrobra(blister->getPosition());
        character->openmouthandeyes();
    }
}

void CureScene::createrobra(eng::Vec2 point) {
    eng::Sprite* burst = eng::Sprite::create(cure::kBlisterBurstImage);
    burst->setPosition(point);
    character->addChild(burst, 0);
    burst->runAction(eng::FadeOut::create(cure::kBurstFade));
    // Locks the syringe for the whole fill and return; enableinjectiondrag unlocks it at the end.
    syringeenabled = false;
    play(cure::kBumpBlast);
}

// Throws the used syringe off, then resets it. After the delay, the turn to zero, the move home
// and the fade-in all take no time, so it reappears upright at home instead of being seen
// travelling back. The fade-in is last because the syringe is still transparent from removerobra.
void CureScene::rotateinjecion() {
    moveandrotatecover(syringe);
    syringe->runAction(eng::Sequence::create(
        {eng::DelayTime::create(cure::kSyringe.back), eng::RotateTo::create(0, 0),
         eng::MoveTo::create(0, ofWindow(cure::kSyringeHome)), eng::FadeIn::create(0),
         eng::CallFunc::create([this] { enableinjectiondrag(); })}));
    syringeoverlay->runAction(eng::Sequence::create(
        {eng::DelayTime::create(cure::kSyringe.overlayOff), eng::FadeOut::create(0)}));
}

// A blister is counted only when the syringe is back home. Clearing toolinhand means it must be
// picked up again for the next one. At kTreatedPerTool it is disabled again and leaves with its
// bubble.
void CureScene::enableinjectiondrag() {
    syringeenabled = true;
    toolinhand = 0;
    blistercount += 1;
    if (blistercount != cure::kTreatedPerTool) return;
    syringeenabled = false;
    toolused += 1;
    syringe->runAction(eng::MoveTo::create(cure::kLeave, leftof(*syringe, cure::kGoneWidths)));
    toolinhand = 0;
    thinkingfadeout(syringebubble);
}

// ---- injection: bumps tagged 2 and 4 ----

void CureScene::removebumps() {
    const eng::Vec2 tip = injection->convertToWorldSpace(injectiontip->getPosition());
    // Bumps and blisters share one list, and the tag decides which tool may treat which;
    // removerobra skips the tags handled here.
    for (eng::Sprite* bump : character->blisters) {
        if (bump->getTag() != 2 && bump->getTag() != 4) continue;
        if (!contains(*bump, tip) || bump->getScale() != 1.0f) continue;
        // Scale 1 is the mark of an untreated bump, so this value must differ from 1 to rule out a
        // second injection before the shrinking takes effect.
        bump->setScale(cure::kInjectionScale);
        bump->runAction(eng::ScaleTo::create(cure::kBumpShrink, 0));
        injectionenabled = false;
        injection->runAction(eng::Sequence::create(
            {Animation(cure::kInjectionFramesName, cure::kInjectionFrames, true),
             eng::CallFunc::create([this] { enableinjectionTouch(); })}));
        play(cure::kInjectionPush);
        character->openmouthandeyes();
    }
}

// Called when the injection's animation ends, so a bump counts only then. Unlike the syringe, the
// injection keeps its place in the hand until the last bump.
void CureScene::enableinjectionTouch() {
    injectionenabled = true;
    bumpcount += 1;
    if (bumpcount != cure::kTreatedPerTool) return;  // still held after the first bump
    injectionenabled = false;
    toolused += 1;
    injection->runAction(eng::MoveTo::create(cure::kLeave, leftof(*injection, cure::kGoneWidths)));
    toolinhand = 0;
    thinkingfadeout(injectionbubble);
}

// ---- tube and cream: the dandruff ----

void CureScene::dandrufftest() {
    for (eng::Sprite* flake : character->dandruff) {
        // The nozzle's box is in the tube's space, so each flake is brought there. An existing
        // creamdrop blocks another, so several flakes under the nozzle still give one drop, placed
        // at the patient's fixed spot.
        const eng::Vec2 inTube = across(*flake->getParent(), flake->getPosition(), *tube);
        if (!tubenozzle->getBoundingBox().containsPoint(inTube) || creamdrop) continue;
        createdrop(ofWindow(cure::kCreamAt[patient() - 1]), cure::kCream.tag);
    }
}

// Keeps the new drop in creamdrop, which both blocks further drops in dandrufftest and gives
// rubcream something to rub.
void CureScene::createdrop(eng::Vec2 point, int tag) {
    creamdrop = eng::Sprite::create(cure::kCreamImage);
    creamdrop->setPosition(point);
    creamdrop->setTag(tag);
    creamdrop->setScale(cure::kCream.startScale);
    addChild(creamdrop, 0);
    creamdrop->runAction(eng::ScaleTo::create(cure::kCream.grow, cure::kCream.endScale));
}

// Any touch rubs the cream, whatever is held.
void CureScene::rubcream(eng::Vec2 p) {
    if (!creamdrop || !creamdrop->getBoundingBox().containsPoint(p) || creamdrop->getOpacity() == 0)
        return;
    // The subtraction is done in int and clamped before narrowing. With 10 left and a rub of 15
    // the result is -5, which becomes 0; narrowed directly it would wrap to 251 and the cream
    // would reappear.
    const uint8_t left = uint8_t(std::max(0, creamdrop->getOpacity() - cure::kCream.rub));
    creamdrop->setOpacity(left);
    // The flakes copy the cream's opacity instead of fading by their own, so they vanish on the
    // same rub as the cream.
    for (eng::Sprite* flake : character->dandruff) flake->setOpacity(left);
}

}  // namespace plumbrix
