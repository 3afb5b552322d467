#pragma once
// How the phone starts the game: SDL's hints, where the asset pack is, frame limits.
#include <SDL.h>

namespace phone {

struct Hint {
    const char* name;
    const char* value;
};
inline constexpr Hint kHints[] = {
    {SDL_HINT_ORIENTATIONS, "Portrait"},
    // The game answers the back key itself (the main menu asks before it quits).
    {SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1"},
    // A finger is a finger event only, not also a mouse click.
    {SDL_HINT_TOUCH_MOUSE_EVENTS, "0"},
    {SDL_HINT_RENDER_SCALE_QUALITY, "linear"},
};

/// The pack sits in the APK under assets/pack/ (the Gradle build puts it there). A relative
/// root makes SDL_RWFromFile, and so IMG_Load and Mix_Load*, look in the app's internal
/// storage first and then among the APK's assets.
inline constexpr const char* kAssetRoot = "pack";
/// A stall (a system dialog) does not make the game jump further than this.
inline constexpr double kMaxFrameSeconds = 0.1;
/// How long to wait for an event while the game's frame loop is stopped.
inline constexpr int kStoppedWaitMs = 100;

}  // namespace phone
