#pragma once
// The game's host bridge on the desktop: every call goes to the observer (the trace) as the
// null bridge shows it, and in a window an `openURL` of the engine activity opens the
// address. Built into the program with the game; the host library does not know the game.
#include <functional>
#include <memory>

#include "app/HostBridge.h"
#include "platform/desktop/UrlOpener.h"

namespace desktop {

class DesktopHostBridge : public plumbrix::NullHostBridge {
public:
    /// Without `opener` (headless) nothing is opened.
    DesktopHostBridge(std::function<void(const plumbrix::HostCall&)> observer,
                      std::unique_ptr<UrlOpener> opener);
    void callStaticVoid(const std::string& classPath, const std::string& method,
                        const std::string& arg) override;

private:
    std::unique_ptr<UrlOpener> opener_;
};

}  // namespace desktop
