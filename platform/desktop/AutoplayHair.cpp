// Players of the hair stations: cutting, dots, transplant and oil (the style choice is with
// the menus). Tools are dragged by the finger to where their working point meets the scalp.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/scene/Node.h"
#include "patient/CharacterLayout.h"
#include "platform/desktop/AutoplayKit.h"
#include "stations/hair/HairCuttingLayout.h"
#include "stations/hair/HairDotingLayout.h"
#include "stations/hair/HairOilLayout.h"
#include "stations/hair/HairTransplantLayout.h"

namespace desktop::autoplay {
namespace {

namespace haircut = plumbrix::haircut;
namespace hairdots = plumbrix::hairdots;
namespace oil = plumbrix::oil;
namespace transplant = plumbrix::transplant;
namespace figure = plumbrix::layout;

constexpr float kCarrySpeed = 20;  ///< points a frame

// Takes null, so the result of a search can be passed in directly. Only the centre is tested,
// which is where the finger would press.
bool usable(const eng::Node* node) {
    return node && onScreen(centre(*node), 8);
}

// Several nodes can share an image, so this passes over the ones off screen and takes the first
// that can be pressed, or null.
const eng::Node* onScreenOf(const std::vector<const eng::Node*>& nodes) {
    for (const eng::Node* n : nodes)
        if (usable(n)) return n;
    return nullptr;
}

// ---- hair cutting ----

constexpr const char* cuttingImage(haircut::Piece piece, int patient = 1) {
    return imageOf(haircut::kRows, piece, patient);
}

struct CuttingImages {
    const char* tableMarker = cuttingImage(haircut::Piece::TableMarker);
    const char* marker = cuttingImage(haircut::Piece::Marker);
    const char* cutter = cuttingImage(haircut::Piece::Cutter);
    const char* hand = cuttingImage(haircut::Piece::HandHint);
    const char* tweezers = cuttingImage(haircut::Piece::Tweezers);
    const char* heldHair = cuttingImage(haircut::Piece::HeldHair);
    const char* bowl = cuttingImage(haircut::Piece::Bowl);
};
constexpr CuttingImages kCutting{};
// Index 0 is patient 1's patch and index 1 patient 2's; patchOf picks by that order.
constexpr std::array kPatches{cuttingImage(haircut::Piece::HairPatch, 1),
                              cuttingImage(haircut::Piece::HairPatch, 2)};

// Keeps no state of its own: each call reads the step from what the scene shows, so a step that
// did not take is simply tried again.
class HairCuttingPlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < 40) return plan.wait(int(40 - context.frame));
        // Comes before the tool checks because the press on the tweezers below leaves the finger
        // down, and the next call has to finish that hold. Both ways out of lift end with the
        // finger up.
        if (context.fingerDown) return lift(look, context, plan);
        if (const eng::Node* table = look.first(kCutting.tableMarker); usable(table)) {
            plan.tap(centre(*table));
            return plan.wait(20);
        }
        const eng::Node* patch = patchOf(look, context);
        bool hinted = look.first(kCutting.hand) != nullptr;
        if (const eng::Node* tweezers = look.first(kCutting.tweezers); usable(tweezers)) {
            const eng::Node* held = childShowing(*tweezers, kCutting.heldHair);
            // The tweezers are taken while there is a patch to pick up, or a hair already held
            // that still has to reach the bowl. With neither, the marker and the cutter get their
            // turn.
            if (patch || (held && seen(*held))) return plan.down(centre(*tweezers));
        }
        // The marker is tried before the cutter, and one tool is used per call, since the scene
        // has to be read again after its step.
        for (const char* image : {kCutting.marker, kCutting.cutter}) {
            const eng::Node* tool = onScreenOf(look.shown(image));
            if (!tool) continue;
            // Onto the patch while the hand points there; once placed, a tap a step.
            if (hinted && patch)
                plan.drag(centre(*tool), placeOf(*patch), kCarrySpeed);
            else
                plan.tap(centre(*tool));
            return plan.seconds(1.2f);
        }
        plan.wait(10);
    }

private:
    static const eng::Node* patchOf(const Look& look, const Context& context) {
        // Only a patch directly on the layer counts; the same image under another node is passed
        // over.
        for (const eng::Node* n : look.shown(kPatches[context.patient == 2 ? 1 : 0]))
            if (n->getParent() == look.layer()) return n;
        return nullptr;
    }

    // The tweezers' held piece over the patch, then over the bowl.
    void lift(const Look& look, const Context& context, Plan& plan) {
        const eng::Node* tweezers = look.first(kCutting.tweezers);
        const eng::Node* held = tweezers ? childShowing(*tweezers, kCutting.heldHair) : nullptr;
        const eng::Node* bowl = look.first(kCutting.bowl);
        const eng::Node* patch = patchOf(look, context);
        if (!held || !bowl) return plan.up(context.finger);
        // The gap between the finger and the held piece, taken to stay the same while dragging.
        // With the piece at (340, 500) and the finger at (300, 420) it is (40, 80), so to bring
        // the piece to (400, 700) the finger goes to (360, 620).
        eng::Vec2 offset = toScene(*tweezers, held->getPosition()) - context.finger;
        eng::Vec2 at = context.finger;
        // Without a patch the piece is already held, and the finger goes straight to the bowl.
        if (patch) {
            plan.glide(at, placeOf(*patch) - offset, kCarrySpeed);
            plan.wait(2);
            // The second glide has to start where the first one ends, not at the finger's place
            // when the plan was made.
            at = placeOf(*patch) - offset;
        }
        plan.moment("hair-cutting");
        plan.glide(at, placeOf(*bowl) - offset, kCarrySpeed);
        plan.wait(2);
        plan.up(placeOf(*bowl) - offset);
        plan.seconds(1.5f);
    }
};

// ---- hair dots ----

class HairDotsPlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < 80) return plan.wait(int(80 - context.frame));
        if (const eng::Node* table = look.first(dotsImage(hairdots::Part::TableInjector))) {
            plan.tap(centre(*table));
            return plan.wait(20);
        }
        // Looked for before the dots, and the moment is named before the tap, while the finished
        // dots are still on screen.
        if (const eng::Node* next = look.first(dotsImage(hairdots::Part::NextButton))) {
            plan.moment("hair-dots");
            plan.tap(centre(*next));
            return plan.wait(30);
        }
        const eng::Node* injector = look.first(dotsImage(hairdots::Part::Injector));
        const eng::Node* dot = nextDot(look);
        if (!usable(injector) || !dot) return plan.wait(10);
        // The needle is the injector's corner: the finger goes where its box covers the dot.
        eng::Rect b = box(*injector);
        eng::Vec2 needle = placeOf(*injector), mid = b.center();
        // With the needle at (300, 500), the box's middle at (360, 560) and the dot at (400, 700),
        // the finger ends at (340, 640). An injector placed there has its box's middle 60 further
        // right and up, on the dot.
        eng::Vec2 to = placeOf(*dot) + (needle - mid);
        plan.drag(mid, to, kCarrySpeed);
        plan.seconds(2.4f);  // nine jabs, then the dot shows
    }

private:
    static constexpr const char* dotsImage(hairdots::Part part) {
        return imageOf(hairdots::kParts, part);
    }

    // A dot still to be made has opacity 0, so the first such dot in numbered order is next. One
    // that the jabs missed keeps opacity 0 and is chosen again; null means that none is left.
    static const eng::Node* nextDot(const Look& look) {
        static const std::vector<std::string> dots = numberedImages(
            imageOf(figure::kRows.p1, figure::Row::HairDots), figure::kHairDotPoints.size());
        for (const std::string& image : dots) {
            for (const eng::Node* dot : look.all(image))
                if (parentIs(*dot, "Character") && dot->getOpacity() == 0) return dot;
        }
        return nullptr;
    }
};

// ---- hair transplant ----

struct TransplantImages {
    const char* tweezers = imageOf(transplant::kParts, transplant::Part::Tweezers);
    const char* heldHair = imageOf(transplant::kParts, transplant::Part::HeldHair);
    const char* bowlHair = transplant::kBowlHair.image;
    const char* circle = transplant::kCircle.image;
    const char* louse = transplant::kLouse.image;
    const char* tryAgain = imageOf(transplant::kParts, transplant::Part::TryAgain);
};
constexpr TransplantImages kTransplant{};
/// Bowl hairs lie turned; planted ones stand straight.
constexpr float kBowlHairTurn = transplant::kBowlHair.look.rotation;
constexpr float kLouseReach = 80;  ///< a louse this near the held hair may take it

// The finger stays down from call to call, and carrying advances a single move at a time, so that
// each step can react to where the lice are now.
class TransplantPlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < 30) return plan.wait(int(30 - context.frame));
        if (const eng::Node* again = look.first(kTransplant.tryAgain)) {
            // A tap needs a free finger, so a held one is lifted first and the button is tapped on
            // a later call.
            if (context.fingerDown) return plan.up(context.finger);
            plan.tap(centre(*again));
            return plan.wait(30);
        }
        std::vector<eng::Vec2> spots = freeSpots(look);
        // Returning here also guarantees carry at least one spot to choose from. The finger is let
        // go before the moment is named, and the flag keeps later calls from naming it again.
        if (spots.empty()) {
            if (context.fingerDown) return plan.up(context.finger);
            if (!named_) plan.moment("transplant");
            named_ = true;
            return plan.wait(30);
        }
        const eng::Node* tweezers = look.any(kTransplant.tweezers);
        const eng::Node* held = tweezers ? childShowing(*tweezers, kTransplant.heldHair) : nullptr;
        if (!tweezers || !held) return plan.wait(10);
        if (!context.fingerDown) return plan.down(box(*tweezers).center());
        // Whether the held hair is seen tells the two halves apart: hidden, a hair must be fetched
        // from the bowl; seen, it must be carried to a spot.
        if (seen(*held)) return carry(look, *tweezers, *held, spots, context, plan);
        fetch(look, *tweezers, *held, context, plan);
    }

private:
    // The held hair's pick point onto the nearest bowl hair, then one more move picks it.
    static void fetch(const Look& look, const eng::Node& tweezers, const eng::Node& held,
                      const Context& context, Plan& plan) {
        // How far the held hair sits from the tweezers' own place. Taking this from a bowl hair's
        // centre gives the place for the tweezers: with a pick of (-20, -90) and a hair at (500,
        // 300), that is (520, 390).
        eng::Vec2 pick = toScene(tweezers, held.getPosition()) - placeOf(tweezers);
        const eng::Node* best = nullptr;
        // The exact comparison of the rotation works because an untouched bowl hair still has the
        // table's own value. Of those left, the one nearest the finger is taken.
        for (const eng::Node* hair : look.shown(kTransplant.bowlHair))
            if (hair->getParent() == look.layer() && hair->getRotation() == kBowlHairTurn &&
                (!best ||
                 centre(*hair).distance(context.finger) < centre(*best).distance(context.finger)))
                best = hair;
        if (!best) return plan.wait(5);
        eng::Vec2 to = centre(*best) - pick;
        plan.glide(context.finger, to, 45);
        plan.move(to);
    }

    // Towards the nearest free spot a step a frame, holding still while a louse is near.
    static void carry(const Look& look, const eng::Node& tweezers, const eng::Node& held,
                      const std::vector<eng::Vec2>& spots, const Context& context, Plan& plan) {
        // Planting compares the spot, taken into the held hair's own space, with the held
        // hair's box in the tweezers' space: the point that lands on its middle is this one.
        eng::Vec2 sweet = held.convertToWorldSpace(held.getBoundingBox().center());
        eng::Vec2 offset = sweet - placeOf(tweezers);
        // The spots must not be empty, or this would read past the end. The nearest is chosen anew
        // each call, measured from the point that counts for planting and not from the finger.
        eng::Vec2 spot = *std::min_element(
            spots.begin(), spots.end(),
            [&](eng::Vec2 a, eng::Vec2 b) { return a.distance(sweet) < b.distance(sweet); });
        eng::Vec2 goal = spot - offset;
        float left = context.finger.distance(goal);
        // Lifting the finger plants the hair, so it happens only once the finger has arrived. From
        // 100 points away the steps are 45, 45 and 10; the last lands on the goal itself, and the
        // next call lifts.
        if (left < 0.5f) return plan.up(goal);
        eng::Vec2 next = left <= 45 ? goal : context.finger + (goal - context.finger) * (45 / left);
        // Waits only when the step would enter a louse's reach from outside. With a louse 100 away
        // and a step that brings it to 55, the hair holds still; with one already 70 away it moves
        // on, as stopping there would keep it within reach.
        for (const eng::Node* louse : look.shown(kTransplant.louse))
            if (placeOf(*louse).distance(next + offset) < kLouseReach &&
                placeOf(*louse).distance(sweet) > kLouseReach)
                return plan.wait(1);
        plan.move(next);
    }

    // Circles still to plant: a planted spot is hidden and a new circle stands on it.
    static std::vector<eng::Vec2> freeSpots(const Look& look) {
        // Spots are matched by their exact position within the parent, but returned in scene
        // coordinates, which the finger needs. Hidden circles come from all nodes, as the shown
        // ones leave them out.
        std::vector<eng::Vec2> planted, free;
        for (const eng::Node* c : look.all(kTransplant.circle))
            if (!c->isVisible()) planted.push_back(c->getPosition());
        for (const eng::Node* c : look.shown(kTransplant.circle))
            if (std::find(planted.begin(), planted.end(), c->getPosition()) == planted.end())
                free.push_back(placeOf(*c));
        return free;
    }

    bool named_ = false;
};

// ---- hair oil ----

class HairOilPlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < 80) return plan.wait(int(80 - context.frame));
        const eng::Node* bottle = look.first(imageOf(oil::kParts, oil::Part::Bottle));
        // The bottle is tapped once, while it stands upright. The flag keeps a bottle that is
        // upright again from being tapped a second time.
        if (usable(bottle) && bottle->getRotation() == 0 && !tapped_) {
            tapped_ = true;
            plan.tap(centre(*bottle));
            return plan.seconds(3.3f);  // flies up, tilts, the drop falls
        }
        if (const eng::Node* drop = look.first(oil::kDrop.image)) return rub(*drop, plan);
        const eng::Node* tablet = look.first(imageOf(oil::kParts, oil::Part::Tablet));
        // Full opacity means the tablet has finished fading in. The first call that finds it so
        // only waits and names the moment; the drag comes on the next, with the tablet's box read
        // afresh.
        if (tablet && tablet->getOpacity() == 255) {
            if (!named_) {
                plan.seconds(3.2f);  // the new hair fades in, the steam rises
                plan.moment("hair-oil");
                named_ = true;
                return;
            }
            eng::Rect b = box(*tablet);
            // Starts and ends 30 points outside the tablet, so the stroke crosses its full width:
            // a box 200 wide gives a stroke of 260.
            plan.drag({b.minX() - 30, b.midY()}, {b.maxX() + 30, b.midY()}, 10);
            return plan.seconds(1.5f);
        }
        plan.wait(10);
    }

private:
    // Rubbing anywhere soaks the drop in; it is done when the finger lifts.
    static void rub(const eng::Node& drop, Plan& plan) {
        (void)drop;
        eng::Vec2 from{220, 560};
        plan.down(from);
        // Each sweep runs right in steps of 10, up to 190 from the start, then jumps back to it on
        // every twentieth move. The 95 moves make four such rounds and 15 steps of a fifth.
        for (int i = 1; i <= 95; ++i) plan.move(from + eng::Vec2(float(i % 20) * 10, 0));
        plan.up(from);
        plan.wait(20);
    }

    bool tapped_ = false;
    bool named_ = false;
};

}  // namespace

std::unique_ptr<Player> hairCuttingPlayer() {
    return std::make_unique<HairCuttingPlayer>();
}

std::unique_ptr<Player> hairDotsPlayer() {
    return std::make_unique<HairDotsPlayer>();
}

std::unique_ptr<Player> transplantPlayer() {
    return std::make_unique<TransplantPlayer>();
}

// The flags of a player are never cleared, so going through the oil again from the bottle takes a
// new player from here.
std::unique_ptr<Player> hairOilPlayer() {
    return std::make_unique<HairOilPlayer>();
}

}  // namespace desktop::autoplay
