/*
 * Checks an address against a short list of schemes and starts an external program on it without
 * waiting. The pid of a started child is kept in running_. Each open() first collects the children
 * that have exited, so they do not pile up as zombies, while waitForAll() blocks for the rest.
 */
#include "platform/desktop/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "engine/base/Log.h"

extern char** environ;

namespace desktop {

bool isOpenableAddress(std::string_view address) {
    constexpr std::string_view kSchemes[] = {"http://", "https://", "market://"};
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would be
    // refused as control characters.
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

UrlOpener::UrlOpener(std::string program) : program_(std::move(program)) {}

UrlOpener::~UrlOpener() {
    reapFinished();
}

void UrlOpener::open(const std::string& address) {
    reapFinished();
    if (!isOpenableAddress(address)) {
        eng::logError("not opening '%s': only http, https and market addresses are opened",
                      address.c_str());
        return;
    }
    // The address is the opener's one argument: no shell ever sees it.
    std::string program = program_;
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so the message uses err and not errno.
    int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        eng::logError("cannot start %s to open '%s': %s", program.c_str(), address.c_str(),
                      std::strerror(err));
        return;
    }
    running_.push_back(pid);
}

void UrlOpener::reapFinished() {
    std::erase_if(running_, [](pid_t pid) {
        int status = 0;
        // WNOHANG gives 0 while the child still runs, which keeps it listed; its pid (now reaped)
        // or -1 drops it.
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

void UrlOpener::waitForAll() {
    for (pid_t pid : running_) {
        int status = 0;
        // A signal can interrupt the wait, so EINTR means try the same child again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    running_.clear();
}

}  // namespace desktop
