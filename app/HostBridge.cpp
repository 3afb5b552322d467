#include "app/HostBridge.h"

#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstring>

#include "engine/base/Log.h"

extern char** environ;

namespace plumbrix {

bool isHostMethod(std::string_view classPath, std::string_view method) {
    for (const HostMethod& m : kHostMethods) {
        if (m.classPath == classPath && m.method == method) return true;
    }
    return false;
}

bool isOpenableAddress(std::string_view address) {
    constexpr std::string_view kSchemes[] = {"http://", "https://", "market://"};
    for (char c : address) {
        // Control characters and spaces have no place in an address the game opens.
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    }
    for (std::string_view scheme : kSchemes) {
        if (address.size() > scheme.size() && address.substr(0, scheme.size()) == scheme)
            return true;
    }
    return false;
}

HostBridge::~HostBridge() = default;

DesktopHostBridge::DesktopHostBridge(std::function<void(const HostCall&)> observer, bool openUrls,
                                     std::string opener)
    : observer_(std::move(observer)), openUrls_(openUrls), opener_(std::move(opener)) {}

DesktopHostBridge::~DesktopHostBridge() {
    reapFinished();
}

void DesktopHostBridge::callStaticVoid(const std::string& classPath, const std::string& method,
                                       const std::string& arg) {
    HostCall call{classPath, method, arg, isHostMethod(classPath, method)};
    if (observer_) {
        observer_(call);
    } else {
        eng::log("host call %s.%s(\"%s\")%s", classPath.c_str(), method.c_str(), arg.c_str(),
                 call.found ? "" : " skipped: no such method");
    }
    if (openUrls_ && call.found && method == "openURL") open(arg);
}

void DesktopHostBridge::open(const std::string& address) {
    reapFinished();
    if (!isOpenableAddress(address)) {
        eng::logError("not opening '%s': only http, https and market addresses are opened",
                      address.c_str());
        return;
    }
    // The address is the opener's one argument: no shell ever sees it.
    std::string program = opener_;
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        eng::logError("cannot start %s to open '%s': %s", program.c_str(), address.c_str(),
                      std::strerror(err));
        return;
    }
    openers_.push_back(pid);
}

void DesktopHostBridge::reapFinished() {
    std::erase_if(openers_, [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

void DesktopHostBridge::waitForOpeners() {
    for (pid_t pid : openers_) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    openers_.clear();
}

namespace {
std::unique_ptr<HostBridge>& bridgeSlot() {
    static std::unique_ptr<HostBridge> bridge;
    return bridge;
}
}  // namespace

HostBridge& hostBridge() {
    auto& slot = bridgeSlot();
    if (!slot) slot = std::make_unique<DesktopHostBridge>(nullptr, false);
    return *slot;
}

void setHostBridge(std::unique_ptr<HostBridge> bridge) {
    bridgeSlot() = std::move(bridge);
}

}  // namespace plumbrix
