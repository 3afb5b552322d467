// Setup, the touch handlers, the back key and the germ sounds of the germ blaster.
#include "minigames/GermsLayer.h"

#include "app/Chain.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "patient/Character.h"

namespace plumbrix {

using namespace germs;

namespace {

eng::RepeatForever* pulse(const Pulse& p) {
    return eng::RepeatForever::create(eng::Sequence::create(
        {eng::ScaleTo::create(p.half, p.low), eng::ScaleTo::create(p.half, p.high)}));
}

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

bool GermsLayer::init() {
    if (!beginSetup()) return false;
    for (const PieceRow& row : kPieces) {
        keeppiece(row.piece, buildpiece(row));
        if (row.piece == Piece::Background) makegerms();
    }
    startpieces();
    playRandomSound();
    finishSetup();
    scheduleUpdate();
    return true;
}

eng::Node* GermsLayer::parentof(Parent parent) const {
    switch (parent) {
        case Parent::GermGun:
            return germgun;
        case Parent::Claw:
            return claw;
        case Parent::BallGun:
            return ballgun;
        case Parent::Vacuum:
            return vacuum;
        case Parent::Layer:
            break;
    }
    return const_cast<GermsLayer*>(this);
}

eng::Node* GermsLayer::buildpiece(const PieceRow& row) {
    eng::Node* node = nullptr;
    switch (row.kind) {
        case Kind::Image:
            node = eng::Sprite::create(row.image);
            break;
        case Kind::Blank: {
            eng::Sprite* blank = eng::Sprite::create();
            blank->setTextureRect({{0, 0}, kBlankSize});
            blank->setVisible(false);
            node = blank;
            break;
        }
        case Kind::Smoke:
            node = eng::ParticleSmoke::create();
            break;
        case Kind::Particles:
            node = eng::ParticleSystem::create(row.image);
            break;
    }
    eng::Node* parent = parentof(row.parent);
    if (row.kind == Kind::Image) node->setAnchorPoint(row.anchor);
    if (row.parent == Parent::Layer) {
        node->setPosition(ofWindow(row.at));
    } else {
        eng::Size size = parent->getContentSize();
        node->setPosition(size.width * row.at.x, size.height * row.at.y);
    }
    parent->addChild(node, row.z);
    return node;
}

void GermsLayer::keeppiece(Piece piece, eng::Node* node) {
    auto* sprite = dynamic_cast<eng::Sprite*>(node);
    auto* particles = dynamic_cast<eng::ParticleSystem*>(node);
    switch (piece) {
        case Piece::Background:
            background = sprite;
            break;
        case Piece::GermGun:
            germgun = sprite;
            break;
        case Piece::GermGunButton:
            germgunbutton = sprite;
            break;
        case Piece::Claw:
            claw = sprite;
            break;
        case Piece::ClawWheel:
            clawwheel = sprite;
            break;
        case Piece::Finger1:
            fingers[0] = sprite;
            break;
        case Piece::Finger2:
            fingers[1] = sprite;
            break;
        case Piece::Finger3:
            fingers[2] = sprite;
            break;
        case Piece::ClawTip:
            clawtip = sprite;
            break;
        case Piece::Blast:
            blast = sprite;
            break;
        case Piece::BlastFire:
            blastfire = sprite;
            break;
        case Piece::BurstSmoke:
            burstsmoke = particles;
            break;
        case Piece::BallGun:
            ballgun = sprite;
            break;
        case Piece::BallGunButton:
            ballgunbutton = sprite;
            break;
        case Piece::Vacuum:
            vacuum = sprite;
            break;
        case Piece::VacuumMouth:
            vacuummouth = sprite;
            break;
        case Piece::VacuumSmoke:
            vacuumsmoke = particles;
            break;
        case Piece::Rainbow:
            rainbow = particles;
            break;
        case Piece::Count:
            break;
    }
}

void GermsLayer::makegerms() {
    for (int n = 1; n <= kGermCount; ++n) {
        eng::Sprite* germ = eng::Sprite::create(numbered(kGermImage, n));
        germ->setPosition(GetrandomGermPosition());
        addChild(germ, 0);
        germ->setOpacity(kFree);
        germ->setTag(n);
        eng::Vec2 target = GetrandomGermPosition();
        float seconds = eng::Random::uniform();
        germ->runAction(eng::Sequence::create(
            {eng::MoveTo::create(seconds, target),
             eng::CallFuncN::create([this](eng::Node* node) { MoveGerms(node); })}));

        eng::Sprite* eyes = eng::Sprite::create(numbered(kGermBlinkImage, n));
        eyes->setPosition(germ->getContentSize().width * 0.5f,
                          germ->getContentSize().height * 0.5f);
        germ->addChild(eyes, 0);
        eyes->setOpacity(0);
        float wait = kGermBlink.maxDelay * eng::Random::uniform();
        eyes->runAction(eng::RepeatForever::create(eng::Sequence::create(
            {eng::DelayTime::create(wait), eng::FadeIn::create(kGermBlink.fade),
             eng::DelayTime::create(kGermBlink.closed), eng::FadeOut::create(kGermBlink.fade)})));
        germs.push_back(germ);
    }
}

void GermsLayer::startpieces() {
    germgun->setScale(kGermGunScale);
    germgun->setTag(0);
    germgunbutton->setScale(kGermGunButtonPulse.start);
    germgunbutton->runAction(pulse(kGermGunButtonPulse));
    claw->setOpacity(kClawResting);
    clawhome = claw->getPosition();
    blast->setVisible(false);
    blastfire->setVisible(false);
    blastfire->setOpacity(0);
    blastfire->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::FadeIn::create(0.25f), eng::FadeOut::create(0.25f)})));
    setsmoke(*burstsmoke, kBurstSmoke);
    ballgun->setVisible(false);
    ballgun->setTag(0);
    ballgunbutton->setScale(kBallGunButtonPulse.start);
    ballgunbutton->runAction(pulse(kBallGunButtonPulse));
    vacuum->setOpacity(0);
    vacuum->setTag(0);
    vacuummouth->setVisible(false);
    setsmoke(*vacuumsmoke, kVacuumSmoke);
    rainbow->stopSystem();
}

void GermsLayer::onTouchesBegan(const eng::Touches& touches) {
    eng::Vec2 p = touchPoint(touches);
    eng::log("germs: touch began at (%.1f, %.1f)", p.x, p.y);
    if (gundrag && germgun->isVisible() && germgun->getBoundingBox().containsPoint(p))
        germgun->setTag(1);
    if (ballgun->isVisible() && ballgun->getBoundingBox().containsPoint(p)) ballgun->setTag(1);
    if (germgun->isVisible() && claw->getOpacity() == kClawResting &&
        ontouch(germgunbutton, germgun, p)) {
        shootclaw();
    }
    if (fireready && ballgun->isVisible() && ontouch(ballgunbutton, ballgun, p)) {
        firelazer();
        fireready = false;
    }
    if (vacuumphase && vacuum->getOpacity() == 255 && vacuum->getBoundingBox().containsPoint(p)) {
        vacuum->setTag(1);
        vacuum->setPosition(p);
        vacuumsmoke->resetSystem();
        playLoop(vacuumsound, kVacuumSound);
    }
}

void GermsLayer::onTouchesMoved(const eng::Touches& touches) {
    eng::Vec2 p = touchPoint(touches);
    eng::log("germs: touch moved to (%.1f, %.1f)", p.x, p.y);
    // Neither gun is bounded: either can be dragged past the screen's edge.
    if (gundrag && germgun->isVisible() && germgun->getTag() == 1)
        germgun->setPosition(p.x, germgun->getPositionY());
    if (ballgun->isVisible() && ballgun->getTag() == 1)
        ballgun->setPosition(p.x, ballgun->getPositionY());
    if (vacuumphase && vacuum->getTag() == 1) {
        vacuum->setPosition(p);
        removeVacumdirts();
    }
}

void GermsLayer::onTouchesEnded(const eng::Touches& touches) {
    eng::Vec2 p = touchPoint(touches);
    eng::log("germs: touch ended at (%.1f, %.1f)", p.x, p.y);
    if (gundrag && germgun->isVisible() && germgun->getTag() == 1) germgun->setTag(0);
    if (ballgun->isVisible() && ballgun->getTag() == 1) ballgun->setTag(0);
    if (vacuum->getTag() == 1) {
        vacuum->setTag(0);
        vacuumsmoke->stopSystem();
        stopLoop(vacuumsound);
        Vacumegoingoufscreen();
    }
    germsgameended();
    if (ballgun->isVisible() && balls.empty()) {
        ballgun->setVisible(false);
        rainbow->resetSystem();
        runAction(eng::Sequence::create({eng::DelayTime::create(kRainbowToBandage),
                                         eng::CallFunc::create([this] { chanescene(); })}));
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

bool GermsLayer::ontouch(const eng::Node* button, const eng::Node* gun, eng::Vec2 point) const {
    return button->getBoundingBox().containsPoint(gun->convertToNodeSpace(point));
}

void GermsLayer::playRandomSound() {
    int n = int(100 * eng::Random::uniform());
    eng::log("germs: growl, %zu germs left", germs.size());
    eng::audio().playEffect(numbered(kGermSound, 1 + n % 2));
    if (germs.empty()) return;
    runAction(eng::Sequence::create({eng::DelayTime::create(kGermSoundEvery),
                                     eng::CallFunc::create([this] { playRandomSound(); })}));
}

eng::Vec2 GermsLayer::randomin(const RandomArea& area) {
    float r = eng::Random::uniform();
    float r2 = eng::Random::uniform();
    return ofWindow(area.from.x + area.span.x * r, area.from.y + area.span.y * r2);
}

eng::Vec2 GermsLayer::GetrandomGermPosition() {
    return randomin(kSpreadArea);
}

eng::Vec2 GermsLayer::GetrandomGermPosition2() {
    return randomin(kFlightArea);
}

void GermsLayer::MoveGerms(eng::Node* node) {
    node->runAction(
        eng::Sequence::create({eng::MoveTo::create(kFlightHop, GetrandomGermPosition2()),
                               eng::CallFuncN::create([this](eng::Node* n) { MoveGerms(n); })}));
}

}  // namespace plumbrix
