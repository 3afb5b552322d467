#pragma once
// What must hold after every frame however the game is played: one patient figure at most,
// no node kept alive outside the running scene and the game's declared long-lived owners,
// no action or timer left on a node no one runs, a bounded node count, a trace that stays
// JSON. Each check gives "" or what broke, in one line.
#include <cstddef>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Node;
class Scene;
}  // namespace eng

namespace desktop {

/// Nodes the game keeps beyond the running scene.
struct LongLived {
    const eng::Node* figure = nullptr;     ///< the one patient figure, or none
    std::vector<const eng::Node*> held{};  ///< scenes held for later (the consent's next)
};

/// Every node under the running scene (through a running transition's scenes too) and the
/// long-lived owners, each once.
std::vector<const eng::Node*> reachableNodes(const eng::Scene* running, const LongLived& owners);

/// Nodes of class "Character" among `nodes` must be one node at most, and that node the
/// declared figure when there is one.
std::string checkOneFigure(const std::vector<const eng::Node*>& nodes, const LongLived& owners);

/// Actions the director runs must all sit on `nodes` (until the engine can list its targets,
/// the total is compared with the count on reachable nodes).
std::string checkActionsReachable(const std::vector<const eng::Node*>& nodes);

/// True when `line` is one JSON value and nothing else.
bool isJsonLine(std::string_view line);

class MonkeyInvariants {
public:
    struct Limits {
        std::size_t nodeCeiling = 5000;
        /// Live engine objects that are neither reachable nodes, running actions nor cached
        /// resources (nodes a screen keeps off stage, the release pool).
        std::size_t looseCeiling = 20000;
        std::size_t timerCeiling = 2000;
        /// Visits of one screen whose loose count rises every time before it counts as a leak.
        int risingVisits = 8;
        /// Frames after a screen comes up before its loose count is taken.
        int settleFrames = 60;
    };

    MonkeyInvariants();
    explicit MonkeyInvariants(Limits limits);
    ~MonkeyInvariants();

    /// Reads the trace file as it grows; every complete line must be JSON.
    void watchTrace(const std::string& path);
    /// After a frame: "" or the first thing that broke.
    std::string check(const eng::Scene* running, const LongLived& owners);
    /// The largest reachable node count seen so far.
    std::size_t peakNodes() const { return peakNodes_; }

private:
    std::string checkCounts(const eng::Scene* running, std::size_t reachable);
    std::string checkTrace();

    Limits limits_;
    std::size_t peakNodes_ = 0;
    const eng::Scene* screen_ = nullptr;
    std::string screenName_;
    int framesOnScreen_ = 0;
    std::map<std::string, std::deque<std::size_t>> visits_;
    std::FILE* trace_ = nullptr;
    std::string partial_;
    long traceLine_ = 0;
};

}  // namespace desktop
