#pragma once
// The three host calls the game makes, each a static method of a host activity that takes
// one string. Missing methods are skipped silently by the bridge.
#include <string>

namespace plumbrix {

/// Asks the game activity for an interstitial at `placement` ("main", "mid", "last", "quit").
void showChartBoostInterstital(const std::string& placement);
/// Switches the game activity's banner; the game only ever passes "true".
void setAdmobBannerVisibility(const std::string& visible);
/// Asks the engine activity to open a web address.
void openURL(const std::string& address);

}  // namespace plumbrix
