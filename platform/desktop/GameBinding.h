#pragma once
// What the program runs: the game's application object and its host bridge when the game is
// built in, otherwise an empty black scene (so the host works on its own).
#include "platform/desktop/Host.h"

namespace desktop {

/// The game's application object and host bridge when the game is built in, otherwise an
/// empty black scene and no bridge.
GameHooks gameHooks();

}  // namespace desktop
