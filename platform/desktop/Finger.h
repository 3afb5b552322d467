#pragma once

namespace desktop {

/// One phase of the one finger the game is played with (mouse, touch screen or script).
enum class FingerPhase { Down, Move, Up };

}  // namespace desktop
