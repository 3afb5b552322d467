// The capsule maze's per-frame rules (collecting, game over, counting, germs in their zones),
// the win with its bursts, the loss of a capsule, and the try again and skip buttons.
#include "minigames/CapsuleGame.h"

#include "app/Chain.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"

namespace plumbrix {

using namespace capsule;

namespace {

using Member = void (CapsuleGame::*)();
/// killGerm1..killGerm8.
constexpr std::array<Member, 8> kBursts{
    &CapsuleGame::killGerm1, &CapsuleGame::killGerm2, &CapsuleGame::killGerm3,
    &CapsuleGame::killGerm4, &CapsuleGame::killGerm5, &CapsuleGame::killGerm6,
    &CapsuleGame::killGerm7, &CapsuleGame::killGerm8,
};

// Compares bounding boxes, not outlines, so overlapping corners count as a touch. Both nodes need
// the same parent for their boxes to share coordinates; here the layer is the parent.
bool touching(const eng::Node& a, const eng::Node& b) {
    return a.getBoundingBox().intersectsRect(b.getBoundingBox());
}

}  // namespace

// Unlike grabbable, this ignores the tag, so a capsule riding a pipe still collects cells and can
// still be lost.
bool CapsuleGame::inplay(std::size_t slot) const {
    const eng::Sprite* capsule = capsules[slot];
    if (!capsule) return false;
    // The next capsules stand transparent at the start until their turn.
    return slot == 0 || capsule->getOpacity() == 255;
}

// Waiting capsules count as well, since only a lost one leaves its slot empty. The answer turns
// false when all three are gone.
bool CapsuleGame::anycapsule() const {
    for (const eng::Sprite* capsule : capsules)
        if (capsule) return true;
    return false;
}

bool CapsuleGame::anycell() const {
    for (const eng::Sprite* cell : cells)
        if (cell->isVisible()) return true;
    return false;
}

// The order matters. Collecting comes first, so the last cell wins in the frame it is taken; game
// over comes before the count, which it must keep from declaring a win. Losses come last, so
// losing the final capsule ends the game on the next tick.
void CapsuleGame::update(float) {
    collect();
    if (!anycapsule() && anycell()) gameover();
    countcells();
    germsinzones();
}

void CapsuleGame::collect() {
    for (std::size_t slot = 0; slot < capsules.size(); ++slot) {
        if (!inplay(slot)) continue;
        for (eng::Sprite* cell : cells) {
            // The visibility test lets a cell score once, even when two capsules touch it in the
            // same frame.
            if (!cell->isVisible() || !touching(*cell, *capsules[slot])) continue;
            plumbrix::play(sounds::kSparkle);
            setscore();
            cell->setVisible(false);
        }
    }
}

void CapsuleGame::gameover() {
    eng::log("capsule maze: game over with %d points", score);
    // Takes effect from the next frame; the rest of this update still runs.
    unscheduleUpdate();
    // Ends the monster sounds and any other pending call of the layer; the germs go on.
    stopAllActions();
    stopAllEffects();
    plumbrix::play(kGameOver);
    // Full opacity also arms the button, since tapbuttons tests for exactly 255.
    tryagain->setOpacity(255);
    scorebar->setVisible(false);
    scorelabel->setVisible(false);
    skip->setOpacity(255);
    // So that this frame's count declares no win.
    gameCount = 1;
}

// With three cells left the count goes from 0 to 3 and gameEnd resets it. gameEnd is called on the
// last cell only, so it judges a complete count. With no capsule nothing is added, and the count
// would stay 0, the sign of a win, had gameover not set it to 1.
void CapsuleGame::countcells() {
    const bool present = anycapsule();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (present && cells[i]->isVisible()) ++gameCount;
        if (i + 1 == cells.size()) gameEnd();
    }
}

void CapsuleGame::gameEnd() {
    if (gameCount != 0) {
        eng::log("capsule maze: %d cells left", gameCount);
        gameCount = 0;
        return;
    }
    eng::log("capsule maze: won with %d points", score);
    unscheduleUpdate();
    // Freezes the germs where they stand, so each one bursts there.
    for (int tag : kFreezeOrder) germ(tag)->stopAllActions();
    scorebar->setVisible(false);
    scorelabel->setVisible(false);
    for (eng::Sprite* button : {skip, tryagain}) {
        // The zero-length fade after the wait sets full opacity in one step, so the buttons can be
        // tapped only from then on.
        button->runAction(eng::Sequence::create(
            {eng::DelayTime::create(kButtonsAfterWin), eng::FadeIn::create(0)}));
    }
    for (eng::Sprite* capsule : capsules) {
        if (capsule) capsule->setTag(kLocked);
    }
    // A ride still running makes the capsules steerable again when it ends, so the tag alone would
    // not keep touches out.
    play = false;
    for (std::size_t i = 0; i < kBursts.size(); ++i) {
        const Member germburst = kBursts[i];
        runAction(after(kBurstAt[i], [this, germburst] { (this->*germburst)(); }));
    }
}

// A germ takes a capsule only while that capsule also touches a zone; outside the zones contact
// does no harm.
void CapsuleGame::germsinzones() {
    for (eng::Sprite* g : germs) {
        for (std::size_t slot = 0; slot < capsules.size(); ++slot) {
            for (eng::Node* zone : zones) {
                // A lost capsule is never in play again: the remaining tests for it fail.
                if (!inplay(slot)) break;
                const eng::Sprite& capsule = *capsules[slot];
                if (touching(capsule, *zone) && touching(capsule, *g)) losecapsule(slot, g);
            }
        }
    }
}

void CapsuleGame::losecapsule(std::size_t slot, eng::Sprite* g) {
    eng::log("capsule maze: capsule %zu lost to germ %d", slot + 1, g->getTag());
    eng::Sprite* lost = capsules[slot];
    eng::Sprite* next = slot + 1 < capsules.size() ? capsules[slot + 1] : nullptr;
    // After a ride a waiting capsule is steerable and may have been dragged along unseen, so it is
    // put back at the start.
    if (next) next->setPosition(kStart);
    plumbrix::play(kBurst);
    lifeicons[slot]->removeFromParent();
    lifeicons[slot] = nullptr;
    if (next) {
        next->runAction(eng::Sequence::create(
            {eng::DelayTime::create(kNextCapsuleWait), eng::FadeIn::create(0)}));
    }
    capsulesmoke->resetSystem();
    capsulesmoke->setVisible(true);
    capsulesmoke->setPosition(lost->getPosition());
    // Ends the patrol first, so it cannot pull against the move home. The instant steps then hide
    // the germ, place it at the house and restart its patrol by tag.
    g->stopAllActions();
    g->runAction(eng::Sequence::create(
        {eng::FadeOut::create(0), eng::MoveTo::create(0, kGermHouse),
         eng::CallFuncN::create([this](eng::Node* node) { sendout(node->getTag()); })}));
    // Comes after the smoke has read its position, as removal may destroy the sprite.
    lost->removeFromParent();
    capsules[slot] = nullptr;
}

// The germ is hidden but stays in the vector, so the tags of the later bursts still find theirs.
void CapsuleGame::burst(int tag) {
    eng::Sprite* g = germ(tag);
    g->setVisible(false);
    plumbrix::play(kBurst);
    eng::ParticleSystem* smoke = germsmokes[std::size_t(tag - 1)];
    smoke->setVisible(true);
    smoke->resetSystem();
    smoke->setPosition(g->getPosition());
}

void CapsuleGame::killGerm1() {
    burst(1);
}
void CapsuleGame::killGerm2() {
    burst(2);
}
void CapsuleGame::killGerm3() {
    burst(3);
}
void CapsuleGame::killGerm4() {
    burst(4);
}
void CapsuleGame::killGerm5() {
    burst(5);
}
void CapsuleGame::killGerm6() {
    burst(6);
}
void CapsuleGame::killGerm7() {
    burst(7);
}
void CapsuleGame::killGerm8() {
    burst(8);
}

void CapsuleGame::tapbuttons(eng::Vec2 p) {
    if (tryagain->getOpacity() == 255 && tryagain->getBoundingBox().containsPoint(p)) {
        stopAllEffects();
        plumbrix::play(kClick);
        // Disarms the button, so a second tap cannot ask for the scene again.
        tryagain->setOpacity(0);
        replaceWith(ScreenId::Capsule);
    }
    if (skip->getOpacity() == 255 && skip->getBoundingBox().containsPoint(p)) {
        stopAllEffects();
        plumbrix::play(kClick);
        skip->setOpacity(0);
        replaceWithFade(ScreenId::HairChange, 0);
    }
}

}  // namespace plumbrix
