#include "chain/Screens.h"

#include <array>

#include "engine/base/Assert.h"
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
namespace {

struct ScreenRow {
    ScreenId id;
    eng::Scene* (*make)();
};

// clang-format off
constexpr std::array<ScreenRow, std::size_t(ScreenId::Count)> kScreens{{
    // Launch's consent screen: account tag 1, leading to a main menu built (and set up) now.
    {ScreenId::GDPR,           [] { return GDPRScene::createScene(1, makeScene(ScreenId::MainMenu)); }},
    {ScreenId::MainMenu,       [] { return MainMenuScene::createScene(); }},
    {ScreenId::Selection,      [] { return SelectionScene::createScene(); }},
    {ScreenId::Cure,           [] { return CureScene::createScene(); }},
    {ScreenId::LiceHunt,       [] { return LiceMiniGame::createScene(); }},
    {ScreenId::Germs,          [] { return GermsLayer::createScene(); }},
    {ScreenId::Bandage,        [] { return BandigeScene::createScene(); }},
    {ScreenId::HairCutting,    [] { return HairCuttingScene::createScene(); }},
    {ScreenId::HairDoting,     [] { return HairDotingScene::createScene(); }},
    {ScreenId::HairTransplant, [] { return HairTransplantScene::createScene(); }},
    {ScreenId::HairOil,        [] { return HairOilScene::createScene(); }},
    {ScreenId::Capsule,        [] { return CapsuleGame::createScene(); }},
    {ScreenId::HairChange,     [] { return HairChangeScene::createScene(); }},
    {ScreenId::Last,           [] { return LastScene::createScene(); }},
}};
// clang-format on

// A missing, doubled or misplaced row, one without a factory, or a screen without a name,
// fails the build.
constexpr bool screensInOrder() {
    for (std::size_t i = 0; i < kScreens.size(); ++i) {
        const ScreenRow& row = kScreens[i];
        if (row.id != ScreenId(i) || screenName(row.id).empty() || !row.make) return false;
    }
    return true;
}
static_assert(screensInOrder(), "kScreens has one row per ScreenId, in ScreenId order");

constexpr auto kTour = [] {
    std::array<ScreenId, kScreens.size() - 1> tour{};
    for (std::size_t i = 1; i < kScreens.size(); ++i) tour[i - 1] = kScreens[i].id;
    return tour;
}();

}  // namespace

eng::Scene* makeScene(ScreenId id) {
    const auto i = std::size_t(id);
    ENG_ASSERT(i < kScreens.size(), "makeScene takes a screen of the chain");
    return i < kScreens.size() ? kScreens[i].make() : nullptr;
}

std::span<const ScreenId> tourScreens() {
    return kTour;
}

}  // namespace plumbrix
