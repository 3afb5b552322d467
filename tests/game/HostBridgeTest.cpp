/*
 * Checks the path of the game's calls to its host: which class and method each helper addresses,
 * what happens when no bridge is installed, and which methods count as known. The bridge, log sink
 * and debug switch are process-wide, so a Recorder collects the output and puts them back when a
 * test ends.
 */
#include <gtest/gtest.h>

#include "app/Host.h"
#include "app/HostBridge.h"
#include "engine/base/Log.h"

namespace plumbrix {
namespace {

struct Recorder {
    std::vector<HostCall> calls;
    std::vector<std::string> lines;
    Recorder() {
        eng::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~Recorder() {
        eng::setLogSink(nullptr);
        eng::setDebugLog(false);
        setHostBridge(nullptr);
    }
    // The returned function points at this Recorder, so it must not outlive it; the destructor
    // drops the bridge that holds it.
    std::function<void(const HostCall&)> observer() {
        return [this](const HostCall& c) { calls.push_back(c); };
    }
};

TEST(HostCalls, GameCallsReachTheirActivityClasses) {
    Recorder r;
    setHostBridge(std::make_unique<NullHostBridge>(r.observer()));
    showChartBoostInterstital("quit");
    setAdmobBannerVisibility("true");
    openURL("https://example.org/");
    const std::vector<HostCall> expected{
        {"com/quorvy/plumbrix/Plumbrix", "showChartBoostInterstital", "quit", true},
        {"com/quorvy/plumbrix/Plumbrix", "setAdmobBannerVisibility", "true", true},
        {std::string(kEngineActivityClass), "openURL", "https://example.org/", true},
    };
    // The comparison covers the order of the calls and the last field, true for a method the host
    // has.
    EXPECT_EQ(r.calls, expected);
}

// Until a host installs its bridge (and in the game library on its own) calls reach no
// host and no process: a debug line each.
TEST(HostCalls, WithoutAHostBridgeCallsAreOnlyLogged) {
    Recorder r;
    eng::setDebugLog(true);
    setHostBridge(nullptr);
    openURL("https://example.org/");
    // Goes to the bridge directly with an unknown class, so its line says the call was skipped,
    // unlike the one above.
    hostBridge().callStaticVoid("com/quorvy/plumbrix/Missing", "openURL", "x");
    EXPECT_EQ(r.lines, (std::vector<std::string>{
                           "host call com/quorvy/plumbrix/engine/PlumbrixEngineActivity.openURL("
                           "\"https://example.org/\")",
                           "host call com/quorvy/plumbrix/Missing.openURL(\"x\") skipped: no "
                           "such method"}));
}

TEST(HostCalls, MethodsTheHostLacksAreMarkedNotFound) {
    struct Case {
        std::string_view classPath, method;
        bool found;
    };
    // Class and method must match as a pair and to the letter: openURL is known on one activity
    // only, and a different spelling of the advert call is not found.
    const Case cases[] = {
        {kGameActivityClass, "showChartBoostInterstital", true},
        {kGameActivityClass, "setAdmobBannerVisibility", true},
        {kEngineActivityClass, "openURL", true},
        {kGameActivityClass, "openURL", false},  // on the other activity
        {kEngineActivityClass, "showChartBoostInterstital", false},
        {kGameActivityClass, "showChartboostInterstitial", false},
        {"com/quorvy/plumbrix/Missing", "openURL", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isHostMethod(c.classPath, c.method), c.found) << c.classPath << "." << c.method;
    }
}

}  // namespace
}  // namespace plumbrix
