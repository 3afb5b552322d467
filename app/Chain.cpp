/*
 * Switches screens: a ScreenId goes to makeScene, and the scene that comes back goes to the
 * director, bare or wrapped in a fade.
 */
#include "app/Chain.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"

namespace plumbrix {

int currentAccountTag = 0;
eng::Scene* sceneName = nullptr;

void holdSceneName(eng::Scene* scene) {
    // The new scene is retained first, so passing the one already held cannot drop its last hold;
    // nullptr only lets the old one go.
    if (scene) scene->retain();
    if (sceneName) sceneName->release();
    sceneName = scene;
}

bool replaceWith(ScreenId id) {
    eng::Scene* scene = makeScene(id);
    if (!scene) return false;
    eng::log("scene change: %.*s", int(screenName(id).size()), screenName(id).data());
    eng::Director::get().replaceScene(scene);
    return true;
}

bool replaceWithFade(ScreenId id, float seconds) {
    eng::Scene* scene = makeScene(id);
    if (!scene) return false;
    eng::log("scene change: %.*s (fade %.1f s)", int(screenName(id).size()), screenName(id).data(),
             seconds);
    eng::Director::get().replaceScene(eng::TransitionFade::create(seconds, scene));
    return true;
}

}  // namespace plumbrix
