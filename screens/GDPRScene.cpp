#include "screens/GDPRScene.h"

#include "app/Chain.h"
#include "app/Host.h"
#include "app/Links.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Menu.h"
#include "engine/settings/Settings.h"

namespace plumbrix {

namespace {

// Button positions are fractions of the popup's width, both across and up.
struct ButtonSpec {
    const char* image;
    float x, y;
};
constexpr ButtonSpec kPrivacyButton{"GDPRView/privacy_policy.png", 0.3f, 0.15f};
constexpr ButtonSpec kAgreeButton{"GDPRView/i_agree.png", 0.7f, 0.15f};

constexpr const char* kPopupImage = "GDPRView/gdpr_popup.png";
constexpr eng::Color3B kBackdropColour{0, 0, 0};
constexpr float kLeadOnDelay = 0.2f;
constexpr float kSlideSeconds = 0.7f;

}  // namespace

eng::Scene* GDPRScene::createScene(int accountTag, eng::Scene* next) {
    currentAccountTag = accountTag;
    holdSceneName(next);
    return plumbrix::createScene<GDPRScene>();
}

bool GDPRScene::init() {
    if (!beginSetup()) return false;
    if (eng::settings().getBool(kUserConsentKey)) {
        runAction(
            eng::Sequence::create({eng::DelayTime::create(kLeadOnDelay),
                                   eng::CallFunc::create([this] { isAgreeButtonClicked(); })}));
    } else {
        getUserConsent();
    }
    finishSetup(false);  // this screen never takes the back key
    return true;
}

void GDPRScene::getUserConsent() {
    backdrop = eng::Sprite::create();
    backdrop->setTextureRect({0, 0, winsize.width, winsize.height});
    backdrop->setColor(kBackdropColour);
    backdrop->setPosition(ofWindow(0.5f, 0.5f));
    addChild(backdrop, 0);

    const eng::Size area = backdrop->getContentSize();
    const eng::Vec2 place{area.width * 0.5f, area.height * 0.5f};
    popup = eng::Sprite::create(kPopupImage);
    popup->setPosition(place + eng::Vec2{0, winsize.height});  // one window above its place
    backdrop->addChild(popup);

    const float width = popup->getContentSize().width;
    auto button = [width](const ButtonSpec& spec, eng::MenuItem::Callback cb) {
        eng::MenuItem* item = eng::MenuItemImage::create(spec.image, spec.image, std::move(cb));
        item->setPosition(width * spec.x, width * spec.y);
        return item;
    };
    eng::MenuItem* privacy =
        button(kPrivacyButton, [this](eng::Node* s) { onPrivacyPolicyButtonClicked(s); });
    privacy->setTag(currentAccountTag);
    eng::MenuItem* agree = button(kAgreeButton, [this](eng::Node* s) { onAgreeButtonClicked(s); });
    eng::Menu* menu = eng::Menu::create({privacy, agree});
    menu->setPosition(0, 0);
    popup->addChild(menu);

    popup->runAction(eng::EaseBackInOut::create(eng::MoveTo::create(kSlideSeconds, place)));
}

void GDPRScene::onAgreeButtonClicked(eng::Node*) {
    eng::log("consent: agree tapped");
    eng::settings().setBool(kUserConsentKey, true);
    isAgreeButtonClicked();
}

void GDPRScene::isAgreeButtonClicked() {
    showAdmobBannerAd();
    if (!sceneName) {
        eng::logError("the consent screen has no scene to lead to");
        return;
    }
    eng::log("scene change: consent screen leads on");
    eng::Director::get().replaceScene(sceneName);
}

void GDPRScene::onPrivacyPolicyButtonClicked(eng::Node* sender) {
    eng::log("consent: privacy policy tapped (account %d)", sender->getTag());
    std::string_view page = privacyPage(sender->getTag());
    if (!page.empty()) openURL(std::string(page));
}

void GDPRScene::showAdmobBannerAd() {
    setAdmobBannerVisibility("true");
}

void GDPRScene::openURL(const std::string& address) {
    plumbrix::openURL(address);
}

}  // namespace plumbrix
