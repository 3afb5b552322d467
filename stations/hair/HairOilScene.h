#pragma once
// The hair oil station: the bottle flies over the head and lets one drop fall; rubbing the
// screen soaks it in while the oil patches appear; on the finger's lift the new hair fades in
// with steam, and a tablet dragged over sends the game on to the capsule maze.
#include <array>
#include <vector>

#include "app/Station.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {

class Character;

class HairOilScene : public Station<HairOilScene> {
public:
    bool init() override;
    void onBackKey() override;

    /// The "mid" interstitial.
    void ShowAd();
    /// The oil drop, from the bottle's trip; the bottle then leaves.
    void createdrop();
    void stopparticle();
    /// The tablet's last trip; the scene changes when it arrives.
    void tabletmovestomouth();
    /// On to the capsule maze.
    void changescene();

    bool bottleenabled = false;
    int bottlestep = 0;
    std::vector<eng::Sprite*> drops;  ///< every drop made (the layer holds them)
    std::array<eng::ParticleSystem*, 3> steam{};

    /// The patient figure this layer shows.
    Character* character = nullptr;
    eng::Sprite* bottle = nullptr;
    eng::Sprite* tablet = nullptr;

private:
    void touchBegan(eng::Vec2 point) override;
    void touchMoved(eng::Vec2 point) override;
    void touchEnded(eng::Vec2 point) override;
    /// The figure's pose here, once the figure is on the layer.
    void showpatient();
    void makesteam();
    void tapbottle();
    void rub();
    void oilingdone();
};

}  // namespace plumbrix
