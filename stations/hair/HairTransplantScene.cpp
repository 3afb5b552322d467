/*
 * Runs the planting game, in which the visibility of `heldhair` is the one record of whether the
 * tweezers hold a hair. Touch moves drag the tweezers and let pickup show that hair, a lift lets
 * plant use it up on a free spot, and update lets a louse take it in between. The lice wander on
 * their own through action sequences that call MoveGerms again at the end. The game ends either
 * when plant counts the last spot, which leads to changeScene after a wait, or when settime
 * reaches zero and showgui offers the two buttons.
 */
#include "stations/hair/HairTransplantScene.h"

#include <cmath>
#include <cstdio>

#include "app/Chain.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "stations/hair/HairTransplantLayout.h"

namespace plumbrix {

using namespace transplant;

namespace {

constexpr float kDegreesPerRadian = 57.29577951308232f;

// A point exactly on an edge counts as inside: x = -100 is in, x = -101 is out.
bool outside(eng::Vec2 p, const Edges& e) {
    return p.x < e.left || p.x > e.right || p.y < e.bottom || p.y > e.top;
}

constexpr std::array<pieces::Binding<HairTransplantScene, Part>, int(Part::Count)> kMembers{{
    pieces::bind<&HairTransplantScene::background>(Part::Background),
    pieces::bind<&HairTransplantScene::skin>(Part::Skin),
    pieces::bind<&HairTransplantScene::bowl>(Part::Bowl),
    pieces::bind<&HairTransplantScene::tweezers>(Part::Tweezers),
    pieces::bind<&HairTransplantScene::heldhair>(Part::HeldHair),
    pieces::bind<&HairTransplantScene::timerimage>(Part::TimerImage),
    pieces::bind<&HairTransplantScene::timerlabel>(Part::TimerLabel),
    pieces::bind<&HairTransplantScene::tryagainbtn>(Part::TryAgain),
    pieces::bind<&HairTransplantScene::skipbtn>(Part::Skip),
}};
static_assert(pieces::checked(kParts, kMembers));

}  // namespace

bool HairTransplantScene::init() {
    if (!beginSetup()) return false;
    plantedcount = 0;
    timeleft = kStartTime;
    // The first callback makes the timer label, the only Source::Given row, and so ignores its
    // argument. The second adds the groups as soon as their piece is built; bowl, bowl hairs, lice
    // and tweezers share z 4, so only the order of adding sets them apart.
    pieces::build(
        *this, *this, kParts, kMembers, winsize, 1,
        [](Part) { return eng::Label::createWithBMFont(kTimerFont, ""); },
        [this](Part part, eng::Node&) {
            if (part == Part::Skin) buildspots();
            if (part == Part::Bowl) {
                buildbowlhairs();
                buildlice();
            }
        });
    // The label is made empty and the first tick comes a second later, so the starting 1:30 is
    // written here.
    showtime();
    schedule([this](float dt) { settime(dt); }, kTick, "settime");
    eng::audio().playMusic(kMusic, true);
    scheduleUpdate();
    finishSetup();
    return true;
}

// Both vectors are filled in step, so one index names the same spot in each; plant relies on that
// index.
void HairTransplantScene::buildspots() {
    for (eng::Vec2 spot : kSpots) {
        plantingspots.push_back(ofWindow(spot));
        spotcircles.push_back(pieces::add(*this, pieces::at(kCircle, spot), winsize));
    }
}

void HairTransplantScene::buildbowlhairs() {
    for (eng::Vec2 point : kBowlHairs) {
        bowlhairpoints.push_back(ofWindow(point));
        bowlhairs.push_back(pieces::add(*this, pieces::at(kBowlHair, point), winsize));
    }
}

void HairTransplantScene::buildlice() {
    for (int n = 1; n <= kLice.count; ++n) {
        pieces::Piece piece = pieces::at(kLouse, GetrandomGermPosition());
        piece.tag = n;
        eng::Sprite* louse = pieces::add(*this, piece, winsize);
        louse->runAction(pulse(kLice.pulseIn, kLice.pulseScale, kLice.pulseOut, kLouse.look.scale));
        const eng::Vec2 target = GetrandomGermPosition();
        const float duration = eng::Random::uniform() * kLice.moveMax;
        // The first move has no turn before it. Its last step hands the louse to MoveGerms, which
        // keeps it going, while the pulse runs as a separate action.
        louse->runAction(eng::Sequence::create(
            {eng::EaseBounceOut::create(eng::MoveTo::create(duration, target)),
             eng::CallFuncN::create([this](eng::Node* node) { MoveGerms(node); })}));
        lice.push_back(louse);
    }
}

// ---- touches ----

void HairTransplantScene::touchBegan(eng::Vec2 p) {
    if (tweezers->getBoundingBox().containsPoint(p)) tweezers->setTag(1);
    // A button at opacity 0 still has a bounding box, so the opacity test is what keeps a hidden
    // button from being pressed.
    if (tryagainbtn->getOpacity() == kShown && tryagainbtn->getBoundingBox().containsPoint(p))
        tryagain();
    if (skipbtn->getOpacity() == kShown && skipbtn->getBoundingBox().containsPoint(p)) skip();
}

void HairTransplantScene::touchMoved(eng::Vec2 p) {
    if (timeleft <= 0) return;
    // Where the tweezers were before this move.
    pickup();
    if (tweezers->getTag() == 1) tweezers->setPosition(p);
}

void HairTransplantScene::touchEnded(eng::Vec2 p) {
    // plant hides the held hair, so the test fails for the remaining circles and one lift fills at
    // most one spot. A planted circle is hidden too, so no spot is counted twice.
    for (std::size_t i = 0; i < spotcircles.size(); ++i) {
        eng::Sprite* circle = spotcircles[i];
        if (circle->isVisible() && heldhair->isVisible() &&
            underheldhair(convertToWorldSpace(circle->getPosition())))
            plant(i);
    }
    if (tweezers->getTag() == 1) tweezers->setTag(0);
    for (std::size_t i = 0; i < spotcircles.size(); ++i) {
        if (spotcircles[i]->getBoundingBox().containsPoint(p))
            eng::log("hair transplant: touch ended on spot %zu", i + 1);
    }
}

void HairTransplantScene::onBackKey() {
    eng::log("hair transplant: back key");
    replaceWith(ScreenId::HairDoting);
}

bool HairTransplantScene::underheldhair(eng::Vec2 point) const {
    return heldhair->getBoundingBox().containsPoint(heldhair->convertToNodeSpace(point));
}

// Takes at most one hair, the first in bowl order under the tip. The bowl's own hairs stay where
// they are, so six of them can serve all 44 spots.
void HairTransplantScene::pickup() {
    for (eng::Sprite* hair : bowlhairs) {
        if (heldhair->isVisible()) return;
        // The held hair is a child of the tweezers and its position is in their space, so they do
        // the conversion.
        const eng::Vec2 tip = tweezers->convertToWorldSpace(heldhair->getPosition());
        if (!hair->getBoundingBox().containsPoint(tip)) continue;
        heldhair->setVisible(true);
        play(sounds::kTweezersPick);
    }
}

// Expects a visible circle and a held hair, as touchEnded checks before calling.
void HairTransplantScene::plant(std::size_t spot) {
    eng::Sprite* circle = spotcircles[spot];
    circle->setVisible(false);
    heldhair->setVisible(false);
    const eng::Vec2 at = circle->getPosition();
    pieces::add(*this, pieces::at(kMark, at), winsize);
    eng::Sprite* hair =
        pieces::add(*this, pieces::at(kPlantedHair, at + ofWindow(kPlanted.offset)), winsize);
    // The hair starts 0.1 of the window above the spot and sinks by 0.05, so it comes to rest 0.05
    // above it.
    hair->runAction(eng::MoveBy::create(kPlanted.sinkTime, ofWindow(kPlanted.sink)));
    plantedcount += 1;
    // The count rises by one per call, so it meets kSpotCount exactly once and the ending starts
    // once.
    if (plantedcount == kSpotCount) stopgermsandchagescene();
    play(kPlantSound);
    eng::log("hair transplant: %d planted", plantedcount);
}

void HairTransplantScene::tryagain() {
    stopAllEffects();
    play(sounds::kNextClick);
    tryagainbtn->setOpacity(kHidden);
    replaceWith(ScreenId::HairTransplant);
}

void HairTransplantScene::skip() {
    stopAllEffects();
    play(sounds::kNextClick);
    skipbtn->setOpacity(kHidden);
    replaceWithFade(ScreenId::HairOil, 0.0f);
}

// ---- lice ----

void HairTransplantScene::update(float) {
    // The first louse found over the hair hides it, which makes the test fail for the others: one
    // hair goes to one louse.
    for (eng::Sprite* louse : lice) {
        if (heldhair->isVisible() && louse->isVisible() &&
            underheldhair(convertToWorldSpace(louse->getPosition()))) {
            heldhair->setVisible(false);
            createlicehair(louse);
        }
    }
}

// The area is an origin and a size: -0.4 + 1.8 puts the far edge at 1.4 of the window.
eng::Vec2 HairTransplantScene::GetrandomGermPosition() {
    return randomin(kLiceArea);
}

void HairTransplantScene::MoveGerms(eng::Node* node) {
    const eng::Vec2 target = GetrandomGermPosition();
    const eng::Vec2 d = node->getPosition() - target;
    // `d` points from the target back to the louse, and x comes first in atan2, so the angle is
    // measured from the vertical. A target straight below gives 0 degrees, one straight to the
    // left gives 90.
    const float heading = std::atan2(d.x, d.y) * kDegreesPerRadian;
    // Stolen hairs are the louse's children. They go only when a move starts, judged by where the
    // last one ended, so a louse crossing the edge in mid-move keeps them until then.
    if (outside(node->getPosition(), kDropEdges)) node->removeAllChildren();
    const float duration = eng::Random::uniform() * kLice.moveMax;
    node->runAction(
        eng::Sequence::create({eng::RotateTo::create(kLice.turn, heading),
                               eng::EaseBounceOut::create(eng::MoveTo::create(duration, target)),
                               eng::CallFuncN::create([this](eng::Node* n) { MoveGerms(n); })}));
}

void HairTransplantScene::createlicehair(eng::Node* node) {
    const eng::Size size = node->getContentSize();
    const eng::Vec2 at{size.height * kStolen.xOfHeight, size.width * kStolen.yOfWidth};
    eng::Sprite* hair = pieces::add(*node, pieces::at(kStolenHair, at), winsize);
    hair->runAction(eng::ScaleTo::create(kStolen.settle, 1.0f));
    play(sounds::kLiceKill);
}

// ---- countdown and end ----

void HairTransplantScene::settime(float) {
    timeleft -= 1;
    // Zero also stops touchMoved, so the tweezers can no longer be dragged or pick anything up.
    if (timeleft <= 0) {
        timeleft = 0;
        // The countdown and the lice check; the lice and a running wait go on.
        unscheduleAllCallbacks();
        stopAllEffects();
        showgui();
    }
    showtime();
}

void HairTransplantScene::showtime() {
    // Two ints of at most 11 characters, the colon and the terminator need 24 bytes, so 32 is
    // enough.
    char text[32];
    std::snprintf(text, sizeof text, kTimeFormat, timeleft / 60, timeleft % 60);
    timerlabel->setString(text);
}

void HairTransplantScene::showgui() {
    tryagainbtn->setOpacity(kShown);
    skipbtn->setOpacity(kShown);
    timerlabel->setVisible(false);
    timerimage->setVisible(false);
}

void HairTransplantScene::stopgermsandchagescene() {
    for (eng::Sprite* louse : lice) {
        // Must come before the fade, which it would otherwise cancel. It also breaks the MoveGerms
        // loop, whose next call is the last step of the running sequence.
        louse->stopAllActions();
        louse->runAction(eng::FadeOut::create(kLiceFade));
    }
    // The 3 s leave room for the 0.5 s fade of the lice and the 0.5 s sinking of the last hair.
    runAction(after(kChangeWait, [this] { changeScene(); }));
}

void HairTransplantScene::changeScene() {
    eng::log("hair transplant: every spot planted, on to hair oil");
    replaceWithFade(ScreenId::HairOil, 0.0f);
}

}  // namespace plumbrix
