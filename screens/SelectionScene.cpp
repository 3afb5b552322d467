/*
 * Lets the player pick patient 1 or 2 with two arrows. The choice lives in the static
 * characterselected, which outlasts this screen: the closing screen and patientMusic read it
 * later, so nothing is passed along when changescene leads on. The done button starts hidden and
 * appears with the first arrow tap, through createcharacter.
 */
#include "screens/SelectionScene.h"

#include <array>

#include "app/Chain.h"
#include "app/Host.h"
#include "app/PieceTable.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "screens/SelectionLayout.h"

namespace plumbrix {

using namespace selection;

int SelectionScene::characterselected = 1;

namespace {

constexpr std::array<pieces::Binding<SelectionScene, Part>, int(Part::Count)> kMembers{{
    pieces::unbound<SelectionScene>(Part::Background),
    pieces::bind<&SelectionScene::character>(Part::Character),
    pieces::bind<&SelectionScene::tv>(Part::Tv),
    pieces::bind<&SelectionScene::rightarrow>(Part::RightArrow),
    pieces::bind<&SelectionScene::leftarrow>(Part::LeftArrow),
    pieces::bind<&SelectionScene::donebtn>(Part::Done),
}};
static_assert(pieces::checked(kParts, kMembers));

}  // namespace

bool SelectionScene::init() {
    if (!beginSetup()) return false;
    runAction(after(kAdDelay, [this] { ShowAd(); }));

    // Patient 1's picture whatever was chosen before.
    pieces::build(*this, *this, kParts, kMembers, winsize);

    play(kChooseSound);
    finishSetup();
    return true;
}

void SelectionScene::touchBegan(eng::Vec2 p) {
    if (rightarrow->getBoundingBox().containsPoint(p)) {
        characterselected += 1;
        // With the value at 1 or 2 the sum is 2 or 3, so this arrow lands on patient 2 either way;
        // a repeat tap redraws the same picture and does not wrap round to 1.
        if (characterselected > 1) {
            characterselected = 2;
            createcharacter();
        }
    }
    if (leftarrow->getBoundingBox().containsPoint(p)) {
        characterselected -= 1;
        // The mirror case: from 2 or 1 the result is 1 or 0, held at 1.
        if (characterselected <= 1) {
            characterselected = 1;
            createcharacter();
        }
    }
    if (hit(donebtn, p)) changescene();
}

void SelectionScene::createcharacter() {
    // The old picture goes first and the member is then pointed at its replacement, so character
    // does not keep a removed sprite.
    removeChild(character);
    // Still under the television frame.
    character = pieces::add(*this, kParts[int(Part::Character)], winsize, characterselected);
    donebtn->setVisible(true);
}

void SelectionScene::changescene() {
    eng::log("selection: done, patient %d", characterselected);
    replaceWithFade(ScreenId::Cure, kToCureFade);
}

void SelectionScene::ShowAd() {
    showChartBoostInterstital("main");
}

void SelectionScene::onBackKey() {
    eng::log("selection: back key");
    replaceWith(ScreenId::MainMenu);
}

const char* patientMusic() {
    return SelectionScene::characterselected == 1 ? sounds::kPatient1Music : sounds::kPatient2Music;
}

void playPatientMusic() {
    eng::audio().playMusic(patientMusic(), true);
}

}  // namespace plumbrix
