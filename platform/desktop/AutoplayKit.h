#pragma once
// What the autoplay's players share: a look at the running screen (the nodes it shows, found
// by their image, with their boxes in scene coordinates), a plan of finger steps one frame
// each, and the player shape. A player reads node geometry only: never a screen's members.
// The images it looks for come from the game's own layout tables (header-only data, so the
// desktop library needs no link to the game): a renamed picture fails to compile here too.
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng {
class Node;
class Scene;
}  // namespace eng

namespace desktop::autoplay {

inline constexpr eng::Size kDesign{640, 960};
inline constexpr int kSecond = 60;  ///< frames

// ---- looking at the screen ----

/// The node's box in scene coordinates.
eng::Rect box(const eng::Node& node);
eng::Vec2 centre(const eng::Node& node);
/// Where the node's position lies in scene coordinates (its anchor point as placed).
eng::Vec2 placeOf(const eng::Node& node);
/// A point of `node`'s own space in scene coordinates.
eng::Vec2 toScene(const eng::Node& node, eng::Vec2 own);
/// Inside the design area, `margin` points in from its edges.
bool onScreen(eng::Vec2 p, float margin = 0);
/// The node and every ancestor visible, and the node not transparent.
bool seen(const eng::Node& node);
/// The node's first child without an image (tips, nozzles and mouths are such blanks).
const eng::Node* blankChild(const eng::Node& node);
/// The node's first child showing `image`.
const eng::Node* childShowing(const eng::Node& node, std::string_view image);
/// Its parent's dynamic class is `cls` ("Character": a piece of the patient figure).
bool parentIs(const eng::Node& node, std::string_view cls);

// ---- the game's pictures ----

/// The picture of row `id` of a screen's piece table, for `patient`.
template <class Rows, class Id>
constexpr const char* imageOf(const Rows& rows, Id id, int patient = 1) {
    return rows[std::size_t(id)].imageFor(patient);
}
/// A numbered set's pictures, 1 to `count` ("%d" in `pattern` takes the number).
std::vector<std::string> numberedImages(std::string_view pattern, std::size_t count);

/// Every node of the running screen, hidden ones too, in drawing order; built once a frame.
class Look {
public:
    explicit Look(const eng::Scene& scene);
    /// The screen's layer (the scene's first child), or nullptr.
    const eng::Node* layer() const { return layer_; }
    /// Nodes showing `image`, hidden ones included.
    std::vector<const eng::Node*> all(std::string_view image) const;
    /// Nodes showing `image` that a person sees (visible in the tree and not transparent).
    std::vector<const eng::Node*> shown(std::string_view image) const;
    /// The first seen node showing `image`, or nullptr.
    const eng::Node* first(std::string_view image) const;
    /// The first node showing `image`, seen or not, or nullptr.
    const eng::Node* any(std::string_view image) const;
    /// Nodes without an image whose parent is the screen's layer, in drawing order.
    std::vector<const eng::Node*> blanks() const;

private:
    struct Entry {
        const eng::Node* node;
        std::string_view image;
        bool seen;
    };
    std::vector<Entry> entries_;
    const eng::Node* layer_ = nullptr;
};

// ---- the finger ----

struct Step {
    enum class Kind { Down, Move, Up, Back, Wait, Moment };
    Kind kind = Kind::Wait;
    eng::Vec2 at{};
    int frames = 1;        ///< Wait
    std::string moment{};  ///< Moment
};

/// Finger steps, taken one a frame (a wait of n takes n frames, a moment none).
class Plan {
public:
    void down(eng::Vec2 at) { push({Step::Kind::Down, at}); }
    void move(eng::Vec2 at) { push({Step::Kind::Move, at}); }
    void up(eng::Vec2 at) { push({Step::Kind::Up, at}); }
    void back() { push({Step::Kind::Back, {}}); }
    void wait(int frames);
    void seconds(float s) { wait(int(s * kSecond + 0.5f)); }
    /// A named moment reached (the gallery shoots at them); takes no frame.
    void moment(std::string name);
    /// Down, held `hold` frames in all, up.
    void tap(eng::Vec2 at, int hold = 4);
    /// Moves from `from` to `to`, at most `speed` points a frame, the last on `to`.
    void glide(eng::Vec2 from, eng::Vec2 to, float speed);
    /// Down on `from`, glide, up on `to`.
    void drag(eng::Vec2 from, eng::Vec2 to, float speed);

    bool empty() const { return steps_.empty(); }
    void clear() { steps_.clear(); }
    Step take();
    const Step& front() const { return steps_.front(); }

private:
    void push(Step s) { steps_.push_back(std::move(s)); }
    std::deque<Step> steps_;
};

/// What a player knows besides the screen: whom it plays, where its finger is.
struct Context {
    int patient = 1;
    bool fingerDown = false;
    eng::Vec2 finger;
    long frame = 0;  ///< frames since the player started
    std::mt19937_64* random = nullptr;
};

/// Plays one screen class; made fresh whenever a screen becomes the running one, so it reads
/// its progress from what the screen shows.
class Player {
public:
    virtual ~Player() = default;
    /// Called on a frame when the plan is empty; an empty plan after it idles one frame.
    virtual void play(const Look& look, const Context& context, Plan& plan) = 0;
};

std::unique_ptr<Player> consentPlayer();
std::unique_ptr<Player> mainMenuPlayer();
std::unique_ptr<Player> selectionPlayer();
std::unique_ptr<Player> curePlayer();
std::unique_ptr<Player> licePlayer();
std::unique_ptr<Player> germsPlayer();
std::unique_ptr<Player> bandagePlayer();
std::unique_ptr<Player> hairCuttingPlayer();
std::unique_ptr<Player> hairDotsPlayer();
std::unique_ptr<Player> transplantPlayer();
std::unique_ptr<Player> hairOilPlayer();
std::unique_ptr<Player> capsulePlayer();
std::unique_ptr<Player> hairStylePlayer();
std::unique_ptr<Player> closingPlayer();

}  // namespace desktop::autoplay
