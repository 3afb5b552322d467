/*
 * Sends static host calls to DesktopHostBridge and checks two results: the HostCall records its
 * observer receives, and the URLs that are really opened. A small shell script takes the place of
 * the system's opener and writes its argument to a file, which the test reads back once the
 * started processes have ended.
 */
#include "platform/desktop/DesktopHostBridge.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/base/Log.h"
#include "tests/desktop/Process.h"

namespace desktop {
namespace {

using plumbrix::HostCall;
using plumbrix::kEngineActivityClass;
using plumbrix::kGameActivityClass;

// Only the engine activity's openURL opens, and only in a window (with an opener); every call
// reaches the trace all the same.
TEST(DesktopHostBridge, OnlyTheEngineActivitysOpenUrlOpensAndOnlyInAWindow) {
    test::TempDir dir;
    const std::string script = dir.file("opener"), out = dir.file("args");
    // Appending matters: a URL opened by mistake would add a line to the file instead of being
    // overwritten by the next one.
    test::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + out + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::vector<HostCall> calls;
    auto observer = [&](const HostCall& c) { calls.push_back(c); };

    {
        DesktopHostBridge headless(observer, nullptr);
        headless.callStaticVoid(std::string(kEngineActivityClass), "openURL", "https://a.org/");
    }
    auto opener = std::make_unique<UrlOpener>(script);
    // The move below hands the opener to the bridge, so this pointer is good only while `window`
    // lives.
    UrlOpener* started = opener.get();
    DesktopHostBridge window(observer, std::move(opener));
    window.callStaticVoid(std::string(kGameActivityClass), "openURL", "https://b.org/");
    window.callStaticVoid(std::string(kGameActivityClass), "showChartBoostInterstital", "main");
    window.callStaticVoid(std::string(kEngineActivityClass), "openURL", "https://c.org/");
    // The script runs as a process of its own; reading the file before it ends could miss the
    // line.
    started->waitForAll();

    EXPECT_EQ(test::readFile(out), "https://c.org/\n");
    // The last field is false only for the game activity's openURL. The same class with another
    // method gives true, so it depends on class and method together.
    const std::vector<HostCall> expected{
        {std::string(kEngineActivityClass), "openURL", "https://a.org/", true},
        {std::string(kGameActivityClass), "openURL", "https://b.org/", false},
        {std::string(kGameActivityClass), "showChartBoostInterstital", "main", true},
        {std::string(kEngineActivityClass), "openURL", "https://c.org/", true},
    };
    EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace desktop
