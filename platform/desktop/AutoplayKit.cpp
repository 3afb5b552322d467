/*
 * Reads geometry and images from a running scene and queues the finger input that answers them. A
 * Look walks the scene once in its constructor and flattens it into entries, and its searches scan
 * that list, so results come in drawing order and show the tree as it was then. A Plan is a queue:
 * the compound gestures break down into single steps at the back, and take() hands them out from
 * the front.
 */
#include "platform/desktop/AutoplayKit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Numbered.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "platform/desktop/NodeDump.h"

namespace desktop::autoplay {

eng::Rect box(const eng::Node& node) {
    return sceneBox(node);
}

eng::Vec2 centre(const eng::Node& node) {
    return box(node).center();
}

// A position is given in the parent's space, so the parent converts it; a node without a parent
// has its position used as it is.
eng::Vec2 placeOf(const eng::Node& node) {
    const eng::Node* parent = node.getParent();
    return parent ? parent->convertToWorldSpace(node.getPosition()) : node.getPosition();
}

eng::Vec2 toScene(const eng::Node& node, eng::Vec2 own) {
    return node.convertToWorldSpace(own);
}

bool onScreen(eng::Vec2 p, float margin) {
    return p.x >= margin && p.x <= kDesign.width - margin && p.y >= margin &&
           p.y <= kDesign.height - margin;
}

bool seen(const eng::Node& node) {
    return node.isVisibleInTree() && node.getOpacity() > 0;
}

const eng::Node* blankChild(const eng::Node& node) {
    for (const eng::Node* child : node.getChildren())
        if (child->imageName().empty()) return child;
    return nullptr;
}

const eng::Node* childShowing(const eng::Node& node, std::string_view image) {
    for (const eng::Node* child : node.getChildren())
        if (child->imageName() == image) return child;
    return nullptr;
}

bool parentIs(const eng::Node& node, std::string_view cls) {
    return node.getParent() && eng::className(*node.getParent()) == cls;
}

std::vector<std::string> numberedImages(std::string_view pattern, std::size_t count) {
    std::vector<std::string> images;
    for (std::size_t n = 1; n <= count; ++n) images.push_back(plumbrix::numbered(pattern, int(n)));
    return images;
}

// ---- Look ----

namespace {

// Carries visibility down the recursion, so no node has to climb its ancestors again. Hidden
// branches are still visited, with `visible` false, and the starting node itself is not.
template <class Visit>
void walk(const eng::Node& node, bool visible, Visit&& visit) {
    for (const eng::Node* child : node.getChildrenInDrawOrder()) {
        bool v = visible && child->isVisible();
        visit(*child, v);
        walk(*child, v, visit);
    }
}

}  // namespace

Look::Look(const eng::Scene& scene) {
    if (!scene.getChildren().empty()) layer_ = scene.getChildren().front();
    walk(scene, scene.isVisible(), [this](const eng::Node& n, bool visible) {
        // Opacity is tested on the node alone, not inherited, which matches seen().
        entries_.push_back({&n, n.imageName(), visible && n.getOpacity() > 0});
    });
}

std::vector<const eng::Node*> Look::all(std::string_view image) const {
    std::vector<const eng::Node*> found;
    for (const Entry& e : entries_)
        if (e.image == image) found.push_back(e.node);
    return found;
}

std::vector<const eng::Node*> Look::shown(std::string_view image) const {
    std::vector<const eng::Node*> found;
    for (const Entry& e : entries_)
        if (e.seen && e.image == image) found.push_back(e.node);
    return found;
}

const eng::Node* Look::first(std::string_view image) const {
    for (const Entry& e : entries_)
        if (e.seen && e.image == image) return e.node;
    return nullptr;
}

const eng::Node* Look::any(std::string_view image) const {
    for (const Entry& e : entries_)
        if (e.image == image) return e.node;
    return nullptr;
}

std::vector<const eng::Node*> Look::blanks() const {
    std::vector<const eng::Node*> found;
    for (const Entry& e : entries_)
        if (e.image.empty() && e.node->getParent() == layer_) found.push_back(e.node);
    return found;
}

// ---- Plan ----

void Plan::wait(int frames) {
    if (frames > 0) push({Step::Kind::Wait, {}, frames});
}

void Plan::moment(std::string name) {
    push({Step::Kind::Moment, {}, 0, std::move(name)});
}

// The frame of the down counts towards the hold: with 4, down is followed by three waiting frames
// and the up comes on the fourth frame after it. A hold of 1 or less adds no wait.
void Plan::tap(eng::Vec2 at, int hold) {
    down(at);
    wait(hold - 1);
    up(at);
}

void Plan::glide(eng::Vec2 from, eng::Vec2 to, float speed) {
    float distance = from.distance(to);
    // Rounding up keeps each move within `speed`: 25 points at 10 a frame give 3 moves of about
    // 8.3. A speed below 1 counts as 1, and equal ends still give one move.
    int moves = std::max(1, int(std::ceil(distance / std::max(speed, 1.0f))));
    for (int i = 1; i <= moves; ++i) move(from + (to - from) * (float(i) / float(moves)));
}

void Plan::drag(eng::Vec2 from, eng::Vec2 to, float speed) {
    down(from);
    glide(from, to, speed);
    up(to);
}

// The plan must not be empty. A long wait stays at the front and is counted down, so a wait of 3
// comes out as three steps of one frame.
Step Plan::take() {
    Step& s = steps_.front();
    if (s.kind == Step::Kind::Wait && s.frames > 1) {
        --s.frames;
        return {Step::Kind::Wait, {}, 1};
    }
    // Moved out before the pop, since `s` refers to the element that pop_front destroys.
    Step taken = std::move(s);
    steps_.pop_front();
    return taken;
}

}  // namespace desktop::autoplay
