// Players of the hair stations: cutting, dots, transplant and oil (the style choice is with
// the menus). Tools are dragged by the finger to where their working point meets the scalp.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/scene/Node.h"
#include "platform/desktop/AutoplayKit.h"

namespace desktop::autoplay {
namespace {

constexpr float kCarrySpeed = 20;  ///< points a frame

bool usable(const eng::Node* node) {
    return node && onScreen(centre(*node), 8);
}

const eng::Node* onScreenOf(const std::vector<const eng::Node*>& nodes) {
    for (const eng::Node* n : nodes)
        if (usable(n)) return n;
    return nullptr;
}

// ---- hair cutting ----

struct CuttingImages {
    const char* tableMarker = "curescene/marker/tabel-marker.png";
    const char* marker = "haircutscene/marker/marker.png";
    const char* cutter = "curescene/tool/newtools/cutter.png";
    const char* hand = "curescene/hand.png";
    const char* tweezers = "hairtransplantscene/tool.png";
    const char* heldHair = "haircutscene/hair.png";
    const char* bowl = "hairtransplantscene/bowle.png";
};
constexpr CuttingImages kCutting{};
constexpr std::array kPatches{"haircutscene/hair.png", "haircutscene/hair2.png"};

class HairCuttingPlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < 40) return plan.wait(int(40 - context.frame));
        if (context.fingerDown) return lift(look, context, plan);
        if (const eng::Node* table = look.first(kCutting.tableMarker); usable(table)) {
            plan.tap(centre(*table));
            return plan.wait(20);
        }
        const eng::Node* patch = patchOf(look, context);
        bool hinted = look.first(kCutting.hand) != nullptr;
        if (const eng::Node* tweezers = look.first(kCutting.tweezers); usable(tweezers)) {
            const eng::Node* held = childShowing(*tweezers, kCutting.heldHair);
            if (patch || (held && seen(*held))) return plan.down(centre(*tweezers));
        }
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
        eng::Vec2 offset = toScene(*tweezers, held->getPosition()) - context.finger;
        eng::Vec2 at = context.finger;
        if (patch) {
            plan.glide(at, placeOf(*patch) - offset, kCarrySpeed);
            plan.wait(2);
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
        if (const eng::Node* table = look.first("hairdotingscene/injetor-tabel.png")) {
            plan.tap(centre(*table));
            return plan.wait(20);
        }
        if (const eng::Node* next = look.first("curescene/tool/1.png")) {
            plan.moment("hair-dots");
            plan.tap(centre(*next));
            return plan.wait(30);
        }
        const eng::Node* injector = look.first("hairdotingscene/injetor.png");
        const eng::Node* dot = nextDot(look);
        if (!usable(injector) || !dot) return plan.wait(10);
        // The needle is the injector's corner: the finger goes where its box covers the dot.
        eng::Rect b = box(*injector);
        eng::Vec2 needle = placeOf(*injector), mid = b.center();
        eng::Vec2 to = placeOf(*dot) + (needle - mid);
        plan.drag(mid, to, kCarrySpeed);
        plan.seconds(2.4f);  // nine jabs, then the dot shows
    }

private:
    static const eng::Node* nextDot(const Look& look) {
        for (int n = 1; n <= 4; ++n) {
            char image[40];
            std::snprintf(image, sizeof image, "hairdotingscene/%d.png", n);
            for (const eng::Node* dot : look.all(image))
                if (parentIs(*dot, "Character") && dot->getOpacity() == 0) return dot;
        }
        return nullptr;
    }
};

// ---- hair transplant ----

struct TransplantImages {
    const char* tweezers = "hairtransplantscene/tool.png";
    const char* hair = "hairtransplantscene/hair.png";
    const char* circle = "hairtransplantscene/circle.png";
    const char* louse = "liceminigame/1.png";
    const char* tryAgain = "minigame/btn_try_again.png";
};
constexpr TransplantImages kTransplant{};
constexpr float kBowlHairTurn = 45;  ///< bowl hairs lie turned; planted ones stand straight
constexpr float kLouseReach = 80;    ///< a louse this near the held hair may take it

class TransplantPlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < 30) return plan.wait(int(30 - context.frame));
        if (const eng::Node* again = look.first(kTransplant.tryAgain)) {
            if (context.fingerDown) return plan.up(context.finger);
            plan.tap(centre(*again));
            return plan.wait(30);
        }
        std::vector<eng::Vec2> spots = freeSpots(look);
        if (spots.empty()) {
            if (context.fingerDown) return plan.up(context.finger);
            if (!named_) plan.moment("transplant");
            named_ = true;
            return plan.wait(30);
        }
        const eng::Node* tweezers = look.any(kTransplant.tweezers);
        const eng::Node* held = tweezers ? childShowing(*tweezers, kTransplant.hair) : nullptr;
        if (!tweezers || !held) return plan.wait(10);
        if (!context.fingerDown) return plan.down(box(*tweezers).center());
        if (seen(*held)) return carry(look, *tweezers, *held, spots, context, plan);
        fetch(look, *tweezers, *held, context, plan);
    }

private:
    // The held hair's pick point onto the nearest bowl hair, then one more move picks it.
    static void fetch(const Look& look, const eng::Node& tweezers, const eng::Node& held,
                      const Context& context, Plan& plan) {
        eng::Vec2 pick = toScene(tweezers, held.getPosition()) - placeOf(tweezers);
        const eng::Node* best = nullptr;
        for (const eng::Node* hair : look.shown(kTransplant.hair))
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
        eng::Vec2 spot = *std::min_element(
            spots.begin(), spots.end(),
            [&](eng::Vec2 a, eng::Vec2 b) { return a.distance(sweet) < b.distance(sweet); });
        eng::Vec2 goal = spot - offset;
        float left = context.finger.distance(goal);
        if (left < 0.5f) return plan.up(goal);
        eng::Vec2 next = left <= 45 ? goal : context.finger + (goal - context.finger) * (45 / left);
        for (const eng::Node* louse : look.shown(kTransplant.louse))
            if (placeOf(*louse).distance(next + offset) < kLouseReach &&
                placeOf(*louse).distance(sweet) > kLouseReach)
                return plan.wait(1);
        plan.move(next);
    }

    // Circles still to plant: a planted spot is hidden and a new circle stands on it.
    static std::vector<eng::Vec2> freeSpots(const Look& look) {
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
        const eng::Node* bottle = look.first("oilscene/bottle.png");
        if (usable(bottle) && bottle->getRotation() == 0 && !tapped_) {
            tapped_ = true;
            plan.tap(centre(*bottle));
            return plan.seconds(3.3f);  // flies up, tilts, the drop falls
        }
        if (const eng::Node* drop = look.first("oilscene/drop.png")) return rub(*drop, plan);
        const eng::Node* tablet = look.first("oilscene/tablate.png");
        if (tablet && tablet->getOpacity() == 255) {
            if (!named_) {
                plan.seconds(3.2f);  // the new hair fades in, the steam rises
                plan.moment("hair-oil");
                named_ = true;
                return;
            }
            eng::Rect b = box(*tablet);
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

std::unique_ptr<Player> hairOilPlayer() {
    return std::make_unique<HairOilPlayer>();
}

}  // namespace desktop::autoplay
