/*
 * Plays the oil station as a chain in which one step unlocks the next, with piece opacities
 * holding much of the state. A tap on the bottle starts an action sequence that calls createdrop;
 * from then on touch moves run rub, which trades the drop's opacity for that of the figure's oil
 * patches. Lifting the finger with the drop at 0 calls oilingdone, which shows the tablet, and a
 * move over the tablet leads through its flight to changescene. init builds the pieces first,
 * since the touch handlers use them without null checks.
 */
#include "stations/hair/HairOilScene.h"

#include <algorithm>

#include "app/Chain.h"
#include "app/Host.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/hair/HairOilLayout.h"

namespace plumbrix {

using namespace oil;

namespace {

constexpr std::array<pieces::Binding<HairOilScene, Part>, int(Part::Count)> kMembers{{
    pieces::bind<&HairOilScene::background, HairOilScene>(Part::Background),
    pieces::bind<&HairOilScene::character>(Part::Figure),
    pieces::bind<&HairOilScene::table, HairOilScene>(Part::Table),
    pieces::bind<&HairOilScene::tray, HairOilScene>(Part::Tray),
    pieces::bind<&HairOilScene::bottle>(Part::Bottle),
    pieces::bind<&HairOilScene::tablet>(Part::Tablet),
}};
static_assert(pieces::checked(kParts, kMembers));

// Opacity moved by `step` towards 0 or 255, stopping there: a patch left half faded by an
// earlier visit must not wrap round to clear.
uint8_t nudge(uint8_t opacity, int step) {
    // The sum is made in int: 254 + 3 gives 257 and is held at 255, where uint8_t arithmetic would
    // end at 1.
    return uint8_t(std::clamp(int(opacity) + step, 0, 255));
}

}  // namespace

bool HairOilScene::init() {
    if (!beginSetup()) return false;
    runAction(after(kAdDelay, [this] { ShowAd(); }));
    bottleenabled = true;
    bottlestep = 0;
    // showpatient reads `character`, so it waits for the callback on Part::Figure, when the
    // binding has filled that member.
    pieces::build(*this, *this, kParts, kMembers, winsize, 1, Character::given<Part>,
                  [this](Part part, eng::Node&) {
                      if (part == Part::Figure) showpatient();
                  });
    playPatientMusic();
    makesteam();
    finishSetup();
    return true;
}

void HairOilScene::showpatient() {
    character->arrive();
    character->plantedhair->setOpacity(kOpaque);
    character->hair->setOpacity(0);
}

void HairOilScene::makesteam() {
    for (std::size_t i = 0; i < steam.size(); ++i) {
        // The index runs over `steam` but also reads kSteamAt, so the two arrays must keep the
        // same length, now 3.
        const pieces::Spec spec = pieces::specOf(pieces::at(kSteam, kSteamAt[i]), 1);
        steam[i] = static_cast<eng::ParticleSystem*>(pieces::make(spec));  // a particles piece
        pieces::dress(*steam[i], spec, *this, winsize);
        steam[i]->stopSystem();
    }
}

void HairOilScene::ShowAd() {
    showChartBoostInterstital(kAdPlacement);
}

// ---- touches ----

void HairOilScene::touchBegan(eng::Vec2 p) {
    if (bottleenabled && bottle->getBoundingBox().containsPoint(p)) tapbottle();
}

void HairOilScene::touchMoved(eng::Vec2 p) {
    rub();
    if (tablet->getOpacity() == kOpaque && hit(tablet, p)) {
        tablet->setOpacity(kTabletTaken);
        tabletmovestomouth();
        play(sounds::kButtonClick);
    }
}

void HairOilScene::touchEnded(eng::Vec2) {
    // The empty test must come first, as front() needs an element. The tablet's visibility makes
    // this a one-time step, because oilingdone shows it. After 84 moves the drop still has opacity
    // 3 and a lift does nothing; the 85th brings it to 0.
    if (!drops.empty() && !tablet->isVisible() && drops.front()->getOpacity() == 0) oilingdone();
}

void HairOilScene::onBackKey() {
    eng::log("hair oil: back key");
    replaceWith(ScreenId::HairTransplant);
}

// ---- bottle and drop ----

void HairOilScene::tapbottle() {
    bottle->stopAllActions();
    bottlestep = 1;
    play(sounds::kButtonClick);
    // With 1 s of flight and 1 s of tilt, the drop appears 2 s after the tap.
    bottle->runAction(eng::Sequence::create(
        {eng::EaseBounceOut::create(eng::MoveTo::create(kFlight.fly, ofWindow(kFlight.to))),
         eng::RotateBy::create(kFlight.tiltTime, kFlight.tilt),
         eng::CallFunc::create([this] { createdrop(); }),
         eng::RotateBy::create(0, -kFlight.tilt)}));
    bottleenabled = false;
}

void HairOilScene::createdrop() {
    play(kDropSound);
    eng::Sprite* drop = pieces::add(*this, kDrop, winsize);
    drop->runAction(eng::MoveBy::create(kDropFall.time, ofWindow(kDropFall.by)));
    drops.push_back(drop);
    // The bottle's only step: it is not used again.
    bottle->runAction(eng::Spawn::create(
        {eng::MoveBy::create(kFlight.leaveTime, {-winsize.width, 0}),
         eng::Repeat::create(eng::RotateBy::create(kFlight.spin, 360), unsigned(kFlight.spins))}));
}

void HairOilScene::rub() {
    for (eng::Sprite* drop : drops) {
        // A spent drop gives nothing more, so the patches stop gaining once it reaches 0.
        if (drop->getOpacity() == 0) continue;
        drop->setOpacity(nudge(drop->getOpacity(), -kRubStep));
        for (eng::Sprite* patch : character->oilpieces) {
            if (patch->getOpacity() != kOpaque)
                patch->setOpacity(nudge(patch->getOpacity(), kRubStep));
        }
    }
}

void HairOilScene::oilingdone() {
    eng::log("hair oil: oiled");
    tablet->setVisible(true);
    for (eng::Sprite* patch : character->oilpieces)
        patch->runAction(eng::FadeOut::create(kSoakFade));
    character->hair->runAction(eng::FadeIn::create(kSoakFade));
    character->hidemarkerdots();
    character->hidehairdots();
    character->plantedhair->setOpacity(0);
    for (eng::ParticleSystem* emitter : steam) emitter->resetSystem();
    // The steam runs 3 s, as long as the fades started above.
    runAction(after(kSteamTime, [this] { stopparticle(); }));
}

void HairOilScene::stopparticle() {
    for (eng::ParticleSystem* emitter : steam) emitter->stopSystem();
}

// ---- tablet ----

void HairOilScene::tabletmovestomouth() {
    tablet->stopAllActions();
    // A pulse cut off midway can leave any scale, so the shrinking starts from a known size.
    tablet->setScale(1.0f);
    tablet->runAction(eng::Sequence::create(
        {eng::MoveTo::create(kToMouth.time, ofWindow(kToMouth.to)), eng::FadeOut::create(0),
         eng::CallFunc::create([this] { changescene(); })}));
    // Runs beside the sequence for the same time, so the tablet is down to a quarter of its size
    // on arrival.
    tablet->runAction(eng::ScaleTo::create(kToMouth.time, kToMouth.scale));
}

void HairOilScene::changescene() {
    eng::log("hair oil: tablet taken, on to the capsule maze");
    replaceWithFade(ScreenId::Capsule, 0.0f);
}

}  // namespace plumbrix
