#pragma once
// The monkey: random input at a child's pace (taps at random points and on what the screen
// shows, drags, long presses, back presses, trips to the background and back), with the
// game's invariants checked after every frame. Its choices come from its own generator
// seeded from --seed, so the game's random stream is the same as in a run without it up to
// the input it is given; a run is repeatable from the seed alone.
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "engine/base/Geometry.h"
#include "platform/desktop/MonkeyInvariants.h"
#include "platform/desktop/Script.h"

namespace desktop {

class Monkey {
public:
    struct Settings {
        uint64_t events = 0;
        uint64_t seed = 1;
        std::string trace{};  ///< the trace file to keep checking, "" none
        /// The game's long-lived nodes; none when the game declares none.
        std::function<LongLived()> owners{};
        /// Opens screen `index` of the game's chain (0 up to `screens` - 1) straight away: a
        /// tour, so random play reaches screens it could not play its way to. False when
        /// the screen cannot be opened from here yet: the tour asks again at the next event.
        std::function<bool(int index)> openScreen{};
        int screens = 0;
        uint64_t eventsPerScreen = 300;
    };

    explicit Monkey(Settings settings);

    /// Before a frame: sends at most one input to `input`.
    void beforeFrame(ScriptTarget& input);
    /// After a frame: "" or what broke, with the seed and the frame. Once finished, writes one
    /// line to standard error: events, frames, peak node count.
    std::string afterFrame();
    /// Every event sent and the last wait over.
    bool finished() const { return sent_ >= settings_.events && steps_.empty(); }
    uint64_t sent() const { return sent_; }
    const MonkeyInvariants& invariants() const { return invariants_; }

private:
    struct Step {
        enum class Kind { Down, Move, Up, Back, Background, Foreground, Wait };
        Kind kind;
        eng::Vec2 at{};
        int frames = 1;
    };
    void planEvent();
    void tour();
    void planTap(eng::Vec2 at, int hold);
    void planDrag(eng::Vec2 from, eng::Vec2 to);
    eng::Vec2 randomPoint();
    eng::Vec2 nearShownNode();
    bool endsTheGame(eng::Vec2 at) const;
    eng::Vec2 safe(eng::Vec2 at);
    int between(int lo, int hi);
    void push(Step::Kind kind, eng::Vec2 at = {}, int frames = 1) {
        steps_.push_back({kind, at, frames});
    }

    Settings settings_;
    std::mt19937_64 random_;
    std::deque<Step> steps_;
    uint64_t sent_ = 0;
    bool fingerDown_ = false;
    bool reported_ = false;
    int nextScreen_ = 0;
    bool tourRetry_ = false;
    MonkeyInvariants invariants_;
};

}  // namespace desktop
