/*
 * Hands the host the functions it needs to run the game without knowing the game's own types;
 * gameHooks() bundles them with the length of the screen tour. Through them the host makes the
 * application and puts the bridge in and takes it out, while the monkey asks for the long-lived
 * nodes and opens screens by index.
 */
#include "platform/desktop/GameBinding.h"

#include "engine/audio/Audio.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

#include "app/Chain.h"
#include "app/HostBridge.h"
#include "chain/AppDelegate.h"
#include "chain/Screens.h"
#include "patient/Character.h"
#include "platform/desktop/DesktopHostBridge.h"
#include "stations/cure/CureScene.h"

namespace desktop {
namespace {

std::unique_ptr<eng::Application> makeApplication() {
    return plumbrix::createApplication();
}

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

LongLived longLived() {
    LongLived owners;
    owners.figure = plumbrix::Character::INSTANCE.get();
    if (plumbrix::sceneName) owners.held.push_back(plumbrix::sceneName);
    return owners;
}

bool openScreen(int index) {
    const auto tour = plumbrix::tourScreens();
    // The index wraps round the tour: with 5 screens, index 7 opens entry 2. The tour must not be
    // empty, as its size is the divisor.
    plumbrix::ScreenId id = tour[std::size_t(index) % tour.size()];
    if (id != plumbrix::ScreenId::LiceHunt) return plumbrix::replaceWith(id);
    // The hunt only ever runs pushed over a cure station, the way the station opens it.
    eng::Scene* running = eng::Director::get().getRunningScene();
    // Children are checked before front() is read, and a first child of another type casts to
    // null, so both cases end in the branch that opens the cure station.
    auto* cure = running && !running->getChildren().empty()
                     ? dynamic_cast<plumbrix::CureScene*>(running->getChildren().front())
                     : nullptr;
    if (!cure) {
        plumbrix::replaceWith(plumbrix::ScreenId::Cure);
        return false;  // the hunt goes over it at the next event
    }
    cure->openlicehunt();
    return true;
}

}  // namespace

GameHooks gameHooks() {
    return {makeApplication, installHostBridge, removeHostBridge,
            longLived,       openScreen,        int(plumbrix::tourScreens().size())};
}

}  // namespace desktop
