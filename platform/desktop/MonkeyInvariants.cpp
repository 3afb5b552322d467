/*
 * Checks the game's state after a frame and puts the first broken rule into words. check()
 * collects the reachable nodes once, each counted a single time, and hands that list or its size
 * to the checks for the figure, the actions and the object counts; the trace file is read last.
 * The node list is rebuilt on every call, while the visit history, the peak count and the
 * unfinished trace line carry over between calls. A small JSON parser near the top serves only the
 * trace check.
 */
#include "platform/desktop/MonkeyInvariants.h"

#include <algorithm>
#include <cctype>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/director/Transition.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "platform/desktop/NodeDump.h"

namespace desktop {
namespace {

// The stage is a tree whose roots overlap: the stack's top is the running scene, a fade draws
// scenes that are also on the stack, the figure is usually on stage. Each root is walked once.
class Reach {
public:
    // Compares the top of the node's tree, not the node: a figure standing on an already walked
    // stage has that scene as its top and is skipped, while one off stage is walked as a root of
    // its own.
    void root(const eng::Node* node) {
        if (!node || isWalked(topOf(node))) return;
        // Noted before the walk, so a fade inside this tree that leads back to it finds it already
        // taken.
        walked_.push_back(node);
        walk(node);
    }
    std::vector<const eng::Node*> take() { return std::move(out_); }

private:
    static const eng::Node* topOf(const eng::Node* node) {
        while (node->getParent()) node = node->getParent();
        return node;
    }
    bool isWalked(const eng::Node* top) const {
        return std::find(walked_.begin(), walked_.end(), top) != walked_.end();
    }
    void walk(const eng::Node* node) {
        out_.push_back(node);
        for (const eng::Node* child : node->getChildren()) walk(child);
        // A transition draws the scenes it leads from and to without holding them as children.
        if (auto* fade = dynamic_cast<const eng::TransitionFade*>(node)) {
            // Through root() rather than walk(), because either scene may also be on the
            // director's stack and would then be listed twice.
            root(fade->getOutScene());
            root(fade->getInScene());
        }
    }
    std::vector<const eng::Node*> walked_;
    std::vector<const eng::Node*> out_;
};

// Class names are looked up once per class, not once per node and frame.
bool isFigureClass(const eng::Node& node) {
    // Kept for the whole run and keyed by the node's dynamic type. The list grows by one entry per
    // class met, so a linear search is enough.
    static std::vector<std::pair<const std::type_info*, bool>> known;
    const std::type_info* type = &typeid(node);
    for (const auto& [seen, figure] : known)
        if (seen == type) return figure;
    known.emplace_back(type, eng::className(node) == "Character");
    return known.back().second;
}

// A syntax check of one JSON text, enough to tell a trace line that a reader would refuse.
class JsonCheck {
public:
    // Holds a view only: the text must outlive the check.
    explicit JsonCheck(std::string_view s) : s_(s) {}
    // Space around the value is fine, anything else is not: for `{} x` the position stops at the
    // x, short of the end.
    bool whole() {
        space();
        if (!value(0)) return false;
        space();
        return i_ == s_.size();
    }

private:
    // Bounds the recursion, so a deeply nested line is refused instead of exhausting the stack.
    // The outermost value has depth 0.
    static constexpr int kMaxDepth = 64;
    bool value(int depth) {
        if (depth > kMaxDepth || i_ >= s_.size()) return false;
        char c = s_[i_];
        if (c == '{') return object(depth);
        if (c == '[') return array(depth);
        if (c == '"') return string();
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return number();
        return word("true") || word("false") || word("null");
    }
    bool object(int depth) {
        ++i_;
        space();
        if (take('}')) return true;
        // A comma must be followed by another member, so `{"a":1,}` fails when string() meets the
        // brace.
        do {
            space();
            if (!string()) return false;
            space();
            if (!take(':')) return false;
            space();
            if (!value(depth + 1)) return false;
            space();
        } while (take(','));
        return take('}');
    }
    bool array(int depth) {
        ++i_;
        space();
        if (take(']')) return true;
        do {
            space();
            if (!value(depth + 1)) return false;
            space();
        } while (take(','));
        return take(']');
    }
    // Object keys come here directly, without a look at the first character, so the opening quote
    // is tested here.
    bool string() {
        if (!take('"')) return false;
        while (i_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return true;
            // JSON wants control characters escaped; a raw one makes the line invalid.
            if (c < 0x20) return false;
            if (c == '\\' && !escape()) return false;
        }
        return false;
    }
    bool escape() {
        if (i_ >= s_.size()) return false;
        char c = s_[i_++];
        if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos) return true;
        // The length is tested before the loop, which then reads four digits without looking at
        // the end again.
        if (c != 'u' || i_ + 4 > s_.size()) return false;
        for (int k = 0; k < 4; ++k)
            if (!std::isxdigit(static_cast<unsigned char>(s_[i_++]))) return false;
        return true;
    }
    // Takes `-1.5e+3` as sign, digits, fraction, exponent. `1.` and `1e` fail, since digits()
    // needs at least one digit.
    bool number() {
        take('-');
        if (!digits()) return false;
        if (take('.') && !digits()) return false;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        return true;
    }
    bool digits() {
        std::size_t from = i_;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        return i_ > from;
    }
    // Moves on only after a full match, so value() can try the three words one after another from
    // the same place.
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }
    bool take(char c) {
        if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
        return false;
    }
    void space() {
        while (i_ < s_.size() && std::string_view(" \t\r\n").find(s_[i_]) != std::string_view::npos)
            ++i_;
    }
    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

// Lists each node once, which the action and object counts rely on. The order of roots decides
// only which walk finds a shared node first.
std::vector<const eng::Node*> reachableNodes(const eng::Scene* running, const LongLived& owners) {
    Reach reach;
    reach.root(running);
    // Scenes waiting under the running one (a pushed station) are the director's to hold.
    for (const eng::RefPtr<eng::Scene>& stacked : eng::Director::get().sceneStack())
        reach.root(stacked.get());
    reach.root(owners.figure);
    for (const eng::Node* held : owners.held) reach.root(held);
    return reach.take();
}

std::string checkOneFigure(const std::vector<const eng::Node*>& nodes, const LongLived& owners) {
    const eng::Node* found = nullptr;
    for (const eng::Node* n : nodes) {
        if (!isFigureClass(*n)) continue;
        // A figure off stage is in the list too, through the long-lived owners, so it clashes with
        // a second one on stage.
        if (found && found != n) return "two patient figures at once";
        found = n;
    }
    if (found && owners.figure && found != owners.figure)
        return "a patient figure on stage that is not the one the game holds";
    return {};
}

// Works by difference: with 12 actions in total and 9 on the listed nodes, 3 are reported. A node
// listed twice would have its actions counted twice and could hide a stray one.
std::string checkActionsReachable(const std::vector<const eng::Node*>& nodes) {
    const eng::ActionManager& actions = eng::Director::get().getActionManager();
    std::size_t onReachable = 0;
    for (const eng::Node* n : nodes) onReachable += actions.numberOfRunningActionsInTarget(n);
    std::size_t total = actions.totalActions();
    // Also keeps the unsigned subtraction below from wrapping.
    if (total <= onReachable) return {};
    return std::to_string(total - onReachable) + " action(s) running on nodes outside every scene";
}

bool isJsonLine(std::string_view line) {
    return JsonCheck(line).whole();
}

MonkeyInvariants::MonkeyInvariants() : MonkeyInvariants(Limits{}) {}
MonkeyInvariants::MonkeyInvariants(Limits limits) : limits_(limits) {}

MonkeyInvariants::~MonkeyInvariants() {
    if (trace_) std::fclose(trace_);
}

void MonkeyInvariants::watchTrace(const std::string& path) {
    // "-" names no file that could be read back, so it is treated like no trace at all.
    if (path.empty() || path == "-") return;
    trace_ = std::fopen(path.c_str(), "rb");
}

// Stops at the first breakage, so the later checks do not run in that frame.
std::string MonkeyInvariants::check(const eng::Scene* running, const LongLived& owners) {
    std::vector<const eng::Node*> nodes = reachableNodes(running, owners);
    if (std::string broke = checkOneFigure(nodes, owners); !broke.empty()) return broke;
    if (std::string broke = checkActionsReachable(nodes); !broke.empty()) return broke;
    if (std::string broke = checkCounts(running, nodes.size()); !broke.empty()) return broke;
    return checkTrace();
}

// The loose count (live objects that are not reachable nodes or running actions) is taken
// once a screen has settled; rising on every one of several visits of the same screen is a
// leak, however slow.
std::string MonkeyInvariants::checkCounts(const eng::Scene* running, std::size_t reachable) {
    // Raised before the ceiling test, so the peak includes a frame that breaks it.
    peakNodes_ = std::max(peakNodes_, reachable);
    if (reachable > limits_.nodeCeiling)
        return std::to_string(reachable) + " nodes on stage, more than " +
               std::to_string(limits_.nodeCeiling);
    eng::Director& d = eng::Director::get();
    std::size_t timers = d.getScheduler().totalTimers();
    if (timers > limits_.timerCeiling) return std::to_string(timers) + " timers scheduled";
    std::size_t live = eng::Ref::liveCount();
    // Cached resources fill up as new pictures first show and stay bounded by the asset pack.
    std::size_t cached = eng::TextureCache::get().size() + eng::SpriteFrameCache::get().size() +
                         eng::BitmapFont::cacheSize();
    std::size_t accounted = reachable + d.getActionManager().totalActions() + cached;
    // Unsigned, so it is held at 0 when more is accounted for than is alive. With 1500 alive, 900
    // nodes, 50 actions and 300 cached, 250 are loose.
    std::size_t loose = live > accounted ? live - accounted : 0;
    if (loose > limits_.looseCeiling)
        return std::to_string(loose) + " engine objects alive outside every scene";
    // A different scene pointer starts a new visit. screen_ is only compared, never followed, so
    // the scene it points to may already be gone.
    if (running != screen_) {
        screen_ = running;
        // A transition gets no name, so the settling count waits until the scene itself is
        // running.
        screenName_ = running && !running->isTransition() ? screenName(running) : "";
        framesOnScreen_ = 0;
    }
    // Equality holds on a single frame of the visit, the 60th by default, so each visit adds one
    // sample however long it lasts.
    if (screenName_.empty() || ++framesOnScreen_ != limits_.settleFrames) return {};
    std::deque<std::size_t>& seen = visits_[screenName_];
    seen.push_back(loose);
    // Keeps only the latest visits, 8 by default, and nothing is judged until that many are in.
    if (int(seen.size()) > limits_.risingVisits) seen.pop_front();
    if (int(seen.size()) < limits_.risingVisits) return {};
    // One visit that stays level or falls clears the screen: 100, 104, 104 is no leak, while a
    // rise at every step across the whole window is.
    for (std::size_t k = 1; k < seen.size(); ++k)
        if (seen[k] <= seen[k - 1]) return {};
    return screenName_ + " keeps more engine objects on every visit (" +
           std::to_string(seen.front()) + " to " + std::to_string(seen.back()) + ")";
}

std::string MonkeyInvariants::checkTrace() {
    if (!trace_) return {};
    char buffer[4096];
    // Reaching the end last time left the end-of-file mark set; without clearing it, reads could
    // miss what has been written since.
    std::clearerr(trace_);
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, trace_)) {
        // Data can end in the middle of a line. After `{"a":1}`, a newline and `{"b"`, the first
        // line is checked and the rest waits here for a later call.
        partial_.append(buffer, n);
        std::size_t start = 0;
        for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos;
             start = end + 1) {
            ++traceLine_;
            if (!isJsonLine(std::string_view(partial_).substr(start, end - start)))
                return "trace line " + std::to_string(traceLine_) + " is not JSON";
        }
        // Drops the finished lines in one go, once no `start` or `end` offset into them is needed.
        partial_.erase(0, start);
    }
    return {};
}

}  // namespace desktop
