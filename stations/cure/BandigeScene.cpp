/*
 * Runs the bandage station as one chain of steps: soap the head, wash the bubbles off, tap the
 * plaster pad nine times, go on. soapenabled, showerenabled and plasterenabled say what can be
 * picked up or tapped, and a tag of 1 on the soap or shower says that the current touch holds it.
 * soapdone hands over to the shower, and the last bubble washed off brings in the pad. The figure
 * is shared with other screens, so both exits take it off this layer before changing screen.
 */
#include "stations/cure/BandigeScene.h"

#include "app/Chain.h"
#include "app/PieceTable.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/cure/BandigeLayout.h"

namespace plumbrix {

using namespace bandage;

namespace {

// Where each built part is kept, one line per row (checked against the rows).
constexpr std::array<pieces::Binding<BandigeScene, Part>, int(Part::Count)> kMembers{{
    pieces::bind<&BandigeScene::background, BandigeScene>(Part::Background),
    pieces::bind<&BandigeScene::character>(Part::Figure),
    pieces::bind<&BandigeScene::headarea>(Part::HeadArea),
    pieces::bind<&BandigeScene::table, BandigeScene>(Part::Table),
    pieces::bind<&BandigeScene::tray, BandigeScene>(Part::Tray),
    pieces::bind<&BandigeScene::soap>(Part::Soap),
    pieces::bind<&BandigeScene::shower>(Part::Shower),
    pieces::bind<&BandigeScene::showerwater>(Part::ShowerWater),
    pieces::bind<&BandigeScene::plasterpad>(Part::PlasterPad),
    pieces::bind<&BandigeScene::nextbtn, BandigeScene>(Part::NextButton),
}};
static_assert(pieces::checked(kParts, kMembers));

}  // namespace

bool BandigeScene::init() {
    if (!beginSetup()) return false;
    // The figure is posed and the water set as each is added, before the later rows.
    pieces::build(*this, *this, kParts, kMembers, winsize, 1, Character::given<Part>,
                  [this](Part part, eng::Node&) {
                      if (part == Part::Figure) posepatient();
                      if (part == Part::ShowerWater) tunewater();
                  });
    playPatientMusic();
    finishSetup();
    return true;
}

void BandigeScene::posepatient() {
    character->arrive();
    character->hidehairdots();
}

void BandigeScene::tunewater() {
    showerwater->stopSystem();
    showerwater->setStartSize(kWater.startSize);
    showerwater->setEndSize(kWater.endSize);
    showerwater->setEmissionRate(kWater.rate);
    showerwater->setGravity(kWater.gravity);
    showerwater->setRadialAccel(kWater.radialAccel);
}

// ---- touches ----

void BandigeScene::touchBegan(eng::Vec2 p) {
    if (showerenabled && hit(shower, p)) takeshower();
    if (soapenabled && hit(soap, p)) takesoap();
    if (plasterenabled && hit(plasterpad, p)) tapplasterpad();
    if (hit(nextbtn, p)) tapnext();
}

void BandigeScene::touchMoved(eng::Vec2 p) {
    if (showerenabled && shower->getTag() == 1) moveshower(p);
    if (soap->isVisible() && soap->getTag() == 1) movesoap(p);
}

// Lifting the finger puts the tool down where it is. Its enabled flag, the rub count and the
// bubbles are untouched, so the player can pick it up again and carry on.
void BandigeScene::touchEnded(eng::Vec2) {
    if (showerenabled && shower->getTag() == 1) {
        shower->setTag(0);
        showerwater->stopSystem();
        stopAllEffects();
        stopLoop(showersound);
    }
    if (soap->isVisible() && soap->getTag() == 1) {
        soap->setTag(0);
        stopLoop(soapsound);
        stopAllEffects();
    }
}

// Going back throws the figure away, while tapnext keeps it for the following station.
void BandigeScene::onBackKey() {
    eng::log("bandage: back key");
    detachpatient();
    Character::destroyView();
    replaceWith(ScreenId::Cure);
}

void BandigeScene::detachpatient() {
    if (character) character->removeFromParent();
    character = nullptr;
}

// ---- soap ----

void BandigeScene::takesoap() {
    soap->setTag(1);
    play(sounds::kToolSelect);
    // Looping from the start but silent until the first move inside the head area.
    playLoop(soapsound, kSoapSound);
    eng::audio().pauseEffect(soapsound);
}

void BandigeScene::movesoap(eng::Vec2 point) {
    soap->setPosition(point);
    if (!headarea->getBoundingBox().containsPoint(point)) return;
    // Moves outside the box drag the soap without counting. The count runs on across separate
    // touches.
    rubcount += 1;
    if (rubcount <= kBubbles) {
        applysoaponbody(point);
        eng::audio().resumeEffect(soapsound);
    }
    if (rubcount == kRubs) soapdone();
}

void BandigeScene::soapdone() {
    soap->stopAllActions();
    stopLoop(soapsound);
    stopAllEffects();
    play(sounds::kSparkle);
    // Lets go of the soap under the finger; touchMoved would otherwise keep pulling it back while
    // it leaves.
    soap->setTag(0);
    // Three turns of 0.75 s make a 2.25 s spin, run together with the exit.
    soap->runAction(eng::Spawn::create(
        {eng::Repeat::create(eng::RotateBy::create(kSoapSpin.turn, 360), kSoapSpin.turns),
         leaveLeft(*soap)}));
    soapenabled = false;
    showerenabled = true;
    shower->setVisible(true);
}

void BandigeScene::applysoaponbody(eng::Vec2 point) {
    eng::Sprite* bubble = eng::Sprite::create(kBubbleImage);
    bubble->setPosition(point);
    addChild(bubble, 0);
    // The list lets the shower find the bubbles again. Code that takes a bubble off the layer must
    // drop its entry too, or moveshower would not see the list run empty.
    bubbles.push_back(bubble);
}

// ---- shower ----

void BandigeScene::takeshower() {
    shower->setTag(1);
    showerwater->resetSystem();
    play(sounds::kToolSelect);
    playLoop(showersound, kShowerSound);
}

void BandigeScene::moveshower(eng::Vec2 point) {
    shower->setPosition(point);
    removesoaponhead(point);
    // soapdone enables the shower after 199 bubbles have been laid, so an empty list here means
    // that they were washed off.
    if (!bubbles.empty()) return;
    // Cuts the drag short, so that later moves do not pull the leaving shower back.
    showerenabled = false;
    stopAllEffects();
    shower->runAction(leaveLeft(*shower));
    plasterpad->setVisible(true);
    if (character) character->behappy();
}

void BandigeScene::removesoaponhead(eng::Vec2) {
    // The finger's point is unused because the water comes out away from it: its position is local
    // to the shower and is turned into a world point here. One move can clear several overlapping
    // bubbles.
    eng::Vec2 water = shower->convertToWorldSpace(showerwater->getPosition());
    // From the last bubble to the first, so taking one out leaves the rest of the walk alone.
    for (std::size_t i = bubbles.size(); i-- > 0;) {
        eng::Sprite* bubble = bubbles[i];
        if (!bubble->getBoundingBox().containsPoint(water)) continue;
        bubbles.erase(bubbles.begin() + std::ptrdiff_t(i));
        bubble->removeFromParent();
        if (character) character->bigwound->setOpacity(0);
    }
}

// ---- plaster pad ----

void BandigeScene::tapplasterpad() {
    plasterpad->stopAllActions();
    play(sounds::kSoftClick);
    // Blocks taps while the pad travels. The call at the end of the move switches them on again,
    // except after the ninth tap, where the next button takes over.
    plasterenabled = false;
    Trayplastermovestolegplaster();
}

void BandigeScene::Trayplastermovestolegplaster() {
    plasterstep += 1;
    eng::log("bandage: plaster tap %d", plasterstep);
    play(sounds::kToolSelect);
    if (plasterstep < 1 || plasterstep > int(kPlasterTaps.size())) return;
    const PlasterTap& tap = kPlasterTaps[std::size_t(plasterstep - 1)];
    std::vector<eng::FiniteTimeAction*> moves;
    // The call takes no time in the sequence, so the strip's 1 s growth and the pad's 1 s move
    // start together.
    if (tap.grows) moves.push_back(eng::CallFunc::create([this] { Legplasterstartscale(); }));
    eng::ActionInterval* move = eng::MoveTo::create(kPlasterMove, ofWindow(tap.to));
    moves.push_back(tap.bounce ? eng::EaseBounceOut::create(move) : move);
    switch (tap.after) {
        case After::EnableAgain:
            moves.push_back(eng::CallFunc::create([this] { EnabletrayplastertouchAgain(); }));
            break;
        case After::Return:
            moves.push_back(
                eng::CallFuncN::create([this](eng::Node* node) { repositiontrayplaster(node); }));
            break;
        case After::ShowNext:
            moves.push_back(eng::FadeOut::create(0));
            moves.push_back(eng::CallFunc::create([this] { shownextbtn(); }));
            break;
    }
    plasterpad->runAction(eng::Sequence::create(moves));
}

void BandigeScene::Legplasterstartscale() {
    int old = legplastercount;
    legplastercount += 1;
    if (!character || old >= int(kStripOrder.size())) return;
    // With the count at 0 the order gives piece 8, which is index 7. Taps 2 to 9 grow a strip,
    // eight in total, so the ninth tap uses the last entry, piece 1 at index 0.
    eng::Sprite* strip = character->bandigepieces[std::size_t(kStripOrder[std::size_t(old)] - 1)];
    strip->runAction(eng::EaseBounceOut::create(eng::ScaleTo::create(kStripGrow, 1.0f, 1.0f)));
}

void BandigeScene::repositiontrayplaster(eng::Node* node) {
    plasterenabled = true;
    int old = returncount;
    returncount += 1;
    if (old >= int(kReturnY.size())) return;
    // Taps 2 to 8 return the pad, which uses up the seven heights exactly: tap 2 takes index 0 and
    // tap 8 takes index 6.
    node->setPosition(ofWindow(kReturnX, kReturnY[std::size_t(old)]));
}

void BandigeScene::EnabletrayplastertouchAgain() {
    plasterenabled = true;
}

void BandigeScene::shownextbtn() {
    nextbtn->setVisible(true);
}

// ---- next ----

void BandigeScene::tapnext() {
    eng::log("bandage: next");
    // The next station shows the figure on its own layer.
    detachpatient();
    play(sounds::kNextClick);
    replaceWithFade(ScreenId::HairCutting, 0.0f);
}

}  // namespace plumbrix
