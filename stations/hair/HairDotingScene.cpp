/*
 * Lets the player drag an injector onto four dots in turn and plays the jabs at each one by
 * itself. touchMoved hands over to arrive when the injector reaches the current dot; arrive starts
 * MoveGerms, which repeats through its own action's callback and then goes on to nextspot or
 * finish. spotindex picks both the dot and its jab area, and injectortouchenabled stays off while
 * the jabs run.
 */
#include "stations/hair/HairDotingScene.h"

#include "app/Chain.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "patient/Character.h"
#include "stations/hair/HairDotingLayout.h"

namespace plumbrix {

using namespace hairdots;

namespace {

constexpr std::array<pieces::Binding<HairDotingScene, Part>, int(Part::Count)> kMembers{{
    pieces::bind<&HairDotingScene::background, HairDotingScene>(Part::Background),
    pieces::bind<&HairDotingScene::character>(Part::Figure),
    pieces::bind<&HairDotingScene::table, HairDotingScene>(Part::Table),
    pieces::bind<&HairDotingScene::tray, HairDotingScene>(Part::Tray),
    pieces::bind<&HairDotingScene::tableinjector>(Part::TableInjector),
    pieces::bind<&HairDotingScene::injector>(Part::Injector),
    pieces::bind<&HairDotingScene::handhint>(Part::HandHint),
    pieces::bind<&HairDotingScene::nextbtn, HairDotingScene>(Part::NextButton),
}};
static_assert(pieces::checked(kParts, kMembers));

}  // namespace

bool HairDotingScene::init() {
    if (!beginSetup()) return false;
    pieces::build(*this, *this, kParts, kMembers, winsize, 1, Character::given<Part>,
                  [this](Part part, eng::Node&) {
                      // showpatient works through `character`, so that member must already be
                      // bound when the build reports the figure.
                      if (part == Part::Figure) showpatient();
                  });
    finishSetup();
    return true;
}

void HairDotingScene::showpatient() {
    character->arrive();
    character->hidebandige();
    character->hidehairdots();
    character->plantedhair->setOpacity(0);
    for (eng::Sprite* oil : character->oilpieces) oil->setOpacity(0);
}

// Callers use the result as a layer position and test it against the injector's box, so layer and
// world coordinates have to coincide.
eng::Vec2 HairDotingScene::dotinworld(int spot) const {
    const eng::Sprite* dot = character->hairdots[std::size_t(spot)];
    return dot->getParent()->convertToWorldSpace(dot->getPosition());
}

// ---- touches ----

void HairDotingScene::touchBegan(eng::Vec2 p) {
    // The injector is checked before the one on the table: taking it does not start a drag.
    if (injectortouchenabled && hit(injector, p)) injector->setTag(1);
    if (hit(tableinjector, p)) takeinjector();
    if (hit(nextbtn, p)) tapnext();
}

void HairDotingScene::touchMoved(eng::Vec2 p) {
    if (!injectortouchenabled || !injector->isVisible() || injector->getTag() != 1) return;
    injector->setPosition(p);
    eng::Vec2 dot = dotinworld(spotindex);
    // Reaching the dot with the injector's box is enough, not just with the tip; arrive then sets
    // the tip exactly on the dot.
    if (injector->getBoundingBox().containsPoint(dot)) arrive(dot);
}

void HairDotingScene::touchEnded(eng::Vec2) {
    // Only while the injector can be used: a finger lifted during the jabs leaves it marked,
    // so the next drag anywhere moves it once the next spot is open.
    if (injectortouchenabled && injector->isVisible() && injector->getTag() == 1) {
        injector->setTag(0);
    }
}

void HairDotingScene::onBackKey() {
    eng::log("hair dots: back key");
    replaceWith(ScreenId::HairCutting);
}

void HairDotingScene::takeinjector() {
    tableinjector->setVisible(false);
    injector->setVisible(true);
    play(sounds::kButtonClick);
}

void HairDotingScene::tapnext() {
    eng::log("hair dots: next");
    play(sounds::kButtonClick);
    replaceWithFade(ScreenId::HairTransplant, 0.0f);
}

// ---- jabs ----

void HairDotingScene::arrive(eng::Vec2 dot) {
    injectortouchenabled = false;
    injector->setPosition(dot);
    MoveGerms(injector);
    // The dot is fully shown 4 s after the arrival, 2 s of delay and 2 s of fade. Nine jabs of 0.2
    // s take about 1.8 s, so the next spot opens before this dot starts to appear.
    character->hairdots[std::size_t(spotindex)]->runAction(eng::Sequence::create(
        {eng::DelayTime::create(kTimes.dotDelay), eng::FadeIn::create(kTimes.dotFade)}));
    handhint->setVisible(false);
    character->openmouthandeyes();
}

eng::Vec2 HairDotingScene::GetrandomGermPosition() {
    const JabArea& area = kJabAreas[std::size_t(spotindex)];
    const float u = eng::Random::uniform();
    const float v = eng::Random::uniform();
    // Each draw picks a point between the area's edges: for spot 0, a u of 0.5 gives x = 0.35 +
    // 0.5 * 0.1 = 0.4 of the window width.
    return ofWindow(area.x0 + u * (area.x1 - area.x0), area.y0 + v * (area.y1 - area.y0));
}

void HairDotingScene::MoveGerms(eng::Node* node) {
    eng::Vec2 p = GetrandomGermPosition();
    jabcount += 1;
    // Calls 1 to 9 each queue a jab and a lift of 50 points, with the next call at the end. The
    // tenth call finds the count at 10 and closes the spot.
    if (jabcount <= kTimes.jabs) {
        node->runAction(eng::Sequence::create(
            {eng::MoveTo::create(kTimes.jabDown, p), eng::MoveBy::create(kTimes.jabUp, kTimes.lift),
             eng::CallFuncN::create([this](eng::Node* n) { MoveGerms(n); })}));
        play(kStitch);
        return;
    }
    if (spotindex == kLastSpot) {
        finish();
    } else {
        nextspot();
    }
    eng::log("hair dots: spot %d done", spotindex);
}

void HairDotingScene::nextspot() {
    spotindex += 1;
    injectortouchenabled = true;
    injector->setPosition(dotinworld(spotindex));
    // Without this reset the next spot's first call would count past nine and end the spot with no
    // jabs.
    jabcount = 0;
}

void HairDotingScene::finish() {
    injectortouchenabled = false;
    jabcount = 0;
    // The exit and the spin, 3 turns of 0.3 s, are separate actions and run at the same time.
    injector->runAction(leaveLeft(*injector));
    injector->runAction(
        eng::Repeat::create(eng::RotateBy::create(kTimes.spin, 360), unsigned(kTimes.spins)));
    nextbtn->setVisible(true);
}

}  // namespace plumbrix
