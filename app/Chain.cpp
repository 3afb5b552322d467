#include "app/Chain.h"

#include <array>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"
#include "minigames/CapsuleGame.h"
#include "minigames/GermsLayer.h"
#include "minigames/LiceMiniGame.h"
#include "screens/GDPRScene.h"
#include "screens/LastScene.h"
#include "screens/MainMenuScene.h"
#include "screens/SelectionScene.h"
#include "stations/cure/BandigeScene.h"
#include "stations/cure/CureScene.h"
#include "stations/hair/HairChangeScene.h"
#include "stations/hair/HairCuttingScene.h"
#include "stations/hair/HairDotingScene.h"
#include "stations/hair/HairOilScene.h"
#include "stations/hair/HairTransplantScene.h"

namespace plumbrix {

int currentAccountTag = 0;
eng::Scene* sceneName = nullptr;

void holdSceneName(eng::Scene* scene) {
    if (scene) scene->retain();
    if (sceneName) sceneName->release();
    sceneName = scene;
}

namespace {

constexpr std::array<std::string_view, int(ScreenId::Count)> kNames{
    "GDPRScene",    "MainMenuScene", "SelectionScene",   "CureScene",       "LiceMiniGame",
    "GermsLayer",   "BandigeScene",  "HairCuttingScene", "HairDotingScene", "HairTransplantScene",
    "HairOilScene", "CapsuleGame",   "HairChangeScene",  "LastScene",
};

struct Row {
    ScreenId id;
    eng::Scene* (*make)();
};

// One row per screen that exists; a screen's engineer adds its row (and its include).
constexpr Row kRows[] = {
    // Launch's consent screen: account tag 1, leading to a main menu built (and set up) now.
    {ScreenId::GDPR, [] { return GDPRScene::createScene(1, makeScene(ScreenId::MainMenu)); }},
    {ScreenId::MainMenu, [] { return MainMenuScene::createScene(); }},
    {ScreenId::Selection, [] { return SelectionScene::createScene(); }},
    {ScreenId::Cure, [] { return CureScene::createScene(); }},
    {ScreenId::LiceHunt, [] { return LiceMiniGame::createScene(); }},
    {ScreenId::Germs, [] { return GermsLayer::createScene(); }},
    {ScreenId::Bandage, [] { return BandigeScene::createScene(); }},
    {ScreenId::HairCutting, [] { return HairCuttingScene::createScene(); }},
    {ScreenId::HairDoting, [] { return HairDotingScene::createScene(); }},
    {ScreenId::HairTransplant, [] { return HairTransplantScene::createScene(); }},
    {ScreenId::HairOil, [] { return HairOilScene::createScene(); }},
    {ScreenId::Capsule, [] { return CapsuleGame::createScene(); }},
    {ScreenId::HairChange, [] { return HairChangeScene::createScene(); }},
    {ScreenId::Last, [] { return LastScene::createScene(); }},
};

}  // namespace

std::string_view screenName(ScreenId id) {
    int i = int(id);
    return i >= 0 && i < int(kNames.size()) ? kNames[i] : "unknown screen";
}

eng::Scene* makeScene(ScreenId id) {
    for (const Row& row : kRows) {
        if (row.id == id) return row.make();
    }
    eng::logError("no screen %.*s in this build; staying on the current screen",
                  int(screenName(id).size()), screenName(id).data());
    return nullptr;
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
