/*
 * Checks a recording against the touches it was made from: the recorder gets awkward points, hands
 * them to a fake game and writes script lines, and those lines are parsed back and compared with
 * what the game received. The game's list and the file are compared entry by entry, so both are
 * first checked to hold as many entries as there were points.
 */
#include "platform/desktop/Recorder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tests/desktop/Process.h"

namespace desktop {
namespace {

// The game's side: what reached it.
class Game : public ScriptTarget {
public:
    std::vector<eng::Vec2> points;
    void touch(Phase, eng::Vec2 p) override { points.push_back(p); }
    void backKey() override {}
    void enterBackground() override {}
    void enterForeground() override {}
    std::optional<eng::Vec2> findImage(const std::string&, int) override { return {}; }
    std::string shot(const std::string&) override { return {}; }
    std::string dump(const std::string&) override { return {}; }
};

// Whatever point comes in, the line written reads back as the point the game was given.
TEST(Recorder, EveryPointWrittenReadsBackAsTheOneTheGameGot) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const eng::Vec2 points[] = {
        {FLT_MAX, -FLT_MAX}, {FLT_TRUE_MIN, -0.0f}, {12.345678f, 960},
        {kInf, -kInf},       {std::nanf(""), 5},
    };
    test::TempDir dir;
    const std::string file = dir.file("session.txt");
    Game game;
    {
        // The recorder lives in this block alone, so it is gone before the file is read below.
        std::string error;
        std::unique_ptr<Recorder> recorder = Recorder::open(file, game, error);
        ASSERT_TRUE(recorder) << error;
        for (eng::Vec2 p : points) {
            recorder->touch(FingerPhase::Move, p);
            recorder->deliver();
        }
    }
    std::vector<std::string> lines = test::splitLines(test::readFile(file));
    ASSERT_EQ(lines.size(), std::size(points));
    ASSERT_EQ(game.points.size(), std::size(points));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ParsedLine parsed = parseScriptLine(lines[i]);
        ASSERT_TRUE(parsed.command) << lines[i] << ": " << parsed.error;
        EXPECT_EQ(parsed.command->from.at, game.points[i]) << lines[i];
    }
    // Infinities arrive as the largest finite float of their sign and NaN as 0, since the script
    // parser takes neither "inf" nor "nan" as a number.
    EXPECT_EQ(game.points[3], eng::Vec2(FLT_MAX, -FLT_MAX));
    EXPECT_EQ(game.points[4], eng::Vec2(0, 5));
}

}  // namespace
}  // namespace desktop
