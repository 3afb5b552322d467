#include "screens/MainMenuScene.h"

#include <array>

#include "app/Chain.h"
#include "app/Host.h"
#include "app/Links.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"

namespace plumbrix {

namespace {

enum class Button { Play, MoreGames, Rate, Count };
struct ButtonSpec {
    const char* image;
    eng::Vec2 at;  ///< of the window
    float scale;
    bool pulses;
};
constexpr std::array<ButtonSpec, int(Button::Count)> kButtons{{
    {.image = "main/5.png", .at = {0.1125f, 0.705f}, .scale = 1.0f, .pulses = true},
    {.image = "main/moregames.png", .at = {0.115625f, 0.833333f}, .scale = 0.8f, .pulses = false},
    {.image = "main/rate.png", .at = {0.115625f, 0.580417f}, .scale = 1.0f, .pulses = false},
}};
constexpr int kButtonZ = 2;

constexpr const char* kBackground = "main/bg.png";
constexpr const char* kTitle = "main/1.png";
constexpr eng::Vec2 kTitleAt{0.596938f, 0.786458f};
constexpr int kTitleZ = 2;

constexpr const char* kQuestion = "main/are-you-sure-you-to-quit.png";
constexpr int kQuestionZ = 100;
// The answers sit in the question's own coordinates.
constexpr const char* kNo = "main/no.png";
constexpr eng::Vec2 kNoAt{410.0f, 88.00009f};
constexpr const char* kYes = "main/yes.png";
constexpr eng::Vec2 kYesAt{169.0f, 88.00009f};

constexpr const char* kPrivacyImage = "main/quorvy.png";
constexpr eng::Vec2 kPrivacyAt{0.92f, 0.05f};
constexpr int kPrivacyTag = 1;

constexpr const char* kPreloadedClick = "btn_clicksound.wav";
constexpr const char* kClick = "sounds/btnclick.wav";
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

// A button is one image for all three pictures, alone in a menu at (0, 0).
eng::MenuItem* addButton(ScreenLayer& layer, const ButtonSpec& spec, eng::MenuItem::Callback cb) {
    eng::MenuItem* item =
        eng::MenuItemImage::create(spec.image, spec.image, spec.image, std::move(cb));
    item->setPosition(layer.ofWindow(spec.at));
    item->setScale(spec.scale);
    if (spec.pulses) item->runAction(pulseForever());
    eng::Menu* menu = eng::Menu::create({item});
    menu->setPosition(0, 0);
    layer.addChild(menu, kButtonZ);
    return item;
}

}  // namespace

bool MainMenuScene::init() {
    if (!beginSetup()) return false;

    bg = eng::Sprite::create(kBackground);
    bg->setPosition(ofWindow(0.5f, 0.5f));
    addChild(bg, 0);

    title = eng::Sprite::create(kTitle);
    title->setPosition(ofWindow(kTitleAt));
    addChild(title, kTitleZ);
    title->runAction(pulseForever());

    playbtn =
        addButton(*this, kButtons[int(Button::Play)], [this](eng::Node* s) { playbtnTapped(s); });
    moregamesbtn = addButton(*this, kButtons[int(Button::MoreGames)],
                             [this](eng::Node* s) { morefunbtnTapped(s); });
    ratebtn =
        addButton(*this, kButtons[int(Button::Rate)], [this](eng::Node* s) { rateusbtnTapped(s); });

    quitquestion = eng::Sprite::create(kQuestion);
    quitquestion->setPosition(ofWindow(0.5f, 0.5f));
    quitquestion->setScale(0);
    addChild(quitquestion, kQuestionZ);
    nobtn = eng::Sprite::create(kNo);
    nobtn->setPosition(kNoAt);
    quitquestion->addChild(nobtn, 0);
    yesbtn = eng::Sprite::create(kYes);
    yesbtn->setPosition(kYesAt);
    quitquestion->addChild(yesbtn, 0);

    eng::audio().preloadEffect(kPreloadedClick);
    eng::audio().setMusicVolume(kMusicVolume);

    finishSetup();
    CreatePrivacyPolicyButton();
    return true;
}

void MainMenuScene::CreatePrivacyPolicyButton() {
    privacybtn = eng::MenuItemImage::create(
        kPrivacyImage, kPrivacyImage, [this](eng::Node* s) { OnPrivacyPolicyButtonClicked(s); });
    privacybtn->setPosition(ofWindow(kPrivacyAt));
    privacybtn->setTag(kPrivacyTag);
    eng::Menu* menu = eng::Menu::create({privacybtn});
    menu->setPosition(0, 0);
    addChild(menu, 0);
}

void MainMenuScene::playbtnTapped(eng::Node*) {
    eng::log("main menu: play tapped");
    eng::audio().playEffect(kClick);
    replaceWith(ScreenId::Selection);
}

void MainMenuScene::morefunbtnTapped(eng::Node*) {
    eng::log("main menu: more games tapped");
    openURL(std::string(kLinks.moreGames));
    eng::audio().playEffect(kClick);
}

void MainMenuScene::rateusbtnTapped(eng::Node*) {
    eng::log("main menu: rate tapped");
    openURL(std::string(kLinks.rate));
    eng::audio().playEffect(kClick);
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

void MainMenuScene::onTouchesBegan(const eng::Touches& touches) {
    if (quitquestion->getScale() < 1.0f) return;
    const eng::Vec2 p = quitquestion->convertToNodeSpace(touchPoint(touches));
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
