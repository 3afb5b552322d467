#pragma once
// The lice hunt (patient 2 only): fifteen lice crawl over and beyond the screen; each tap
// squashes the topmost live louse under the finger. Pushed over the cure station, it pops
// back to it when the finger lifts after the fifteenth squash, or on the back key.
#include <vector>

#include "app/Screen.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {

class LiceMiniGame : public Screen<LiceMiniGame> {
public:
    bool init() override;
    void onBackKey() override;

    /// A point for a louse: x and y each in [-0.4, 1.4) of the window, x drawn first.
    eng::Vec2 GetrandomGermPosition();
    /// One crawl step of a louse: turn towards the next point, bounce there, go again.
    void MoveGerms(eng::Node* node);
    /// Squashes the topmost live louse whose box holds `point`, if there is one.
    void Killgerms(eng::Vec2 point);

    /// Lice still alive, in creation order (a squashed louse leaves the list). Non-owning.
    std::vector<eng::Sprite*> lice;
    int squashcount = 0;
    eng::Sprite* background = nullptr;

private:
    void touchBegan(eng::Vec2 point) override;
    void touchEnded(eng::Vec2 point) override;
    void addlouse(int tag);
};

}  // namespace plumbrix
