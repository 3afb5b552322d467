#pragma once
// Looking at the running scene from outside: the screen's name, nodes found by the image
// they show (script points), and the whole tree as JSON (the script's `dump`).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Geometry.h"

namespace eng {
class Node;
class Scene;
}  // namespace eng

namespace desktop {

/// The scene a player sees as the screen: the running scene, or the scene a running
/// transition leads to.
eng::Scene* sceneOnScreen();
/// The class of the scene's first child layer ("" for a scene without one).
std::string screenName(const eng::Scene* scene);
/// The node's box in scene coordinates: its content rectangle through its world transform.
eng::Rect sceneBox(const eng::Node& node);
/// Calls `visit` for every node under `root` (itself excluded) that is visible in the tree,
/// in drawing order: children below zero, the node, then the rest, each by z then arrival.
void forEachDrawn(const eng::Node& root, const std::function<void(const eng::Node&)>& visit);
/// Centre (scene coordinates) of the `index`-th (from 1) drawn node showing `image`.
std::optional<eng::Vec2> findImageCentre(const eng::Node& root, std::string_view image, int index);
/// The tree as one JSON object: {"screen": ..., "nodes": [...]}.
std::string dumpScene(const eng::Scene* scene);
/// Writes `text` to a temporary file beside `path`, then renames it over; "" or the reason.
std::string writeFileWhole(const std::string& path, const std::string& text);

}  // namespace desktop
