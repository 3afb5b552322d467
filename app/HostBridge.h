#pragma once
// The bridge to the host activities: one call shape, a static Java method that takes one
// string and returns nothing. On the phone it is the JNI bridge (app/jni/); the desktop host
// installs its own (platform/desktop/); until one is installed, and in tests, the null bridge
// below. A method the host does not have is skipped silently.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

/// The bridge the game calls through; the null bridge without observer until one is set.
HostBridge& hostBridge();
/// nullptr restores that default.
void setHostBridge(std::unique_ptr<HostBridge> bridge);

/// One call as a bridge saw it; `found` tells whether the host has that method.
struct HostCall {
    std::string classPath, method, arg;
    bool found = false;
    bool operator==(const HostCall&) const = default;
};

/// Reaches no host: shows each call to the observer (a trace, a test), or writes a debug log
/// line without one.
class NullHostBridge : public HostBridge {
public:
    explicit NullHostBridge(std::function<void(const HostCall&)> observer = {});
    void callStaticVoid(const std::string& classPath, const std::string& method,
                        const std::string& arg) override;

private:
    std::function<void(const HostCall&)> observer_;
};

}  // namespace plumbrix
