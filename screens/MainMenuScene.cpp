/*
 * Runs the title menu. Its four menu buttons report through callbacks given to them when they are
 * built, while the quit question and its two answers are plain sprites that touchBegan tests by
 * hand. The question's scale doubles as its state: onBackKey bounces it up to 1, a tap on the no
 * picture shrinks it to 0, and the answers take touches only while it is at least 1.
 */
#include "screens/MainMenuScene.h"

#include <array>

#include "app/Chain.h"
#include "app/Host.h"
#include "app/Links.h"
#include "app/PieceTable.h"
#include "app/Sounds.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "screens/MainMenuLayout.h"

namespace plumbrix {

using namespace mainmenu;

namespace {

constexpr std::array<pieces::Binding<MainMenuScene, Part>, int(Part::Count)> kMembers{{
    pieces::bind<&MainMenuScene::bg>(Part::Background),
    pieces::bind<&MainMenuScene::title>(Part::Title),
    pieces::unbound<MainMenuScene>(Part::PlayMenu),
    pieces::bind<&MainMenuScene::playbtn>(Part::Play),
    pieces::unbound<MainMenuScene>(Part::MoreGamesMenu),
    pieces::bind<&MainMenuScene::moregamesbtn>(Part::MoreGames),
    pieces::unbound<MainMenuScene>(Part::RateMenu),
    pieces::bind<&MainMenuScene::ratebtn>(Part::Rate),
    pieces::bind<&MainMenuScene::quitquestion>(Part::Question),
    pieces::bind<&MainMenuScene::nobtn>(Part::No),
    pieces::bind<&MainMenuScene::yesbtn>(Part::Yes),
}};
static_assert(pieces::checked(kParts, kMembers));

// Gives kBounceStep seconds to each scale, so the length follows the table: 0.3 s for the three
// opening scales, 0.2 s for the two closing ones.
template <std::size_t N>
eng::Sequence* scaleSteps(const std::array<float, N>& scales) {
    std::vector<eng::FiniteTimeAction*> steps;
    for (float s : scales) steps.push_back(eng::ScaleTo::create(kBounceStep, s));
    return eng::Sequence::create(steps);
}

eng::MenuItem* button(Part part, eng::MenuItem::Callback cb) {
    const char* image = kParts[int(part)].image;
    return eng::MenuItemImage::create(image, image, image, std::move(cb));
}

}  // namespace

bool MainMenuScene::init() {
    if (!beginSetup()) return false;

    pieces::build(*this, *this, kParts, kMembers, winsize, 1, [this](Part part) -> eng::Node* {
        switch (part) {
            case Part::Play:
                return button(part, [this](eng::Node* s) { playbtnTapped(s); });
            case Part::MoreGames:
                return button(part, [this](eng::Node* s) { morefunbtnTapped(s); });
            case Part::Rate:
                return button(part, [this](eng::Node* s) { rateusbtnTapped(s); });
            // PlayMenu, MoreGamesMenu and RateMenu arrive here. A new Given button without its own
            // case would silently become an empty menu.
            default:  // a button's menu
                return eng::Menu::create();
        }
    });

    eng::audio().preloadEffect(sounds::kPreloadedClick);
    eng::audio().setMusicVolume(kMusicVolume);

    finishSetup();
    CreatePrivacyPolicyButton();
    return true;
}

void MainMenuScene::CreatePrivacyPolicyButton() {
    eng::Menu* menu = pieces::add(*this, eng::Menu::create(), kPrivacyMenu, winsize);
    privacybtn = pieces::add(
        *menu,
        eng::MenuItemImage::create(kPrivacy.image, kPrivacy.image,
                                   [this](eng::Node* s) { OnPrivacyPolicyButtonClicked(s); }),
        kPrivacy, winsize);
}

void MainMenuScene::playbtnTapped(eng::Node*) {
    eng::log("main menu: play tapped");
    play(sounds::kButtonClick);
    replaceWith(ScreenId::Selection);
}

void MainMenuScene::morefunbtnTapped(eng::Node*) {
    eng::log("main menu: more games tapped");
    openURL(std::string(kLinks.moreGames));
    play(sounds::kButtonClick);
}

void MainMenuScene::rateusbtnTapped(eng::Node*) {
    eng::log("main menu: rate tapped");
    openURL(std::string(kLinks.rate));
    play(sounds::kButtonClick);
}

void MainMenuScene::OnPrivacyPolicyButtonClicked(eng::Node* sender) {
    eng::log("main menu: privacy policy tapped (account %d)", sender->getTag());
    std::string_view page = privacyPage(sender->getTag());
    // An empty page means there is nothing to open, and the tap does no more than log.
    if (!page.empty()) openURL(std::string(page));
}

void MainMenuScene::openURL(const std::string& address) {
    // Without the qualifier the name would resolve to this method and recurse.
    plumbrix::openURL(address);
}

// The back key does not end the game; it opens the question, and the yes answer in touchBegan ends
// it.
void MainMenuScene::onBackKey() {
    eng::log("main menu: back key, quit question");
    // A new bounce replaces whatever the question was doing, so an old one cannot undo it.
    quitquestion->stopAllActions();
    quitquestion->runAction(scaleSteps(kOpenScales));
    showChartBoostInterstital("quit");
}

void MainMenuScene::touchBegan(eng::Vec2 point) {
    // The question ignores touches while shut, and also during the dip to 0.9 in its opening
    // bounce.
    if (quitquestion->getScale() < 1.0f) return;
    // The two answers are children of the question, so their boxes are in its coordinates and the
    // touch has to be brought there first.
    const eng::Vec2 p = quitquestion->convertToNodeSpace(point);
    if (yesbtn->getBoundingBox().containsPoint(p)) {
        eng::log("main menu: quit");
        eng::Director::get().end();
    } else if (nobtn->getBoundingBox().containsPoint(p)) {
        eng::log("main menu: stay");
        quitquestion->stopAllActions();
        // Ending at scale 0 both hides the question and closes the guard at the top of this
        // method.
        quitquestion->runAction(scaleSteps(kCloseScales));
    }
}

}  // namespace plumbrix
