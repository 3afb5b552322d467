#pragma once
// The patient figure: one node shared by every station that shows the patient. It outlives
// scenes; stations add it to their layer, hide or replace its pieces, and the changes stay
// until destroyView throws it away.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace plumbrix {

class Character : public eng::Layer {
public:
    /// The one figure, or none. Owning: the figure lives while this holds it, whether or not
    /// a station's layer holds it too.
    static eng::RefPtr<Character> INSTANCE;

    /// The figure, built for SelectionScene::characterselected on the first call after start
    /// or after destroyView.
    static Character* getInstance();
    /// The shared figure for a station's figure row, off any layer that still holds it (a
    /// screen opened out of the chain's order, as the desktop's soak tour does), its actions
    /// paused, not stopped.
    template <class Id>
    static eng::Node* given(Id) {
        return detached();
    }
    /// Detaches the figure from its layer if it still has one (stopping its actions), removes
    /// every piece and drops the figure. Safe with no figure and with a figure whose scene was
    /// already discarded.
    static void destroyView();

    /// Endless blink on the eyelids; each call adds another loop.
    void blinkeyes();
    /// Smile for 2 s.
    void behappy();
    /// Cry for 1 s (patient 1's eye overlays are hidden, so only the face changes).
    void besad();
    /// The pain sound of the selected patient.
    void openmouthandeyes();
    /// Scale up about the origin and shift so the head fills the screen, over 1 s.
    void characterzoomin();
    /// The figure's entrance at a station that shows the head: zoom in, then blink.
    void arrive();
    void hidelice();
    void hidehairdots();
    void hidemarkerdots();
    /// Bandage strips back to no width, at once.
    void hidebandige();
    /// A random point on the head, in the figure's space: x drawn first, then y.
    eng::Vec2 GetrandomGermPosition();
    /// One step of a louse's wander: turn to the next point, walk there, go again.
    void MoveGerms(eng::Node* node);

    /// Replaces `hair`: the old sprite leaves the figure (its actions stop), a new one from
    /// `file` goes at `position` (design points in the figure's space), z 0, `opacity`.
    eng::Sprite* sethair(const std::string& file, eng::Vec2 position, uint8_t opacity);

    eng::Size winsize;

    // Pieces, in building order. Non-owning: the figure holds its children.
    eng::Sprite* body = nullptr;
    eng::Sprite* cryface = nullptr;
    eng::Sprite* smileface = nullptr;
    eng::Sprite* simpleface = nullptr;
    eng::Sprite* eyes = nullptr;
    eng::Sprite* sadeyes = nullptr;
    eng::Sprite* eyelids = nullptr;
    eng::Sprite* hair = nullptr;
    std::vector<eng::Vec2> eraserhairpoints;
    std::vector<eng::Sprite*> eraserhair;
    std::vector<eng::Vec2> scissorhairpoints;
    std::vector<eng::Sprite*> scissorhair;
    eng::Sprite* bigwound = nullptr;
    std::vector<eng::Vec2> dandruffpoints;
    std::vector<eng::Sprite*> dandruff;
    std::vector<eng::Vec2> puspoints;
    std::vector<eng::Sprite*> pus;
    std::vector<eng::Vec2> blisterpoints;
    std::vector<eng::Sprite*> blisters;
    std::vector<eng::Vec2> markerpoints;
    std::vector<eng::Sprite*> markerdots;
    std::vector<eng::Vec2> woundpoints;
    std::vector<eng::Sprite*> wounds;
    std::vector<eng::Vec2> strippoints;  ///< each strip's left edge, at its middle
    std::vector<eng::Sprite*> bandigepieces;
    std::vector<eng::Vec2> hairdotpoints;
    std::vector<eng::Sprite*> hairdots;
    std::vector<eng::Vec2> oilpoints;
    std::vector<eng::Sprite*> oilpieces;
    std::vector<eng::Sprite*> lice;
    eng::Sprite* plantedhair = nullptr;

protected:
    Character() = default;
    ~Character() override = default;

private:
    /// A new figure for `patient`, in the release pool like every factory's object.
    static Character* create(int patient);
    static Character* detached();
    void build(int patient);
    void makepoints(int patient);
    /// Makes the items of row `index` of the patient's rows and keeps them.
    void buildrow(std::size_t index, int patient);
    void startlouse(eng::Sprite* louse);
    eng::Vec2 window(eng::Vec2 fraction) const;
};

}  // namespace plumbrix
