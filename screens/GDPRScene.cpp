/*
 * Asks for consent once, then moves on to a scene that was built beforehand. createScene has to
 * store the account tag and the next scene before the base class builds this screen, because the
 * popup's privacy button takes its tag from there. init then either starts a short timer or builds
 * the popup, depending on the stored flag, and both paths end in isAgreeButtonClicked.
 */
#include "screens/GDPRScene.h"

#include "app/Chain.h"
#include "app/Host.h"
#include "app/Links.h"
#include "app/PieceTable.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Menu.h"
#include "engine/settings/Settings.h"
#include "screens/GDPRLayout.h"

namespace plumbrix {

using namespace consent;

eng::Scene* GDPRScene::createScene(int accountTag, eng::Scene* next) {
    currentAccountTag = accountTag;
    holdSceneName(next);
    return Screen<GDPRScene>::createScene();
}

bool GDPRScene::init() {
    if (!beginSetup()) return false;
    if (eng::settings().getBool(kUserConsentKey)) {
        runAction(after(kLeadOnDelay, [this] { isAgreeButtonClicked(); }));
    } else {
        getUserConsent();
    }
    finishSetup(false);  // this screen never takes the back key
    return true;
}

void GDPRScene::getUserConsent() {
    pieces::Piece area = kBackdrop;
    area.blank = winsize;
    backdrop = pieces::add(*this, area, winsize);

    const eng::Size size = backdrop->getContentSize();
    const eng::Vec2 place{size.width * 0.5f, size.height * 0.5f};
    // One window above its place.
    popup =
        pieces::add(*backdrop, pieces::at(kPopup, place + eng::Vec2{0, winsize.height}), winsize);

    eng::Menu* menu = pieces::add(*popup, eng::Menu::create(), kButtons, winsize);
    const float width = popup->getContentSize().width;
    // Both coordinates are scaled by the popup's width: on a popup 600 wide, kAgreeAt {0.7, 0.15}
    // gives (420, 90), whatever the popup's height.
    auto button = [&](const pieces::Piece& piece, eng::Vec2 at, eng::MenuItem::Callback cb) {
        eng::MenuItem* item = eng::MenuItemImage::create(piece.image, piece.image, std::move(cb));
        return pieces::add(*menu, item, pieces::at(piece, {width * at.x, width * at.y}), winsize);
    };
    eng::MenuItem* privacy = button(kPrivacyButton, kPrivacyAt,
                                    [this](eng::Node* s) { onPrivacyPolicyButtonClicked(s); });
    // The tag travels with the button: the tap handler reads the account from its sender, not from
    // currentAccountTag.
    privacy->setTag(currentAccountTag);
    button(kAgreeButton, kAgreeAt, [this](eng::Node* s) { onAgreeButtonClicked(s); });

    popup->runAction(eng::EaseBackInOut::create(eng::MoveTo::create(kSlideSeconds, place)));
}

void GDPRScene::onAgreeButtonClicked(eng::Node*) {
    eng::log("consent: agree tapped");
    eng::settings().setBool(kUserConsentKey, true);
    isAgreeButtonClicked();
}

// Reached from the agree button and from init's timer. The banner is asked for before the check,
// so that happens even when there is no scene to go to.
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
    // The qualifier picks the free function; a plain openURL here would find this method and call
    // itself without end.
    plumbrix::openURL(address);
}

}  // namespace plumbrix
