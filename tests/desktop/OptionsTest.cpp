/*
 * Checks how command lines turn into options by handing argument lists straight to parseOptions(),
 * without starting the program. A table pairs command lines with the outcome and part of the error
 * text; the other tests look at the parsed values, the choice of settings folder and the layout of
 * the help. The fixture passes in its own defaults, so the results do not depend on the XDG or
 * home folder of the machine, and its temporary folder gives options such as --assets a path that
 * exists.
 */
#include "platform/desktop/Options.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/desktop/Process.h"

namespace desktop {
namespace {

using test::TempDir;

struct Case {
    std::vector<std::string> args;
    ParseOutcome outcome;
    std::string errorHas;  ///< part of the message for usage errors
};

class OptionsTest : public ::testing::Test {
protected:
    TempDir dir;
    // In order: the asset folder, the XDG configuration folder and the home folder, as the
    // settings folder test below fills them.
    OptionDefaults defaults{"/pack", "/xdg", "/home/me"};
};

TEST_F(OptionsTest, OutcomesAndMessages) {
    const std::string here = dir.path();
    // The seed rows sit on both sides of the 64-bit limit: 18446744073709551615 is 2^64 - 1 and
    // must pass, while one more must be refused rather than wrap round to 0. The two rows that add
    // --help to something wrong fix the precedence: help beats a missing companion option, but an
    // unknown option ahead of it is still an error.
    const Case cases[] = {
        {{}, ParseOutcome::Run, ""},
        {{"--headless", "--seconds", "2"}, ParseOutcome::Run, ""},
        {{"--headless", "--script", "-"}, ParseOutcome::Run, ""},
        {{"--headless", "--seconds=0.5", "--trace=-"}, ParseOutcome::Run, ""},
        {{"--assets", here, "--settings", here, "--seed", "18446744073709551615", "--log"},
         ParseOutcome::Run,
         ""},
        {{"--help"}, ParseOutcome::Help, ""},
        {{"--headless", "--help"}, ParseOutcome::Help, ""},  // help wins over the missing script
        {{"--version"}, ParseOutcome::Version, ""},
        {{"--bogus"}, ParseOutcome::UsageError, "unknown option '--bogus'"},
        {{"-h"}, ParseOutcome::UsageError, "unknown option"},
        {{"--bogus", "--help"}, ParseOutcome::UsageError, "unknown option"},
        {{"--headless"}, ParseOutcome::UsageError, "--script"},
        {{"--headless", "--trace", "-"}, ParseOutcome::UsageError, "--seconds"},
        {{"--seed"}, ParseOutcome::UsageError, "--seed needs a value N"},
        {{"--seed", "-1"}, ParseOutcome::UsageError, "'-1' is not a whole number"},
        {{"--seed", "12x"}, ParseOutcome::UsageError, "--seed"},
        {{"--seed", "18446744073709551616"}, ParseOutcome::UsageError, "--seed"},
        {{"--seconds", "-1"}, ParseOutcome::UsageError, "--seconds"},
        {{"--seconds", "nan"}, ParseOutcome::UsageError, "--seconds"},
        {{"--seconds", "inf"}, ParseOutcome::UsageError, "--seconds"},
        {{"--seconds", ""}, ParseOutcome::UsageError, "needs a value"},
        {{"--script"}, ParseOutcome::UsageError, "--script needs a value FILE"},
        {{"--headless=yes"}, ParseOutcome::UsageError, "takes no value"},
        {{"--assets", here + "/nowhere"}, ParseOutcome::UsageError, "is not a folder"},
        {{"--headless", "--autoplay", "--gallery", here}, ParseOutcome::Run, ""},  // stops itself
        {{"--gallery", here}, ParseOutcome::UsageError, "add --autoplay"},
        // Measuring frames: headless or in a window, and standard output for one reader.
        {{"--headless", "--draw", "--frame-times", "-", "--covered-pixels", "--seconds", "1"},
         ParseOutcome::Run,
         ""},
        {{"--frame-times", here + "/f.txt", "--draw"}, ParseOutcome::Run, ""},
        {{"--headless", "--frame-times=-", "--trace", here + "/t", "--seconds", "1"},
         ParseOutcome::Run,
         ""},
        {{"--frame-times"}, ParseOutcome::UsageError, "--frame-times needs a value FILE"},
        {{"--frame-times", ""}, ParseOutcome::UsageError, "needs a value"},
        {{"--draw=1"}, ParseOutcome::UsageError, "--draw takes no value"},
        {{"--covered-pixels"}, ParseOutcome::UsageError, "add --frame-times FILE"},
        {{"--frame-times", "-", "--trace", "-"}, ParseOutcome::UsageError, "standard output"},
        {{"--frame-times=-", "--record=-"}, ParseOutcome::UsageError, "standard output"},
        {{"--headless", "--draw", "--frame-times", "-"}, ParseOutcome::UsageError, "--seconds"},
    };
    // The checks in this loop are EXPECT, so one bad row does not hide those after it, and the
    // joined arguments tell which command line failed.
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        ParsedOptions p = parseOptions(c.args, defaults);
        EXPECT_EQ(p.outcome, c.outcome) << shown;
        // The expected text may stand anywhere in the message, so a row holds only the part that
        // matters to it. For the other outcomes the message is not looked at.
        if (c.outcome == ParseOutcome::UsageError) {
            EXPECT_NE(p.error.find(c.errorHas), std::string::npos) << shown << "-> " << p.error;
        }
    }
}

TEST_F(OptionsTest, ValuesAndDefaults) {
    ParsedOptions p = parseOptions({"--headless", "--seed", "42", "--script", "a b.txt", "--trace",
                                    "-", "--seconds", "2.5", "--log"},
                                   defaults);
    // The values below mean something only for a command line that was accepted, so a refusal ends
    // the test here.
    ASSERT_EQ(p.outcome, ParseOutcome::Run);
    EXPECT_TRUE(p.options.headless);
    EXPECT_EQ(p.options.seed, 42u);
    EXPECT_EQ(p.options.script, "a b.txt");
    EXPECT_EQ(p.options.trace, "-");
    // 2.5 has an exact binary form, so an exact comparison works.
    EXPECT_EQ(p.options.seconds, 2.5);
    EXPECT_TRUE(p.options.log);
    EXPECT_EQ(p.options.assets, "/pack");
    // No --settings was given, so this comes from the XDG default with /plumbrix added.
    EXPECT_EQ(p.options.settings, "/xdg/plumbrix");

    ParsedOptions plain = parseOptions({}, defaults);
    EXPECT_FALSE(plain.options.seed.has_value());  // the clock decides
    EXPECT_FALSE(plain.options.headless);
    EXPECT_FALSE(plain.options.draw);
    EXPECT_EQ(plain.options.frameTimes, "");
    EXPECT_FALSE(plain.options.coveredPixels);

    ParsedOptions timed = parseOptions(
        {"--headless", "--seconds=1", "--draw", "--frame-times=f t.txt", "--covered-pixels"},
        defaults);
    ASSERT_EQ(timed.outcome, ParseOutcome::Run) << timed.error;
    EXPECT_TRUE(timed.options.draw);
    EXPECT_EQ(timed.options.frameTimes, "f t.txt");
    EXPECT_TRUE(timed.options.coveredPixels);
}

TEST_F(OptionsTest, SettingsFolderFollowsXdgThenHome) {
    struct Row {
        std::string xdg, home, expected;
    } rows[] = {
        {"/xdg", "/home/me", "/xdg/plumbrix"},
        {"", "/home/me", "/home/me/.config/plumbrix"},
        {"relative/path", "/home/me", "/home/me/.config/plumbrix"},  // XDG says ignore it
        {"", "", ""},                                                // kept in memory
    };
    for (const Row& r : rows) {
        ParsedOptions p = parseOptions({}, OptionDefaults{"/pack", r.xdg, r.home});
        EXPECT_EQ(p.options.settings, r.expected) << r.xdg << " | " << r.home;
    }
    // A folder from the command line beats both defaults and is taken as it stands, with no
    // /plumbrix added.
    ParsedOptions given = parseOptions({"--settings", "/mine"}, defaults);
    EXPECT_EQ(given.options.settings, "/mine");
}

TEST_F(OptionsTest, HelpListsEveryOptionOnOneLine) {
    std::string help = usageText();
    for (const char* name :
         {"--headless", "--assets DIR", "--settings DIR", "--seed N", "--script FILE",
          "--trace FILE", "--seconds S", "--log", "--gallery DIR", "--draw", "--frame-times FILE",
          "--covered-pixels", "--version", "--help"}) {
        int lines = 0;
        // A line counts only when it begins with two spaces and the name, so a mention of --trace
        // inside the description of another option adds nothing. The names are kept by hand: a new
        // option is checked only once it is added to the list.
        for (const std::string& line : test::splitLines(help))
            if (line.find(std::string("  ") + name) == 0) ++lines;
        EXPECT_EQ(lines, 1) << name;
    }
}

}  // namespace
}  // namespace desktop
