/*
 * Fills a screen with pulsing, crawling lice and counts how many have been squashed. A louse keeps
 * itself moving: its crawl ends in a callback to MoveGerms, which draws the next point and queues
 * another step. A touch goes to Killgerms, which takes the louse out of `lice`, stops that chain
 * and lays a fading squashed picture in its place. The count raised there is compared with kLice
 * when a touch ends, so the screen closes on the lift and not at the squash itself.
 */
#include "minigames/LiceMiniGame.h"

#include <array>
#include <cmath>
#include <numbers>

#include "app/PieceTable.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "minigames/LiceLayout.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"

namespace plumbrix {

using namespace lice;

namespace {

// Degrees, x first: 0 when the target is straight below, growing clockwise.
float heading(eng::Vec2 from, eng::Vec2 to) {
    // The difference points from the target back to the louse. A target 10 to the left gives d =
    // (10, 0) and 90 degrees; one 10 to the right gives -90.
    const eng::Vec2 d = from - to;
    return float(std::atan2(d.x, d.y) * 180.0 / std::numbers::pi);
}

}  // namespace

bool LiceMiniGame::init() {
    if (!beginSetup()) return false;
    squashcount = 0;
    // The lice on the patient's own head go on entry, whatever the outcome of the hunt.
    Character::getInstance()->hidelice();
    background = pieces::add(*this, kBackground, winsize);
    for (int n = 1; n <= kLice; ++n) addlouse(n);
    eng::audio().playMusic(kMusic, true);
    finishSetup();
    return true;
}

void LiceMiniGame::addlouse(int tag) {
    const Louse& l = kLouseMoves;
    eng::Sprite* louse = pieces::add(*this, lousePiece(GetrandomGermPosition(), tag), winsize);
    louse->runAction(pulse(l.pulseLowTime, l.pulseLow, l.pulseHighTime, l.pulseHigh));
    const eng::Vec2 target = GetrandomGermPosition();
    const float time = eng::Random::uniform() * l.crawlMax;
    // The first crawl is a plain move without a turn or bounce; MoveGerms adds those from the
    // second step on.
    louse->runAction(eng::Sequence::create(
        {eng::MoveTo::create(time, target),
         eng::CallFuncN::create([this](eng::Node* node) { MoveGerms(node); })}));
    lice.push_back(louse);
}

eng::Vec2 LiceMiniGame::GetrandomGermPosition() {
    const float r1 = eng::Random::uniform();
    const float r2 = eng::Random::uniform();
    // The span is 1.8 windows, so a draw of 0.25 gives -0.4 + 0.45 = 0.05 of the window. About
    // 0.31 of the points, (1/1.8) squared, fall on screen.
    const float span = kRangeMax - kRangeMin;
    return {winsize.width * (kRangeMin + r1 * span), winsize.height * (kRangeMin + r2 * span)};
}

void LiceMiniGame::MoveGerms(eng::Node* node) {
    const eng::Vec2 target = GetrandomGermPosition();
    const float angle = heading(node->getPosition(), target);
    // The time is drawn without regard to distance, so short and long crawls differ in speed.
    const float time = eng::Random::uniform() * kLouseMoves.crawlMax;
    node->runAction(
        eng::Sequence::create({eng::RotateTo::create(kLouseMoves.turn, angle),
                               eng::EaseBounceOut::create(eng::MoveTo::create(time, target)),
                               eng::CallFuncN::create([this](eng::Node* n) { MoveGerms(n); })}));
}

void LiceMiniGame::Killgerms(eng::Vec2 point) {
    // From the last made: the louse drawn on top is the one under the finger.
    auto it = lice.rbegin();
    while (it != lice.rend() &&
           ((*it)->getOpacity() != 255 || !(*it)->getBoundingBox().containsPoint(point)))
        ++it;
    if (it == lice.rend()) return;
    eng::Sprite* louse = *it;
    // A reverse iterator's base lies one place after its element, hence the step before base().
    // The pointer is taken first because the erase invalidates `it`.
    lice.erase(std::next(it).base());
    eng::log("lice hunt: %zu lice left", lice.size());
    louse->stopAllActions();
    louse->setOpacity(0);

    eng::Sprite* squashed = eng::Sprite::create(kSquashed);
    // The picture takes over the louse's place, angle and current pulse size, then grows from
    // there to full scale.
    squashed->setPosition(louse->getPosition());
    squashed->setScale(louse->getScaleX(), louse->getScaleY());
    squashed->setRotation(louse->getRotation());
    addChild(squashed, 0);
    squashcount += 1;
    squashed->runAction(eng::Spawn::create(
        {eng::EaseBounceOut::create(eng::ScaleTo::create(kSquash.grow, kSquash.scale)),
         eng::FadeOut::create(kSquash.fade)}));
    play(sounds::kLiceKill);
}

void LiceMiniGame::touchBegan(eng::Vec2 point) {
    // Louse boxes are in this layer's coordinates, so the touch is converted before the test.
    const eng::Vec2 p = convertToNodeSpace(point);
    Killgerms(p);
}

void LiceMiniGame::touchEnded(eng::Vec2) {
    if (squashcount != kLice) return;
    // Reset before leaving, so a further touch end cannot pop a second scene.
    squashcount = 0;
    eng::log("lice hunt: all lice squashed, back to the cure station");
    eng::Director::get().popScene();
    Character::getInstance()->blinkeyes();
    playPatientMusic();
}

void LiceMiniGame::onBackKey() {
    eng::log("lice hunt: back key");
    eng::Director::get().popScene();
}

}  // namespace plumbrix
