#pragma once
// The autoplay: plays the whole game as a child would, through the same touches a person
// gives. Before every frame it looks at the running screen (the nodes it shows: images,
// boxes in scene coordinates, visibility, opacity) and a small player per screen class, a
// state machine over frames, decides the finger's next step. It sends at most one touch
// phase or back press a frame, so a session records as a script frame for frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/desktop/AutoplayKit.h"
#include "platform/desktop/Script.h"

namespace eng {
class Scene;
}

namespace desktop {

class Autoplay {
public:
    struct Settings {
        std::optional<int> patient;  ///< 1 or 2; none: patient 1 and 2 in turn
        uint64_t seed = 1;           ///< the players' own random source (not the game's)
        /// A screen played this long without leaving counts as stuck.
        double stuckSeconds = 900;
    };
    /// Called when a player reaches a named moment, with the patient being played.
    using MomentObserver = std::function<void(std::string_view moment, int patient)>;

    explicit Autoplay(Settings settings);
    ~Autoplay();

    void setMomentObserver(MomentObserver observer) { moments_ = std::move(observer); }
    /// Before a frame: looks at the screen and sends at most one input to `input`.
    void beforeFrame(ScriptTarget& input);
    /// Closing screens left so far: whole chains played.
    int chainsPlayed() const { return chains_; }
    /// The patient the next patient selection picks.
    int patient() const;
    /// Set once a screen has been played for too long: what and where.
    const std::string& stuck() const { return stuck_; }
    /// The screen being played ("" before the first) and the frames since it came up.
    const std::string& screen() const { return screen_; }
    long framesOnScreen() const { return framesOnScreen_; }
    /// Screens come up so far; it counts a screen that comes back (a pop) as a new one.
    long screensEntered() const { return entered_; }

private:
    void enter(const std::string& screen, ScriptTarget& input);
    void takeStep(ScriptTarget& input);

    Settings settings_;
    MomentObserver moments_;
    std::mt19937_64 random_;
    const eng::Scene* scene_ = nullptr;
    std::string screen_;
    std::unique_ptr<autoplay::Player> player_;
    autoplay::Plan plan_;
    autoplay::Context context_;
    long framesOnScreen_ = 0;
    long entered_ = 0;
    int chains_ = 0;
    std::string stuck_;
};

}  // namespace desktop
