/*
 * Builds the autoreleased root node, sized to the director's window size at construction.
 */
#include "engine/scene/Scene.h"

#include "engine/director/Director.h"

namespace eng {

Scene* Scene::create() {
    auto* scene = new Scene();
    scene->autorelease();
    return scene;
}

Scene::Scene() {
    setContentSize(Director::get().getWinSize());
}

Scene::~Scene() = default;

}  // namespace eng
