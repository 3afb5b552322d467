#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Host.h"
#include "app/HostBridge.h"
#include "engine/base/Log.h"

namespace plumbrix {
namespace {

struct Recorder {
    std::vector<HostCall> calls;
    std::vector<std::string> errors;
    Recorder() {
        eng::setLogSink([this](std::string_view line) { errors.emplace_back(line); });
    }
    ~Recorder() {
        eng::setLogSink(nullptr);
        setHostBridge(nullptr);
    }
    std::function<void(const HostCall&)> observer() {
        return [this](const HostCall& c) { calls.push_back(c); };
    }
};

TEST(HostCalls, GameCallsReachTheirActivityClasses) {
    Recorder r;
    setHostBridge(std::make_unique<DesktopHostBridge>(r.observer(), false));
    showChartBoostInterstital("quit");
    setAdmobBannerVisibility("true");
    openURL("https://example.org/");
    const std::vector<HostCall> expected{
        {"com/quorvy/plumbrix/Plumbrix", "showChartBoostInterstital", "quit", true},
        {"com/quorvy/plumbrix/Plumbrix", "setAdmobBannerVisibility", "true", true},
        {std::string(kEngineActivityClass), "openURL", "https://example.org/", true},
    };
    EXPECT_EQ(r.calls, expected);
}

TEST(HostCalls, MethodsTheHostLacksAreMarkedNotFound) {
    struct Case {
        std::string_view classPath, method;
        bool found;
    };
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

TEST(HostCalls, OnlyWebAndStoreAddressesAreOpenable) {
    struct Case {
        std::string_view address;
        bool openable;
    };
    const Case cases[] = {
        {"https://www.quorvy.com/privacy/account1.html", true},
        {"http://example.org/a?b=c&d=e", true},
        {"market://details?id=com.quorvy.plumbrix", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://", false},
        {"", false},
        {"https://example.org/ --new-window", false},
        {"https://example.org/\nrm -rf /", false},
        {"HTTPS://example.org/", false},  // the game only ever writes lower-case schemes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOpenableAddress(c.address), c.openable) << '"' << c.address << '"';
    }
}

// The opener is a script that writes its arguments, one a line, to a file.
class Opener : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("plumbrix-opener-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        script_ = (folder_ / "opener").string();
        out_ = (folder_ / "args").string();
        std::ofstream(script_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                               << out_ << "'\n";
        std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string received() const {
        std::ifstream in(out_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool opened() const { return std::filesystem::exists(out_); }

    std::filesystem::path folder_;
    std::string script_, out_;
};

TEST_F(Opener, WindowModeHandsTheAddressOverAsOneArgumentWithoutAShell) {
    Recorder r;
    DesktopHostBridge bridge(r.observer(), true, script_);
    // Shell syntax stays text: nothing expands it.
    const std::string marker = (folder_ / "x").string();
    const std::string address = "https://example.org/p?a=1&b=$(touch${IFS}" + marker + ");c='q'";
    bridge.callStaticVoid(std::string(kEngineActivityClass), "openURL", address);
    bridge.waitForOpeners();
    EXPECT_EQ(received(), address + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
    ASSERT_EQ(r.calls.size(), 1u);
}

TEST_F(Opener, NothingIsOpenedHeadlessForRefusedAddressesOrOtherMethods) {
    Recorder r;
    {
        DesktopHostBridge headless(r.observer(), false, script_);
        headless.callStaticVoid(std::string(kEngineActivityClass), "openURL", "https://a.org/");
        headless.waitForOpeners();
    }
    DesktopHostBridge window(r.observer(), true, script_);
    window.callStaticVoid(std::string(kEngineActivityClass), "openURL", "file:///etc/passwd");
    window.callStaticVoid(std::string(kGameActivityClass), "openURL", "https://a.org/");
    window.callStaticVoid(std::string(kGameActivityClass), "showChartBoostInterstital", "main");
    window.waitForOpeners();
    EXPECT_FALSE(opened());
    EXPECT_EQ(r.calls.size(), 4u);  // every call still reaches the trace
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("file:///etc/passwd"), std::string::npos);
}

TEST_F(Opener, AMissingOpenerIsReportedAndTheGameGoesOn) {
    Recorder r;
    DesktopHostBridge bridge(r.observer(), true, (folder_ / "no-such-opener").string());
    bridge.callStaticVoid(std::string(kEngineActivityClass), "openURL", "https://a.org/");
    bridge.waitForOpeners();
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("no-such-opener"), std::string::npos);
}

}  // namespace
}  // namespace plumbrix
