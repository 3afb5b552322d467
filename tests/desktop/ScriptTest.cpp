/*
 * Tests the script language from single lines up to whole runs. Lines are parsed into commands or
 * error messages, a runner carries commands out frame by frame against a target that logs what it
 * was asked, and a splitter cuts raw bytes into lines. The run tests share one loop that calls
 * beforeFrame until it returns something other than Frame and counts the frames in the target, so
 * a log entry such as "3 down 1,2" tells both when and what. The descriptor tests feed the same
 * runner from a file and from a pipe.
 */
#include "platform/desktop/Script.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <map>

#include "tests/desktop/Process.h"

namespace desktop {
namespace {

// The rows also vary how arguments are written: signs, exponents, tabs, quotes, images with and
// without an index. The last row has leading blanks and a trailing comment, and neither may change
// the command.
TEST(ScriptParse, EveryCommand) {
    struct Row {
        const char* line;
        CommandKind kind;
    } rows[] = {
        {"wait 1.5", CommandKind::Wait},
        {"down 10 20", CommandKind::Down},
        {"move @a.png", CommandKind::Move},
        {"up -5 1e2", CommandKind::Up},
        {"tap @main/5.png#2", CommandKind::Tap},
        {"drag 1 2 @b.png 0.5", CommandKind::Drag},
        {"back", CommandKind::Back},
        {"background", CommandKind::Background},
        {"foreground", CommandKind::Foreground},
        {"shot out.png", CommandKind::Shot},
        {"dump \"my tree.json\"", CommandKind::Dump},
        {"quit", CommandKind::Quit},
        {"  tap\t3 4   # aim at the corner", CommandKind::Tap},
    };
    for (const Row& r : rows) {
        ParsedLine p = parseScriptLine(r.line);
        ASSERT_TRUE(p.command) << r.line << ": " << p.error;
        EXPECT_EQ(p.command->kind, r.kind) << r.line;
    }
}

TEST(ScriptParse, Arguments) {
    Command drag = *parseScriptLine("drag 1 2 @\"rainbow magicals.plist\"#3 0.25").command;
    // byImage tells which half of a point counts: `at` for a pair of numbers, `image` and `index`
    // for a name.
    EXPECT_FALSE(drag.from.byImage);
    EXPECT_EQ(drag.from.at, eng::Vec2(1, 2));
    EXPECT_TRUE(drag.to.byImage);
    EXPECT_EQ(drag.to.image, "rainbow magicals.plist");
    EXPECT_EQ(drag.to.index, 3);
    EXPECT_EQ(drag.seconds, 0.25);

    Command tap = *parseScriptLine("tap @main/5.png").command;
    EXPECT_EQ(tap.from.image, "main/5.png");
    // Images count from 1, and a name without '#' means the first.
    EXPECT_EQ(tap.from.index, 1);
    // A '#' not followed by a number belongs to the name.
    EXPECT_EQ(parseScriptLine("tap @odd#name.png").command->from.image, "odd#name.png");
    EXPECT_EQ(parseScriptLine("shot \"a b.png\"").command->file, "a b.png");

    // The largest float, as a recording writes it, and the smallest one still read back.
    Command far =
        *parseScriptLine("drag 3.40282347e+38 -3.40282347e+38 1.40129846e-45 0 1").command;
    // Nine significant digits are enough to bring any float back exactly, so equality is the right
    // check here and not a tolerance.
    EXPECT_EQ(far.from.at, eng::Vec2(FLT_MAX, -FLT_MAX));
    EXPECT_EQ(far.to.at, eng::Vec2(FLT_TRUE_MIN, 0));
}

TEST(ScriptParse, MessagesCutLongWords) {
    const std::string huge(1'000'000, 'x');
    // 39 letters, then a two-byte character across the cut: the cut goes before it.
    const std::string accented = std::string(39, 'a') + "\xc3\xa9" + std::string(100, 'b');
    // Quoted words are cut at 40 bytes, or earlier where that would split a character: the
    // accented one fills bytes 40 and 41, so 39 letters are left.
    struct Row {
        std::string line, errorHas;
    } rows[] = {
        {huge + " 1 2", "unknown command '" + std::string(40, 'x') + "...'"},
        {"tap \"" + huge + "\" 2", "'" + std::string(40, 'x') + "...' does not start a point"},
        {"wait " + huge, "'" + std::string(40, 'x') + "...' is not a number"},
        {"back " + accented, "'" + std::string(39, 'a') + "...' is one word too many"},
        {"tap 1 1" + std::string(500, '0'), "'1" + std::string(39, '0') + "...' is out of range"},
    };
    for (const Row& r : rows) {
        ParsedLine p = parseScriptLine(r.line);
        EXPECT_FALSE(p.command);
        // The message is shortened in the failure output too; otherwise a broken cut would print a
        // million letters.
        EXPECT_LT(p.error.size(), 200u) << p.error.substr(0, 200);
        EXPECT_NE(p.error.find(r.errorHas), std::string::npos) << p.error.substr(0, 200);
    }
}

// No command together with an empty error is how a caller tells a line with nothing to do from a
// bad one. A lone "\r" is what an empty line of a CRLF file leaves.
TEST(ScriptParse, BlankAndCommentLinesAreNoCommand) {
    for (const char* line : {"", "   ", "# a note", "\t# tap 1 2", "\r"}) {
        ParsedLine p = parseScriptLine(line);
        EXPECT_FALSE(p.command) << line;
        EXPECT_EQ(p.error, "") << line;
    }
}

// The first word of a point decides what it is, so "nan" there "does not start a point", while
// "-inf" in second place "is not a number". In "drag 1 2 3 4" the four numbers fill both points
// and leave none for the seconds.
TEST(ScriptParse, BadLinesSayWhat) {
    struct Row {
        const char* line;
        const char* errorHas;
    } rows[] = {
        {"jump 1 2", "unknown command 'jump'"},
        {"wait", "seconds is missing"},
        {"wait -1", "not a number of seconds"},
        {"wait soon", "not a number of seconds"},
        {"wait 1 2", "one word too many"},
        {"tap", "point is missing"},
        {"tap 10", "does not start a point"},
        {"tap ten 20", "does not start a point"},
        {"tap 1 2 3", "one word too many"},
        {"tap @", "names no image"},
        {"tap @a.png#0", "counts from 1"},
        {"drag 1 2 3 4", "seconds is missing"},
        {"drag 1 2 @a.png", "seconds is missing"},
        {"back now", "one word too many"},
        {"shot", "file name is missing"},
        {"dump \"open", "quote is not closed"},
        {"Tap 1 2", "unknown command"},
        // Points are floats in the game: what a float cannot hold would be an infinite touch.
        {"tap 30 -1e70", "'-1e70' is out of range for a point"},
        {"drag 1e300 0 0 -1e300 0.2", "'1e300' is out of range for a point"},
        {"down 3.5e38 0", "'3.5e38' is out of range"},
        {"up 1 1e400", "'1e400' is out of range"},
        {"move nan 1", "'nan' does not start a point"},
        {"tap 1 -inf", "'-inf' is not a number"},
    };
    for (const Row& r : rows) {
        ParsedLine p = parseScriptLine(r.line);
        EXPECT_FALSE(p.command) << r.line;
        EXPECT_NE(p.error.find(r.errorHas), std::string::npos) << r.line << " -> " << p.error;
    }
}

TEST(ScriptParse, ValidationNamesFileAndLine) {
    EXPECT_EQ(validateScript({"wait 1", "# fine", "tap 1 2"}, "s.txt"), "");
    std::string error = validateScript({"wait 1", "", "tap 1", "bogus"}, "level one.txt");
    EXPECT_EQ(error.rfind("level one.txt:3: tap:", 0), 0u) << error;

    test::TempDir dir;
    // The bad line stands after "quit" and would not be reached in a run, yet opening the file
    // must already refuse it.
    test::writeFile(dir.file("s.txt"), "wait 1\nquit\nfly\n");
    std::string openError;
    EXPECT_FALSE(openScriptFile(dir.file("s.txt"), openError));
    EXPECT_NE(openError.find("s.txt:3: unknown command 'fly'"), std::string::npos) << openError;
    EXPECT_FALSE(openScriptFile(dir.file("none.txt"), openError));
    EXPECT_NE(openError.find("cannot read script"), std::string::npos) << openError;
}

// Records what the runner asked for, frame by frame.
class Recorder : public ScriptTarget {
public:
    // Advanced by the test's loop, not by the runner: it numbers the log entries.
    int frame = 0;
    std::vector<std::string> log;
    // Keyed by name and index together, as in "main/5.png#2".
    std::map<std::string, eng::Vec2> images;
    // What shot() returns; empty stands for success.
    std::string shotError;

    void note(const std::string& s) { log.push_back(std::to_string(frame) + " " + s); }
    static std::string at(eng::Vec2 p) {
        // With %g a float takes at most 12 characters, as in "-3.40282e+38", so two of them, the
        // comma and the final zero fit.
        char buf[48];
        std::snprintf(buf, sizeof buf, "%g,%g", double(p.x), double(p.y));
        return buf;
    }
    void touch(Phase phase, eng::Vec2 p) override {
        // Indexed by the phase's value, so the order here must stay that of the Phase enum.
        static const char* names[] = {"down", "move", "up"};
        note(std::string(names[int(phase)]) + " " + at(p));
    }
    void backKey() override { note("back"); }
    void enterBackground() override { note("background"); }
    void enterForeground() override { note("foreground"); }
    std::optional<eng::Vec2> findImage(const std::string& image, int index) override {
        auto it = images.find(image + "#" + std::to_string(index));
        if (it == images.end()) return std::nullopt;
        return it->second;
    }
    std::string shot(const std::string& file) override {
        note("shot " + file);
        return shotError;
    }
    std::string dump(const std::string& file) override {
        note("dump " + file);
        return {};
    }
};

// How a run ended; `frames` is the number of times the runner answered Frame before that.
struct Ran {
    ScriptRunner::Step last;
    int frames;
    std::string error;
    int code;
};

Ran runAll(Recorder& target, std::vector<std::string> lines) {
    // At 60 frames a second, times in the scripts below turn into frames by multiplying by 60.
    ScriptRunner runner(scriptFromLines("t.txt", std::move(lines)), target, 1.0 / 60);
    for (;;) {
        ScriptRunner::Step s = runner.beforeFrame(true);
        if (s != ScriptRunner::Step::Frame)
            return {s, target.frame, runner.error(), runner.exitCode()};
        ++target.frame;
    }
}

TEST(ScriptRun, FramesEachCommandTakes) {
    Recorder r;
    // Trace: 0.05 s is 3 frames, so the tap goes down on frame 3 and up on 4. Background,
    // foreground and shot take no frame and share 5 with the next down; down, move, up and back
    // take one each. "wait 0" takes none, so the dump falls on 9.
    Ran ran = runAll(r, {"wait 0.05", "tap 1 2", "background", "foreground", "shot a.png",
                         "down 5 5", "move 6 6", "up 7 7", "back", "wait 0", "dump d.json"});
    EXPECT_EQ(ran.last, ScriptRunner::Step::Finished);
    std::vector<std::string> expected = {
        "3 down 1,2", "4 up 1,2",   "5 background", "5 foreground", "5 shot a.png",
        "5 down 5,5", "6 move 6,6", "7 up 7,7",     "8 back",       "9 dump d.json",
    };
    EXPECT_EQ(r.log, expected);
    EXPECT_EQ(ran.frames, 9);
}

TEST(ScriptRun, DragMovesEveryFrameAlongTheLine) {
    Recorder r;
    // 0.0667 s is 4.002 frames, taken as 4 moves, each a quarter of the way: (10, 20), (20, 40)
    // and so on. The lift follows on a frame of its own at the end point.
    runAll(r, {"drag 0 0 40 80 0.0667", "quit", "tap 9 9"});
    std::vector<std::string> expected = {"0 down 0,0",   "1 move 10,20", "2 move 20,40",
                                         "3 move 30,60", "4 move 40,80", "5 up 40,80"};
    EXPECT_EQ(r.log, expected);  // and nothing after quit
}

TEST(ScriptRun, ADragBetweenFarPointsStaysFinite) {
    Recorder r;
    // The ends lie 6e38 apart, more than a float holds, so taking their difference as a float
    // would give infinity. Halfway must come out as 0,0.
    runAll(r, {"drag -3e38 -3e38 3e38 3e38 0.0334"});
    EXPECT_EQ(r.log, (std::vector<std::string>{"0 down -3e+38,-3e+38", "1 move 0,0",
                                               "2 move 3e+38,3e+38", "3 up 3e+38,3e+38"}));
}

TEST(ScriptRun, AnEndlessWaitIsJustLong) {
    Recorder r;
    // 1e300 s would be 6e301 frames, a count that fits no integer type.
    ScriptRunner runner(scriptFromLines("t.txt", {"wait 1e300", "back"}), r, 1.0 / 60);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(runner.beforeFrame(true), ScriptRunner::Step::Frame);
    EXPECT_TRUE(r.log.empty());  // still waiting
}

TEST(ScriptRun, QuitStopsAndZeroLengthDragStillLifts) {
    Recorder r;
    // With no time to move in, the drag is a down at the start and an up at the end on the next
    // frame.
    Ran ran = runAll(r, {"drag 1 1 2 2 0", "quit"});
    EXPECT_EQ(ran.last, ScriptRunner::Step::Quit);
    EXPECT_EQ(r.log, (std::vector<std::string>{"0 down 1,1", "1 up 2,2"}));
}

TEST(ScriptRun, ImagePointsResolveWhenTheCommandRuns) {
    Recorder r;
    r.images["main/5.png#1"] = {100, 200};
    r.images["main/5.png#2"] = {300, 400};
    runAll(r, {"tap @main/5.png#2", "down @main/5.png"});
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"0 down 300,400", "1 up 300,400", "2 down 100,200"}));
}

TEST(ScriptRun, ErrorsNameTheLineAndPickTheExitCode) {
    Recorder r;
    // Comment lines count in the line number. Code 2 stands for a script that cannot be carried
    // out, code 1 for a failure to write a file.
    Ran missing = runAll(r, {"wait 0", "# looking", "tap @gone.png#4"});
    EXPECT_EQ(missing.last, ScriptRunner::Step::Error);
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.error.find("t.txt:3: no visible node shows 'gone.png' (#4)"),
              std::string::npos)
        << missing.error;

    Recorder failing;
    failing.shotError = "cannot write 'x/y.png': No such file or directory";
    Ran shot = runAll(failing, {"shot x/y.png"});
    EXPECT_EQ(shot.code, 1);  // not the script's fault: the file system's
    EXPECT_NE(shot.error.find("t.txt:1: cannot write"), std::string::npos) << shot.error;

    Recorder bad;
    Ran parse = runAll(bad, {"wait 0", "hop"});
    EXPECT_EQ(parse.code, 2);
    EXPECT_NE(parse.error.find("t.txt:2: unknown command 'hop'"), std::string::npos);

    Recorder far;
    Ran range = runAll(far, {"tap 30 -1e70"});
    EXPECT_EQ(range.code, 2);
    // The range error comes before any touch is sent.
    EXPECT_TRUE(far.log.empty());
    EXPECT_NE(range.error.find("t.txt:1: tap: '-1e70' is out of range"), std::string::npos)
        << range.error;

    Recorder unnamed;
    Ran gone = runAll(unnamed, {"tap @" + std::string(1'000'000, 'n') + ".png"});
    EXPECT_EQ(gone.code, 2);
    EXPECT_NE(gone.error.find("no visible node shows '" + std::string(40, 'n') + "...' (#1)"),
              std::string::npos);
    EXPECT_LT(gone.error.size(), 200u);
}

// A long line costs its length however many reads bring it, not its length times the reads.
TEST(ScriptLines, EachByteIsSearchedOnce) {
    LineSplitter lines;
    const std::string piece(4096, 'x');
    std::string line;
    std::size_t total = 0;
    // Searching from the start again after each of the 2500 reads would look at nearly 13 GB
    // instead of 10 MB.
    for (int i = 0; i < 2500; ++i) {  // 10 MB in the reads a pipe gives
        lines.append(piece);
        total += piece.size();
        ASSERT_FALSE(lines.take(line, false));
    }
    lines.append("\nback\nta");
    ASSERT_TRUE(lines.take(line, false));
    EXPECT_EQ(line.size(), total);
    ASSERT_TRUE(lines.take(line, false));
    EXPECT_EQ(line, "back");
    EXPECT_FALSE(lines.take(line, false));  // half a line waits
    lines.append("p 1 2");
    ASSERT_TRUE(lines.take(line, true));  // the last line needs no newline
    EXPECT_EQ(line, "tap 1 2");
    EXPECT_FALSE(lines.take(line, true));
    // 10,240,000 bytes of x and the 13 that came after them, each counted once although take() was
    // called after every append.
    EXPECT_EQ(lines.searched(), total + std::string("\nback\ntap 1 2").size());
}

TEST(ScriptLines, ADescriptorGivesLongAndShortLinesWhole) {
    test::TempDir dir;
    const std::string comment = "# " + std::string(3'000'000, 'c');
    // The long comment and the empty line cost no frame: back runs on frame 0 and the tap starts
    // on 1.
    test::writeFile(dir.file("in.txt"), "back\n" + comment + "\n\ntap 5 6\n");
    int fd = ::open(dir.file("in.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Recorder r;
    ScriptRunner runner(scriptFromDescriptor(fd, "standard input"), r, 1.0 / 60);
    while (runner.beforeFrame(true) == ScriptRunner::Step::Frame) ++r.frame;
    ::close(fd);
    EXPECT_EQ(r.log, (std::vector<std::string>{"0 back", "1 down 5,6", "2 up 5,6"}));
}

TEST(ScriptRun, DescriptorLinesArriveAsTheyAreWritten) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Recorder r;
    ScriptRunner runner(scriptFromDescriptor(fds[0], "standard input"), r, 1.0 / 60);
    // Passing false must give a frame back at once when the pipe is empty. The test leaves r.frame
    // alone, so log entries here start with 0.
    EXPECT_EQ(runner.beforeFrame(false), ScriptRunner::Step::Frame);  // nothing there yet
    EXPECT_TRUE(r.log.empty());
    std::string text = "back\nta";
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    EXPECT_EQ(runner.beforeFrame(false), ScriptRunner::Step::Frame);
    EXPECT_EQ(r.log, std::vector<std::string>{"0 back"});
    EXPECT_EQ(runner.beforeFrame(false), ScriptRunner::Step::Frame);  // half a line waits
    EXPECT_EQ(r.log.size(), 1u);
    text = "p 3 4";  // the last line needs no newline
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    ::close(fds[1]);
    // With the writing end closed the pipe reports its end, and that makes the unfinished "tap 3
    // 4" a whole line.
    EXPECT_EQ(runner.beforeFrame(true), ScriptRunner::Step::Frame);
    EXPECT_EQ(r.log.back(), "0 down 3,4");
    EXPECT_EQ(runner.beforeFrame(true), ScriptRunner::Step::Frame);  // the up
    EXPECT_EQ(runner.beforeFrame(true), ScriptRunner::Step::Finished);
    ::close(fds[0]);
}

}  // namespace
}  // namespace desktop
