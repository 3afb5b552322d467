#pragma once
// The chain of screens and the chain-wide state that is not a screen's own.
//
// Screens ask for the next screen by its id, so none includes another's header. The table
// from id to scene factory stands above the screens, in chain/Screens.cpp: the one place that
// includes every screen. Each screen's class name is here, as data, so the desktop's tools
// (autoplay, gallery) name screens from the same table without linking the game.
// Other chain-wide statics live with their class: SelectionScene::characterselected
// (screens/SelectionScene.h), Character::INSTANCE (patient/Character.h),
// CureScene::currentscene and CureScene::flaggermsScene (the cure station).
#include <array>
#include <cstddef>
#include <string_view>

namespace eng {
class Scene;
}

namespace plumbrix {

/// The publisher account tag (1 to 5) that picks the privacy page; 0 until launch sets it.
extern int currentAccountTag;
/// The scene the consent screen leads to; the consent screen's factory holds it for good.
extern eng::Scene* sceneName;
/// Holds `scene` as `sceneName` (a hold taken; a scene held before is let go).
void holdSceneName(eng::Scene* scene);

enum class ScreenId {
    GDPR,
    MainMenu,
    Selection,
    Cure,
    LiceHunt,
    Germs,
    Bandage,
    HairCutting,
    HairDoting,
    HairTransplant,
    HairOil,
    Capsule,
    HairChange,
    Last,
    Count
};

/// Each screen's class name, in ScreenId order (a test holds each against the class the
/// chain's factory makes).
inline constexpr std::array<std::string_view, std::size_t(ScreenId::Count)> kScreenNames{
    "GDPRScene",    "MainMenuScene", "SelectionScene",   "CureScene",       "LiceMiniGame",
    "GermsLayer",   "BandigeScene",  "HairCuttingScene", "HairDotingScene", "HairTransplantScene",
    "HairOilScene", "CapsuleGame",   "HairChangeScene",  "LastScene",
};

/// The screen's class name ("SelectionScene"): log lines, traces, the desktop's tools.
constexpr std::string_view screenName(ScreenId id) {
    const auto i = std::size_t(id);
    return i < kScreenNames.size() ? kScreenNames[i] : "unknown screen";
}

/// A fresh scene of that screen (the consent screen's as launch builds it: account tag 1,
/// leading to a new main menu).
eng::Scene* makeScene(ScreenId id);

/// Replaces the running scene with a fresh one of `id`, without a transition. True when a
/// switch was asked for (a scene was made).
bool replaceWith(ScreenId id);
/// The same through a fade of `seconds` (0 is the engine's quick fade, a few frames).
bool replaceWithFade(ScreenId id, float seconds);

}  // namespace plumbrix
