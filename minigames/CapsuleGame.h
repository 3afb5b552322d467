#pragma once
// The capsule maze: drag a medicine capsule along the tubes to collect 50 blood cells while
// eight germs patrol; pipes carry the capsule across the maze, once each per game. Three
// capsules; try again or skip once the game is won or lost.
//
// Split by concern: CapsuleGame.cpp the board, countdown, germs and sounds;
// CapsuleGameSteering.cpp the touches and pipe rides; CapsuleGameTick.cpp the per-frame
// rules, the end and its buttons.
#include <array>
#include <cstdint>
#include <vector>

#include "app/Screen.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "minigames/CapsuleBoard.h"

namespace plumbrix {

class CapsuleGame : public Screen<CapsuleGame> {
public:
    /// Capsule tags: steerable once touched, locked while riding a pipe or after a win. A
    /// capsule not touched yet keeps the default tag of a new node (idle).
    static constexpr int kSteerable = 1;
    static constexpr int kLocked = 2;

    bool init() override;
    /// The per-frame rules: collecting, game over, counting, germs in their zones.
    void update(float dt) override;
    void onBackKey() override;

    // Countdown: each flashes its picture and fades it out; go shows capsule 1.
    void one1();
    void two2();
    void three3();
    void goo();
    /// Play starts: germs 5 to 8 come out, the back key and the tick are switched on.
    void showGerms();
    /// The germ house opens: germs 1 to 4 come out.
    void khuljaSimSim();
    /// One monster sound, then itself again 1 s later.
    void playRandomSound();
    void setscore();

    // Patrol loops, by germ tag 1 to 8.
    void createGermPurple();
    void createGermSad();
    void createGermNaughty();
    void createGermGreen();
    void createGerm1();
    void createGerm2();
    void createGerm3();
    void createGerm4();

    /// Every capsule present becomes steerable (a ride ended).
    void setCapsuleTagForTouchEnable();
    /// Every capsule present is turned to 0.
    void capsuleRotationForRect1();

    /// Decides the win from the tick's count of cells left.
    void gameEnd();
    // The win's bursts, by germ tag.
    void killGerm1();
    void killGerm2();
    void killGerm3();
    void killGerm4();
    void killGerm5();
    void killGerm6();
    void killGerm7();
    void killGerm8();

    /// The monster sound (1 to 3) a draw r in [0, 2^31) picks: r * 2^-31 * 100 in single
    /// precision, its integer part mod 3, plus 1.
    static int monsterSoundNumber(int32_t r);

    // State.
    bool play = false;  ///< capsules may be grabbed and steered
    bool drag = false;  ///< a capsule was grabbed and the finger is still down
    std::array<bool, capsule::kPipeCount> pipes{};  ///< pipe 1..11 can still be ridden
    int score = 0;
    /// Cells still shown while a capsule is present, counted during one tick; 1 marks the
    /// game-over frame so that it declares no win.
    int gameCount = 0;
    std::vector<eng::Sprite*> cells;  ///< C1..C50
    std::vector<eng::Sprite*> germs;  ///< by tag 1..8 (5..8 only from showGerms on)
    /// Capsule slots 1..3; empty once that capsule is lost.
    std::array<eng::Sprite*, 3> capsules{};
    std::array<eng::Sprite*, 3> lifeicons{};  ///< empty once that capsule is lost

    // Pieces (the layer holds them).
    eng::Sprite* background = nullptr;
    eng::Sprite* lines = nullptr;
    eng::Sprite* tryagain = nullptr;
    eng::Sprite* skip = nullptr;
    std::array<eng::Node*, 36> bars{};      ///< rec1..rec36, hidden hit areas
    std::array<eng::Node*, 10> zones{};     ///< Z1..Z10, hidden hit areas
    std::array<eng::Sprite*, 21> mouths{};  ///< M1..M21, hidden
    eng::Sprite* lifebar = nullptr;
    eng::ParticleSystem* capsulesmoke = nullptr;
    std::array<eng::ParticleSystem*, 8> germsmokes{};  ///< by germ tag
    eng::Sprite* scorebar = nullptr;
    eng::Label* scorelabel = nullptr;
    std::array<eng::Sprite*, 4> countdown{};  ///< one, two, three, go

private:
    void touchBegan(eng::Vec2 point) override;
    void touchMoved(eng::Vec2 point) override;
    void touchEnded(eng::Vec2 point) override;
    // Board.
    void makebars();
    void makezones();
    void makemouths();
    void makelives();
    void makecells();
    eng::Sprite* makegerm(int tag);
    eng::ParticleSystem* makesmoke();
    void makescore();
    void makecountdown();
    void runcountdown();
    void flash(int step);
    void patrol(int tag);
    /// Calls the germ's patrol function.
    void sendout(int tag);
    eng::Sprite* germ(int tag) const;

    // Steering.
    bool grabbable(std::size_t slot) const;
    void steer(eng::Sprite* capsule, eng::Vec2 point);
    void startride(eng::Sprite* capsule, const capsule::PipeEntry& entry);

    // Tick and end.
    bool inplay(std::size_t slot) const;
    bool anycapsule() const;
    bool anycell() const;
    void collect();
    void gameover();
    void countcells();
    void germsinzones();
    void losecapsule(std::size_t slot, eng::Sprite* germ);
    void burst(int tag);
    void tapbuttons(eng::Vec2 point);
};

}  // namespace plumbrix
