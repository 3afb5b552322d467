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
    void onBackKey() override;
    void touchBegan(eng::Vec2 point) override;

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

/// The selected patient's music: "sounds/manbgmusic.wav" for patient 1, else
/// "sounds/girlbgmusic.wav".
const char* patientMusic();
/// Starts the selected patient's music, looping: the cure, bandage, hair oil and hair style
/// stations on entry, and the lice hunt's winning pop.
void playPatientMusic();

}  // namespace plumbrix
