/*
 * Drives the game with made-up touches and back presses, at most one for each call of beforeFrame.
 * When the running scene changes, enter lifts the finger and makes a new player for that screen;
 * on the following frames takeStep sends the next step of plan_ and asks the player for more once
 * the plan is empty. The players see the finger, the patient, the frame number and the random
 * source through context_, which therefore has to be kept up to date with each touch sent.
 */
#include "platform/desktop/Autoplay.h"

#include <array>
#include <cstdio>

#include "app/Chain.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "platform/desktop/NodeDump.h"

namespace desktop {
namespace {

using autoplay::Player;
using plumbrix::ScreenId;

// Holds a maker instead of a player, so each visit to a screen starts with a fresh state machine.
struct PlayerRow {
    ScreenId screen;
    std::unique_ptr<Player> (*make)();
};

// One player per screen of the game's chain; a screen without a row is waited out.
constexpr std::array kPlayers = {
    PlayerRow{ScreenId::GDPR, autoplay::consentPlayer},
    PlayerRow{ScreenId::MainMenu, autoplay::mainMenuPlayer},
    PlayerRow{ScreenId::Selection, autoplay::selectionPlayer},
    PlayerRow{ScreenId::Cure, autoplay::curePlayer},
    PlayerRow{ScreenId::LiceHunt, autoplay::licePlayer},
    PlayerRow{ScreenId::Germs, autoplay::germsPlayer},
    PlayerRow{ScreenId::Bandage, autoplay::bandagePlayer},
    PlayerRow{ScreenId::HairCutting, autoplay::hairCuttingPlayer},
    PlayerRow{ScreenId::HairDoting, autoplay::hairDotsPlayer},
    PlayerRow{ScreenId::HairTransplant, autoplay::transplantPlayer},
    PlayerRow{ScreenId::HairOil, autoplay::hairOilPlayer},
    PlayerRow{ScreenId::Capsule, autoplay::capsulePlayer},
    PlayerRow{ScreenId::HairChange, autoplay::hairStylePlayer},
    PlayerRow{ScreenId::Last, autoplay::closingPlayer},
};

// Null for a screen without a row: takeStep then sends nothing, but its frames still count towards
// being stuck.
std::unique_ptr<Player> playerFor(std::string_view screen) {
    for (const PlayerRow& row : kPlayers)
        if (plumbrix::screenName(row.screen) == screen) return row.make();
    return nullptr;
}

}  // namespace

Autoplay::Autoplay(Settings settings) : settings_(settings), random_(settings.seed) {
    // The players draw from this object's own generator. The pointer stays good because an
    // Autoplay can be neither copied nor moved.
    context_.random = &random_;
}

Autoplay::~Autoplay() = default;

// Without a fixed patient the number of finished chains decides: 0 gives patient 1, 1 gives 2, 2
// gives 1 again.
int Autoplay::patient() const {
    if (settings_.patient) return *settings_.patient;
    return chains_ % 2 == 0 ? 1 : 2;
}

void Autoplay::beforeFrame(ScriptTarget& input) {
    eng::Director& d = eng::Director::get();
    eng::Scene* running = d.getRunningScene();
    // In the background, while a fade runs (touches are dropped then) or at the end: wait.
    if (!running || d.hasEnded() || !d.isAnimating() || running->isTransition()) return;
    if (running != scene_) {
        enter(screenName(running), input);
        scene_ = running;
        // Entering may already have sent the finger's Up, so the first step waits for the next
        // frame to keep to one input a frame.
        return;
    }
    // Frames spent waiting above are not counted. The text is set once and stays; play goes on
    // after it.
    if (++framesOnScreen_ > long(settings_.stuckSeconds * autoplay::kSecond) && stuck_.empty()) {
        stuck_ = "autoplay: no way on from " + screen_ + " after " +
                 std::to_string(long(settings_.stuckSeconds)) + " s (frame " +
                 std::to_string(d.getFrameCount()) + ")";
        eng::logError("%s", stuck_.c_str());
    }
    takeStep(input);
}

// A new screen runs: the finger comes off the glass first, then its player starts.
void Autoplay::enter(const std::string& screen, ScriptTarget& input) {
    const std::string_view closing = plumbrix::screenName(ScreenId::Last);
    // Compares with the screen being left, so it must run before screen_ is overwritten.
    if (screen_ == closing && screen != closing) ++chains_;
    if (context_.fingerDown) {
        input.touch(FingerPhase::Up, context_.finger);
        context_.fingerDown = false;
    }
    screen_ = screen;
    // Steps planned for the old screen would land on the wrong nodes here.
    plan_.clear();
    player_ = playerFor(screen);
    framesOnScreen_ = 0;
    ++entered_;
    eng::log("autoplay: playing %s", screen.c_str());
}

void Autoplay::takeStep(ScriptTarget& input) {
    using Kind = autoplay::Step::Kind;
    if (!player_) return;
    context_.frame = framesOnScreen_;
    context_.patient = patient();
    auto announce = [this] {
        while (!plan_.empty() && plan_.front().kind == Kind::Moment) {
            autoplay::Step s = plan_.take();
            eng::log("autoplay: moment %s", s.moment.c_str());
            if (moments_) moments_(s.moment, context_.patient);
        }
    };
    // Moments are no input and cost no frame. With Down, Moment, Up planned, the first frame sends
    // Down, the second announces the moment and sends Up. The second call below covers moments at
    // the head of a new plan.
    announce();
    if (plan_.empty()) {
        autoplay::Look look(*scene_);
        player_->play(look, context_, plan_);
        announce();
    }
    if (plan_.empty()) return;
    autoplay::Step s = plan_.take();
    switch (s.kind) {
        case Kind::Down:
            input.touch(FingerPhase::Down, s.at);
            context_.fingerDown = true;
            context_.finger = s.at;
            break;
        case Kind::Move:
            input.touch(FingerPhase::Move, s.at);
            context_.finger = s.at;
            break;
        case Kind::Up:
            input.touch(FingerPhase::Up, s.at);
            context_.fingerDown = false;
            context_.finger = s.at;
            break;
        case Kind::Back:
            input.backKey();
            break;
        // Wait uses up its frame without input. A Moment does not get this far, as announce has
        // taken those at the front.
        case Kind::Wait:
        case Kind::Moment:
            break;
    }
}

}  // namespace desktop
