#pragma once
// The germ blaster: catch eight germs with the gun's claw, vacuum up 22 specks, then split
// and shoot the laser balls until none is left; a rainbow, and on to the bandage station.
#include <array>
#include <string>
#include <vector>

#include "app/Screen.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "minigames/GermsLayout.h"

namespace plumbrix {

class GermsLayer : public Screen<GermsLayer> {
public:
    bool init() override;
    void update(float dt) override;
    void onBackKey() override;

    /// A germ growl now and, while germs are left, again 2 s later.
    void playRandomSound();
    /// One hop of the endless wander to a flight position; it re-arms itself.
    void MoveGerms(eng::Node* node);
    /// A spread position (x, y each in [-0.4, 1.4) of the window).
    eng::Vec2 GetrandomGermPosition();
    /// A flight position (x in [-0.5, 1.5), y in [0.3, 1.3) of the window).
    eng::Vec2 GetrandomGermPosition2();

    /// Catches every free germ under `point` (the claw tip) unless one is being caught.
    void Killgerms(eng::Vec2 point);
    /// The caught germ bursts; the claw opens and goes home.
    void germkilled(eng::Node* node);
    void createandfadesprite(const std::string& image, eng::Vec2 point, float scale);
    void hidefirelast();
    /// The end-of-touch check: unlocks the gun, hands over to the vacuum.
    void germsgameended();

    void removeVacumdirts();
    /// Leaves once every speck is gone; the ball gun and the first ball come.
    void Vacumegoingoufscreen();

    void firelazer();
    void fireisenabled();
    /// On to the bandage station.
    void chanescene();

    // State.
    std::vector<eng::Sprite*> germs;  ///< not yet caught
    std::vector<eng::Sprite*> dirts;  ///< not yet sucked in
    std::vector<eng::Sprite*> balls;  ///< still alive
    std::vector<eng::Sprite*> shots;  ///< every shot fired; never taken out
    bool germphase = true;
    bool vacuumphase = true;
    bool gundrag = true;
    bool catching = false;
    bool fireready = true;
    unsigned vacuumsound = 0;
    eng::Sprite* lastburst = nullptr;

    // Pieces (the layer holds them).
    eng::Sprite* background = nullptr;
    eng::Sprite* germgun = nullptr;
    eng::Sprite* germgunbutton = nullptr;
    eng::Sprite* claw = nullptr;
    eng::Sprite* clawwheel = nullptr;
    std::array<eng::Sprite*, 3> fingers{};
    eng::Sprite* clawtip = nullptr;
    eng::Sprite* blast = nullptr;
    eng::Sprite* blastfire = nullptr;
    eng::ParticleSystem* burstsmoke = nullptr;
    eng::Sprite* ballgun = nullptr;
    eng::Sprite* ballgunbutton = nullptr;
    eng::Sprite* vacuum = nullptr;
    eng::Sprite* vacuummouth = nullptr;
    eng::ParticleSystem* vacuumsmoke = nullptr;
    eng::ParticleSystem* rainbow = nullptr;
    /// Where the claw rests, in the gun's coordinates.
    eng::Vec2 clawhome;

private:
    void touchBegan(eng::Vec2 point) override;
    void touchMoved(eng::Vec2 point) override;
    void touchEnded(eng::Vec2 point) override;
    void makegerms();
    void startpieces();
    void shootclaw();
    void catchgerm(eng::Sprite* germ);
    void turnfingers(float sign);
    void makedirts();
    eng::Sprite* makeball(eng::Vec2 at, float scale);
    /// Four hops to fresh flight positions, then the next round.
    void flyround(eng::Node* ball);
    void testballs();
    bool hitball(std::size_t index, eng::Sprite* shot);
    bool ontouch(const eng::Node* button, const eng::Node* gun, eng::Vec2 point) const;
};

}  // namespace plumbrix
