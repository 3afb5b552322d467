#pragma once
// The one way a screen plays a sound effect once, and the effects more than one screen plays,
// each named once. A screen's own sounds stay in its layout header; loops go through
// ScreenLayer::playLoop, which stops them with the screen.
#include <string>

namespace plumbrix {

/// Plays `sound` once, as an effect.
void play(const std::string& sound);

namespace sounds {

inline constexpr const char* kButtonClick = "sounds/btnclick.wav";
inline constexpr const char* kSoftClick = "sounds/btn_clicksound.wav";
inline constexpr const char* kNextClick = "sounds/nextbtnclick.mp3";
inline constexpr const char* kToolSelect = "sounds/toolselect.mp3";
inline constexpr const char* kSparkle = "sounds/sparkle.wav";
inline constexpr const char* kBottleOpening = "sounds/bottle opening sound.mp3";
inline constexpr const char* kTweezersPick = "sounds/tuzerpicksound.mp3";
inline constexpr const char* kLiceKill = "sounds/licekillsound.wav";
/// The menus preload the soft click under this name, outside the sounds folder.
inline constexpr const char* kPreloadedClick = "btn_clicksound.wav";

/// Each patient's music: patient 1's is also the first music of a launch.
inline constexpr const char* kPatient1Music = "sounds/manbgmusic.wav";
inline constexpr const char* kPatient2Music = "sounds/girlbgmusic.wav";

}  // namespace sounds
}  // namespace plumbrix
