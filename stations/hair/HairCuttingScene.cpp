/*
 * Runs the hair cutting station as a chain of touch-driven stages over the layout's tables. Marker
 * and cutter are dragged until they cover the hair patch, after which each touch plays the next
 * row of their step table; then the tweezers carry the patch to the bowl, and a second cutter is
 * tapped through its steps. The end of one stage reveals the tool of the next. A tool's touch flag
 * goes off when a step's move starts, and the callback at the end of the move turns it on again or
 * retires the tool.
 */
#include "stations/hair/HairCuttingScene.h"

#include "app/Chain.h"
#include "app/Host.h"
#include "app/PieceTable.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "stations/hair/HairCuttingLayout.h"

namespace plumbrix {

using namespace haircut;

namespace {

// Where each built piece is kept, one line per row (checked against the rows).
constexpr std::array<pieces::Binding<HairCuttingScene, Piece>, std::size_t(Piece::Count)> kMembers{{
    pieces::bind<&HairCuttingScene::background, HairCuttingScene>(Piece::Background),
    pieces::bind<&HairCuttingScene::patient>(Piece::PatientPicture),
    pieces::bind<&HairCuttingScene::hairpatch>(Piece::HairPatch),
    pieces::bind<&HairCuttingScene::table, HairCuttingScene>(Piece::Table),
    pieces::bind<&HairCuttingScene::tray, HairCuttingScene>(Piece::Tray),
    pieces::bind<&HairCuttingScene::tablemarker>(Piece::TableMarker),
    pieces::bindIn<&HairCuttingScene::marker, &HairCuttingScene::Tool::node>(Piece::Marker),
    pieces::bind<&HairCuttingScene::markercap>(Piece::MarkerCap),
    pieces::collect<&HairCuttingScene::outlines>(Piece::Outline1),
    pieces::collect<&HairCuttingScene::outlines>(Piece::Outline2),
    pieces::collect<&HairCuttingScene::outlines>(Piece::Outline3),
    pieces::collect<&HairCuttingScene::outlines>(Piece::Outline4),
    pieces::bindIn<&HairCuttingScene::cutter, &HairCuttingScene::Tool::node>(Piece::Cutter),
    pieces::bind<&HairCuttingScene::tweezers>(Piece::Tweezers),
    pieces::bind<&HairCuttingScene::heldhair>(Piece::HeldHair),
    pieces::bind<&HairCuttingScene::bowl>(Piece::Bowl),
    pieces::bind<&HairCuttingScene::machine>(Piece::Machine),
    pieces::bind<&HairCuttingScene::machinelight>(Piece::MachineLight),
    pieces::collect<&HairCuttingScene::machinehairs>(Piece::MachineHair1),
    pieces::collect<&HairCuttingScene::machinehairs>(Piece::MachineHair2),
    pieces::collect<&HairCuttingScene::machinehairs>(Piece::MachineHair3),
    pieces::collect<&HairCuttingScene::machinehairs>(Piece::MachineHair4),
    pieces::collect<&HairCuttingScene::machinehairs>(Piece::MachineHair5),
    pieces::collect<&HairCuttingScene::machinehairs>(Piece::MachineHair6),
    pieces::bindIn<&HairCuttingScene::cutter2, &HairCuttingScene::Tool::node>(Piece::SecondCutter),
    pieces::bind<&HairCuttingScene::handhint>(Piece::HandHint),
}};
static_assert(pieces::checked(kRows, kMembers));

/// `turns` turns of 360 degrees, `turn` seconds each.
eng::Repeat* spin(float turn, int turns) {
    return eng::Repeat::create(eng::RotateBy::create(turn, 360), unsigned(turns));
}

}  // namespace

bool HairCuttingScene::init() {
    if (!beginSetup()) return false;
    runAction(after(kTimes.ad, [this] { ShowAd(); }));
    build();
    finishSetup();
    return true;
}

// The starting positions can only be recorded after pieces::build, because the loops walk vectors
// that it fills. Strokes and strands must stay bound in number order: later steps index these
// vectors by number minus one.
void HairCuttingScene::build() {
    pieces::build(*this, *this, kRows, kMembers, winsize, SelectionScene::characterselected);
    for (const eng::Sprite* stroke : outlines) outlinepoints.push_back(stroke->getPosition());
    for (const eng::Sprite* hair : machinehairs) machinehairpoints.push_back(hair->getPosition());
}

void HairCuttingScene::ShowAd() {
    showChartBoostInterstital(kAdPlacement);
}

// ---- touches ----

bool HairCuttingScene::usable(const Tool& tool, eng::Vec2 point) const {
    return tool.touchenabled && hit(tool.node, point);
}

// Tag 1 marks a held tool. The touch flag is part of the test, so a tool in the middle of a step's
// move does not follow the finger.
bool HairCuttingScene::dragging(const Tool& tool) const {
    return tool.touchenabled && tool.node->isVisible() && tool.node->getTag() == 1;
}

void HairCuttingScene::touchBegan(eng::Vec2 p) {
    // The marker is checked before the one on the table, so the touch that takes it does not
    // start a drag.
    if (usable(marker, p)) touchtool(marker, &HairCuttingScene::movemarker);
    if (hit(tablemarker, p)) takemarker();
    if (usable(cutter, p)) touchtool(cutter, &HairCuttingScene::movecutter);
    // Done once the patch is in the bowl: on their way out, a touch must not take them back.
    if (!bowlhair && hit(tweezers, p)) tweezers->setTag(1);
    if (usable(cutter2, p)) tapcutter2();
}

void HairCuttingScene::touchMoved(eng::Vec2 p) {
    if (dragging(marker)) dragtool(marker, p, &HairCuttingScene::movemarker);
    if (tweezers->getTag() == 1) {
        // The position is set first because both checks measure from where the tweezers are now.
        // One move can take the patch and drop it too, if the bowl is already in reach.
        tweezers->setPosition(p);
        catchhairpiece();
        drophair();
    }
    if (dragging(cutter)) dragtool(cutter, p, &HairCuttingScene::movecutter);
}

void HairCuttingScene::touchEnded(eng::Vec2) {
    // A tool let go short of the hair stays where it is.
    if (tweezers->getTag() == 1) tweezers->setTag(0);
    if (dragging(marker)) marker.node->setTag(0);
    if (dragging(cutter)) cutter.node->setTag(0);
}

void HairCuttingScene::onBackKey() {
    eng::log("hair cutting: back key");
    // This station shows its own picture of the patient, so the bandage is hidden on the shared
    // Character instead.
    Character::getInstance()->hidebandige();
    replaceWith(ScreenId::Bandage);
}

// Before the tool is placed a touch only marks it as held; afterwards each touch advances one
// step. dragtool has already played step 1, so the first touch after placing plays step 2.
void HairCuttingScene::touchtool(Tool& tool, void (HairCuttingScene::*move)(int)) {
    if (!tool.placed) {
        tool.node->setTag(1);
        return;
    }
    tool.step += 1;
    (this->*move)(tool.step);
}

void HairCuttingScene::dragtool(Tool& tool, eng::Vec2 point, void (HairCuttingScene::*move)(int)) {
    tool.node->setPosition(point);
    if (!tool.node->getBoundingBox().containsPoint(hairpatch->getPosition())) return;
    tool.placed = true;
    handhint->setVisible(false);
    // With the tag cleared, later finger moves do not pull the tool away from the step's own move.
    // The step is set before the call because the callback at the end of the move reads it to
    // recognise the last step.
    tool.node->setTag(0);
    tool.step = 1;
    (this->*move)(1);
}

void HairCuttingScene::takemarker() {
    tablemarker->setVisible(false);
    marker.node->setVisible(true);
    play(sounds::kBottleOpening);
    moveandrotatecover(markercap);
    handhint->setVisible(true);
}

void HairCuttingScene::tapcutter2() {
    cutter2.step += 1;
    movecutter2(cutter2.step);
}

// ---- marker and cutter ----

void HairCuttingScene::moveandrotatecover(eng::Node* cap) {
    play(sounds::kBottleOpening);
    // The cap is a child of the marker, so the target x is in the marker's space. The zero-length
    // fade hides the cap once the 2 s flight ends; the spin runs alongside and takes 3 turns of
    // 0.75 s, 2.25 s in all.
    cap->runAction(eng::Sequence::create(
        {eng::MoveTo::create(kTimes.capFlight, {-winsize.width, cap->getPositionY()}),
         eng::FadeOut::create(0)}));
    cap->runAction(spin(kTimes.spin, kTimes.spins));
}

// A step outside 1 to 5 plays the click and nothing more. In step 2 the marker moves for 1 s while
// stroke 1 fades in over 2 s, so the next touch can come before the stroke is fully shown.
void HairCuttingScene::movemarker(int step) {
    play(sounds::kSoftClick);
    if (step < 1 || step > int(kMarkerSteps.size())) return;
    const MarkerStep& s = kMarkerSteps[std::size_t(step - 1)];
    if (s.sound) play(s.sound);
    marker.touchenabled = false;
    marker.node->runAction(eng::Sequence::create(
        {eng::EaseBounceOut::create(eng::MoveTo::create(kTimes.toolMove, ofWindow(s.to))),
         eng::CallFunc::create([this] { enablemarkertouch(); })}));
    if (s.stroke > 0) {
        outlines[std::size_t(s.stroke - 1)]->runAction(
            eng::EaseBounceOut::create(eng::FadeIn::create(s.fade)));
    }
}

// Runs at the end of each marker move. After steps 1 to 4 it opens the marker for the next touch;
// after step 5 it closes it again, so that no touch disturbs the exit, and brings out the cutter.
void HairCuttingScene::enablemarkertouch() {
    marker.touchenabled = true;
    if (marker.step != int(kMarkerSteps.size())) return;
    marker.touchenabled = false;
    marker.node->runAction(leaveLeft(*marker.node));
    cutter.node->setVisible(true);
    handhint->setVisible(true);
}

void HairCuttingScene::movecutter(int step) {
    play(kCutSound);
    if (step < 1 || step > int(kCutterSteps.size())) return;
    const CutterStep& s = kCutterSteps[std::size_t(step - 1)];
    if (s.sound) play(s.sound);
    // Off until the move ends, so quick repeated touches cannot skip a step or stack two moves.
    cutter.touchenabled = false;
    cutter.node->runAction(eng::Sequence::create(
        {eng::EaseBounceOut::create(eng::MoveTo::create(kTimes.toolMove, ofWindow(s.to))),
         eng::CallFunc::create([this] { enablecuttertouch(); })}));
}

void HairCuttingScene::enablecuttertouch() {
    cutter.touchenabled = true;
    if (cutter.step != int(kCutterSteps.size())) return;
    cutter.touchenabled = false;
    cutter.node->runAction(leaveLeft(*cutter.node));
    // The patch sinks for 1 s while the tweezers are already shown. catchhairpiece reads its
    // current position, so it can be taken on the way down.
    hairpatch->runAction(eng::MoveBy::create(kTimes.patchSink, kTimes.sinkBy));
    tweezers->setVisible(true);
    bowl->setVisible(true);
    tray->setVisible(false);
}

// ---- tweezers ----

eng::Vec2 HairCuttingScene::intweezers(const eng::Node* node) const {
    // The held piece is a child of the tweezers and its bounding box is in their space, so a
    // position must be converted, by way of world space, before it is tested against that box. The
    // node needs a parent.
    return tweezers->convertToNodeSpace(
        node->getParent()->convertToWorldSpace(node->getPosition()));
}

void HairCuttingScene::catchhairpiece() {
    // Only a patch still on the head can be taken: once dropped it is gone for good.
    if (!hairpatch->isVisible() || heldhair->isVisible()) return;
    if (!heldhair->getBoundingBox().containsPoint(intweezers(hairpatch))) return;
    hairpatch->setVisible(false);
    heldhair->setVisible(true);
    for (eng::Sprite* stroke : outlines) stroke->setVisible(false);
}

void HairCuttingScene::drophair() {
    if (!heldhair->isVisible()) return;
    if (!heldhair->getBoundingBox().containsPoint(intweezers(bowl))) return;
    heldhair->setVisible(false);
    bowlhair = eng::Sprite::create(kBowlHair);
    eng::Size size = bowl->getContentSize();
    // Half the content size is the centre in the bowl's own space, so the bowl's 0.5 scale needs
    // no correction here.
    bowlhair->setPosition(size.width / 2, size.height / 2);
    bowl->addChild(bowlhair, 0);
    // Let go: a finger still down would snap them back under it after their leave.
    tweezers->setTag(0);
    tweezers->runAction(leaveLeft(*tweezers));
    tweezers->runAction(spin(kTimes.spin, kTimes.spins));
    patient->setVisible(false);
    bowl->runAction(eng::MoveTo::create(kTimes.leave, {-size.width, bowl->getPositionY()}));
    // The sound starts 1 s after the drop, and the machine then takes 1 s to slide from 1.5 window
    // widths to the middle.
    machine->runAction(eng::Sequence::create(
        {eng::DelayTime::create(kTimes.machineDelay),
         eng::CallFunc::create([this] { playmachinesound(); }),
         eng::MoveTo::create(kTimes.machineMove,
                             {winsize.width * 0.5f, machine->getPositionY()})}));
    cutter2.node->setVisible(true);
    play(sounds::kButtonClick);
}

void HairCuttingScene::playmachinesound() {
    play(kMachineSound);
}

// ---- second cutter and the machine ----

void HairCuttingScene::movecutter2(int step) {
    play(sounds::kToolSelect);
    if (step < 1 || step > int(kTrimSteps.size())) return;
    const TrimStep& s = kTrimSteps[std::size_t(step - 1)];
    cutter2.touchenabled = false;
    std::vector<eng::FiniteTimeAction*> moves{
        eng::EaseBounceOut::create(eng::MoveTo::create(kTimes.toolMove, ofWindow(s.to)))};
    // Step 2, for example, eases to x 0.43125 of the window and then jumps in no time to x
    // 0.49375, ready for the next strand. The callback is added last, so touches open only after
    // the jump.
    if (s.jumps) moves.push_back(eng::MoveTo::create(kTimes.jump, ofWindow(s.jump)));
    moves.push_back(eng::CallFunc::create([this] { enablecutter2touch(); }));
    cutter2.node->runAction(eng::Sequence::create(moves));
}

void HairCuttingScene::enablecutter2touch() {
    cutter2.touchenabled = true;
    // Step 2 sends strand 1 left by 25 points and step 6 sends strand 5 left by 5. Step 1 has no
    // row in the table, so it shifts nothing.
    for (const HairShift& shift : kHairShifts) {
        if (shift.step != cutter2.step) continue;
        machinehairs[std::size_t(shift.hair - 1)]->runAction(
            eng::MoveBy::create(kTimes.hairShift, {shift.dx, 0}));
    }
    if (cutter2.step != int(kTrimSteps.size())) return;
    cutter2.touchenabled = false;
    cutter2.node->runAction(leaveLeft(*cutter2.node));
    // The light starts hidden, so it is switched on explicitly after the blinks, whatever state
    // they leave it in. The scene change comes last in the sequence and waits for the 3 s of
    // blinking.
    machinelight->runAction(eng::Sequence::create(
        {eng::Blink::create(kTimes.blink, kTimes.blinks),
         eng::CallFuncN::create([this](eng::Node* node) { setnodevisible(node); }),
         eng::CallFunc::create([this] { changeScene(); })}));
}

void HairCuttingScene::setnodevisible(eng::Node* node) {
    node->setVisible(true);
}

void HairCuttingScene::changeScene() {
    eng::log("hair cutting: on to hair dots");
    replaceWith(ScreenId::HairDoting);
}

}  // namespace plumbrix
