/*
 * Runs the cure station: builds its nodes from the kParts table, then lets the player carry one
 * tool at a time over the figure. A touch picks a tool up, each move drags it and runs its
 * treatment step, and the release puts it down. The held tag, the enabled flags and toolinhand are
 * shared by these steps and have to change together. Finished work is counted in toolused; at five
 * the germ machine rises and the germ blaster takes over. The static flag flaggermsScene tells
 * onExit whether the player left by the back key, the one exit that destroys the figure's view.
 */
#include "stations/cure/CureScene.h"

#include <vector>

#include "app/Chain.h"
#include "app/Numbered.h"
#include "app/PieceTable.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/resources/SpriteFrame.h"
#include "patient/Character.h"
#include "patient/CharacterLayout.h"
#include "screens/SelectionScene.h"

namespace plumbrix {

using cure::Part;
using cure::Place;
using cure::Tool;

// The scene around the station made last; openlicehunt pushes it to keep the station beneath the
// hunt.
eng::Scene* CureScene::currentscene = nullptr;
// 1 only while leaving by the back key, 0 for the other exits. It is static, so it outlives the
// layer and has to be put back to 0 after use.
uint8_t CureScene::flaggermsScene = 0;

namespace {

// Where each built part is kept, one line per row: a row added without its line, or a line
// off its row, fails the build.
constexpr std::array<pieces::Binding<CureScene, Part>, int(Part::Count)> kPartMembers{{
    pieces::bind<&CureScene::background>(Part::Background),
    pieces::bind<&CureScene::character>(Part::Figure),
    pieces::bind<&CureScene::table>(Part::Table),
    pieces::bind<&CureScene::tooltray>(Part::ToolTray),
    pieces::bind<&CureScene::toolsbutton>(Part::ToolsButton),
    pieces::bind<&CureScene::scissors>(Part::Scissors),
    pieces::bind<&CureScene::scissorstip>(Part::ScissorsTip),
    pieces::bind<&CureScene::markertable>(Part::MarkerTable),
    pieces::bind<&CureScene::marker>(Part::Marker),
    pieces::bind<&CureScene::markercap>(Part::MarkerCap),
    pieces::bind<&CureScene::erasermachine>(Part::EraserMachine),
    pieces::bind<&CureScene::syringe>(Part::Syringe),
    pieces::bind<&CureScene::syringetip>(Part::SyringeTip),
    pieces::bind<&CureScene::syringeoverlay>(Part::SyringeOverlay),
    pieces::bind<&CureScene::puspicker>(Part::PusPicker),
    pieces::bind<&CureScene::pickedpus>(Part::PickedPus),
    pieces::bind<&CureScene::tuzer>(Part::Tuzer),
    pieces::bind<&CureScene::tuzeroverlay>(Part::TuzerOverlay),
    pieces::bind<&CureScene::cutter>(Part::Cutter),
    pieces::bind<&CureScene::pustray>(Part::PusTray),
    pieces::bind<&CureScene::injection>(Part::Injection),
    pieces::bind<&CureScene::injectiontip>(Part::InjectionTip),
    pieces::bind<&CureScene::germmachine>(Part::GermMachine),
    pieces::bind<&CureScene::germmachinefront>(Part::GermMachineFront),
    pieces::bind<&CureScene::germmachinescreen>(Part::GermMachineScreen),
    pieces::bind<&CureScene::germmachinepicture>(Part::GermMachinePicture),
    pieces::bind<&CureScene::cutterbubble>(Part::CutterBubble),
    pieces::bind<&CureScene::pickerbubble>(Part::PickerBubble),
    pieces::bind<&CureScene::syringebubble>(Part::SyringeBubble),
    pieces::bind<&CureScene::injectionbubble>(Part::InjectionBubble),
    pieces::bind<&CureScene::tuzerbubble>(Part::TuzerBubble),
    pieces::bind<&CureScene::tubebubble>(Part::TubeBubble),
    pieces::bind<&CureScene::tube>(Part::Tube),
    pieces::bind<&CureScene::tubenozzle>(Part::TubeNozzle),
}};
static_assert(pieces::checked(cure::kParts, kPartMembers));

// The order the touch-moved and touch-ended handlers walk the tools in.
constexpr std::array<Tool, 6> kMoveOrder{Tool::Tube,  Tool::Cutter,  Tool::Picker,
                                         Tool::Tuzer, Tool::Syringe, Tool::Injection};
constexpr std::array<Tool, 6> kReleaseOrder{Tool::Cutter,  Tool::Picker,    Tool::Tuzer,
                                            Tool::Syringe, Tool::Injection, Tool::Tube};

// What the protocol needs of each tool, in the order of its home positions.
struct ToolSlot {
    Tool tool;
    // Pointers to members rather than sprites, so the table is constexpr and holds for any scene;
    // read them with this->*.
    eng::Sprite* CureScene::*node;
    bool CureScene::*enabled;
    eng::Sprite* CureScene::*bubble;
};
constexpr std::array<ToolSlot, int(Tool::Count)> kToolSlots{{
    {Tool::Cutter, &CureScene::cutter, &CureScene::cutterenabled, &CureScene::cutterbubble},
    {Tool::Syringe, &CureScene::syringe, &CureScene::syringeenabled, &CureScene::syringebubble},
    {Tool::Injection, &CureScene::injection, &CureScene::injectionenabled,
     &CureScene::injectionbubble},
    {Tool::Picker, &CureScene::puspicker, &CureScene::pickerenabled, &CureScene::pickerbubble},
    {Tool::Tuzer, &CureScene::tuzer, &CureScene::tuzerenabled, &CureScene::tuzerbubble},
    {Tool::Tube, &CureScene::tube, &CureScene::tubeenabled, &CureScene::tubebubble},
}};

// toolslot indexes the table without searching, so row i must hold Tool(i): Picker is 3 and has to
// be the fourth row. A missing row fails as well, because the last one would be zero-filled and
// read as Cutter, not Tube.
constexpr bool slotsInOrder() {
    for (int i = 0; i < int(Tool::Count); ++i)
        if (kToolSlots[i].tool != Tool(i)) return false;
    return true;
}
static_assert(slotsInOrder(), "kToolSlots rows follow the Tool order");

// Tool::Count is not a valid argument: it would index one past the last row.
const ToolSlot& toolslot(Tool tool) {
    return kToolSlots[int(tool)];
}

}  // namespace

// ---- factories, setup, exits ----

eng::Scene* CureScene::createScene() {
    eng::Scene* scene = Screen<CureScene>::createScene();
    currentscene = scene;
    return scene;
}

bool CureScene::init() {
    if (!beginSetup()) return false;
    // Fills the members through kPartMembers and also returns the nodes indexed by Part, which
    // startintro needs.
    const auto built = pieces::build(*this, *this, cure::kParts, kPartMembers, winsize, patient(),
                                     Character::given<Part>);
    character->blinkeyes();
    startintro(built);
    hidetools();
    playPatientMusic();
    // Homes are read once the nodes are built and before any tool can be dragged. The intro moves
    // only the table, the tray and the marker table, so no tool is in motion here.
    for (int i = 0; i < int(Tool::Count); ++i)
        toolhomes[i] = (this->*toolslot(Tool(i)).node)->getPosition();
    finishSetup();
    return true;
}

// The same placing rule as the build uses, for moves made later. The node is passed because some
// places depend on its size.
eng::Vec2 CureScene::placed(Place place, eng::Vec2 at, const eng::Node& node) const {
    return pieces::position(place, at, node.getContentSize(), getContentSize(), winsize);
}

// Call after the build: the nodes slide from their kParts places. The marker table, for one, goes
// from x = -0.5 to 0.5 of the window width in one second.
void CureScene::startintro(const std::array<eng::Node*, int(Part::Count)>& built) {
    for (const cure::IntroMove& move : cure::kIntroMoves) {
        eng::Node* node = built[int(move.part)];
        const eng::Vec2 to = placed(move.place, move.to, *node);
        node->runAction(eng::EaseBounceOut::create(eng::MoveTo::create(move.seconds, to)));
    }
    toolsbutton->runAction(pulseForever());
}

void CureScene::onEnter() {
    ScreenLayer::onEnter();
    eng::log("cure station: shown, toolused %d", toolused);
}

void CureScene::onExit() {
    ScreenLayer::onExit();
    // The lice hunt and the germ blaster also take this layer off, with the flag at 0, and then
    // the figure must survive.
    if (flaggermsScene != 1) return;
    // Left backwards: the next cure station starts with a fresh figure.
    character = nullptr;
    Character::destroyView();  // off this layer first
    flaggermsScene = 0;
}

void CureScene::onBackKey() {
    eng::log("cure station: back key");
    // Set before the replacement so that onExit finds it. If no replacement happens it is cleared
    // again, or a later exit to another screen would destroy the figure.
    flaggermsScene = 1;
    if (!replaceWith(ScreenId::Selection)) flaggermsScene = 0;
}

// Any selection other than 2 counts as patient 1.
int CureScene::patient() const {
    return SelectionScene::characterselected == 2 ? 2 : 1;
}

// ---- touches ----

void CureScene::touchBegan(eng::Vec2 point) {
    const eng::Vec2 p = convertToNodeSpace(point);
    // The checks run in a fixed order and the first hit sets toolinhand, which blocks the rest.
    // Where tools overlap, the tube wins, then the injection, and the syringe comes last.
    if (toolinhand == 0 && tubeenabled && hit(tube, p)) {
        toolinhand = 1;
        tube->setTag(cure::kHeld);
        Thinkingstartscaleandfade(tubebubble);
        play(sounds::kToolSelect);  // the tube alone leaves the other tools where they are
    }
    if (hit(toolsbutton, p)) taptoolsbutton();
    if (toolinhand == 0 && injection->isVisible() && injectionenabled && hit(injection, p)) {
        // An action still running on the injection would go on changing it during the drag.
        injection->stopAllActions();
        injection->setTag(cure::kHeld);
        toolinhand = 1;
        injection->setRotation(cure::kInjectionHold);
        repositointools();
        Thinkingstartscaleandfade(injectionbubble);
        play(sounds::kToolSelect);
    }
    tapprep(p);
    // picktool sets toolinhand, so at most one of the three is taken even if the point hits
    // several.
    for (Tool tool : {Tool::Cutter, Tool::Picker, Tool::Tuzer}) {
        const ToolSlot& slot = toolslot(tool);
        if (toolinhand == 0 && this->*slot.enabled && hit(this->*slot.node, p)) picktool(tool);
    }
    if (toolinhand == 0 && syringeenabled && hit(syringe, p)) {
        syringe->setTag(cure::kHeld);
        syringe->setRotation(cure::kSyringeHold);
        toolinhand = 1;
        Thinkingstartscaleandfade(syringebubble);
        play(sounds::kToolSelect);
        repositointools();
    }
}

void CureScene::touchMoved(eng::Vec2 point) {
    const eng::Vec2 p = convertToNodeSpace(point);
    dragscissors(p);
    // Each call returns at once unless its tool is enabled and tagged held, so only a held tool
    // moves and treats.
    for (Tool tool : kMoveOrder) dragtool(tool, p);
    rubcream(p);
}

void CureScene::touchEnded(eng::Vec2) {
    // The scissors have no row in kToolSlots, so droptool cannot free them.
    if (scissorsenabled && scissors->getTag() == cure::kHeld) scissors->setTag(cure::kFree);
    for (Tool tool : kReleaseOrder) droptool(tool);
    movegermamchineinside();
    countcream();  // after the finish check: a cream finished fifth needs one more touch
}

// The zoom and the tray's slide start before the hunt opens, because settlemoves has to put both
// at their end.
void CureScene::taptoolsbutton() {
    character->characterzoomin();
    toolsbutton->setVisible(false);
    play(sounds::kButtonClick);
    showtools();
    if (huntsLice(patient())) openlicehunt();
}

void CureScene::openlicehunt() {
    // Made before anything is changed: if it fails, the station simply carries on with the tools
    // already shown.
    eng::Scene* hunt = makeScene(ScreenId::LiceHunt);
    if (!hunt) return;
    settlemoves();
    flaggermsScene = 0;
    eng::log("cure station: lice hunt pushed over the station");
    // The push puts the station on the stack a second time and the replace swaps that top entry
    // for the hunt, leaving one station entry below it.
    eng::Director::get().pushScene(currentscene);
    eng::Director::get().replaceScene(eng::TransitionFade::create(0, hunt));
}

// Everything running here stops for good when the hunt takes over, so what the tap and the
// phase before it set moving is put at its end now.
void CureScene::settlemoves() {
    character->stopAllActions();
    character->setScale(layout::kZoom.scale);
    character->setPosition(ofWindow(layout::kZoom.position));
    tooltray->stopAllActions();
    tooltray->setPosition(placed(Place::OnFloor, {0.5f, 0}, *tooltray));
    erasermachine->stopAllActions();
    erasermachine->setPosition(leftof(*erasermachine, 1));
}

// ---- the tool protocol ----

void CureScene::picktool(Tool tool) {
    const ToolSlot& slot = toolslot(tool);
    (this->*slot.node)->setTag(cure::kHeld);
    toolinhand = 1;
    Thinkingstartscaleandfade(this->*slot.bubble);
    // This sends the picked tool home too; the next touch move brings it to the finger.
    repositointools();
    play(sounds::kToolSelect);
}

// Treats once per touch move, after the node has moved, so the treatment tests see the new
// position.
void CureScene::dragtool(Tool tool, eng::Vec2 point) {
    const ToolSlot& slot = toolslot(tool);
    eng::Sprite* node = this->*slot.node;
    if (!(this->*slot.enabled) || node->getTag() != cure::kHeld) return;
    node->setPosition(point);
    treat(tool);
}

void CureScene::treat(Tool tool) {
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // tool is added.
    switch (tool) {
        case Tool::Cutter:
            return removewounds();
        case Tool::Syringe:
            return removerobra();
        case Tool::Injection:
            return removebumps();
        case Tool::Picker:
            removepuss();
            return droptest();
        case Tool::Tuzer:
            return removewound();
        case Tool::Tube:
            return dandrufftest();
        case Tool::Count:
            return;
    }
}

// The tool stays where it was let go; the next pick-up that calls repositointools sends it home.
void CureScene::droptool(Tool tool) {
    const ToolSlot& slot = toolslot(tool);
    eng::Sprite* node = this->*slot.node;
    if (!(this->*slot.enabled) || node->getTag() != cure::kHeld) return;
    node->setTag(cure::kFree);
    toolinhand = 0;
    thinkingfadeout(this->*slot.bubble);
    // Without a drop the tube stays enabled and can be picked up again.
    if (tool != Tool::Tube || !creamdrop) return;
    // The tube has made its drop: it spins away.
    tube->runAction(eng::MoveTo::create(cure::kLeave, leftof(*tube, 1)));
    // Runs beside the move: 4 turns of 0.25 s last 1 s, the same as kLeave, so the spin ends as
    // the tube arrives.
    tube->runAction(
        eng::Repeat::create(eng::RotateBy::create(cure::kTubeSpin.seconds, cure::kTubeSpin.degrees),
                            cure::kTubeSpin.times));
    // Besides blocking another pick-up, this keeps repositointools from pulling the tube back.
    tubeenabled = false;
}

// Takes a finished tool away, even in the middle of a drag. Its tag may stay held: with the
// enabled flag off, dragtool and droptool ignore it. For the same reason toolinhand must be
// cleared here, as droptool will not do it and no other tool could be picked up.
void CureScene::leaveforgood(Tool tool) {
    const ToolSlot& slot = toolslot(tool);
    eng::Sprite* node = this->*slot.node;
    node->runAction(eng::MoveTo::create(cure::kLeave, leftof(*node, 1)));
    thinkingfadeout(this->*slot.bubble);
    this->*slot.enabled = false;
    toolinhand = 0;
}

void CureScene::showtools() {
    for (eng::Sprite* tool : {cutter, syringe, puspicker, tuzer, injection, tooltray})
        tool->setVisible(true);
    const eng::Vec2 home = placed(Place::OnFloor, {0.5f, 0}, *tooltray);
    tooltray->runAction(eng::EaseBounceOut::create(eng::MoveTo::create(cure::kTrayReturn, home)));
    tube->setVisible(true);
}

// The tray is left out because its intro slide should be seen; the tube is already hidden by its
// row in kParts.
void CureScene::hidetools() {
    for (eng::Sprite* tool : {cutter, syringe, puspicker, tuzer, injection})
        tool->setVisible(false);
}

void CureScene::repositointools() {
    for (int i = 0; i < int(Tool::Count); ++i) {
        const ToolSlot& slot = toolslot(Tool(i));
        // A disabled tool has left or is leaving, and setting its position would bring it back.
        if (this->*slot.enabled) (this->*slot.node)->setPosition(toolhomes[i]);
    }
}

// The pop of an earlier pick-up is dropped first, so a bubble closed on release stays
// closed instead of growing back for the rest of its second.
void CureScene::Thinkingstartscaleandfade(eng::Node* bubble) {
    bubble->stopAllActions();
    // Needed on each start, since thinkingfadeout leaves the scale at 0. The bubble grows from 0.5
    // to 1 and fades in over the same 0.5 s, holds for 0.5 s, then vanishes at once: one second in
    // all.
    bubble->setScale(cure::kBubble.startScale);
    bubble->setOpacity(0);
    bubble->runAction(eng::ScaleTo::create(cure::kBubble.grow, 1.0f));
    bubble->runAction(eng::Sequence::create({eng::FadeTo::create(cure::kBubble.fadeIn, 255),
                                             eng::DelayTime::create(cure::kBubble.hold),
                                             eng::FadeOut::create(0)}));
    play(cure::kThinking);
}

// Closes at once, without a fade. The actions are stopped first, or a running pop would open the
// bubble again.
void CureScene::thinkingfadeout(eng::Node* bubble) {
    bubble->stopAllActions();
    bubble->setScale(0);
    bubble->setOpacity(0);
}

// Builds an animation from frames 1 to count, whose sheet must already be loaded. A missing frame
// is reported and skipped, which shortens the animation. The snip has 2 frames of 0.4 s, so a pass
// takes 0.8 s and the kSnips = 2 passes take 1.6 s, matching kLockHold.
eng::Animate* CureScene::Animation(const char* format, int count, bool restore) {
    std::vector<eng::SpriteFrame*> frames;
    for (int n = 1; n <= count; ++n) {
        const std::string name = numbered(format, n);
        if (eng::SpriteFrame* frame = eng::SpriteFrameCache::get().getSpriteFrameByName(name))
            frames.push_back(frame);
        else
            eng::files::reportMissing(name, "no loaded frame sheet has this frame");  // once a run
    }
    // The sound starts when the animation is built, so call this only when it is about to run.
    play(cure::kSnip);
    return eng::Animate::create(eng::Animation::create(frames, cure::kFrameDelay, restore));
}

void CureScene::moveandrotatecover(eng::Node* sprite) {
    play(sounds::kBottleOpening);
    // In the parent's coordinates, like every position set on a node.
    const eng::Vec2 away{-winsize.width, sprite->getPositionY()};
    sprite->runAction(eng::Sequence::create(
        {eng::MoveTo::create(cure::kCapFlight, away), eng::FadeOut::create(0)}));
    // The spin lasts 3 times 0.75 s, 2.25 s in all, slightly longer than the 2 s flight; the
    // zero-length fade has hidden the sprite by then.
    sprite->runAction(
        eng::Repeat::create(eng::RotateBy::create(cure::kCapSpin.seconds, cure::kCapSpin.degrees),
                            cure::kCapSpin.times));
}

// The x is measured from the parent's left edge and the height is kept: a node 100 wide with
// widths = 2 gets x = -200.
eng::Vec2 CureScene::leftof(const eng::Node& node, float widths) const {
    return {-widths * node.getContentSize().width, node.getPositionY()};
}

// Takes a point in from's own space to to's space by way of the world, so the two may have
// different parents, positions and rotations.
eng::Vec2 CureScene::across(const eng::Node& from, eng::Vec2 point, const eng::Node& to) {
    return to.convertToNodeSpace(from.convertToWorldSpace(point));
}

// ---- finish ----

void CureScene::countcream() {
    // Counts once, and only when a drop exists and has been rubbed down to an opacity of exactly
    // 0.
    if (creamdone || !creamdrop || creamdrop->getOpacity() != 0) return;
    toolused += 1;
    creamdone = true;
}

void CureScene::movegermamchineinside() {
    eng::log("toolused %d", toolused);
    if (toolused != cure::kCountedTools) return;
    // Cleared at once so that the next release does not start the finish again.
    toolused = 0;
    const cure::Finish& f = cure::kFinish;
    // Four timelines start together: the machine rises from 0 to 1 s, the screen blinks with its
    // sound from 1 to 4 s, the picture grows from 4 to 5 s, and the scene change starts at 5 s.
    // Changing one time means adjusting the others.
    germmachine->runAction(
        eng::EaseBounceOut::create(eng::MoveTo::create(f.riseTime, ofWindow(f.rise))));
    germmachinescreen->runAction(eng::Sequence::create(
        {eng::DelayTime::create(f.tvDelay), eng::CallFunc::create([this] { playtvsound(); }),
         eng::Blink::create(f.tvBlink, f.tvBlinks),
         eng::CallFunc::create([this] { stoptvsound(); })}));
    germmachinepicture->runAction(eng::Sequence::create(
        {eng::DelayTime::create(f.pictureDelay), eng::ScaleTo::create(f.pictureGrow, 1.0f)}));
    // The growth follows the change call, so the machine swells behind the 1 s fade.
    germmachine->runAction(eng::Sequence::create({eng::DelayTime::create(f.changeDelay),
                                                  eng::CallFunc::create([this] { changescene(); }),
                                                  eng::ScaleTo::create(f.grow, f.growScale)}));
    play(sounds::kToolSelect);
}

void CureScene::playtvsound() {
    playLoop(tvsound, cure::kTv);
}

void CureScene::stoptvsound() {
    // Stops every sound effect, not only the loop started by playtvsound.
    stopAllEffects();
}

void CureScene::changescene() {
    eng::log("cure station: on to the germ blaster");
    // Keeps onExit from destroying the figure's view on the way to the germ blaster.
    flaggermsScene = 0;
    replaceWithFade(ScreenId::Germs, cure::kFinish.fade);
}

}  // namespace plumbrix
