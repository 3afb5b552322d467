#pragma once
// The chain's table: every screen with its id, class name and scene factory, in chain order.
// It stands above the screens and is the one place that includes them all; the shared layer
// (app/Chain.h) only declares what it gives.
#include <span>

#include "app/Chain.h"

namespace plumbrix {

/// The screens a soak's tour opens one after another: every screen of the chain after the
/// consent screen, in chain order.
std::span<const ScreenId> tourScreens();

}  // namespace plumbrix
