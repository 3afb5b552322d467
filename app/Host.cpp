/*
 * Forwards each request to whichever bridge hostBridge() returns at that moment, so a bridge
 * installed later serves the calls after it.
 */
#include "app/Host.h"

#include "app/HostBridge.h"

namespace plumbrix {

void showChartBoostInterstital(const std::string& placement) {
    hostBridge().callStaticVoid(std::string(kGameActivityClass), "showChartBoostInterstital",
                                placement);
}

void setAdmobBannerVisibility(const std::string& visible) {
    hostBridge().callStaticVoid(std::string(kGameActivityClass), "setAdmobBannerVisibility",
                                visible);
}

// Names the engine's activity, where kHostMethods lists this method.
void openURL(const std::string& address) {
    hostBridge().callStaticVoid(std::string(kEngineActivityClass), "openURL", address);
}

}  // namespace plumbrix
