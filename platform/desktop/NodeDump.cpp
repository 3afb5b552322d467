/*
 * Looks at the scene tree from outside: it finds what is drawn and where, and writes the tree out
 * as JSON. Two walks share one child order. walkDrawn() follows the engine's drawing and skips
 * hidden nodes with all beneath them, while writeNode() descends into every child and records
 * visibility as a field. Boxes come from sceneBox(), so searches and dumps agree on positions.
 * writeFileWhole() stands apart and replaces a file in one step.
 */
#include "platform/desktop/NodeDump.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "platform/desktop/Json.h"

namespace desktop {
namespace {

// Children by z, then by arrival: the order the engine draws them in.
std::vector<const eng::Node*> drawingOrder(const eng::Node& node) {
    const auto& children = node.getChildrenInDrawOrder();
    return std::vector<const eng::Node*>(children.begin(), children.end());
}

// Children with negative z are drawn behind their parent. For children at -1, 0 and 2 the visits
// run: -1, the node itself, 0, 2.
void walkDrawn(const eng::Node& node, const std::function<void(const eng::Node&)>& visit) {
    std::vector<const eng::Node*> children = drawingOrder(node);
    // Finds the split by the first z of 0 or more, which works only because the list is sorted by
    // z.
    auto firstAbove = std::find_if(children.begin(), children.end(),
                                   [](const eng::Node* c) { return c->getZOrder() >= 0; });
    for (auto it = children.begin(); it != firstAbove; ++it)
        if ((*it)->isVisible()) walkDrawn(**it, visit);
    visit(node);
    for (auto it = firstAbove; it != children.end(); ++it)
        if ((*it)->isVisible()) walkDrawn(**it, visit);
}

void writePair(JsonWriter& json, std::string_view name, float x, float y) {
    json.key(name).beginArray().value(x).value(y).endArray();
}

void writeNode(JsonWriter& json, const eng::Node& node) {
    json.beginObject();
    json.member("class", eng::className(node));
    std::string_view image = node.imageName();
    json.key("image");
    if (image.empty())
        json.null();
    else
        json.value(image);
    json.member("tag", node.getTag()).member("z", node.getZOrder());
    writePair(json, "pos", node.getPositionX(), node.getPositionY());
    writePair(json, "anchor", node.getAnchorPoint().x, node.getAnchorPoint().y);
    writePair(json, "scale", node.getScaleX(), node.getScaleY());
    json.member("rotation", node.getRotation()).member("visible", node.isVisible());
    json.member("opacity", int(node.getOpacity()));
    // Written as four numbers, x, y, width and height, in scene coordinates, whereas "pos" is the
    // node's own position value.
    eng::Rect box = sceneBox(node);
    json.key("box").beginArray().value(box.origin.x).value(box.origin.y);
    json.value(box.size.width).value(box.size.height).endArray();
    json.key("children").beginArray();
    for (const eng::Node* child : drawingOrder(node)) writeNode(json, *child);
    json.endArray().endObject();
}

}  // namespace

// During a fade this is the scene coming in, not the transition; a transition of another class is
// returned as it is.
eng::Scene* sceneOnScreen() {
    eng::Scene* scene = eng::Director::get().getRunningScene();
    if (scene && scene->isTransition()) {
        if (auto* fade = dynamic_cast<eng::TransitionFade*>(scene)) return fade->getInScene();
    }
    return scene;
}

// The class of the first Layer child names the screen. The empty string means there is none, and
// the monkey's visit count then leaves the scene out.
std::string screenName(const eng::Scene* scene) {
    if (!scene) return {};
    for (const eng::Node* child : scene->getChildren())
        if (dynamic_cast<const eng::Layer*>(child)) return eng::className(*child);
    return {};
}

eng::Rect sceneBox(const eng::Node& node) {
    eng::Size size = node.getContentSize();
    return node.nodeToWorldTransform().apply(eng::Rect(0, 0, size.width, size.height));
}

void forEachDrawn(const eng::Node& root, const std::function<void(const eng::Node&)>& visit) {
    walkDrawn(root, [&](const eng::Node& n) {
        // walkDrawn() visits its starting node as well; the root is filtered out by address here.
        if (&n != &root) visit(n);
    });
}

std::optional<eng::Vec2> findImageCentre(const eng::Node& root, std::string_view image, int index) {
    std::optional<eng::Vec2> found;
    int seen = 0;
    forEachDrawn(root, [&](const eng::Node& n) {
        // `index` counts from 1 in drawing order, so 0 finds nothing. `seen` rises only on a
        // matching image, and once a centre is found the rest of the walk changes nothing.
        if (!found && n.imageName() == image && ++seen == index) found = sceneBox(n).center();
    });
    return found;
}

std::string dumpScene(const eng::Scene* scene) {
    JsonWriter json;
    json.beginObject().member("screen", screenName(scene));
    json.key("nodes").beginArray();
    // Without a scene the dump is still complete JSON, with an empty screen name and no nodes.
    if (scene)
        for (const eng::Node* child : drawingOrder(*scene)) writeNode(json, *child);
    json.endArray().endObject();
    return json.take() + "\n";
}

std::string writeFileWhole(const std::string& path, const std::string& text) {
    // Beside the target, so the rename stays on one file system; the process id keeps two running
    // programs off each other's file.
    std::string temp = path + ".tmp-" + std::to_string(::getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return "cannot write '" + temp + "': " + std::strerror(errno);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The call stands before `&& ok` so that it runs even after a failed write; the same order
    // below makes sure the file is closed.
    ok = std::fflush(f) == 0 && ok;
    int savedErrno = errno;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return {};
    // Taken before remove(), which may set errno itself.
    savedErrno = errno ? errno : savedErrno;
    std::remove(temp.c_str());
    return "cannot write '" + path + "': " + std::strerror(savedErrno);
}

}  // namespace desktop
