#pragma once
// The hair dots station: the injector from the table is dragged onto four dots of the
// patient's scalp in turn; at each it jabs nine times and the dot fades in. After the fourth
// the injector spins away and the next button leads to the hair transplant.
#include "app/Station.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {

class Character;

class HairDotingScene : public Station<HairDotingScene> {
public:
    bool init() override;
    void onBackKey() override;

    /// A random jab point in the current spot's area (x drawn first), in layer coordinates.
    eng::Vec2 GetrandomGermPosition();
    /// One jab of the injector; it calls itself again until the spot's jabs are done.
    void MoveGerms(eng::Node* node);

    bool injectortouchenabled = true;
    int spotindex = 0;  ///< which of the patient's hair dots is the target, 0-3
    int jabcount = 0;

    Character* character = nullptr;  ///< the patient figure on this layer
    eng::Sprite* tableinjector = nullptr;
    eng::Sprite* injector = nullptr;
    eng::Sprite* handhint = nullptr;

private:
    void touchBegan(eng::Vec2 point) override;
    void touchMoved(eng::Vec2 point) override;
    void touchEnded(eng::Vec2 point) override;
    /// The figure's pose here, once the figure is on the layer.
    void showpatient();
    void takeinjector();
    void tapnext();
    void arrive(eng::Vec2 dot);
    void nextspot();
    void finish();
    /// The target dot's position in world coordinates (it follows the patient's zoom).
    eng::Vec2 dotinworld(int spot) const;
};

}  // namespace plumbrix
