/*
 * Keeps the one bridge that host calls go through, and the default that reaches no host.
 * hostBridge() fills an empty slot with a NullHostBridge; setHostBridge() replaces the slot's
 * content, which destroys the bridge before it. A reference from hostBridge() must therefore not
 * be kept across a swap.
 */
#include "app/HostBridge.h"

#include "engine/base/Log.h"

namespace plumbrix {

bool isHostMethod(std::string_view classPath, std::string_view method) {
    for (const HostMethod& m : kHostMethods) {
        if (m.classPath == classPath && m.method == method) return true;
    }
    return false;
}

HostBridge::~HostBridge() = default;

NullHostBridge::NullHostBridge(std::function<void(const HostCall&)> observer)
    : observer_(std::move(observer)) {}

void NullHostBridge::callStaticVoid(const std::string& classPath, const std::string& method,
                                    const std::string& arg) {
    HostCall call{classPath, method, arg, isHostMethod(classPath, method)};
    if (observer_) {
        observer_(call);
        // An observer takes the place of the log line.
        return;
    }
    eng::log("host call %s.%s(\"%s\")%s", classPath.c_str(), method.c_str(), arg.c_str(),
             call.found ? "" : " skipped: no such method");
}

namespace {
std::unique_ptr<HostBridge>& bridgeSlot() {
    // Built on first use, so the order of static initialisation does not matter.
    static std::unique_ptr<HostBridge> bridge;
    return bridge;
}
}  // namespace

HostBridge& hostBridge() {
    auto& slot = bridgeSlot();
    if (!slot) slot = std::make_unique<NullHostBridge>();
    return *slot;
}

void setHostBridge(std::unique_ptr<HostBridge> bridge) {
    bridgeSlot() = std::move(bridge);
}

}  // namespace plumbrix
