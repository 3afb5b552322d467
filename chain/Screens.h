#pragma once
// The chain's table: every screen with its id, class name and scene factory, in chain order.
// It stands above the screens and is the one place that includes them all; the shared layer
// (app/Chain.h) only declares what it gives.
#include <span>
#include <string>
#include <vector>

#include "app/Chain.h"

namespace plumbrix {

/// The screens a soak's tour opens one after another: every screen of the chain after the
/// consent screen, in chain order.
std::span<const ScreenId> tourScreens();

/// The picture files the screen's own rows load for `patient` (0: either patient): what its
/// coming decodes ahead (made, each screen queues the next one's; see TextureCache).
std::vector<std::string> picturesOf(ScreenId id, int patient);

}  // namespace plumbrix
