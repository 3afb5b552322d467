#pragma once
// The chain of screens and the chain-wide state that is not a screen's own.
//
// Screens ask for the next screen by its id, so none includes another's header. The table
// from id to name and scene factory stands above the screens, in chain/Screens.cpp: the one
// place that names every screen.
// Other chain-wide statics live with their class: SelectionScene::characterselected
// (screens/SelectionScene.h), Character::INSTANCE (patient/Character.h),
// CureScene::currentscene and CureScene::flaggermsScene (the cure station).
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

/// The screen's class name ("SelectionScene"), for log lines.
std::string_view screenName(ScreenId id);

/// A fresh scene of that screen (the consent screen's as launch builds it: account tag 1,
/// leading to a new main menu).
eng::Scene* makeScene(ScreenId id);

/// Replaces the running scene with a fresh one of `id`, without a transition. True when a
/// switch was asked for (a scene was made).
bool replaceWith(ScreenId id);
/// The same through a fade of `seconds` (0 is the engine's quick fade, a few frames).
bool replaceWithFade(ScreenId id, float seconds);

}  // namespace plumbrix
