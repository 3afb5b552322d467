// The capsule maze's player. The capsule follows the finger only inside a tube's box that it
// already touches, so the player lays a grid over the tubes (read from the maze's hidden
// bars, zones and pipe mouths), finds the way to the nearest cell through it, and swipes
// along it, never landing where a pipe would take the capsule. In a germ zone it keeps out
// of the way of the germs it sees coming.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <queue>

#include "engine/scene/Node.h"
#include "minigames/CapsuleBoard.h"
#include "platform/desktop/AutoplayKit.h"

namespace desktop::autoplay {
namespace {

namespace capsule = plumbrix::capsule;

// The tubes whose pipe mouths take the capsule for a ride, in the order the maze tries them:
// the tube (recN), the heading the capsule takes in it, and its entries: the mouth (MN), the
// pipe and where the ride ends. A child learns them by riding; each pipe goes once a game.
struct Entry {
    int mouth = 0;  ///< 0: none
    int pipe = 0;
    eng::Vec2 end{};
};
struct EntryRule {
    int bar;
    float heading;
    std::array<Entry, 2> entries;
};
// clang-format off
constexpr std::array<EntryRule, 14> kEntryRules{{
    {12,   0, {{{3, 2, {40, 678}}, {1, 1, {556.419f, 707.825f}}}}},
    {15,   0, {{{12, 5, {54, 226}}, {13, 8, {606, 234}}}}},
    {26,  65, {{{4, 2, {206, 798}}, {9, 3, {46, 410}}}}},
    {27, -65, {{{10, 3, {40, 484}}, {11, 5, {168, 134}}}}},
    {28, -65, {{{2, 1, {420, 804}}, {5, 9, {402, 192}}}}},
    {11,  -5, {{{15, 6, {98, 602}}, {16, 7, {540, 622}}}}},
    {16,   8, {{{7, 4, {104, 284}}, {6, 9, {584, 492}}}}},
    {23, -75, {{{9, 3, {42, 410}}, {14, 6, {236, 712}}}}},
    {24,  90, {{{17, 7, {410, 716}}, {5, 9, {402, 192}}}}},
    {25,  75, {{{10, 3, {40, 484}}, {8, 4, {188, 222}}}}},
    {18,  47, {{{21, 11, {142, 528}}, {}}}},
    {20, -40, {{{19, 10, {484, 562}}, {}}}},
    {21,  20, {{{18, 10, {492, 360}}, {}}}},
    {22, -40, {{{20, 11, {132, 444}}, {}}}},
}};
// clang-format on
constexpr int kPipes = capsule::kPipeCount;
constexpr float kRideCost = 300;  ///< a ride, against points of the way on foot
constexpr int kBars = int(capsule::kBars.size()), kZones = int(capsule::kZones.size()),
              kMouths = int(capsule::kMouths.size());
constexpr float kGrid = 6;        ///< points between grid points
constexpr float kSwipe = 36;      ///< the longest move a frame
constexpr float kSmallHalf = 14;  ///< half the capsule's narrow side: a box it always covers
constexpr float kLargeHalf = 25;  ///< half the capsule's box at its widest turn
constexpr float kCellHalf = 9;
constexpr float kGermHalf = 18;
constexpr int kLookAhead = 14;  ///< frames a germ's way is foreseen
/// Capsule k shows life icon k's picture.
constexpr std::array kCapsules{capsule::capsulePiece(0).image, capsule::capsulePiece(1).image,
                               capsule::capsulePiece(2).image};
constexpr std::array kCells{capsule::cellImage(capsule::CellKind::Red),
                            capsule::cellImage(capsule::CellKind::White)};
/// Germs 5 to 8 show the pictures of germs 1 to 4 again.
constexpr std::array kGerms{capsule::germPiece(1).image, capsule::germPiece(2).image,
                            capsule::germPiece(3).image, capsule::germPiece(4).image};
constexpr const char* kMouthImage = capsule::mouthPiece({}).image;

eng::Rect around(eng::Vec2 c, float hx, float hy) {
    return {c.x - hx, c.y - hy, 2 * hx, 2 * hy};
}

float radians(float degrees) {
    return degrees * 3.14159265f / 180;
}

/// The tubes as a graph of grid points: an edge is a swipe that keeps the capsule in a tube,
/// or a ride from a point where a pipe surely takes the capsule to where the ride ends.
class Maze {
public:
    bool build(const Look& look, eng::Size capsule) {
        std::vector<const eng::Node*> areas;
        for (const eng::Node* n : look.blanks())
            if (eng::className(*n) == "Node") areas.push_back(n);
        std::vector<const eng::Node*> mouths;
        for (const eng::Node* n : look.all(kMouthImage))
            if (n->getParent() == look.layer()) mouths.push_back(n);
        if (areas.size() != kBars + kZones || mouths.size() != kMouths) return false;
        for (int i = 0; i < kBars; ++i) bars_.push_back(box(*areas[i]));
        for (int i = 0; i < kZones; ++i) zones_.push_back(box(*areas[kBars + i]));
        for (const eng::Node* m : mouths) mouths_.push_back(box(*m));
        for (std::size_t r = 0; r < kEntryRules.size(); ++r) {
            float a = radians(kEntryRules[r].heading), w = capsule.width, h = capsule.height;
            turned_[r] = {(w * std::fabs(std::cos(a)) + h * std::fabs(std::sin(a))) / 2,
                          (w * std::fabs(std::sin(a)) + h * std::fabs(std::cos(a))) / 2};
        }
        open_.fill(true);
        findInside();
        lay();
        return true;
    }

    /// The pipe whose mouth is nearest `p` is used up: its mouths no longer take the capsule.
    void rodeFrom(eng::Vec2 p) {
        int best = 0;
        float bestDistance = 1e30f;
        for (const EntryRule& rule : kEntryRules)
            for (const Entry& e : rule.entries)
                if (e.mouth && mouths_[e.mouth - 1].center().distance(p) < bestDistance)
                    best = e.pipe, bestDistance = mouths_[e.mouth - 1].center().distance(p);
        if (best && open_[best - 1]) {
            open_[best - 1] = false;
            lay();
        }
    }

    /// A swipe from `from` (anywhere) to grid point `to` keeps the capsule on the tubes.
    bool swipe(eng::Vec2 from, int to) const { return swipe(from, touches(from), to); }
    eng::Vec2 at(int i) const { return points_[i].at; }
    bool ride(int i) const { return points_[i].rideTo >= 0; }
    /// The grid point standing for `p`, if the capsule may stand there.
    std::optional<int> pointAt(eng::Vec2 p) const {
        int i = cell(int(std::floor(p.x / kGrid)), int(std::floor(p.y / kGrid)));
        if (i < 0) return std::nullopt;
        return i;
    }
    bool inZone(eng::Vec2 p) const {
        eng::Rect b = around(p, kLargeHalf, kLargeHalf);
        return std::any_of(zones_.begin(), zones_.end(),
                           [&](const eng::Rect& z) { return z.intersectsRect(b); });
    }

    /// The way from `from` to the nearest point that collects one of `cells`, cheaper outside
    /// the germ zones; empty when there is none.
    std::vector<int> way(eng::Vec2 from, const std::vector<eng::Vec2>& cells) const {
        std::vector<float> cost(points_.size(), 1e30f);
        std::vector<int> previous(points_.size(), -1);
        using Item = std::pair<float, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        uint64_t start = touches(from);
        // The first swipe: the points around `from` that one move reaches.
        const int reach = int(kSwipe / kGrid) + 1;
        int fx = int(std::floor(from.x / kGrid)), fy = int(std::floor(from.y / kGrid));
        for (int gy = fy - reach; gy <= fy + reach; ++gy) {
            for (int gx = fx - reach; gx <= fx + reach; ++gx) {
                int i = cell(gx, gy);
                if (i < 0 || !swipe(from, start, i) || (ride(i) && !(start & points_[i].rideBar)))
                    continue;
                cost[i] = weight(from, i);
                open.push({cost[i], i});
            }
        }
        auto relax = [&](float c, int at, int to) {
            if (c < cost[to]) cost[to] = c, previous[to] = at, open.push({c, to});
        };
        while (!open.empty()) {
            auto [c, i] = open.top();
            open.pop();
            if (c > cost[i]) continue;
            if (ride(i)) {
                relax(c + kRideCost, i, points_[i].rideTo);
                continue;
            }
            if (collects(points_[i].at, cells)) return unwind(previous, i);
            for (int j : edgesOf(i)) relax(c + weight(points_[i].at, j), i, j);
        }
        return {};
    }

    static bool collects(eng::Vec2 p, const std::vector<eng::Vec2>& cells) {
        float reach = kSmallHalf + kCellHalf - 1;
        return std::any_of(cells.begin(), cells.end(), [&](eng::Vec2 c) {
            return std::fabs(c.x - p.x) <= reach && std::fabs(c.y - p.y) <= reach;
        });
    }

private:
    struct Point {
        eng::Vec2 at;
        uint64_t inside;       ///< tubes whose box holds the point
        uint64_t touches;      ///< tubes whose box the capsule touches when it stands here
        bool zone = false;     ///< the capsule standing here is in a germ zone
        int rideTo = -1;       ///< a ride starts here and ends at that point
        uint64_t rideBar = 0;  ///< the tube the capsule must touch for the ride to start
    };
    enum class Landing { Free, Ride, Unsure };
    static constexpr int kColumns = int(kDesign.width / kGrid) + 1;
    static constexpr int kRows = int(kDesign.height / kGrid) + 1;

    int cell(int gx, int gy) const {
        if (gx < 0 || gy < 0 || gx >= kColumns || gy >= kRows) return -1;
        return index_[std::size_t(gy * kColumns + gx)];
    }

    bool swipe(eng::Vec2 from, uint64_t touching, int to) const {
        return from.distance(points_[to].at) <= kSwipe + 0.5f && (touching & points_[to].inside);
    }

    uint64_t touches(eng::Vec2 p) const {
        uint64_t mask = 0;
        eng::Rect b = around(p, kSmallHalf, kSmallHalf);
        for (int i = 0; i < kBars; ++i)
            if (bars_[i].intersectsRect(b)) mask |= uint64_t(1) << i;
        return mask;
    }

    float weight(eng::Vec2 from, int to) const {
        return from.distance(points_[to].at) * (points_[to].zone ? 4.0f : 1.0f) + kGrid;
    }

    // What landing here does: the first open entry whose mouth the capsule, turned to its
    // tube's heading, would meet starts a ride; near misses are left alone.
    Landing landing(eng::Vec2 p, const Entry** entry, int* bar) const {
        for (std::size_t r = 0; r < kEntryRules.size(); ++r) {
            const EntryRule& rule = kEntryRules[r];
            if (!bars_[rule.bar - 1].containsPoint(p)) continue;
            const auto [hx, hy] = turned_[r];
            for (const Entry& e : rule.entries) {
                if (!e.mouth || !open_[e.pipe - 1]) continue;
                const eng::Rect& mouth = mouths_[e.mouth - 1];
                if (!mouth.intersectsRect(around(p, hx + 2, hy + 2))) continue;
                if (!mouth.intersectsRect(around(p, hx - 3, hy - 3))) return Landing::Unsure;
                *entry = &e;
                *bar = rule.bar;
                return Landing::Ride;
            }
        }
        return Landing::Free;
    }

    // The grid points inside some tube, with what never changes about them; only the rides
    // change as pipes are used up.
    void findInside() {
        inside_.clear();
        for (float y = kGrid / 2; y < kDesign.height; y += kGrid) {
            for (float x = kGrid / 2; x < kDesign.width; x += kGrid) {
                eng::Vec2 p{x, y};
                uint64_t inside = 0;
                for (int i = 0; i < kBars; ++i)
                    if (bars_[i].containsPoint(p)) inside |= uint64_t(1) << i;
                if (inside) inside_.push_back({p, inside, touches(p), inZone(p)});
            }
        }
    }

    void lay() {
        points_.clear();
        index_.assign(std::size_t(kColumns * kRows), -1);
        edges_.clear();
        std::vector<std::pair<int, eng::Vec2>> rides;  // point, where its ride ends
        for (const Point& candidate : inside_) {
            const Entry* entry = nullptr;
            int bar = 0;
            Landing l = landing(candidate.at, &entry, &bar);
            if (l == Landing::Unsure) continue;
            Point point = candidate;
            if (l == Landing::Ride) {
                point.rideBar = uint64_t(1) << (bar - 1);
                rides.push_back({int(points_.size()), entry->end});
            }
            points_.push_back(point);
        }
        for (int i = 0; i < int(points_.size()); ++i)
            index_[std::size_t(int(points_[i].at.y / kGrid) * kColumns +
                               int(points_[i].at.x / kGrid))] = i;
        for (auto [i, end] : rides) points_[i].rideTo = nearestFree(end);
        edges_.assign(points_.size(), {});
        linked_.assign(points_.size(), false);
    }

    // Rides end inside a tube: the nearest point around it stands for the end.
    int nearestFree(eng::Vec2 p) const {
        int best = -1, gx = int(p.x / kGrid), gy = int(p.y / kGrid);
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                int i = cell(gx + dx, gy + dy);
                if (i >= 0 && !points_[i].rideBar &&
                    (best < 0 || points_[i].at.distance(p) < points_[best].at.distance(p)))
                    best = i;
            }
        }
        return best;
    }

    // The grid steps one swipe reaches; grid points lie a whole number of steps apart.
    static std::vector<std::pair<int, int>> swipeSteps() {
        const int reach = int(kSwipe / kGrid);
        std::vector<std::pair<int, int>> steps;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if ((dx || dy) && dx * dx + dy * dy <= reach * reach) steps.emplace_back(dx, dy);
        return steps;
    }

    // A point's swipes, worked out when a search first reaches it: most are never reached
    // before the nearest cell is found.
    const std::vector<int>& edgesOf(int i) const {
        static const std::vector<std::pair<int, int>> steps = swipeSteps();
        std::vector<int>& edges = edges_[i];
        if (linked_[i]) return edges;
        linked_[i] = true;
        if (points_[i].rideBar) return edges;  // a ride point leads on by its ride alone
        int gx = int(points_[i].at.x / kGrid), gy = int(points_[i].at.y / kGrid);
        for (auto [dx, dy] : steps) {
            int j = cell(gx + dx, gy + dy);
            if (j < 0) continue;
            const Point& to = points_[j];
            uint64_t need = to.rideBar ? to.rideBar : to.inside;
            if (points_[i].touches & need) edges.push_back(j);
        }
        return edges;
    }

    static std::vector<int> unwind(const std::vector<int>& previous, int last) {
        std::vector<int> way;
        for (int i = last; i >= 0; i = previous[i]) way.push_back(i);
        std::reverse(way.begin(), way.end());
        return way;
    }

    std::vector<eng::Rect> bars_, zones_, mouths_;
    std::array<std::pair<float, float>, kEntryRules.size()>
        turned_{};  ///< capsule half box per rule
    std::array<bool, kPipes> open_{};
    std::vector<Point> inside_;  ///< every grid point in a tube, rides not yet decided
    std::vector<Point> points_;
    mutable std::vector<std::vector<int>> edges_;
    mutable std::vector<bool> linked_;
    std::vector<int> index_;  ///< grid cell to point, -1 where the capsule cannot stand
};

class CapsulePlayer : public Player {
public:
    void play(const Look& look, const Context& context, Plan& plan) override {
        watch(look, context.frame);
        if (endButtons(look, context, plan)) return;
        // Cells count from the start of play, 5.6 s in.
        if (context.frame < 340) return plan.wait(int(340 - context.frame));
        const eng::Node* capsule = inPlay(look);
        std::vector<eng::Vec2> cells = cellsLeft(look);
        if (!capsule || cells.empty()) return release(context, plan, 10);
        if (!maze_) {
            maze_.emplace();
            eng::Size size = capsule->getContentSize();
            eng::Size seenSize{size.width * capsule->getScaleX(),
                               size.height * capsule->getScaleY()};
            if (!maze_->build(look, seenSize)) return plan.wait(60);  // not the maze it knows
            plan.moment("capsule");
        }
        // Riding a pipe (locked) or just lost: let go and wait.
        if (capsule->getTag() == 2 && !riding_) {
            riding_ = true;
            maze_->rodeFrom(expected_.value_or(placeOf(*capsule)));
        }
        if (capsule->getTag() != 2) riding_ = false;
        if (capsule->getTag() == 2 || capsule != held_) {
            way_.clear();
            held_ = nullptr;
            if (context.fingerDown) return plan.up(context.finger);
            if (capsule->getTag() == 2 || moving(*capsule)) return plan.wait(3);
            held_ = capsule;
            return plan.down(placeOf(*capsule));
        }
        if (!context.fingerDown) {
            held_ = nullptr;
            return plan.wait(1);
        }
        steer(*capsule, cells, plan);
    }

private:
    bool endButtons(const Look& look, const Context& context, Plan& plan) {
        const eng::Node* skip = look.first(capsule::kSkip.image);
        const eng::Node* again = look.first(capsule::kTryAgain.image);
        if (!skip || !again || skip->getOpacity() != 255) return false;
        if (context.fingerDown) {
            plan.up(context.finger);
            return true;
        }
        bool won = cellsLeft(look).empty();
        if (won) plan.moment("capsule-won");
        plan.tap(centre(won ? *skip : *again));
        plan.wait(30);
        return true;
    }

    void steer(const eng::Node& capsule, const std::vector<eng::Vec2>& cells, Plan& plan) {
        eng::Vec2 here = placeOf(capsule);
        if (expected_ && here.distance(*expected_) > 0.5f) {
            way_.clear();  // it did not follow: after a few such, take it again
            if (++missed_ > 3) {
                missed_ = 0;
                held_ = nullptr;
                expected_.reset();
                return plan.up(here);
            }
        } else {
            missed_ = 0;
        }
        expected_.reset();
        if (danger(here)) return flee(here, plan);
        if (way_.empty()) way_ = maze_->way(here, cells);
        if (way_.empty()) return plan.up(here);
        // The farthest point of the way one swipe reaches, a ride's start at the farthest.
        int last = 0;
        while (last + 1 < int(way_.size()) && !maze_->ride(way_[last])) ++last;
        int next = -1;
        for (int k = last; k >= 0 && next < 0; --k)
            if (maze_->swipe(here, way_[k])) next = k;
        if (next < 0) {
            way_.clear();
            return plan.wait(1);
        }
        eng::Vec2 to = maze_->at(way_[next]);
        if (danger(to)) return plan.wait(1);  // let the germ pass first
        way_.erase(way_.begin(), way_.begin() + next + 1);
        if (way_.empty() || Maze::collects(to, cells)) way_.clear();
        expected_ = to;
        plan.move(to);
    }

    // In a germ zone with a germ coming: the nearest swipe out of its way.
    void flee(eng::Vec2 here, Plan& plan) {
        way_.clear();
        std::optional<eng::Vec2> best;
        float bestScore = 1e30f;
        for (float dy = -kSwipe; dy <= kSwipe; dy += kGrid) {
            for (float dx = -kSwipe; dx <= kSwipe; dx += kGrid) {
                std::optional<int> point = maze_->pointAt(here + eng::Vec2(dx, dy));
                if (!point || !maze_->swipe(here, *point)) continue;
                eng::Vec2 to = maze_->at(*point);
                float score = here.distance(to) + (maze_->inZone(to) ? 100.0f : 0.0f) +
                              (danger(to) ? 1000.0f : 0.0f);
                if (score < bestScore) bestScore = score, best = to;
            }
        }
        if (!best) return plan.wait(1);
        expected_ = *best;
        plan.move(*best);
    }

    // A germ that will touch the capsule at `p` soon, while the capsule is in a zone there.
    bool danger(eng::Vec2 p) const {
        if (!maze_->inZone(p)) return false;
        float reach = kLargeHalf + kGermHalf + 6;
        for (const auto& [germ, track] : tracks_) {
            if (!germ) continue;
            for (int t = 0; t <= kLookAhead; ++t) {
                eng::Vec2 g = track.at + track.velocity * float(t);
                if (std::fabs(g.x - p.x) < reach && std::fabs(g.y - p.y) < reach) return true;
            }
        }
        return false;
    }

    static const eng::Node* inPlay(const Look& look) {
        for (std::size_t k = 0; k < kCapsules.size(); ++k)
            for (const eng::Node* n : look.all(kCapsules[k]))
                if (n->getScaleY() == 1 && n->getScaleX() < 1 && n->isVisible() &&
                    (k == 0 || n->getOpacity() == 255))
                    return n;
        return nullptr;
    }

    static std::vector<eng::Vec2> cellsLeft(const Look& look) {
        std::vector<eng::Vec2> cells;
        for (const char* image : kCells)
            for (const eng::Node* c : look.shown(image)) cells.push_back(placeOf(*c));
        return cells;
    }

    static void release(const Context& context, Plan& plan, int frames) {
        if (context.fingerDown) return plan.up(context.finger);
        plan.wait(frames);
    }

    // Germs (hidden ones too: they wait in the germ house and still count) and their speed.
    void watch(const Look& look, long frame) {
        std::map<const eng::Node*, Track> now;
        for (const char* image : kGerms) {
            for (const eng::Node* g : look.all(image)) {
                if (g->getParent() != look.layer()) continue;
                Track t{placeOf(*g), {}, frame};
                if (auto it = tracks_.find(g); it != tracks_.end() && it->second.frame < frame)
                    t.velocity = (t.at - it->second.at) / float(frame - it->second.frame);
                now[g] = t;
            }
        }
        tracks_ = std::move(now);
    }

    bool moving(const eng::Node& capsule) {
        eng::Vec2 now = placeOf(capsule);
        bool moved = lastSeen_ && lastSeen_->distance(now) > 0.01f;
        lastSeen_ = now;
        return moved;
    }

    struct Track {
        eng::Vec2 at, velocity;
        long frame;
    };
    std::optional<Maze> maze_;
    std::map<const eng::Node*, Track> tracks_;
    std::vector<int> way_;
    const eng::Node* held_ = nullptr;
    std::optional<eng::Vec2> expected_, lastSeen_;
    int missed_ = 0;
    bool riding_ = false;
};

}  // namespace

std::unique_ptr<Player> capsulePlayer() {
    return std::make_unique<CapsulePlayer>();
}

}  // namespace desktop::autoplay
