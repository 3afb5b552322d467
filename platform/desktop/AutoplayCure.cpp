// Players of the cure station, the lice hunt and the bandage station. A tool's working point
// (blade, tip, nozzle, shower head) is read from its geometry once it is held, so the finger
// is put where that point lands on the blemish.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "engine/scene/Node.h"
#include "minigames/LiceLayout.h"
#include "patient/CharacterLayout.h"
#include "platform/desktop/AutoplayKit.h"
#include "stations/cure/BandigeLayout.h"
#include "stations/cure/CureLayout.h"

namespace desktop::autoplay {
namespace {

namespace cure = plumbrix::cure;
namespace figure = plumbrix::layout;
namespace bandage = plumbrix::bandage;

constexpr float kToolSpeed = 18;         ///< points a frame while a tool is carried
constexpr eng::Vec2 kNowhere{600, 470};  ///< a touch that hits nothing on these screens

const eng::Node* nearest(const std::vector<const eng::Node*>& nodes, eng::Vec2 to) {
    const eng::Node* best = nullptr;
    float bestDistance = 0;
    for (const eng::Node* n : nodes) {
        float d = centre(*n).distance(to);
        if (!best || d < bestDistance) best = n, bestDistance = d;
    }
    return best;
}

bool usable(const eng::Node* tool) {
    return tool && tool->getOpacity() == 255 && onScreen(centre(*tool), 8);
}

// ---- cure station ----

constexpr const char* cureImage(cure::Part part) {
    return imageOf(cure::kParts, part);
}
constexpr const char* figureImage(figure::Row row, int patient = 1) {
    return imageOf(figure::kRows.of(patient), row, patient);
}

struct Images {
    const char* cutter = cureImage(cure::Part::Cutter);
    const char* picker = cureImage(cure::Part::PusPicker);
    const char* pickedPus = cureImage(cure::Part::PickedPus);
    const char* tuzer = cureImage(cure::Part::Tuzer);
    const char* syringe = cureImage(cure::Part::Syringe);
    const char* tube = cureImage(cure::Part::Tube);
    const char* cream = cure::kCreamImage;
    const char* pusTray = cureImage(cure::Part::PusTray);
    const char* markerTable = cureImage(cure::Part::MarkerTable);
    const char* marker = cureImage(cure::Part::Marker);
    const char* machine = cureImage(cure::Part::EraserMachine);
    const char* toolsButton = cureImage(cure::Part::ToolsButton);
    const char* germMachine = cureImage(cure::Part::GermMachine);
    const char* bigWound = figureImage(figure::Row::BigWound);
};
constexpr Images kCure{};

/// The numbered sets the players look for: the scissors' and the injection's frames, and the
/// figure's locks (each patient's), wounds, pus drops, blisters and dandruff flakes.
struct Sets {
    std::vector<std::string> scissorFrames =
        numberedImages(cure::kSnipFrames, cure::kSnipFrameCount);
    std::vector<std::string> injectionFrames =
        numberedImages(cure::kInjectionFramesName, cure::kInjectionFrames);
    std::array<std::vector<std::string>, 2> locks{
        numberedImages(figureImage(figure::Row::ScissorHair, 1),
                       figure::kScissorHairPoints.of(1).size()),
        numberedImages(figureImage(figure::Row::ScissorHair, 2),
                       figure::kScissorHairPoints.of(2).size())};
    std::vector<std::string> wounds =
        numberedImages(figureImage(figure::Row::Wounds), figure::kWoundPoints.size());
    std::vector<std::string> pus{figureImage(figure::Row::PusSmall),
                                 figureImage(figure::Row::PusLarge)};
    std::vector<std::string> blisters =
        numberedImages(figureImage(figure::Row::Blisters), figure::kBlisterPoints.size());
    std::vector<std::string> flakes =
        numberedImages(figureImage(figure::Row::Dandruff), figure::kDandruffPoints.size());
};
const Sets& sets() {
    static const Sets built;
    return built;
}

/// Seen pieces of the patient figure showing any of `images`.
std::vector<const eng::Node*> onFigure(const Look& look, const std::vector<std::string>& images) {
    std::vector<const eng::Node*> found;
    for (const std::string& image : images)
        for (const eng::Node* n : look.shown(image))
            if (parentIs(*n, "Character")) found.push_back(n);
    return found;
}

const eng::Node* firstOf(const Look& look, const std::vector<std::string>& images) {
    for (const std::string& image : images)
        for (const eng::Node* n : look.shown(image))
            if (n->getParent() == look.layer()) return n;
    return nullptr;
}

class CurePlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < 130) return plan.wait(int(130 - context.frame));
        if (context.fingerDown) return carry(look, context, plan);
        task_ = Task::None;
        if (prepare(look, context, plan) || treat(look, plan)) return;
        finish(look, plan);
    }

private:
    enum class Task { None, Scissors, Cutter, Picker, Tuzer, Syringe, Injection, Tube, Cream };

    // Marker, scissors, eraser machine and the tools button, in the order they come.
    bool prepare(const Look& look, const Context& context, Plan& plan) {
        const eng::Node* scissors = firstOf(look, sets().scissorFrames);
        if (usable(scissors) && !locks(look, context).empty())
            return pick(*scissors, Task::Scissors, plan);
        if (const eng::Node* marker = look.first(kCure.marker); usable(marker))
            return tapAndWait(*marker, 70, plan);
        if (const eng::Node* table = look.first(kCure.markerTable); usable(table)) {
            plan.moment("cure");
            return tapAndWait(*table, 20, plan);
        }
        if (const eng::Node* machine = look.first(kCure.machine); usable(machine))
            return tapAndWait(*machine, 70, plan);
        if (const eng::Node* button = look.first(kCure.toolsButton)) {
            plan.moment("cure-shaved");
            return tapAndWait(*button, 90, plan);
        }
        return false;
    }

    // The six tools, each until its blemishes are gone; a tool still tilted is still held.
    bool treat(const Look& look, Plan& plan) {
        const eng::Node* injection = firstOf(look, sets().injectionFrames);
        const eng::Node* syringe = look.first(kCure.syringe);
        bool bumps = !untreated(look, {2, 4}).empty(), blisters = !untreated(look, {1, 3}).empty();
        if (injection && injection->getRotation() == cure::kInjectionHold && bumps)
            return pick(*injection, Task::Injection, plan);
        if (syringe && syringe->getRotation() == cure::kSyringeHold && blisters)
            return pick(*syringe, Task::Syringe, plan);
        struct Choice {
            const eng::Node* tool;
            bool work;
            Task task;
        };
        const eng::Node* bigWound = look.first(kCure.bigWound);
        const Choice choices[] = {
            {look.first(kCure.cutter), !onFigure(look, sets().wounds).empty(), Task::Cutter},
            {look.first(kCure.picker), !onFigure(look, sets().pus).empty() || pickedPus(look),
             Task::Picker},
            {look.first(kCure.tuzer), bigWound && bigWound->getOpacity() >= cure::kBigWoundFloor,
             Task::Tuzer},
            {syringe, blisters, Task::Syringe},
            {injection, bumps, Task::Injection},
            {look.first(kCure.tube), !look.first(kCure.cream) && !flakes(look).empty(), Task::Tube},
        };
        for (const Choice& c : choices) {
            if (!c.work || !c.tool) continue;
            if (!usable(c.tool) || moving(*c.tool)) {
                plan.wait(6);  // busy: flying back, fading, still settling
                return true;
            }
            return pick(*c.tool, c.task, plan);
        }
        if (const eng::Node* cream = look.first(kCure.cream); cream && cream->getScale() >= 1.5f)
            return pick(*cream, Task::Cream, plan);
        return false;
    }

    void finish(const Look& look, Plan& plan) {
        const eng::Node* machine = look.first(kCure.germMachine);
        if (machine && centre(*machine).y > 0) {
            if (!finished_) {
                plan.seconds(4.2f);  // rising, flickering, its picture grown: just before the fade
                plan.moment("cure-finish");
                finished_ = true;
            }
            return plan.wait(30);
        }
        // Every tool done: the finish is checked at the end of a touch.
        plan.tap(kNowhere);
        plan.wait(30);
    }

    void carry(const Look& look, const Context& context, Plan& plan) {
        switch (task_) {
            case Task::Scissors:
                return cut(look, context, plan);
            case Task::Cutter:
                return sweep(look, kCure.cutter, onFigure(look, sets().wounds), context, plan);
            case Task::Picker:
                return pickPus(look, context, plan);
            case Task::Tuzer:
                return wipe(look, context, plan);
            case Task::Syringe:
                return inject(look, look.first(kCure.syringe), {1, 3}, 6.2f, context, plan);
            case Task::Injection:
                return inject(look, firstOf(look, sets().injectionFrames), {2, 4}, 2.8f, context,
                              plan);
            case Task::Tube:
                return cream(look, context, plan);
            case Task::Cream:
                return rub(look, context, plan);
            case Task::None:
                break;
        }
        plan.up(context.finger);
    }

    // ---- the moves of each tool ----

    void cut(const Look& look, const Context& context, Plan& plan) {
        const eng::Node* scissors = firstOf(look, sets().scissorFrames);
        const eng::Node* lock = nearest(locks(look, context), context.finger);
        if (!scissors || !lock || !blankChild(*scissors)) return plan.up(context.finger);
        eng::Vec2 tip = toScene(*scissors, blankChild(*scissors)->getPosition());
        eng::Vec2 to = context.finger + (centre(*lock) - tip);
        plan.glide(context.finger, to, kToolSpeed);
        plan.wait(2);
        plan.up(to);
        plan.seconds(3.8f);  // the lock falls; the scissors wait for it
    }

    // The cutter's blade is its top edge.
    void sweep(const Look& look, const char* image, std::vector<const eng::Node*> targets,
               const Context& context, Plan& plan) {
        const eng::Node* tool = look.first(image);
        if (!tool) return plan.up(context.finger);
        eng::Vec2 blade = placeOf(*tool) + eng::Vec2(0, tool->getContentSize().height / 2);
        eng::Vec2 offset = blade - context.finger, at = context.finger;
        while (const eng::Node* target = nearest(targets, at + offset)) {
            eng::Vec2 to = centre(*target) - offset;
            plan.glide(at, to, kToolSpeed);
            plan.wait(2);
            at = to;
            targets.erase(std::find(targets.begin(), targets.end(), target));
        }
        plan.up(at);
        plan.wait(10);
    }

    // One drop at a time: onto the picker, then onto the pus tray once it has slid in.
    void pickPus(const Look& look, const Context& context, Plan& plan) {
        const eng::Node* picker = look.first(kCure.picker);
        const eng::Node* held = picker ? childShowing(*picker, kCure.pickedPus) : nullptr;
        if (!held) return plan.up(context.finger);
        eng::Vec2 offset = toScene(*picker, held->getPosition()) - context.finger;
        if (seen(*held)) {
            const eng::Node* tray = look.any(kCure.pusTray);
            if (!tray || box(*tray).minX() < -1 || moving(*tray)) return plan.wait(5);
            plan.glide(context.finger, centre(*tray) - offset, kToolSpeed);
            return plan.wait(2);
        }
        const eng::Node* drop = nearest(onFigure(look, sets().pus), context.finger + offset);
        if (!drop) return plan.up(context.finger);
        plan.glide(context.finger, centre(*drop) - offset, kToolSpeed);
        plan.wait(2);
    }

    // The tuzer's tips, 0.3 of its height above its middle, wipe the big wound half away.
    void wipe(const Look& look, const Context& context, Plan& plan) {
        const eng::Node* tuzer = look.first(kCure.tuzer);
        const eng::Node* wound = look.first(kCure.bigWound);
        if (!tuzer || !wound) return plan.up(context.finger);
        eng::Vec2 offset = eng::Vec2(0, 0.3f * tuzer->getContentSize().height);
        eng::Vec2 to = centre(*wound) - offset;
        plan.glide(context.finger, to, kToolSpeed);
        for (int i = 0; i < 48; ++i) plan.move(to + eng::Vec2(i % 2 ? 6.0f : -6.0f, 0));
        plan.up(to);
        plan.wait(10);
    }

    // Syringe and injection: the tip onto an untreated blister, then the tool's animation.
    void inject(const Look& look, const eng::Node* tool, const std::vector<int>& tags, float settle,
                const Context& context, Plan& plan) {
        const eng::Node* target = nearest(untreated(look, tags), context.finger);
        if (!tool || !target || !blankChild(*tool)) return plan.up(context.finger);
        eng::Vec2 tip = toScene(*tool, blankChild(*tool)->getPosition());
        eng::Vec2 to = context.finger + (centre(*target) - tip);
        plan.glide(context.finger, to, kToolSpeed);
        plan.wait(2);
        plan.up(to);
        plan.seconds(settle);
    }

    // The tube's nozzle onto a dandruff flake makes the cream drop; let go, the tube leaves.
    void cream(const Look& look, const Context& context, Plan& plan) {
        const eng::Node* tube = look.first(kCure.tube);
        std::vector<const eng::Node*> targets = flakes(look);
        if (!tube || targets.empty() || !blankChild(*tube)) return plan.up(context.finger);
        eng::Vec2 nozzle = toScene(*tube, blankChild(*tube)->getPosition());
        eng::Vec2 to = context.finger + (placeOf(*targets.front()) - nozzle);
        plan.glide(context.finger, to, kToolSpeed);
        plan.wait(2);
        plan.up(to);
        plan.seconds(1.2f);  // the drop grows
    }

    void rub(const Look& look, const Context& context, Plan& plan) {
        const eng::Node* drop = look.first(kCure.cream);
        if (drop) {
            eng::Rect b = box(*drop);
            for (int i = 0; i < 90; ++i)
                plan.move(b.center() + eng::Vec2((i % 2 ? 0.25f : -0.25f) * b.size.width, 0));
        }
        plan.up(context.finger);
        plan.wait(10);
    }

    // ---- what the screen shows ----

    bool pick(const eng::Node& tool, Task task, Plan& plan) {
        task_ = task;
        plan.down(centre(tool));
        return true;
    }

    bool tapAndWait(const eng::Node& node, int frames, Plan& plan) {
        plan.tap(centre(node));
        plan.wait(frames);
        return true;
    }

    static std::vector<const eng::Node*> locks(const Look& look, const Context& context) {
        return onFigure(look, sets().locks[context.patient == 2 ? 1 : 0]);
    }

    static std::vector<const eng::Node*> untreated(const Look& look, std::vector<int> tags) {
        std::vector<const eng::Node*> found;
        for (const eng::Node* b : onFigure(look, sets().blisters))
            if (b->getScale() == 1.0f && std::count(tags.begin(), tags.end(), b->getTag()))
                found.push_back(b);
        return found;
    }

    static std::vector<const eng::Node*> flakes(const Look& look) {
        return onFigure(look, sets().flakes);
    }

    static bool pickedPus(const Look& look) {
        const eng::Node* picker = look.first(kCure.picker);
        const eng::Node* held = picker ? childShowing(*picker, kCure.pickedPus) : nullptr;
        return held && seen(*held);
    }

    // Moved since the last look at it: wait before taking it.
    bool moving(const eng::Node& node) {
        eng::Vec2 now = placeOf(node);
        auto [it, fresh] = last_.try_emplace(&node, now);
        bool moved = !fresh && it->second != now;
        it->second = now;
        return fresh || moved;
    }

    Task task_ = Task::None;
    bool finished_ = false;
    std::map<const eng::Node*, eng::Vec2> last_;
};

// ---- lice hunt ----

// Taps the louse most inside the screen; one that crawls outside waits for its turn.
class LicePlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < 30) return plan.wait(int(30 - context.frame));
        if (!named_) {
            plan.moment("lice");
            named_ = true;
        }
        const eng::Node* best = nullptr;
        float bestInside = 12;
        for (const eng::Node* louse : look.shown(plumbrix::lice::kLouseImage)) {
            if (louse->getOpacity() != 255) continue;
            eng::Vec2 c = centre(*louse);
            float inside = std::min({c.x, kDesign.width - c.x, c.y, kDesign.height - c.y});
            if (inside > bestInside) best = louse, bestInside = inside;
        }
        if (!best) return plan.wait(2);
        plan.tap(centre(*best), 2);
    }

private:
    bool named_ = false;
};

// ---- bandage and wash ----

class BandagePlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < 80) return plan.wait(int(80 - context.frame));
        if (context.fingerDown) return shower(look, context, plan);
        const eng::Node* soap = look.first(imageOf(bandage::kParts, bandage::Part::Soap));
        if (usable(soap) && soap->getRotation() == 0) return lather(*soap, look, plan);
        const eng::Node* head = showerOf(look);
        if (usable(head) && !look.shown(kBubble).empty()) return plan.down(centre(*head));
        if (const eng::Node* pad = look.first(imageOf(bandage::kParts, bandage::Part::PlasterPad));
            usable(pad)) {
            plan.tap(centre(*pad));
            return plan.seconds(1.4f);
        }
        if (const eng::Node* next =
                look.first(imageOf(bandage::kParts, bandage::Part::NextButton))) {
            plan.moment("bandage");
            plan.tap(centre(*next));
            return plan.wait(30);
        }
        plan.wait(10);
    }

private:
    static constexpr const char* kBubble = bandage::kBubbleImage;

    static const eng::Node* showerOf(const Look& look) {
        return look.first(imageOf(bandage::kParts, bandage::Part::Shower));
    }

    // Back and forth over the head area until the soap spins away.
    static void lather(const eng::Node& soap, const Look& look, Plan& plan) {
        eng::Rect head(127, 653, 360, 160);
        for (const eng::Node* blank : look.blanks())
            if (blank->getContentSize().width >= 300) head = box(*blank);
        const float inset = 24;
        eng::Vec2 at = centre(soap);
        plan.down(at);
        for (int i = 0; i < 215; ++i) {
            float u = float(i % 20) / 19.0f, row = float(i / 20 % 5) / 4.0f;
            if (i / 20 % 2) u = 1 - u;
            eng::Vec2 to{head.minX() + inset + u * (head.size.width - 2 * inset),
                         head.minY() + inset + row * (head.size.height - 2 * inset)};
            plan.glide(at, to, 40);
            at = to;
        }
        plan.up(at);
        plan.wait(70);
    }

    // The shower's head, its water emitter, from bubble to bubble.
    static void shower(const Look& look, const Context& context, Plan& plan) {
        const eng::Node* tool = showerOf(look);
        const eng::Node* water =
            tool && !tool->getChildren().empty() ? tool->getChildren().front() : nullptr;
        std::vector<const eng::Node*> bubbles = look.shown(kBubble);
        if (!water || bubbles.empty()) {
            plan.up(context.finger);
            return plan.wait(20);
        }
        eng::Vec2 offset = toScene(*tool, water->getPosition()) - context.finger;
        const eng::Node* bubble = nearest(bubbles, context.finger + offset);
        plan.glide(context.finger, centre(*bubble) - offset, 24);
    }
};

}  // namespace

std::unique_ptr<Player> curePlayer() {
    return std::make_unique<CurePlayer>();
}

std::unique_ptr<Player> licePlayer() {
    return std::make_unique<LicePlayer>();
}

std::unique_ptr<Player> bandagePlayer() {
    return std::make_unique<BandagePlayer>();
}

}  // namespace desktop::autoplay
