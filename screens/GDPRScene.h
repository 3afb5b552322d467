#pragma once
// The consent screen: on the first run a popup asks for agreement to the privacy terms and
// the answer is stored; on later runs it leads on after 0.2 s.
#include <string>

#include "app/Screen.h"
#include "engine/scene/Sprite.h"

namespace eng {
class Node;
}

namespace plumbrix {

/// The one value the game keeps between runs.
inline constexpr const char* kUserConsentKey = "UserConsent";

class GDPRScene : public Screen<GDPRScene> {
public:
    /// Stores `accountTag` in currentAccountTag and holds `next` as sceneName, then builds
    /// the screen. The scene this screen leads to was built (and set up) before it.
    static eng::Scene* createScene(int accountTag, eng::Scene* next);

    bool init() override;

    /// Builds the popup and starts its slide.
    void getUserConsent();
    void onAgreeButtonClicked(eng::Node* sender);
    /// Leads on: banner on, then sceneName.
    void isAgreeButtonClicked();
    void onPrivacyPolicyButtonClicked(eng::Node* sender);
    void showAdmobBannerAd();
    void openURL(const std::string& address);

    eng::Sprite* backdrop = nullptr;
    eng::Sprite* popup = nullptr;
};

}  // namespace plumbrix
