/*
 * Plays random input into the game from a queue of steps, one step a frame at most. When the queue
 * runs dry, beforeFrame() may open the next screen of the tour, then plans one weighted event as
 * touches, keys and waits. Later frames work through those steps, and afterFrame() runs the
 * invariants and words any breakage with seed, frame and event. All random choices draw from one
 * generator, so adding, dropping or reordering a draw changes everything a given seed plays
 * afterwards.
 */
#include "platform/desktop/Monkey.h"

#include <array>
#include <cstdio>
#include <vector>

#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "platform/desktop/NodeDump.h"

namespace desktop {
namespace {

enum class Event { TapAnywhere, TapShown, DragShown, DragAnywhere, LongPress, Back, Away, Count };

struct EventWeight {
    Event event;
    int weight;
};

// Mostly taps and drags on what the screen shows, as a child plays.
constexpr std::array<EventWeight, std::size_t(Event::Count)> kEvents{{
    {.event = Event::TapAnywhere, .weight = 20},
    {.event = Event::TapShown, .weight = 35},
    {.event = Event::DragShown, .weight = 20},
    {.event = Event::DragAnywhere, .weight = 10},
    {.event = Event::LongPress, .weight = 7},
    {.event = Event::Back, .weight = 6},
    {.event = Event::Away, .weight = 2},
}};
static_assert(kEvents.size() == std::size_t(Event::Count));

// Frames: a few events a second of game time.
struct Pace {
    int pauseMin, pauseMax;  ///< between events
    int holdMin, holdMax;    ///< a tap's press
    int longMin, longMax;    ///< a long press
    int awayMin, awayMax;    ///< time in the background
    int dragMoves;           ///< at most, one a frame
};
constexpr Pace kPace{.pauseMin = 4,
                     .pauseMax = 24,
                     .holdMin = 2,
                     .holdMax = 8,
                     .longMin = 40,
                     .longMax = 120,
                     .awayMin = 1,
                     .awayMax = 90,
                     .dragMoves = 30};

// The quit question's yes ends the program: a monkey that found it would end its own run.
constexpr std::array<std::string_view, 1> kNeverTouched{"main/yes.png"};

// Points a little outside a node's box count as near it (fingers are not precise).
constexpr float kNearMargin = 24;

// Gathers the list afresh on each call; the raw pointers are for immediate use, since the scene
// may drop nodes in a later frame.
std::vector<const eng::Node*> shownNodes() {
    std::vector<const eng::Node*> shown;
    if (eng::Scene* scene = sceneOnScreen())
        forEachDrawn(*scene, [&](const eng::Node& n) {
            // Fully transparent nodes and nodes without an image are no targets.
            if (n.getOpacity() > 0 && !n.imageName().empty()) shown.push_back(&n);
        });
    return shown;
}

}  // namespace

// settings_ is declared before random_, so the seed is read from the member already moved into
// place.
Monkey::Monkey(Settings settings) : settings_(std::move(settings)), random_(settings_.seed) {
    invariants_.watchTrace(settings_.trace);
}

// Both ends are included, and `lo` must not exceed `hi`.
int Monkey::between(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random_);
}

eng::Vec2 Monkey::randomPoint() {
    eng::Size design = eng::Director::get().getWinSize();
    std::uniform_real_distribution<float> x(0, design.width), y(0, design.height);
    // Braces evaluate left to right, so x is always drawn before y and a seed keeps its points.
    return {x(random_), y(random_)};
}

eng::Vec2 Monkey::nearShownNode() {
    std::vector<const eng::Node*> shown = shownNodes();
    if (shown.empty()) return randomPoint();
    // The upper end is inclusive, hence the - 1; the empty list, which would give an invalid
    // range, has returned above.
    const eng::Node* node = shown[std::size_t(between(0, int(shown.size()) - 1))];
    eng::Rect box = sceneBox(*node);
    // A box from x = 100 to 160 gives points from 76 to 184.
    std::uniform_real_distribution<float> x(box.minX() - kNearMargin, box.maxX() + kNearMargin);
    std::uniform_real_distribution<float> y(box.minY() - kNearMargin, box.maxY() + kNearMargin);
    return {x(random_), y(random_)};
}

bool Monkey::endsTheGame(eng::Vec2 at) const {
    for (const eng::Node* n : shownNodes())
        for (std::string_view image : kNeverTouched)
            if (n->imageName() == image && sceneBox(*n).containsPoint(at)) return true;
    return false;
}

// Another point when this one would end the run; after a few tries, the bottom-left corner.
eng::Vec2 Monkey::safe(eng::Vec2 at) {
    // Each retry draws from the same generator, so it also shifts the choices that follow it.
    for (int tries = 0; tries < 8 && endsTheGame(at); ++tries) at = randomPoint();
    return endsTheGame(at) ? eng::Vec2{1, 1} : at;
}

// The finger stays still between Down and Up. A hold of 5 takes seven frames: one for Down, five
// waiting, one for Up.
void Monkey::planTap(eng::Vec2 at, int hold) {
    at = safe(at);
    push(Step::Kind::Down, at);
    push(Step::Kind::Wait, {}, hold);
    push(Step::Kind::Up, at);
}

void Monkey::planDrag(eng::Vec2 from, eng::Vec2 to) {
    // Each end is checked by itself, as a replaced start leaves the end where it was.
    from = safe(from);
    to = safe(to);
    push(Step::Kind::Down, from);
    int moves = between(1, kPace.dragMoves);
    // Counts from 1 because Down already covers the start. With 4 moves the fractions are 0.25,
    // 0.5, 0.75 and 1, so the finger has arrived before Up is sent.
    for (int k = 1; k <= moves; ++k) {
        float f = float(k) / float(moves);
        push(Step::Kind::Move, from + (to - from) * f);
    }
    push(Step::Kind::Up, to);
}

void Monkey::planEvent() {
    int total = 0;
    for (const EventWeight& e : kEvents) total += e.weight;
    int pick = between(0, total - 1);
    Event event = Event::TapAnywhere;
    // Walks the table, taking off each weight passed. The weights add up to 100; a pick of 60
    // becomes 40 after TapAnywhere and 5 after TapShown, which is below 20, so DragShown is
    // chosen.
    for (const EventWeight& e : kEvents) {
        if (pick < e.weight) {
            event = e.event;
            break;
        }
        pick -= e.weight;
    }
    switch (event) {
        case Event::TapAnywhere:
            planTap(randomPoint(), between(kPace.holdMin, kPace.holdMax));
            break;
        case Event::TapShown:
            planTap(nearShownNode(), between(kPace.holdMin, kPace.holdMax));
            break;
        case Event::DragShown:
            planDrag(nearShownNode(), nearShownNode());
            break;
        case Event::DragAnywhere:
            planDrag(randomPoint(), randomPoint());
            break;
        case Event::LongPress:
            planTap(nearShownNode(), between(kPace.longMin, kPace.longMax));
            break;
        case Event::Back:
            push(Step::Kind::Back);
            break;
        case Event::Away:
            push(Step::Kind::Background);
            push(Step::Kind::Wait, {}, between(kPace.awayMin, kPace.awayMax));
            push(Step::Kind::Foreground);
            break;
        case Event::Count:
            break;
    }
    // Each event ends in a pause, which also keeps the queue from emptying on the frame of its
    // last input.
    push(Step::Kind::Wait, {}, between(kPace.pauseMin, kPace.pauseMax));
    // Counted when planned, not when played out, which is why finished() also wants an empty
    // queue.
    ++sent_;
}

// Between events, with the finger up: every so many events the next screen of the chain. A
// screen that could not be opened yet (one that needs another under it) is tried again at
// the next event.
void Monkey::tour() {
    // Zero events sent would pass the modulo test below, so without this check the tour would open
    // a screen before any play.
    if (!settings_.openScreen || settings_.screens <= 0 || sent_ == 0) return;
    // With 300 events per screen, a screen is due at 300, 600 and so on. If the one at 300 is
    // refused, tourRetry_ lets the calls at 301, 302 and later through until it opens.
    if (!tourRetry_ && sent_ % settings_.eventsPerScreen != 0) return;
    tourRetry_ = !settings_.openScreen(nextScreen_);
    if (!tourRetry_) nextScreen_ = (nextScreen_ + 1) % settings_.screens;
}

void Monkey::beforeFrame(ScriptTarget& input) {
    // An empty queue means the last event has fully played out, its Up included, so changing
    // screens here cannot cut a touch in half.
    if (steps_.empty() && sent_ < settings_.events) {
        tour();
        planEvent();
    }
    if (steps_.empty()) return;
    Step& step = steps_.front();
    switch (step.kind) {
        case Step::Kind::Down:
        case Step::Kind::Move:
        case Step::Kind::Up: {
            // Indexed by the step's kind, so Down, Move and Up must stay the first three kinds, in
            // this order.
            static constexpr FingerPhase kPhases[] = {FingerPhase::Down, FingerPhase::Move,
                                                      FingerPhase::Up};
            input.touch(kPhases[int(step.kind)], step.at);
            fingerDown_ = step.kind != Step::Kind::Up;
            break;
        }
        case Step::Kind::Back:
            input.backKey();
            break;
        case Step::Kind::Background:
            input.enterBackground();
            break;
        case Step::Kind::Foreground:
            input.enterForeground();
            break;
        case Step::Kind::Wait:
            // A wait stays at the front until its count runs out: 3 frames return here twice and
            // are removed on the third call.
            if (--step.frames > 0) return;
            break;
    }
    // `step` refers to this element and is not usable after the pop.
    steps_.pop_front();
}

std::string Monkey::afterFrame() {
    // Asked again every frame, since the nodes the game holds can change while it runs.
    LongLived owners = settings_.owners ? settings_.owners() : LongLived{};
    std::string broke = invariants_.check(eng::Director::get().getRunningScene(), owners);
    if (!broke.empty())
        return "monkey (seed " + std::to_string(settings_.seed) + ", frame " +
               std::to_string(eng::Director::get().getFrameCount()) + ", event " +
               std::to_string(sent_) + "): " + broke;
    // afterFrame() may go on being called once play is over; the flag keeps the summary to one
    // line.
    if (finished() && !reported_) {
        reported_ = true;
        std::fprintf(stderr, "plumbrix: monkey: %llu events, %lu frames, peak %zu nodes\n",
                     static_cast<unsigned long long>(sent_), eng::Director::get().getFrameCount(),
                     invariants_.peakNodes());
    }
    return {};
}

}  // namespace desktop
