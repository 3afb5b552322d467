/*
 * Shows the treated patient on a closing screen whose pieces come from kParts, with
 * SelectionScene::characterselected passed in to choose between pictures. The replay button and
 * the back key both lead to patient selection, and onExit disposes of the figure, so neither
 * handler has to.
 */
#include "screens/LastScene.h"

#include <array>

#include "app/Chain.h"
#include "app/PieceTable.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "patient/Character.h"
#include "screens/LastLayout.h"
#include "screens/SelectionScene.h"

namespace plumbrix {

using namespace closing;

namespace {

constexpr std::array<pieces::Binding<LastScene, Part>, int(Part::Count)> kMembers{{
    pieces::bind<&LastScene::bg>(Part::Background),
    pieces::unbound<LastScene>(Part::ReplayMenu),
    pieces::bind<&LastScene::replaybtn>(Part::Replay),
    pieces::unbound<LastScene>(Part::Figure),
    pieces::bind<&LastScene::rainbow>(Part::Rainbow),
}};
static_assert(pieces::checked(kParts, kMembers));

}  // namespace

bool LastScene::init() {
    if (!beginSetup()) return false;

    pieces::build(*this, *this, kParts, kMembers, winsize, SelectionScene::characterselected,
                  [this](Part part) -> eng::Node* {
                      if (part == Part::ReplayMenu) return eng::Menu::create();
                      if (part == Part::Figure) return Character::given(part);
                      // Of the rows marked Given, the menu and the figure are handled above, which
                      // leaves the replay button. A further Given row would need its own branch,
                      // or it would become a second replay button.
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

// The same way out as the replay button, without its sounds.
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
