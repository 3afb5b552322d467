// The plumbrix program: plays the game in a window, or runs it headless from a script.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/desktop/AssetCheck.h"
#include "platform/desktop/GameBinding.h"
#include "platform/desktop/Host.h"
#include "platform/desktop/Options.h"

int main(int argc, char** argv) {
    // A trace reader that goes away must not kill the game; writes report it instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    desktop::ParsedOptions parsed = desktop::parseOptions(args, desktop::defaultsFromEnvironment());
    switch (parsed.outcome) {
        case desktop::ParseOutcome::Help:
            std::fputs(desktop::usageText().c_str(), stdout);
            return desktop::kExitOk;
        case desktop::ParseOutcome::Version:
            std::fputs(desktop::versionText().c_str(), stdout);
            return desktop::kExitOk;
        case desktop::ParseOutcome::UsageError:
            std::fprintf(stderr, "plumbrix: %s\n%s", parsed.error.c_str(),
                         desktop::usageText().c_str());
            return desktop::kExitUsage;
        case desktop::ParseOutcome::Run:
            break;
    }
    if (!parsed.options.checkAssets.empty())
        return desktop::checkAssets(parsed.options.checkAssets, stdout);
    return desktop::runProgram(parsed.options, desktop::gameHooks());
}
