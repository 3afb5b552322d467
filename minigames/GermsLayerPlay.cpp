// The three phases of the germ blaster: the claw and its catch, the vacuum, the laser balls,
// and the per-frame tests.
#include <algorithm>

#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "minigames/GermsLayer.h"

namespace plumbrix {

using namespace germs;

namespace {

// Two turns of 0.125 s make 0.25 s, so the wheel stops just as a rising claw reaches the top.
eng::Repeat* spinwheel() {
    return eng::Repeat::create(eng::RotateBy::create(kClaw.wheelTurn, 360), kClaw.wheelTurns);
}

// Exact float comparison works because ball scales are copied from kBallSteps and never computed.
// A null result means the scale has no step; hitball then leaves the ball as it is.
const BallStep* stepfor(float scale) {
    for (const BallStep& step : kBallSteps) {
        if (step.scale == scale) return &step;
    }
    return nullptr;
}

}  // namespace

void GermsLayer::update(float) {
    // The tip is a child of the claw, so its position must go through the claw's own space to give
    // a point germ boxes can be tested against.
    if (claw->getOpacity() == kClawRising)
        Killgerms(claw->convertToWorldSpace(clawtip->getPosition()));
    testballs();
}

// ---- claw ----

void GermsLayer::shootclaw() {
    claw->setOpacity(kClawRising);
    claw->stopAllActions();
    // The claw is a child of the gun, so its target is in the gun's coordinates: 2.706557 gun
    // heights up, at an unchanged x.
    eng::Vec2 top{claw->getPositionX(), kClaw.top * germgun->getContentSize().height};
    // Back at 255 once it is up: it catches only while it rises.
    claw->runAction(eng::Sequence::create(
        {eng::EaseBounceOut::create(eng::MoveTo::create(kClaw.rise, top)),
         eng::FadeTo::create(0, kClawResting), eng::DelayTime::create(kClaw.pause),
         eng::MoveTo::create(kClaw.back, clawhome)}));
    clawwheel->runAction(spinwheel());
    play(kRopeSound);
}

// The hits are gathered first because catchgerm erases from `germs`, which would break a loop
// still walking it. `catching` is tested once on entry, so overlapping germs under the tip are
// caught together.
void GermsLayer::Killgerms(eng::Vec2 point) {
    if (catching) return;
    std::vector<eng::Sprite*> caught;
    for (eng::Sprite* germ : germs) {
        if (germ->getOpacity() == kFree && germ->getBoundingBox().containsPoint(point))
            caught.push_back(germ);
    }
    for (eng::Sprite* germ : caught) catchgerm(germ);
}

// Moves a germ from free to caught. It leaves `germs` at once, while its sprite shakes on for a
// second before germkilled bursts it.
void GermsLayer::catchgerm(eng::Sprite* germ) {
    std::erase(germs, germ);
    eng::log("germs: caught one, %zu left", germs.size());
    germ->stopAllActions();
    germ->setOpacity(kCaught);
    claw->stopAllActions();
    // Resting opacity stops update from testing the tip; the claw hangs where it met the germ
    // until germkilled sends it home.
    claw->setOpacity(kClawResting);
    // One shake is 0.1 s out and 0.1 s back by the same 10 points, so the germ does not drift and
    // about five shakes fit before the burst.
    germ->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::MoveBy::create(kCatch.shakeStep, kCatch.shake),
                               eng::MoveBy::create(kCatch.shakeStep, -kCatch.shake)})));
    germ->runAction(eng::Sequence::create(
        {eng::DelayTime::create(kCatch.untilBurst),
         eng::CallFuncN::create([this](eng::Node* node) { germkilled(node); })}));
    turnfingers(1);
    catching = true;
    gundrag = false;
}

// The turns are relative: sign 1 gives -30, -30 and 30 degrees, sign -1 undoes them. Every closing
// therefore needs exactly one opening, or the fingers stay bent.
void GermsLayer::turnfingers(float sign) {
    for (std::size_t i = 0; i < fingers.size(); ++i)
        fingers[i]->runAction(eng::RotateBy::create(kClaw.fingerTurn, sign * kFingerClose[i]));
}

void GermsLayer::germkilled(eng::Node* node) {
    node->setVisible(false);
    // The tag is the germ's number and picks the burst picture that belongs to it.
    createandfadesprite(numbered(kGermBurstImage, node->getTag()), node->getPosition(),
                        node->getScale());
    turnfingers(-1);
    // A shot fired while the germ shook may still be rising: cut short, its fade back to
    // rest never comes, and the button would stay dead for good.
    claw->stopAllActions();
    claw->setOpacity(kClawResting);
    // The claw waits one second with the blast showing, then hidefirelast clears it and the claw
    // drops home. The callback sits between the two so the fire does not travel with the claw.
    claw->runAction(eng::Sequence::create(
        {eng::DelayTime::create(kCatch.clawWait), eng::CallFunc::create([this] { hidefirelast(); }),
         eng::EaseBounceOut::create(eng::MoveTo::create(kClaw.back, clawhome))}));
    clawwheel->runAction(spinwheel());
    blast->setVisible(true);
    blastfire->setVisible(true);
    play(kExplodeSound);
    catching = false;
}

// Leaves the burst in `lastburst`, whose opacity serves as a timer: germsgameended unlocks the gun
// once it has faded to 0. A newer burst replaces the older one there.
void GermsLayer::createandfadesprite(const std::string& image, eng::Vec2 point, float scale) {
    eng::Sprite* burst = eng::Sprite::create(image);
    burst->setPosition(point);
    burst->setScale(scale);
    addChild(burst, 0);
    burst->runAction(eng::FadeTo::create(kCatch.burstFade, 0));
    burstsmoke->setPosition(point);
    burstsmoke->resetSystem();
    lastburst = burst;
}

void GermsLayer::hidefirelast() {
    blast->setVisible(false);
    blastfire->setVisible(false);
}

void GermsLayer::germsgameended() {
    // The gun stays locked from a catch until its burst has faded and a touch ends.
    if (lastburst && lastburst->getOpacity() == 0) gundrag = true;
    // Clearing `germphase` makes this branch run once; a second pass would scatter another set of
    // specks.
    if (germphase && germs.empty() && vacuum->getOpacity() == 0) {
        germphase = false;
        germgun->setVisible(false);
        vacuum->runAction(eng::FadeIn::create(kVacuumFadeIn));
        makedirts();
    }
}

// ---- vacuum ----

void GermsLayer::makedirts() {
    // Two rounds of eleven pictures give 22 specks, so each tag from 1 to 11 occurs twice.
    for (int round = 0; round < kDirt.rounds; ++round) {
        for (int i = 1; i <= kDirt.kinds; ++i) {
            eng::Sprite* dirt = eng::Sprite::create(numbered(kDirt.image, i));
            dirt->setPosition(GetrandomGermPosition());
            addChild(dirt, kDirt.z);
            dirt->setScale(kDirt.minScale + kDirt.scaleSpan * eng::Random::uniform());
            dirt->setOpacity(kFree);
            dirt->setTag(i);
            eng::Vec2 target = GetrandomGermPosition();
            float seconds = kDirt.maxSpread * eng::Random::uniform();
            // A speck rests 3 s, longer than the vacuum's 1 s fade-in, then makes a first move of
            // up to 2 s. MoveGerms takes over from there.
            dirt->runAction(eng::Sequence::create(
                {eng::DelayTime::create(kDirt.wait), eng::MoveTo::create(seconds, target),
                 eng::CallFuncN::create([this](eng::Node* node) { MoveGerms(node); })}));
            dirts.push_back(dirt);
        }
    }
}

void GermsLayer::removeVacumdirts() {
    // The mouth point is used both against the specks' boxes and as their MoveTo target, so it
    // relies on this layer's coordinates matching the world's.
    eng::Vec2 mouth = vacuum->convertToWorldSpace(vacuummouth->getPosition());
    std::vector<eng::Sprite*> sucked;
    for (eng::Sprite* dirt : dirts) {
        if (dirt->getOpacity() == kFree && dirt->getBoundingBox().containsPoint(mouth))
            sucked.push_back(dirt);
    }
    for (eng::Sprite* dirt : sucked) {
        dirt->stopAllActions();
        dirt->setOpacity(kCaught);
        // The target is the mouth's place at this moment; a vacuum dragged on does not pull the
        // speck after it. Shrinking and moving both take 1 s, so the speck vanishes on arrival.
        dirt->runAction(eng::Spawn::create(
            {eng::ScaleTo::create(kDirt.suck, 0), eng::MoveTo::create(kDirt.suck, mouth)}));
        std::erase(dirts, dirt);
        eng::log("germs: speck sucked in, %zu left", dirts.size());
    }
}

// An empty `dirts` also describes the time before makedirts, and each passing call adds another
// first ball. Call it only while the vacuum phase is on.
void GermsLayer::Vacumegoingoufscreen() {
    if (!dirts.empty()) return;
    // With the anchor at 0.75 of its width, a vacuum at x = -width has its right edge at -0.75
    // widths, fully off the left side.
    vacuum->runAction(eng::MoveTo::create(
        kVacuumLeave, {-vacuum->getContentSize().width, vacuum->getPositionY()}));
    vacuumphase = false;
    eng::log("germs: vacuum leaves, the ball gun comes");
    ballgun->setVisible(true);
    eng::Sprite* ball = makeball({}, kBallSteps.front().scale);
    // Replaces the placeholder position given to makeball: half a width past the right edge, so
    // the ball flies in from outside.
    ball->setPosition(winsize.width + ball->getContentSize().width / 2,
                      winsize.height * kFirstBallY);
    ball->setOpacity(255);
    ball->setTag(1);
    stopAllEffects();
}

// ---- laser balls ----

eng::Sprite* GermsLayer::makeball(eng::Vec2 at, float scale) {
    eng::Sprite* ball = eng::Sprite::create(kBallImage);
    ball->setPosition(at);
    ball->setScale(scale);
    addChild(ball, 0);
    flyround(ball);
    // Appending may move the list's storage, so code that calls this while walking `balls` must
    // use indices, not iterators.
    balls.push_back(ball);
    return ball;
}

void GermsLayer::flyround(eng::Node* ball) {
    // Fresh positions every round: a loop drawn once could keep a ball out of the line of
    // fire for good, and the game could never be finished.
    std::vector<eng::FiniteTimeAction*> round;
    // Four hops of one second each, so new positions are drawn every four seconds.
    for (int i = 0; i < kBallHops; ++i)
        round.push_back(eng::MoveTo::create(kFlightHop, GetrandomGermPosition2()));
    round.push_back(eng::CallFuncN::create([this](eng::Node* node) {
        if (node->isVisible()) flyround(node);  // a ball that is gone flies no more
    }));
    ball->runAction(eng::Sequence::create(round));
}

void GermsLayer::firelazer() {
    eng::Sprite* shot = eng::Sprite::create(kShotImage);
    shot->setPosition(ballgun->getPosition() + kShotStart);
    addChild(shot, 0);
    // The callback ends the reload. A shot that hits is hidden, not stopped, so the next one is
    // ready after a full second whether or not it hit.
    shot->runAction(eng::Sequence::create({eng::MoveBy::create(kShotFlight, {0, winsize.height}),
                                           eng::CallFunc::create([this] { fireisenabled(); })}));
    shots.push_back(shot);
    play(kLaserSound);
}

void GermsLayer::fireisenabled() {
    fireready = true;
}

void GermsLayer::testballs() {
    // `balls` grows while it is walked: the balls a split makes are tested in this same walk.
    // A ball that is gone leaves the list, and the walk stays at its index.
    for (std::size_t i = 0; i < balls.size();) {
        bool gone = false;
        for (eng::Sprite* shot : shots) {
            // After an erase, index i belongs to the next ball or lies past the end, so the loop
            // over shots must break before using it again.
            if (hitball(i, shot)) {
                gone = true;
                break;
            }
        }
        if (!gone) ++i;
    }
}

// Returns true only when the ball has left `balls`. The first ball takes 16 hits to clear: one
// leaves three balls of 0.7, three more leave twelve of 0.4, and each of those needs one.
bool GermsLayer::hitball(std::size_t index, eng::Sprite* shot) {
    eng::Sprite* ball = balls[index];
    if (!ball->isVisible() || !shot->isVisible()) return false;
    if (!ball->getBoundingBox().intersectsRect(shot->getBoundingBox())) return false;
    bool gone = false;
    if (const BallStep* step = stepfor(ball->getScale())) {
        for (int i = 0; i < step->splits; ++i) makeball(ball->getPosition(), step->next);
        ball->setScale(step->next);
        if (step->next == 0) {
            // Hiding also ends the flight: flyround's callback starts no new round for an
            // invisible ball.
            ball->setVisible(false);
            // The index is still right here, since makeball adds at the end and shifts nothing
            // before it.
            balls.erase(balls.begin() + std::ptrdiff_t(index));
            gone = true;
        }
    }
    // A hidden shot is spent. This keeps it from also hitting the balls it has just made, which
    // lie at the same spot and are tested in the same walk.
    shot->setVisible(false);
    play(kHitSound);
    return gone;
}

}  // namespace plumbrix
