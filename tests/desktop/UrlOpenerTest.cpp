/*
 * Checks which addresses may be opened and how the opener program is started. A small shell script
 * in a temporary folder takes the opener's place, and the file it writes shows both whether it ran
 * and what it was given. Log lines are collected through the sink, so refusals and failed starts
 * can be counted.
 */
#include "platform/desktop/UrlOpener.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/base/Log.h"
#include "tests/desktop/Process.h"

namespace desktop {
namespace {

TEST(OpenableAddress, OnlyWebAndStoreAddresses) {
    struct Case {
        std::string_view address;
        bool openable;
    };
    // Refusals cover other schemes, text that looks like an option, a bare scheme with nothing
    // after it, and whitespace inside an otherwise good address.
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
        eng::setLogSink([this](std::string_view line) { errors.emplace_back(line); });
        test::writeFile(
            script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n");
        // The script is started directly as a program, which needs the execute bit.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // The sink captures this fixture, so it must go before the fixture does.
    void TearDown() override { eng::setLogSink(nullptr); }

    test::TempDir dir;
    std::string script = dir.file("opener"), out = dir.file("args");
    std::vector<std::string> errors;
};

TEST_F(Opener, TheAddressIsTheOpenersOneArgumentWithoutAShell) {
    UrlOpener opener(script);
    // Shell syntax stays text: nothing expands it.
    const std::string marker = dir.file("x");
    // In a shell, ${IFS} would expand to whitespace and the touch would create the marker; written
    // this way, the address itself contains no space.
    const std::string address = "https://example.org/p?a=1&b=$(touch${IFS}" + marker + ");c='q'";
    opener.open(address);
    // The opener runs as its own process, so its output is read only after it has finished.
    opener.waitForAll();
    EXPECT_EQ(test::readFile(out), address + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Opener, RefusedAddressesAndAMissingOpenerAreReportedAndTheGameGoesOn) {
    UrlOpener opener(script);
    opener.open("file:///etc/passwd");
    opener.waitForAll();
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("file:///etc/passwd"), std::string::npos);

    UrlOpener missing(dir.file("no-such-opener"));
    missing.open("https://a.org/");
    missing.waitForAll();
    // The count includes the earlier refusal: one error from each opener.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("no-such-opener"), std::string::npos);
}

}  // namespace
}  // namespace desktop
