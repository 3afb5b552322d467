#pragma once
// The cure station: mark the scalp, cut four locks, shave six tufts, then treat wounds, pus,
// the big wound, blisters, bumps and dandruff with six tools; a germ machine rises and the
// station fades into the germ blaster. Patient 2's lice hunt is pushed over it on the way.
//
// Split by concern: CureScene.cpp (layout, touch dispatch, tool protocol, finish, exits),
// CureScenePrep.cpp (marker, scissors, eraser machine), CureSceneTools.cpp (the six tools).
#include <array>
#include <cstdint>

#include "app/Screen.h"
#include "engine/scene/Sprite.h"
#include "stations/cure/CureLayout.h"

namespace eng {
class Animate;
}

namespace plumbrix {

class Character;

class CureScene : public Screen<CureScene> {
public:
    /// The scene the factory built last; the lice hunt push puts it on the stack. Does not
    /// own: the scene dies as usual when it is replaced.
    static eng::Scene* currentscene;
    /// Pushes the station and lets the lice hunt take over (patient 2's tools button).
    void openlicehunt();
    /// 1 while the station is left by the back key: its exit then disposes of the figure.
    static uint8_t flaggermsScene;

    /// A new scene with a new station, kept in `currentscene`.
    static eng::Scene* createScene();
    /// Whether the station pushes the lice hunt when its tools come out (patient 2's does).
    static bool huntsLice(int patient) { return patient == 2; }

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void onBackKey() override;

    // ---- tool protocol and finish ----
    void showtools();
    void hidetools();
    /// Every tool still enabled back home at once.
    void repositointools();
    void Thinkingstartscaleandfade(eng::Node* bubble);
    void thinkingfadeout(eng::Node* bubble);
    /// A once-played frame animation of the frames `format` % 1..count, 0.4 s each.
    eng::Animate* Animation(const char* format, int count, bool restore);
    /// Flies `sprite` off to the left, spinning.
    void moveandrotatecover(eng::Node* sprite);
    /// The finish check at the end of every touch: five tools done raise the germ machine.
    void movegermamchineinside();
    void playtvsound();
    void stoptvsound();
    void changescene();

    // ---- marker, scissors, eraser machine ----
    void movemarker(int step);
    void enablemarkertouch();
    void removehair(eng::Vec2 point);
    void createandmovehairdown(int tag, eng::Vec2 point);
    void scisorgoingoutofscreen();
    void moveerasermachine(int step);
    void enableerasermachinetouch();

    // ---- treatment tools ----
    void removewounds();
    void createwoundparticle(eng::Vec2 point);
    void removepuss();
    void createtraypuss(eng::Vec2 point);
    void removewound();
    void removerobra();
    void createrobra(eng::Vec2 point);
    void rotateinjecion();
    void enableinjectiondrag();
    void removebumps();
    void enableinjectionTouch();
    void createdrop(eng::Vec2 point, int tag);

    // Nodes, in creation order. Non-owning: the layer and their parents hold them.
    eng::Sprite* background = nullptr;
    Character* character = nullptr;
    eng::Sprite* table = nullptr;
    eng::Sprite* tooltray = nullptr;
    eng::Sprite* toolsbutton = nullptr;
    eng::Sprite* scissors = nullptr;
    eng::Sprite* scissorstip = nullptr;
    eng::Sprite* markertable = nullptr;
    eng::Sprite* marker = nullptr;
    eng::Sprite* markercap = nullptr;
    eng::Sprite* erasermachine = nullptr;
    eng::Sprite* syringe = nullptr;
    eng::Sprite* syringetip = nullptr;
    eng::Sprite* syringeoverlay = nullptr;
    eng::Sprite* puspicker = nullptr;
    eng::Sprite* pickedpus = nullptr;
    eng::Sprite* tuzer = nullptr;
    eng::Sprite* tuzeroverlay = nullptr;
    eng::Sprite* cutter = nullptr;
    eng::Sprite* pustray = nullptr;
    eng::Sprite* injection = nullptr;
    eng::Sprite* injectiontip = nullptr;
    eng::Sprite* germmachine = nullptr;
    eng::Sprite* germmachinefront = nullptr;
    eng::Sprite* germmachinescreen = nullptr;
    eng::Sprite* germmachinepicture = nullptr;
    eng::Sprite* cutterbubble = nullptr;
    eng::Sprite* pickerbubble = nullptr;
    eng::Sprite* syringebubble = nullptr;
    eng::Sprite* injectionbubble = nullptr;
    eng::Sprite* tuzerbubble = nullptr;
    eng::Sprite* tubebubble = nullptr;
    eng::Sprite* tube = nullptr;
    eng::Sprite* tubenozzle = nullptr;

    int toolinhand = 0;
    bool markerenabled = true;
    bool scissorsenabled = true;
    bool machineenabled = true;
    bool cutterenabled = true;
    bool pickerenabled = true;
    bool tuzerenabled = true;
    bool syringeenabled = true;
    bool injectionenabled = true;
    bool tubeenabled = true;
    int markercount = 0;
    int haircount = 0;
    int machinecount = 0;
    int woundcount = 0;
    int puscount = 0;
    int blistercount = 0;
    int bumpcount = 0;
    int toolused = 0;
    eng::Sprite* creamdrop = nullptr;
    bool creamdone = false;
    /// The germ machine's television noise, while it plays.
    unsigned tvsound = 0;
    /// Homes of the cutter, blister syringe, injection, pus picker, tuzer and tube.
    std::array<eng::Vec2, int(cure::Tool::Count)> toolhomes{};

private:
    void touchBegan(eng::Vec2 point) override;
    void touchMoved(eng::Vec2 point) override;
    void touchEnded(eng::Vec2 point) override;
    void startintro(const std::array<eng::Node*, int(cure::Part::Count)>& built);
    /// Where `place` and `at` put `node` on the station's layer.
    eng::Vec2 placed(cure::Place place, eng::Vec2 at, const eng::Node& node) const;

    void tapprep(eng::Vec2 point);
    void taptoolsbutton();
    void settlemoves();
    void picktool(cure::Tool tool);
    void dragtool(cure::Tool tool, eng::Vec2 point);
    void treat(cure::Tool tool);
    void droptool(cure::Tool tool);
    void leaveforgood(cure::Tool tool);
    void dragscissors(eng::Vec2 point);
    void rubcream(eng::Vec2 point);
    void droptest();
    void dandrufftest();
    void countcream();
    /// A point of `from`'s space in `to`'s space (through the scene).
    static eng::Vec2 across(const eng::Node& from, eng::Vec2 point, const eng::Node& to);
    eng::Vec2 leftof(const eng::Node& node, float widths) const;
    int patient() const;
};

}  // namespace plumbrix
