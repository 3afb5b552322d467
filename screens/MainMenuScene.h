#pragma once
// The title screen: play, more games, rate and privacy buttons over a pulsing title; the
// back key opens the quit question.
#include <string>

#include "app/Screen.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {

class MainMenuScene : public Screen<MainMenuScene> {
public:
    bool init() override;
    void onBackKey() override;
    void touchBegan(eng::Vec2 point) override;

    void playbtnTapped(eng::Node* sender);
    void morefunbtnTapped(eng::Node* sender);
    void rateusbtnTapped(eng::Node* sender);
    void OnPrivacyPolicyButtonClicked(eng::Node* sender);
    void CreatePrivacyPolicyButton();
    void openURL(const std::string& address);

    eng::Sprite* bg = nullptr;
    eng::Sprite* title = nullptr;
    eng::MenuItem* playbtn = nullptr;
    eng::MenuItem* moregamesbtn = nullptr;
    eng::MenuItem* ratebtn = nullptr;
    eng::Sprite* quitquestion = nullptr;
    eng::Sprite* nobtn = nullptr;
    eng::Sprite* yesbtn = nullptr;
    eng::MenuItem* privacybtn = nullptr;
};

}  // namespace plumbrix
