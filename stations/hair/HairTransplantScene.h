#pragma once
// The hair transplant station: against a 90 s countdown the player picks hairs from the bowl
// with the tweezers and plants one on each of 44 spots, while four lice steal what the
// tweezers hold. All planted: on to hair oil. Time out: skip or try again.
#include <vector>

#include "app/Screen.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {

class HairTransplantScene : public Screen<HairTransplantScene> {
public:
    bool init() override;
    /// The lice check: a louse over the held hair takes it.
    void update(float dt) override;
    void onBackKey() override;

    /// The countdown's tick, every second.
    void settime(float dt);
    /// The end buttons shown, the timer gone.
    void showgui();
    /// Every spot planted: the lice fade, and 3 s later the scene changes.
    void stopgermsandchagescene();
    /// On to hair oil.
    void changeScene();
    /// A point up to 40 % beyond each edge of the window: x drawn first, then y.
    eng::Vec2 GetrandomGermPosition();
    /// One move of a louse; it re-arms itself.
    void MoveGerms(eng::Node* node);
    /// Hangs a stolen hair on `node` (a louse).
    void createlicehair(eng::Node* node);

    std::vector<eng::Vec2> plantingspots;
    std::vector<eng::Sprite*> spotcircles;  ///< hidden once planted
    std::vector<eng::Vec2> bowlhairpoints;
    std::vector<eng::Sprite*> bowlhairs;
    std::vector<eng::Sprite*> lice;
    int plantedcount = 0;
    int timeleft = 0;

    eng::Sprite* background = nullptr;
    eng::Sprite* skin = nullptr;
    eng::Sprite* bowl = nullptr;
    eng::Sprite* tweezers = nullptr;
    /// Shown while the tweezers hold a hair.
    eng::Sprite* heldhair = nullptr;
    eng::Sprite* timerimage = nullptr;
    eng::Label* timerlabel = nullptr;
    /// Both count as shown at opacity 255 and hidden at 0.
    eng::Sprite* tryagainbtn = nullptr;
    eng::Sprite* skipbtn = nullptr;

private:
    void touchBegan(eng::Vec2 point) override;
    void touchMoved(eng::Vec2 point) override;
    void touchEnded(eng::Vec2 point) override;
    void buildspots();
    void buildbowlhairs();
    void buildlice();
    /// The held-hair test: `point` (scene) taken into the held hair's own space, then tested
    /// against the held hair's box in the tweezers' space.
    bool underheldhair(eng::Vec2 point) const;
    void pickup();
    void plant(std::size_t spot);
    void tryagain();
    void skip();
    void showtime();
};

}  // namespace plumbrix
