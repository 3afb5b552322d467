#pragma once
// Patient selection: two arrows inside a television frame pick patient 1 or 2, the done
// button starts the treatment chain.
#include "app/Screen.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {

class SelectionScene : public Screen<SelectionScene> {
public:
    /// The selected patient, 1 or 2; 1 at program start, kept across screens (not saved).
    static int characterselected;

    bool init() override;
    void onTouchesBegan(const eng::Touches& touches) override;
    void onBackKey() override;

    /// Redraws the picture for `characterselected` and shows the done button.
    void createcharacter();
    /// Leads on to the cure station.
    void changescene();
    /// The "main" interstitial.
    void ShowAd();

    eng::Sprite* character = nullptr;
    eng::Sprite* rightarrow = nullptr;
    eng::Sprite* leftarrow = nullptr;
    eng::Sprite* tv = nullptr;
    eng::Sprite* donebtn = nullptr;
};

}  // namespace plumbrix
