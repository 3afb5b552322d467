#pragma once
// Opening web addresses on the desktop: the one place the game's host starts a process.
// The address goes to the desktop's opener as its one argument, with no shell.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace desktop {

/// Addresses the desktop may hand to its opener: http, https and the store's market scheme,
/// without spaces or control characters. The Android activity applies the same rule.
bool isOpenableAddress(std::string_view address);

class UrlOpener {
public:
    explicit UrlOpener(std::string program = "xdg-open");
    ~UrlOpener();  ///< reaps the openers that have finished; never waits for one
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    /// Starts the opener on an openable address; anything else, or an opener that cannot be
    /// started, is refused with an error line. Returns at once.
    void open(const std::string& address);
    /// Waits for every opener started so far (tests; the game never waits for one).
    void waitForAll();

private:
    void reapFinished();

    std::string program_;
    std::vector<pid_t> running_;
};

}  // namespace desktop
