#include "screens/SelectionScene.h"

#include <array>

#include "app/Chain.h"
#include "app/Host.h"
#include "app/PieceTable.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"

namespace plumbrix {

int SelectionScene::characterselected = 1;

namespace {

enum class Part { Background, Character, Tv, RightArrow, LeftArrow, Done, Count };

// clang-format off
constexpr std::array<pieces::Row<Part>, int(Part::Count)> kParts{{
    {.id = Part::Background, .image = "selection/bg.png", .at = {0.5f, 0.5f}},
    // The chosen patient's picture, under the television frame.
    {.id = Part::Character, .image = "selection/1.png", .image2 = "selection/2.png",
     .at = {0.50312f, 0.497916f}},
    {.id = Part::Tv, .image = "selection/tv.png", .z = 1, .at = {0.49687f, 0.497916f}},
    {.id = Part::RightArrow, .image = "selection/next.png", .z = 1, .at = {0.80625f, 0.197916f}},
    {.id = Part::LeftArrow, .image = "selection/next.png", .z = 1, .at = {0.2f, 0.197916f},
     .look = {.flipX = true}},
    // Shown once a patient is picked.
    {.id = Part::Done, .image = "selection/done.png", .z = 1, .at = {0.5f, 0.079166f},
     .look = pieces::kHidden},
}};
// clang-format on
constexpr std::array<pieces::Binding<SelectionScene, Part>, int(Part::Count)> kMembers{{
    pieces::unbound<SelectionScene>(Part::Background),
    pieces::bind<&SelectionScene::character>(Part::Character),
    pieces::bind<&SelectionScene::tv>(Part::Tv),
    pieces::bind<&SelectionScene::rightarrow>(Part::RightArrow),
    pieces::bind<&SelectionScene::leftarrow>(Part::LeftArrow),
    pieces::bind<&SelectionScene::donebtn>(Part::Done),
}};
static_assert(pieces::checked(kParts, kMembers));

constexpr const char* kChooseSound = "sounds/choose_your_patient.mp3";
constexpr float kAdDelay = 0.2f;
constexpr float kToCureFade = 0.0f;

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
        if (characterselected > 1) {
            characterselected = 2;
            createcharacter();
        }
    }
    if (leftarrow->getBoundingBox().containsPoint(p)) {
        characterselected -= 1;
        if (characterselected <= 1) {
            characterselected = 1;
            createcharacter();
        }
    }
    if (hit(donebtn, p)) changescene();
}

void SelectionScene::createcharacter() {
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
