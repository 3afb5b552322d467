// Setup, the touch handlers, the back key and the germ sounds of the germ blaster.
#include "minigames/GermsLayer.h"

#include "app/Chain.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "patient/Character.h"

namespace plumbrix {

using namespace germs;

namespace {

// Hands the same half time to both strokes of the shared pulse, so the way down lasts as long as
// the way back.
eng::RepeatForever* pulse(const Pulse& p) {
    return plumbrix::pulse(p.half, p.low, p.half, p.high);
}

// A negative duration leaves the emitter's own in place, and gravity and rate are touched only
// when setsFlow is true. The emitter ends up stopped and emits nothing until resetSystem is
// called.
void setsmoke(eng::ParticleSystem& smoke, const Smoke& s) {
    smoke.setLife(s.life);
    if (s.duration >= 0) smoke.setDuration(s.duration);
    smoke.setStartColor(s.start);
    smoke.setEndColor(s.end);
    if (s.setsFlow) {
        smoke.setGravity(s.gravity);
        smoke.setEmissionRate(s.rate);
    }
    smoke.stopSystem();
}

}  // namespace

// clang-format off
constexpr std::array<pieces::Binding<GermsLayer, Part>, std::size_t(Part::Count)> kMembers{{
    pieces::bind<&GermsLayer::germgun>(Part::GermGun),
    pieces::bind<&GermsLayer::germgunbutton>(Part::GermGunButton),
    pieces::bind<&GermsLayer::claw>(Part::Claw),
    pieces::bind<&GermsLayer::clawwheel>(Part::ClawWheel),
    pieces::bind<&GermsLayer::fingers, 0>(Part::Finger1),
    pieces::bind<&GermsLayer::fingers, 1>(Part::Finger2),
    pieces::bind<&GermsLayer::fingers, 2>(Part::Finger3),
    pieces::bind<&GermsLayer::clawtip>(Part::ClawTip),
    pieces::bind<&GermsLayer::blast>(Part::Blast),
    pieces::bind<&GermsLayer::blastfire>(Part::BlastFire),
    pieces::bind<&GermsLayer::burstsmoke>(Part::BurstSmoke),
    pieces::bind<&GermsLayer::ballgun>(Part::BallGun),
    pieces::bind<&GermsLayer::ballgunbutton>(Part::BallGunButton),
    pieces::bind<&GermsLayer::vacuum>(Part::Vacuum),
    pieces::bind<&GermsLayer::vacuummouth>(Part::VacuumMouth),
    pieces::bind<&GermsLayer::vacuumsmoke>(Part::VacuumSmoke),
    pieces::bind<&GermsLayer::rainbow>(Part::Rainbow),
}};
// clang-format on
static_assert(pieces::checked(kParts, kMembers));

// The germs come before the first growl, because playRandomSound does not re-arm itself when the
// germ list is empty. The parts are built before startpieces, which uses the members that the
// bindings fill.
bool GermsLayer::init() {
    if (!beginSetup()) return false;
    background = pieces::add(*this, kBackground, winsize);
    makegerms();
    // The two smoke rows are the engine's built-in smoke.
    pieces::build(*this, *this, kParts, kMembers, winsize, 1,
                  [](Part) -> eng::Node* { return eng::ParticleSmoke::create(); });
    startpieces();
    playRandomSound();
    finishSetup();
    scheduleUpdate();
    return true;
}

void GermsLayer::makegerms() {
    for (int n = 1; n <= kGermCount; ++n) {
        // Held in a local because germPiece receives only the character pointer, which must stay
        // valid until the sprite has been made.
        const std::string image = numbered(kGermImage, n);
        eng::Sprite* germ =
            pieces::add(*this, germPiece(image.c_str(), GetrandomGermPosition(), n), winsize);
        // The first leg has its own random target and a random time, so the germs fall out of
        // step; after it MoveGerms takes over with hops of fixed length.
        eng::Vec2 target = GetrandomGermPosition();
        float seconds = eng::Random::uniform();
        germ->runAction(eng::Sequence::create(
            {eng::MoveTo::create(seconds, target),
             eng::CallFuncN::create([this](eng::Node* node) { MoveGerms(node); })}));

        const std::string eyesimage = numbered(kGermBlinkImage, n);
        // A child of the germ, so the blink picture moves along with it.
        eng::Sprite* eyes = pieces::add(*germ, eyesPiece(eyesimage.c_str()), winsize);
        // Drawn once per germ and then reused in every cycle: one blink takes wait + fade + closed
        // + fade, so each germ keeps its own rhythm.
        float wait = kGermBlink.maxDelay * eng::Random::uniform();
        eyes->runAction(eng::RepeatForever::create(eng::Sequence::create(
            {eng::DelayTime::create(wait), eng::FadeIn::create(kGermBlink.fade),
             eng::DelayTime::create(kGermBlink.closed), eng::FadeOut::create(kGermBlink.fade)})));
        germs.push_back(germ);
    }
}

// What a row cannot say: the pulses and the flicker, the claw's home, the emitters' settings.
void GermsLayer::startpieces() {
    germgunbutton->runAction(pulse(kGermGunButtonPulse));
    // Must be read before the first shot moves the claw, as it is the place the claw returns to.
    clawhome = claw->getPosition();
    // One flicker lasts half a second, a quarter in and a quarter out.
    blastfire->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::FadeIn::create(0.25f), eng::FadeOut::create(0.25f)})));
    setsmoke(*burstsmoke, kBurstSmoke);
    ballgunbutton->runAction(pulse(kBallGunButtonPulse));
    setsmoke(*vacuumsmoke, kVacuumSmoke);
    // Stays quiet until touchEnded restarts it at the end of the game.
    rainbow->stopSystem();
}

// Tag 1 marks a piece as held by the finger. The tests do not exclude each other, so one touch can
// both grab a gun and press the button on it.
void GermsLayer::touchBegan(eng::Vec2 p) {
    if (gundrag && hit(germgun, p)) germgun->setTag(1);
    if (hit(ballgun, p)) ballgun->setTag(1);
    // The claw's opacity doubles as its ready state: any value other than kClawResting refuses a
    // new shot.
    if (germgun->isVisible() && claw->getOpacity() == kClawResting &&
        ontouch(germgunbutton, germgun, p)) {
        shootclaw();
    }
    // Clearing the flag after the shot makes further taps do nothing for as long as it stays
    // false.
    if (fireready && ballgun->isVisible() && ontouch(ballgunbutton, ballgun, p)) {
        firelazer();
        fireready = false;
    }
    // vacuumphase is true from the start, so it is the opacity that keeps the vacuum out of reach
    // until it is fully shown. Once touched, it jumps to the finger.
    if (vacuumphase && vacuum->getOpacity() == 255 && vacuum->getBoundingBox().containsPoint(p)) {
        vacuum->setTag(1);
        vacuum->setPosition(p);
        vacuumsmoke->resetSystem();
        playLoop(vacuumsound, kVacuumSound);
    }
}

void GermsLayer::touchMoved(eng::Vec2 p) {
    // Neither gun is bounded: either can be dragged past the screen's edge.
    if (gundrag && germgun->isVisible() && germgun->getTag() == 1)
        germgun->setPosition(p.x, germgun->getPositionY());
    // Only x follows the finger; the gun keeps its height.
    if (ballgun->isVisible() && ballgun->getTag() == 1)
        ballgun->setPosition(p.x, ballgun->getPositionY());
    // The vacuum follows in both directions, and each move checks for specks to suck in, so
    // holding it still collects nothing from here.
    if (vacuumphase && vacuum->getTag() == 1) {
        vacuum->setPosition(p);
        removeVacumdirts();
    }
}

void GermsLayer::touchEnded(eng::Vec2) {
    if (gundrag && germgun->isVisible() && germgun->getTag() == 1) germgun->setTag(0);
    if (ballgun->isVisible() && ballgun->getTag() == 1) ballgun->setTag(0);
    // Asks for the tag alone, not the phase, so that the smoke and the looping sound stop for a
    // vacuum that is held even if the phase flag has changed.
    if (vacuum->getTag() == 1) {
        vacuum->setTag(0);
        vacuumsmoke->stopSystem();
        stopLoop(vacuumsound);
        Vacumegoingoufscreen();
    }
    germsgameended();
    // An empty ball list alone does not mean the end, as it is also empty before the first ball;
    // the gun must be visible too. Hiding the gun keeps later touches from starting the rainbow
    // and the scene change again. The check runs when a finger lifts, not at the moment the last
    // ball goes.
    if (ballgun->isVisible() && balls.empty()) {
        ballgun->setVisible(false);
        rainbow->resetSystem();
        runAction(after(kRainbowToBandage, [this] { chanescene(); }));
    }
}

void GermsLayer::onBackKey() {
    eng::log("germs: back key");
    // The cure station left the figure on its layer, which went with its scene.
    Character::destroyView();
    replaceWith(ScreenId::Cure);
}

void GermsLayer::chanescene() {
    replaceWithFade(ScreenId::Bandage, 0.0f);
}

// The button's box is in the gun's coordinates, so the point is converted first. With an unscaled,
// unrotated gun whose lower left corner is at (300, 50), a touch at (340, 90) is tested as (40,
// 40).
bool GermsLayer::ontouch(const eng::Node* button, const eng::Node* gun, eng::Vec2 point) const {
    return button->getBoundingBox().containsPoint(gun->convertToNodeSpace(point));
}

// The parity of n picks the growl: 40 gives sound 1 and 37 gives sound 2. The list is checked
// after playing, so one more growl is heard once the last germ is caught, and then the chain ends.
void GermsLayer::playRandomSound() {
    int n = int(100 * eng::Random::uniform());
    eng::log("germs: growl, %zu germs left", germs.size());
    play(numbered(kGermSound, 1 + n % 2));
    if (germs.empty()) return;
    runAction(after(kGermSoundEvery, [this] { playRandomSound(); }));
}

eng::Vec2 GermsLayer::GetrandomGermPosition() {
    return randomin(kSpreadArea);
}

eng::Vec2 GermsLayer::GetrandomGermPosition2() {
    return randomin(kFlightArea);
}

// Each hop schedules the next through a callback, since a repeated action would return to the same
// target, while this draws a new one every time. The chain runs on the node itself, so stopping
// the node's actions ends its wandering.
void GermsLayer::MoveGerms(eng::Node* node) {
    node->runAction(
        eng::Sequence::create({eng::MoveTo::create(kFlightHop, GetrandomGermPosition2()),
                               eng::CallFuncN::create([this](eng::Node* n) { MoveGerms(n); })}));
}

}  // namespace plumbrix
