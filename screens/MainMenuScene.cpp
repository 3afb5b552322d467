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

namespace plumbrix {

namespace {

// Each button is one image for all three pictures, alone in a menu at (0, 0).
enum class Part {
    Background,
    Title,
    PlayMenu,
    Play,
    MoreGamesMenu,
    MoreGames,
    RateMenu,
    Rate,
    Question,
    No,
    Yes,
    Count
};

using pieces::Place;
using pieces::Source;
constexpr pieces::Row<Part> menuRow(Part id) {
    return {.id = id, .source = Source::Given, .z = 2, .place = Place::Points};
}
// clang-format off
constexpr std::array<pieces::Row<Part>, int(Part::Count)> kParts{{
    {.id = Part::Background, .image = "main/bg.png", .at = {0.5f, 0.5f}},
    {.id = Part::Title, .image = "main/1.png", .z = 2, .at = {0.596938f, 0.786458f},
     .look = {.pulses = true}},
    menuRow(Part::PlayMenu),
    {.id = Part::Play, .source = Source::Given, .image = "main/5.png", .parent = Part::PlayMenu,
     .at = {0.1125f, 0.705f}, .look = {.pulses = true}},
    menuRow(Part::MoreGamesMenu),
    {.id = Part::MoreGames, .source = Source::Given, .image = "main/moregames.png",
     .parent = Part::MoreGamesMenu, .at = {0.115625f, 0.833333f}, .look = {.scale = 0.8f}},
    menuRow(Part::RateMenu),
    {.id = Part::Rate, .source = Source::Given, .image = "main/rate.png",
     .parent = Part::RateMenu, .at = {0.115625f, 0.580417f}},
    // The quit question, shut until the back key; the answers sit in its own coordinates.
    {.id = Part::Question, .image = "main/are-you-sure-you-to-quit.png", .z = 100,
     .at = {0.5f, 0.5f}, .look = pieces::kFlat},
    {.id = Part::No, .image = "main/no.png", .parent = Part::Question, .place = Place::Points,
     .at = {410.0f, 88.00009f}},
    {.id = Part::Yes, .image = "main/yes.png", .parent = Part::Question, .place = Place::Points,
     .at = {169.0f, 88.00009f}},
}};
// clang-format on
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

// The privacy button has a picture for normal and selected only, alone in its menu; its tag
// is the publisher account whose page it opens.
constexpr pieces::Piece kPrivacyMenu{.source = Source::Given, .place = Place::Points};
constexpr pieces::Piece kPrivacy{
    .source = Source::Given, .image = "main/quorvy.png", .at = {0.92f, 0.05f}, .tag = 1};

constexpr float kMusicVolume = 0.1f;

// Pop open: 1.1, 0.9, 1 in 0.1 s each. Close: swell to 1.2, then shrink away, 0.1 s each.
constexpr float kBounceStep = 0.1f;
constexpr std::array<float, 3> kOpenScales{1.1f, 0.9f, 1.0f};
constexpr std::array<float, 2> kCloseScales{1.2f, 0.0f};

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
    if (!page.empty()) openURL(std::string(page));
}

void MainMenuScene::openURL(const std::string& address) {
    plumbrix::openURL(address);
}

void MainMenuScene::onBackKey() {
    eng::log("main menu: back key, quit question");
    // A new bounce replaces whatever the question was doing, so an old one cannot undo it.
    quitquestion->stopAllActions();
    quitquestion->runAction(scaleSteps(kOpenScales));
    showChartBoostInterstital("quit");
}

void MainMenuScene::touchBegan(eng::Vec2 point) {
    if (quitquestion->getScale() < 1.0f) return;
    const eng::Vec2 p = quitquestion->convertToNodeSpace(point);
    if (yesbtn->getBoundingBox().containsPoint(p)) {
        eng::log("main menu: quit");
        eng::Director::get().end();
    } else if (nobtn->getBoundingBox().containsPoint(p)) {
        eng::log("main menu: stay");
        quitquestion->stopAllActions();
        quitquestion->runAction(scaleSteps(kCloseScales));
    }
}

}  // namespace plumbrix
