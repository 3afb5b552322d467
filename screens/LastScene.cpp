#include "screens/LastScene.h"

#include <array>

#include "app/Chain.h"
#include "app/PieceTable.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"

namespace plumbrix {

namespace {

enum class Part { Background, ReplayMenu, Replay, Figure, Rainbow, Count };

using pieces::Place;
using pieces::Source;
// clang-format off
constexpr std::array<pieces::Row<Part>, int(Part::Count)> kParts{{
    {.id = Part::Background, .image = "lastscene/bg1.png", .image2 = "lastscene/bg2.png",
     .at = {0.5f, 0.5f}},
    // The replay button is one image for all three pictures, alone in a menu at (0, 0).
    {.id = Part::ReplayMenu, .source = Source::Given, .place = Place::Points},
    {.id = Part::Replay, .source = Source::Given, .image = "lastscene/btn_replay.png",
     .parent = Part::ReplayMenu, .at = {0.894719f, 0.839583f}, .look = {.pulses = true}},
    // The treated patient, smaller and tilted.
    {.id = Part::Figure, .source = Source::Given, .at = {0.379687f, -0.014583f},
     .look = {.scale = 0.625f, .rotation = -7.0f}},
    {.id = Part::Rainbow, .source = Source::Particles, .image = "rainbow magicals.plist", .z = 5,
     .at = {0.5f, 0.5f}},
}};
// clang-format on
constexpr std::array<pieces::Binding<LastScene, Part>, int(Part::Count)> kMembers{{
    pieces::bind<&LastScene::bg>(Part::Background),
    pieces::unbound<LastScene>(Part::ReplayMenu),
    pieces::bind<&LastScene::replaybtn>(Part::Replay),
    pieces::unbound<LastScene>(Part::Figure),
    pieces::bind<&LastScene::rainbow>(Part::Rainbow),
}};
static_assert(pieces::checked(kParts, kMembers));

constexpr const char* kReplaySounds[] = {sounds::kButtonClick, "sounds/next_patient.mp3"};

}  // namespace

bool LastScene::init() {
    if (!beginSetup()) return false;

    pieces::build(*this, *this, kParts, kMembers, winsize, SelectionScene::characterselected,
                  [this](Part part) -> eng::Node* {
                      if (part == Part::ReplayMenu) return eng::Menu::create();
                      if (part == Part::Figure) return Character::given(part);
                      const char* image = kParts[int(Part::Replay)].image;
                      return eng::MenuItemImage::create(
                          image, image, image, [this](eng::Node* s) { replaybtnTapped(s); });
                  });

    eng::audio().preloadEffect(sounds::kPreloadedClick);
    finishSetup();
    return true;
}

void LastScene::replaybtnTapped(eng::Node*) {
    eng::log("closing screen: replay tapped");
    for (const char* sound : kReplaySounds) play(sound);
    replaceWith(ScreenId::Selection);
}

void LastScene::onBackKey() {
    eng::log("closing screen: back key");
    replaceWith(ScreenId::Selection);
}

void LastScene::onExit() {
    ScreenLayer::onExit();
    // The next patient gets a fresh figure, however this screen is left.
    Character::destroyView();  // off this layer first
}

}  // namespace plumbrix
