#pragma once
// The closing screen: the treated patient, tilted under a rainbow, and a replay button back
// to patient selection. Leaving it in any way disposes of the patient figure.
#include "app/Screen.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {

class LastScene : public Screen<LastScene> {
public:
    bool init() override;
    void onExit() override;
    void onBackKey() override;

    void replaybtnTapped(eng::Node* sender);

    eng::Sprite* bg = nullptr;
    eng::MenuItem* replaybtn = nullptr;
    eng::ParticleSystem* rainbow = nullptr;
};

}  // namespace plumbrix
