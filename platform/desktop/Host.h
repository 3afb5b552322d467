#pragma once
// The plumbrix program once its options are read: sets up logging, the random source, the
// asset root, settings, audio, the trace and the host bridge around the game's application
// object, then runs frames in a window or headless until something ends the run.
#include <functional>
#include <memory>
#include <string>

#include "engine/director/Application.h"
#include "platform/desktop/MonkeyInvariants.h"
#include "platform/desktop/Options.h"

namespace desktop {

/// Every host call the game makes, found or not.
using HostCallObserver = std::function<void(const std::string& classPath, const std::string& method,
                                            const std::string& arg, bool found)>;

/// What the host runs, handed in by the program (the game, or a stand-in in tests).
struct GameHooks {
    std::function<std::unique_ptr<eng::Application>()> makeApplication;
    /// Installs the game's desktop host bridge; with `openUrls` it opens web addresses.
    std::function<void(HostCallObserver observer, bool openUrls)> installHostBridge;
    std::function<void()> removeHostBridge;
    /// The game's long-lived nodes (patient figure, held scenes) the monkey accounts for.
    std::function<LongLived()> longLived{};
    /// Opens the game's screen `index` at once (the monkey's tour), of `screens`; false when
    /// it needs another screen under it first (opened instead).
    std::function<bool(int index)> openScreen{};
    int screens = 0;
};

/// Exit codes of the program.
enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

/// Runs the whole program; returns its exit code.
int runProgram(const Options& options, const GameHooks& game);

}  // namespace desktop
