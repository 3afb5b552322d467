#include "platform/desktop/GameBinding.h"

#include "engine/audio/Audio.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

#if PLUMBRIX_HAS_APP
#include "app/AppDelegate.h"
#include "app/Chain.h"
#include "chain/Screens.h"
#include "patient/Character.h"
#include "stations/cure/CureScene.h"
#endif
#if PLUMBRIX_HAS_HOST_BRIDGE
#include "app/HostBridge.h"
#include "platform/desktop/DesktopHostBridge.h"
#endif

namespace desktop {
namespace {

#if !PLUMBRIX_HAS_APP
// Stands in for the game until it is built in: an empty black scene and the lifecycle.
class EmptyApplication : public eng::Application {
public:
    bool applicationDidFinishLaunching() override {
        eng::Director& d = eng::Director::get();
        d.setDesignResolution(eng::Size(640, 960));
        d.setAnimationInterval(1.0 / 60);
        d.runWithScene(eng::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {
        eng::Director::get().stopAnimation();
        eng::audio().pauseMusic();
        eng::audio().pauseAllEffects();
    }
    void applicationWillEnterForeground() override {
        eng::Director::get().startAnimation();
        eng::audio().resumeMusic();
        eng::audio().resumeAllEffects();
    }
};
#endif

std::unique_ptr<eng::Application> makeApplication() {
#if PLUMBRIX_HAS_APP
    return plumbrix::createApplication();
#else
    return std::make_unique<EmptyApplication>();
#endif
}

#if PLUMBRIX_HAS_HOST_BRIDGE
void installHostBridge(HostCallObserver observer, bool openUrls) {
    auto forward = [observer = std::move(observer)](const plumbrix::HostCall& call) {
        if (observer) observer(call.classPath, call.method, call.arg, call.found);
    };
    plumbrix::setHostBridge(std::make_unique<DesktopHostBridge>(
        forward, openUrls ? std::make_unique<UrlOpener>() : nullptr));
}

void removeHostBridge() {
    plumbrix::setHostBridge(nullptr);
}
#else
void installHostBridge(HostCallObserver, bool) {}
void removeHostBridge() {}
#endif

LongLived longLived() {
    LongLived owners;
#if PLUMBRIX_HAS_APP
    owners.figure = plumbrix::Character::INSTANCE.get();
    if (plumbrix::sceneName) owners.held.push_back(plumbrix::sceneName);
#endif
    return owners;
}

#if PLUMBRIX_HAS_APP
const int kTourScreens = int(plumbrix::tourScreens().size());
#else
constexpr int kTourScreens = 0;
#endif

bool openScreen([[maybe_unused]] int index) {
#if PLUMBRIX_HAS_APP
    plumbrix::ScreenId id = plumbrix::tourScreens()[std::size_t(index % kTourScreens)];
    if (id != plumbrix::ScreenId::LiceHunt) return plumbrix::replaceWith(id);
    // The hunt only ever runs pushed over a cure station, the way the station opens it.
    eng::Scene* running = eng::Director::get().getRunningScene();
    auto* cure = running && !running->getChildren().empty()
                     ? dynamic_cast<plumbrix::CureScene*>(running->getChildren().front())
                     : nullptr;
    if (!cure) {
        plumbrix::replaceWith(plumbrix::ScreenId::Cure);
        return false;  // the hunt goes over it at the next event
    }
    cure->openlicehunt();
    return true;
#else
    return false;
#endif
}

}  // namespace

GameHooks gameHooks() {
    return {makeApplication, installHostBridge, removeHostBridge,
            longLived,       openScreen,        kTourScreens};
}

}  // namespace desktop
