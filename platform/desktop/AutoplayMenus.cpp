// Players of the screens around the treatment: consent, main menu, patient selection, the
// hair style choice and the closing screen. Each looks a moment, then taps what leads on.
#include <algorithm>
#include <cstdint>

#include "engine/scene/Node.h"
#include "platform/desktop/AutoplayKit.h"
#include "screens/GDPRLayout.h"
#include "screens/LastLayout.h"
#include "screens/MainMenuLayout.h"
#include "screens/SelectionLayout.h"
#include "stations/hair/HairChangeLayout.h"

namespace desktop::autoplay {
namespace {

namespace selection = plumbrix::selection;
namespace hairchange = plumbrix::hairchange;

constexpr int kLook = 40;  ///< frames a child looks at a new screen before touching it

/// Taps one image once it is shown, after a first look; names the moment before the tap.
class TapOnPlayer : public Player {
public:
    TapOnPlayer(const char* image, const char* moment, int look)
        : image_(image), moment_(moment), look_(look) {}
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < look_) return plan.wait(int(look_ - context.frame));
        const eng::Node* target = look.first(image_);
        if (!target) return plan.wait(10);
        if (!named_) plan.moment(moment_);
        named_ = true;
        plan.tap(centre(*target));
        plan.wait(30);
    }

private:
    const char* image_;
    const char* moment_;
    int look_;
    bool named_ = false;
};

// The patient's arrow first, every time the screen is entered; then done.
class SelectionPlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < kLook) return plan.wait(int(kLook - context.frame));
        if (!chosen_) {
            std::vector<const eng::Node*> arrows =
                look.shown(imageOf(selection::kParts, selection::Part::RightArrow));
            if (arrows.empty()) return plan.wait(10);
            auto byX = [](const eng::Node* a, const eng::Node* b) {
                return centre(*a).x < centre(*b).x;
            };
            const eng::Node* arrow = context.patient == 2
                                         ? *std::max_element(arrows.begin(), arrows.end(), byX)
                                         : *std::min_element(arrows.begin(), arrows.end(), byX);
            plan.tap(centre(*arrow));
            plan.wait(20);
            chosen_ = true;
            return;
        }
        const eng::Node* done = look.first(imageOf(selection::kParts, selection::Part::Done));
        if (!done) return plan.wait(10);
        plan.moment("selection");
        plan.tap(centre(*done));
        plan.wait(30);
    }

private:
    bool chosen_ = false;
};

// A few cards of the patient's set in the strip's visible part, as a child tries them on,
// then the next button.
class HairStylePlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        if (context.frame < 80) return plan.wait(int(80 - context.frame));
        const char* nextImage = imageOf(hairchange::kParts, hairchange::Part::NextButton);
        if (const eng::Node* next = look.first(nextImage); next && tries_ >= kTries) {
            plan.moment("style");
            plan.tap(centre(*next));
            plan.wait(30);
            return;
        }
        std::vector<eng::Vec2> cards = visibleCards(look, context.patient);
        if (cards.empty()) return plan.wait(10);
        std::uniform_int_distribution<std::size_t> pick(0, cards.size() - 1);
        std::size_t card = pick(*context.random);
        if (card == last_) card = (card + 1) % cards.size();  // another style, not the same again
        last_ = card;
        plan.tap(cards[card]);
        plan.wait(kLookAtStyle);
        ++tries_;
    }

private:
    static std::vector<eng::Vec2> visibleCards(const Look& look, int patient) {
        std::vector<eng::Vec2> points;
        const char* pattern = hairchange::kStyleSets[patient == 2 ? 1 : 0].card;
        for (const std::string& image : numberedImages(pattern, hairchange::kStyles)) {
            for (const eng::Node* card : look.shown(image)) {
                eng::Rect b = box(*card);
                // The strip shows 550 points of its content, from the left edge.
                float bottom = std::max(b.minY(), 4.0f), top = std::min(b.maxY(), 120.0f);
                if (b.minX() < 4 || b.maxX() > 546 || top <= bottom) continue;
                points.push_back({b.midX(), (bottom + top) / 2});
            }
        }
        return points;
    }
    static constexpr int kTries = 3;
    static constexpr int kLookAtStyle = 80;  ///< frames looking at a style before the next
    int tries_ = 0;
    std::size_t last_ = SIZE_MAX;
};

}  // namespace

std::unique_ptr<Player> consentPlayer() {
    // The popup drops in within 0.7 s; later runs lead on by themselves.
    return std::make_unique<TapOnPlayer>(plumbrix::consent::kAgreeButton.image, "consent", 50);
}

std::unique_ptr<Player> mainMenuPlayer() {
    namespace mainmenu = plumbrix::mainmenu;
    return std::make_unique<TapOnPlayer>(imageOf(mainmenu::kParts, mainmenu::Part::Play),
                                         "main-menu", 60);
}

std::unique_ptr<Player> selectionPlayer() {
    return std::make_unique<SelectionPlayer>();
}

std::unique_ptr<Player> hairStylePlayer() {
    return std::make_unique<HairStylePlayer>();
}

std::unique_ptr<Player> closingPlayer() {
    namespace closing = plumbrix::closing;
    return std::make_unique<TapOnPlayer>(imageOf(closing::kParts, closing::Part::Replay), "closing",
                                         120);
}

}  // namespace desktop::autoplay
