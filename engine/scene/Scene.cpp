#include "engine/scene/Scene.h"

#include "engine/director/Director.h"

namespace eng {

Scene* Scene::create() {
    return static_cast<Scene*>((new Scene())->autorelease());
}

Scene::Scene() {
    setContentSize(Director::get().getWinSize());
}

Scene::~Scene() = default;

}  // namespace eng
