#pragma once
// The bridge to the host activities: one call shape, a static Java method that takes one
// string and returns nothing. On the phone it is the JNI bridge (app/jni/); on the desktop
// and in tests the desktop bridge below. A method the host does not have is skipped silently.
#include <sys/types.h>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plumbrix {

/// The game's own activity: advertising.
inline constexpr std::string_view kGameActivityClass = "com/quorvy/plumbrix/Plumbrix";
/// The engine's activity: opening web pages.
inline constexpr std::string_view kEngineActivityClass =
    "com/quorvy/plumbrix/engine/PlumbrixEngineActivity";

/// The one call shape: a static method taking one string and returning nothing.
inline constexpr std::string_view kHostMethodSignature = "(Ljava/lang/String;)V";

/// Every static method the host activities really have, with the class that has it.
struct HostMethod {
    std::string_view classPath;
    std::string_view method;
};
inline constexpr HostMethod kHostMethods[] = {
    {kGameActivityClass, "showChartBoostInterstital"},
    {kGameActivityClass, "setAdmobBannerVisibility"},
    {kEngineActivityClass, "openURL"},
};
bool isHostMethod(std::string_view classPath, std::string_view method);

class HostBridge {
public:
    virtual ~HostBridge();
    /// Calls the static method `method` (signature kHostMethodSignature) of `classPath`
    /// with `arg`. Returns at once; a class or method that cannot be found does nothing.
    virtual void callStaticVoid(const std::string& classPath, const std::string& method,
                                const std::string& arg) = 0;
};

/// The bridge the game calls through; a desktop bridge without observer until set.
HostBridge& hostBridge();
/// nullptr restores that default.
void setHostBridge(std::unique_ptr<HostBridge> bridge);

/// One call as the desktop bridge saw it; `found` tells whether the host has that method.
struct HostCall {
    std::string classPath, method, arg;
    bool found = false;
    bool operator==(const HostCall&) const = default;
};

/// Addresses the desktop may hand to its opener: http, https and the store's market scheme.
bool isOpenableAddress(std::string_view address);

/// The desktop's bridge: shows each call to the observer (the trace), or writes a debug log
/// line without one. With `openUrls` (window mode) an `openURL` of the engine activity hands
/// an openable address to the desktop's opener, started directly with the address as its one
/// argument (no shell); other addresses are refused with an error line.
class DesktopHostBridge : public HostBridge {
public:
    DesktopHostBridge(std::function<void(const HostCall&)> observer, bool openUrls,
                      std::string opener = "xdg-open");
    ~DesktopHostBridge() override;
    void callStaticVoid(const std::string& classPath, const std::string& method,
                        const std::string& arg) override;
    /// Waits for every opener started so far (tests; the game never waits for one).
    void waitForOpeners();

private:
    void open(const std::string& address);
    void reapFinished();

    std::function<void(const HostCall&)> observer_;
    bool openUrls_;
    std::string opener_;
    std::vector<pid_t> openers_;
};

}  // namespace plumbrix
