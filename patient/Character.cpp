#include "patient/Character.h"

#include <cmath>
#include <numbers>

#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "patient/CharacterLayout.h"
#include "screens/SelectionScene.h"

namespace plumbrix {

using layout::Place;
using layout::Row;
using layout::RowSpec;

eng::RefPtr<Character> Character::INSTANCE;

namespace {

std::string numbered(const char* pattern, int n) {
    std::string file = pattern;
    if (auto at = file.find("%d"); at != std::string::npos) file.replace(at, 2, std::to_string(n));
    return file;
}

template <std::size_t N>
std::vector<eng::Vec2> scaled(const std::array<eng::Vec2, N>& fractions, eng::Size size) {
    std::vector<eng::Vec2> points;
    for (eng::Vec2 f : fractions) points.emplace_back(f.x * size.width, f.y * size.height);
    return points;
}

float degrees(float radians) {
    return radians * 180.0f / std::numbers::pi_v<float>;
}

}  // namespace

Character* Character::getInstance() {
    if (!INSTANCE) {
        auto* figure = new Character();
        INSTANCE.reset(figure);
        figure->release();  // INSTANCE now holds the only reference
        figure->build(SelectionScene::characterselected);
    }
    return INSTANCE.get();
}

void Character::destroyView() {
    if (!INSTANCE) return;
    // A figure still on a layer is taken off first, so that layer never holds a dead node.
    if (INSTANCE->getParent()) INSTANCE->removeFromParent(true);
    INSTANCE->removeAllChildren(true);
    INSTANCE.reset();
}

void Character::build(int patient) {
    winsize = eng::Director::get().getWinSize();
    makepoints(patient);
    for (const RowSpec& spec : layout::kRows) buildrow(spec, patient);
}

void Character::makepoints(int patient) {
    eraserhairpoints = scaled(layout::kEraserHairPoints, winsize);
    scissorhairpoints = scaled(layout::kScissorHairPoints.of(patient), winsize);
    dandruffpoints = scaled(layout::kDandruffPoints, winsize);
    puspoints = scaled(layout::kPusPoints, winsize);
    blisterpoints = scaled(layout::kBlisterPoints, winsize);
    markerpoints = scaled(layout::kMarkerPoints, winsize);
    woundpoints = scaled(layout::kWoundPoints, winsize);
    hairdotpoints = scaled(layout::kHairDotPoints, winsize);
    oilpoints = scaled(layout::kOilPoints, winsize);
}

void Character::buildrow(const RowSpec& spec, int patient) {
    const layout::Look look = spec.look.of(patient);
    for (int i = 0; i < spec.count; ++i) {
        eng::Sprite* sprite = eng::Sprite::create(numbered(spec.image.of(patient), i + 1));
        if (spec.place == Place::Fixed) {
            sprite->setPosition(window(spec.position.of(patient)));
        } else {
            sprite->setPosition(placeitem(spec, i));
        }
        if (spec.place == Place::Bandage) {
            sprite->setAnchorPoint(layout::kStripAnchor);
            sprite->setScaleX(0);
        }
        if (spec.place == Place::Head) sprite->setScale(layout::kLice.scale);
        addChild(sprite, spec.z);
        if (spec.place == Place::Head) startlouse(sprite);
        sprite->setOpacity(look.opacity);
        sprite->setVisible(look.visible);
        store(spec, sprite);
    }
}

eng::Vec2 Character::placeitem(const RowSpec& spec, int index) {
    const int at = spec.firstPoint + index;
    switch (spec.place) {
        case Place::EraserHair:
            return eraserhairpoints[at];
        case Place::ScissorHair:
            return scissorhairpoints[at];
        case Place::Dandruff:
            return dandruffpoints[at];
        case Place::Pus:
            return puspoints[at];
        case Place::Blisters:
            return blisterpoints[at];
        case Place::MarkerDots:
            return markerpoints[at];
        case Place::Wounds:
            return woundpoints[at];
        case Place::HairDots:
            return hairdotpoints[at];
        case Place::OilPieces:
            return oilpoints[at];
        case Place::Bandage: {
            const layout::Strip strip = layout::kBandageStrips[at];
            return {(strip.a - layout::kStripLeftInset) * winsize.width,
                    strip.b * winsize.height + layout::kStripRaise};
        }
        case Place::Head:
            return GetrandomGermPosition();
        case Place::Fixed:
            break;
    }
    return {};
}

std::vector<eng::Sprite*>* Character::listfor(const RowSpec& spec) {
    switch (spec.row) {
        case Row::EraserHair:
            return &eraserhair;
        case Row::ScissorHair:
            return &scissorhair;
        case Row::Dandruff:
            return &dandruff;
        case Row::PusSmall:
        case Row::PusLarge:
            return &pus;
        case Row::Blisters:
        case Row::FourthBlister:
            return &blisters;
        case Row::MarkerDots:
            return &markerdots;
        case Row::Wounds:
            return &wounds;
        case Row::BandigePieces:
            return &bandigepieces;
        case Row::HairDots:
            return &hairdots;
        case Row::OilPieces:
            return &oilpieces;
        case Row::Lice:
            return &lice;
        default:
            return nullptr;
    }
}

void Character::store(const RowSpec& spec, eng::Sprite* sprite) {
    if (auto* list = listfor(spec)) {
        list->push_back(sprite);
        // Tags number the items of the whole list (the fourth blister has its own row).
        if (spec.tagged) sprite->setTag(static_cast<int>(list->size()));
        return;
    }
    switch (spec.row) {
        case Row::Body:
            body = sprite;
            break;
        case Row::CryFace:
            cryface = sprite;
            break;
        case Row::SmileFace:
            smileface = sprite;
            break;
        case Row::SimpleFace:
            simpleface = sprite;
            break;
        case Row::Eyes:
            eyes = sprite;
            break;
        case Row::SadEyes:
            sadeyes = sprite;
            break;
        case Row::Eyelids:
            eyelids = sprite;
            break;
        case Row::Hair:
            hair = sprite;
            break;
        case Row::BigWound:
            bigwound = sprite;
            break;
        case Row::PlantedHair:
            plantedhair = sprite;
            break;
        default:
            break;
    }
}

void Character::startlouse(eng::Sprite* louse) {
    const layout::Lice& l = layout::kLice;
    louse->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(l.pulseHalf, l.pulseScale),
                               eng::ScaleTo::create(l.pulseHalf, l.scale)})));
    const eng::Vec2 target = GetrandomGermPosition();
    const float duration = eng::Random::uniform() * l.wanderMax;
    louse->runAction(eng::Sequence::create(
        {eng::MoveTo::create(duration, target),
         eng::CallFuncN::create([this](eng::Node* node) { MoveGerms(node); })}));
}

eng::Vec2 Character::window(eng::Vec2 fraction) const {
    return {fraction.x * winsize.width, fraction.y * winsize.height};
}

eng::Vec2 Character::GetrandomGermPosition() {
    const float r1 = eng::Random::uniform();
    const float r2 = eng::Random::uniform();
    const float w = winsize.width, h = winsize.height;
    return {layout::kHeadMinX * w + r1 * (layout::kHeadMaxX * w - layout::kHeadMinX * w),
            layout::kHeadMinY * h + r2 * (layout::kHeadMaxY * h - layout::kHeadMinY * h)};
}

void Character::MoveGerms(eng::Node* node) {
    const eng::Vec2 target = GetrandomGermPosition();
    const eng::Vec2 d = node->getPosition() - target;
    // x first: 0 degrees when the target is straight below, growing clockwise.
    const float angle = degrees(std::atan2(d.x, d.y));
    const float duration = eng::Random::uniform() * layout::kLice.wanderMax;
    node->runAction(eng::Sequence::create(
        {eng::RotateTo::create(layout::kLice.turn, angle), eng::MoveTo::create(duration, target),
         eng::CallFuncN::create([this](eng::Node* n) { MoveGerms(n); })}));
}

void Character::blinkeyes() {
    const layout::Blink& b = layout::kBlink;
    eyelids->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::DelayTime::create(b.wait), eng::FadeIn::create(b.close),
                               eng::DelayTime::create(b.hold), eng::FadeOut::create(b.open)})));
}

namespace {

// Fades `node` out, holds, fades it back in (or the other way round when `in` is set).
eng::Action* moodswing(bool in, float hold) {
    const float fade = layout::kMood.fade;
    eng::FiniteTimeAction* first =
        in ? static_cast<eng::FiniteTimeAction*>(eng::FadeIn::create(fade))
           : eng::FadeOut::create(fade);
    eng::FiniteTimeAction* last =
        in ? static_cast<eng::FiniteTimeAction*>(eng::FadeOut::create(fade))
           : eng::FadeIn::create(fade);
    return eng::Sequence::create({first, eng::DelayTime::create(hold), last});
}

}  // namespace

void Character::behappy() {
    simpleface->runAction(moodswing(false, layout::kMood.happyHold));
    smileface->runAction(moodswing(true, layout::kMood.happyHold));
}

void Character::besad() {
    const float hold = layout::kMood.sadHold;
    simpleface->runAction(moodswing(false, hold));
    cryface->runAction(moodswing(true, hold));
    eyes->runAction(moodswing(false, hold));
    sadeyes->runAction(moodswing(true, hold));
}

void Character::openmouthandeyes() {
    if (SelectionScene::characterselected == 1) {
        eng::audio().playEffect(layout::kManCry);
        return;
    }
    eng::audio().playEffect(layout::kGirlScream);
    const int k = static_cast<int>(eng::Random::uniform() * 100) % 6 + 1;
    if (k % 3 == 1) eng::audio().playEffect(layout::kItHurts);
}

void Character::characterzoomin() {
    const layout::Zoom& z = layout::kZoom;
    runAction(eng::Spawn::create({eng::ScaleTo::create(z.duration, z.scale),
                                  eng::MoveTo::create(z.duration, window(z.position))}));
}

void Character::hidelice() {
    for (eng::Sprite* louse : lice) louse->setOpacity(0);
}

void Character::hidehairdots() {
    for (eng::Sprite* dot : hairdots) dot->setOpacity(0);
}

void Character::hidemarkerdots() {
    for (eng::Sprite* dot : markerdots) dot->setOpacity(0);
}

void Character::hidebandige() {
    for (eng::Sprite* strip : bandigepieces) strip->setScaleX(0);
}

eng::Sprite* Character::sethair(const std::string& file, eng::Vec2 position, uint8_t opacity) {
    if (hair && hair->getParent() == this) removeChild(hair, true);
    hair = eng::Sprite::create(file);
    hair->setPosition(position);
    addChild(hair, 0);
    hair->setOpacity(opacity);
    return hair;
}

}  // namespace plumbrix
