/*
 * Passes each static call to the null bridge first, then hands the argument of a recognised
 * `openURL` to the opener, if there is one.
 */
#include "platform/desktop/DesktopHostBridge.h"

namespace desktop {

DesktopHostBridge::DesktopHostBridge(std::function<void(const plumbrix::HostCall&)> observer,
                                     std::unique_ptr<UrlOpener> opener)
    : NullHostBridge(std::move(observer)), opener_(std::move(opener)) {}

void DesktopHostBridge::callStaticVoid(const std::string& classPath, const std::string& method,
                                       const std::string& arg) {
    NullHostBridge::callStaticVoid(classPath, method, arg);
    // The method name alone is not enough: the class path must match too.
    if (opener_ && method == "openURL" && plumbrix::isHostMethod(classPath, method))
        opener_->open(arg);
}

}  // namespace desktop
