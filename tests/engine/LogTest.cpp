/*
 * Checks when log lines are written and where they go. The fixture installs a sink that collects
 * them, and one test removes it to see the stderr path.
 */
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    // The sink holds a pointer to this fixture and the debug switch outlives a test, so both are
    // reset before the fixture is destroyed.
    void TearDown() override {
        eng::setLogSink(nullptr);
        eng::setDebugLog(false);
    }
    std::vector<std::string> lines;
};

TEST_F(LogTest, DebugLinesOnlyWhenTurnedOnErrorsAlwaysPrefixed) {
    eng::log("touch %d", 1);
    eng::logError("missing %s", "x.png");
    eng::setDebugLog(true);
    eng::log("touch %d", 2);
    eng::setDebugLog(false);
    eng::log("touch %d", 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"plumbrix: missing x.png", "touch 2"}));
}

TEST_F(LogTest, LongLinesAreWrittenWhole) {
    std::string big(10000, 'a');
    eng::logError("%s|end", big.c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "plumbrix: " + big + "|end");
}

TEST_F(LogTest, WithoutSinkLinesGoToStderr) {
    eng::setLogSink(nullptr);
    eng::setDebugLog(true);
    ::testing::internal::CaptureStderr();
    eng::log("scene %s", "Menu");
    eng::logError("bad option '%s'", "--x");
    // On stderr each line ends with a newline; the sink gets its lines without one.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "scene Menu\nplumbrix: bad option '--x'\n");
}

}  // namespace
