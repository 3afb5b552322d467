#pragma once
// The bandage and wash station: soap the head, shower the bubbles away, then tap the plaster
// pad until all eight bandage strips have grown; the next button leads to hair cutting.
#include <vector>

#include "app/Station.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {

class Character;

class BandigeScene : public Station<BandigeScene> {
public:
    bool init() override;
    void onBackKey() override;

    /// A soap bubble at `point`, kept in `bubbles`.
    void applysoaponbody(eng::Vec2 point);
    /// Washes away every bubble under the shower's water (`point` is not used).
    void removesoaponhead(eng::Vec2 point);
    /// One tap's move of the plaster pad.
    void Trayplastermovestolegplaster();
    /// Grows the next bandage strip: 8 first, 1 last.
    void Legplasterstartscale();
    /// Puts the pad back at the side after a move.
    void repositiontrayplaster(eng::Node* node);
    void EnabletrayplastertouchAgain();
    void shownextbtn();

    bool soapenabled = true;
    int rubcount = 0;
    std::vector<eng::Sprite*> bubbles;  ///< not yet washed away (the layer holds them)
    bool showerenabled = false;
    bool plasterenabled = true;
    int plasterstep = 0;
    int legplastercount = 0;
    int returncount = 0;
    unsigned soapsound = 0;
    unsigned showersound = 0;

    /// The patient figure while this layer shows it; none once it was taken off.
    Character* character = nullptr;
    eng::Sprite* headarea = nullptr;
    eng::Sprite* soap = nullptr;
    eng::Sprite* shower = nullptr;
    eng::ParticleSystem* showerwater = nullptr;
    eng::Sprite* plasterpad = nullptr;

private:
    void touchBegan(eng::Vec2 point) override;
    void touchMoved(eng::Vec2 point) override;
    void touchEnded(eng::Vec2 point) override;
    void posepatient();
    void tunewater();
    void takeshower();
    void takesoap();
    void tapplasterpad();
    void tapnext();
    void moveshower(eng::Vec2 point);
    void movesoap(eng::Vec2 point);
    void soapdone();
    void detachpatient();
};

}  // namespace plumbrix
