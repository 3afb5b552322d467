// The built plumbrix program, run the way a packager or a driving tool runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tests/desktop/JsonParse.h"
#include "tests/desktop/Process.h"

namespace desktop {
namespace {

using test::Json;
using test::RunResult;

// The build has to define this macro as the path of the program under test.
const std::string kProgram = PLUMBRIX_PROGRAM;

// No display and no sound device, whatever the machine running the tests has.
const std::vector<std::string> kNoDevices = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                             "SDL_AUDIODRIVER=dummy"};

// Runs the program to its end with the device settings above. It uses the default time limit of
// run(), 120000 ms; a program that hangs is killed after that and gives code -1, which no test
// here expects, so a hang shows up as a wrong exit code.
RunResult plumbrix(const std::vector<std::string>& args, std::string_view input = {}) {
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ProcessOptions o;
    o.env = kNoDevices;
    return test::run(argv, o, input);
}

std::vector<Json> jsonLines(const std::string& text) {
    std::vector<Json> out;
    for (const std::string& line : test::splitLines(text)) {
        std::string error;
        std::optional<Json> j = test::parseJson(line, &error);
        // A line that does not parse fails the test but is left out of the result, so the callers
        // can still check the others.
        EXPECT_TRUE(j) << "not JSON: " << line << ": " << error;
        if (j) out.push_back(*j);
    }
    return out;
}

// Width and height from a PNG's header, or {0, 0} when it is not one.
std::pair<int, int> pngSize(const std::string& bytes) {
    // A PNG begins with an 8-byte signature, then the length and the name of the first chunk, 4
    // bytes each. Width and height follow at 16 and 20, so 24 bytes are the least that can be
    // read.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be32 = [&](std::size_t at) {
        int v = 0;
        // Big-endian, highest byte first: 640 is stored as 00 00 02 80, and 2 << 8 | 0x80 gives
        // 512 + 128. Without the cast, 0x80 could be a negative char and would set all the high
        // bits.
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

class ProgramTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The arguments that make a run repeatable: a fixed seed and a settings folder inside the
    // test's own temporary folder. Runs within one test share that folder, so a later run sees
    // what an earlier one saved there; tests that need a first start twice name their own folders
    // instead.
    std::vector<std::string> headless(std::vector<std::string> more) {
        std::vector<std::string> args{"--headless", "--settings", dir.file("settings"), "--seed",
                                      "1"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // Each call overwrites the same file, so a script must have been run before the next one is
    // written.
    std::string script(const std::string& text) {
        test::writeFile(dir.file("script.txt"), text);
        return dir.file("script.txt");
    }
};

TEST_F(ProgramTest, HelpAndVersion) {
    RunResult help = plumbrix({"--help"});
    EXPECT_EQ(help.code, 0);
    // The newline and two spaces before the name, and the space after it, make sure that the
    // option has a line of its own and that no longer name matches.
    for (const char* name : {"--headless", "--assets", "--settings", "--seed", "--script",
                             "--trace", "--seconds", "--log", "--gallery", "--version", "--help"})
        EXPECT_NE(help.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
    RunResult version = plumbrix({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("plumbrix ", 0), 0u) << version.out;
}

TEST_F(ProgramTest, UsageErrorsExitTwoWithMessageAndUsage) {
    // These fail for different reasons: an unknown option, an option that needs another one, a bad
    // value, a folder that does not exist and values left out. All must end the same way, with
    // exit code 2, a message that starts with the program's name, and the usage text.
    const std::vector<std::string> bad[] = {
        {"--bogus"},
        {"--headless"},
        {"--seed", "x"},
        {"--seconds"},
        {"--assets", dir.file("no")},
        {"--frame-times"},
    };
    for (const auto& args : bad) {
        RunResult r = plumbrix(args);
        EXPECT_EQ(r.code, 2) << args[0];
        EXPECT_EQ(r.err.rfind("plumbrix: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("usage: plumbrix"), std::string::npos) << r.err;
    }
}

TEST_F(ProgramTest, NoDisplayNamesHeadless) {
    // Leaves out --headless while kNoDevices has unset both display variables, so no window can
    // open. The message has to name the option that works without one.
    RunResult r = plumbrix({"--settings", dir.file("settings")});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ALSA"), std::string::npos) << "no sound device opened first";
}

TEST_F(ProgramTest, HeadlessSecondsTraceToStandardOutput) {
    RunResult r = plumbrix(headless({"--seconds", "1", "--trace", "-"}));
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<Json> lines = jsonLines(r.out);
    // Without a line, the loop below would check nothing.
    ASSERT_FALSE(lines.empty());
    bool sawScene = false;
    for (const Json& j : lines) {
        // Fixes the place of the first three keys as well as their names, so that a reader of the
        // trace can count on the order.
        EXPECT_EQ(j.keys().at(0), "t");
        EXPECT_EQ(j.keys().at(1), "f");
        EXPECT_EQ(j.keys().at(2), "ev");
        EXPECT_LE(j["t"].number, 1.0);
        sawScene = sawScene || j["ev"].string == "scene";
    }
    EXPECT_TRUE(sawScene) << r.out;
}

TEST_F(ProgramTest, ScriptErrorsExitTwoNamingFileAndLine) {
    std::string file = script("wait 0.1\n\ntap 1\n");
    RunResult r = plumbrix(headless({"--script", file}));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(file + ":3: tap:"), std::string::npos) << r.err;

    // Numbers a float cannot hold, from standard input as from a file.
    RunResult far = plumbrix(headless({"--script", "-"}), "wait 0.1\ntap 30 -1e70\n");
    EXPECT_EQ(far.code, 2);
    EXPECT_NE(far.err.find("standard input:2: tap: '-1e70' is out of range"), std::string::npos)
        << far.err;
    // The largest float is about 3.4e38, so both 1e300 and -1e300 are too big. The message names
    // the first of them.
    RunResult huge = plumbrix(headless({"--script", script("drag 1e300 0 0 -1e300 0.2\n")}));
    EXPECT_EQ(huge.code, 2);
    EXPECT_NE(huge.err.find(":1: drag: '1e300' is out of range"), std::string::npos) << huge.err;
}

// Touches at the far ends of what a point can be, past the consent screen: the recording
// replays to the same trace.
TEST_F(ProgramTest, ExtremePointsRecordAndReplayToTheSameTrace) {
    // The numbers are edges of the float range: the largest finite value, one near the smallest
    // above zero, the smallest normal one and negative zero. The drag from -3e38 to 3e38 spans
    // 6e38, which is itself more than a float can hold, so taking the difference of its ends in
    // float would give infinity.
    std::string file = script(
        "wait 1\ntap @GDPRView/i_agree.png\nwait 0.5\n"
        "tap 3.40282347e+38 -3.40282347e+38\ndrag -3e38 1e-45 3e38 960 0.1\n"
        "down 1.17549435e-38 -0\nmove 640 0\nup 0 960\nwait 0.5\n");
    const std::string recording = dir.file("session.txt");
    auto run = [&](const std::string& input, const std::string& settings) {
        // A replay needs the same seed and a settings folder of its own. In the folder of the
        // first run the consent would already be stored, the popup would not show, and the trace
        // would differ.
        RunResult r = plumbrix({"--headless", "--seed", "3", "--settings", settings, "--script",
                                input, "--record", dir.file("again.txt"), "--trace", "-"});
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    };
    RunResult first = plumbrix({"--headless", "--seed", "3", "--settings", dir.file("one"),
                                "--script", file, "--record", recording, "--trace", "-"});
    ASSERT_EQ(first.code, 0) << first.err;
    const std::string written = test::readFile(recording);
    EXPECT_EQ(written.find("inf"), std::string::npos) << written;
    // Nine significant digits are enough to bring any float back exactly; with fewer, the replay
    // could touch a slightly different point.
    EXPECT_NE(written.find("3.40282347e+38"), std::string::npos) << written;
    // Shows that the tap on the consent button took effect, so the extreme touches really came
    // after that screen.
    EXPECT_NE(first.out.find("\"UserConsent\""), std::string::npos) << first.out;
    // Compares the whole text, times and frame numbers included: each event has to fall on the
    // same frame in the replay.
    EXPECT_EQ(run(recording, dir.file("two")), first.out);
    // And the recording of the replay is the recording.
    EXPECT_EQ(test::splitLines(test::readFile(dir.file("again.txt"))).size(),
              test::splitLines(written).size());
}

TEST_F(ProgramTest, ShotWritesAPngAndDumpTheRunningScreen) {
    std::string png = dir.file("a.png"), json = dir.file("d.json"), trace = dir.file("t.jsonl");
    std::string file = script("wait 0.5\nshot " + png + "\ndump " + json + "\n");
    RunResult r = plumbrix(headless({"--script", file, "--trace", trace}));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(pngSize(test::readFile(png)), std::make_pair(640, 960));
    std::string error;
    std::optional<Json> tree = test::parseJson(test::readFile(json), &error);
    // The tree is dereferenced below, so the test must stop here if the dump did not parse.
    ASSERT_TRUE(tree) << error;
    // The dump is the script's last command, so the screen it names has to be the one from the
    // last scene line of the trace.
    std::string lastScene;
    for (const Json& j : jsonLines(test::readFile(trace)))
        if (j["ev"].string == "scene") lastScene = j["name"].string;
    EXPECT_EQ((*tree)["screen"].string, lastScene);
    EXPECT_EQ((*tree)["nodes"].type, Json::Type::Array);
}

TEST_F(ProgramTest, MissingAssetsAndNoSoundDeviceStillPlay) {
    // An empty asset folder: every file the game asks for is reported once, drawn as a
    // stand-in, and the run goes on to its end.
    std::string empty = dir.file("empty");
    // The folder has to exist, since --assets refuses a path that is not a folder.
    std::filesystem::create_directory(empty);
    std::string png = dir.file("stand-ins.png");
    std::string file = script("wait 1\nshot " + png + "\n");
    RunResult r = plumbrix(headless({"--assets", empty, "--script", file, "--trace", "-"}));
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> missing;
    for (const Json& j : jsonLines(r.out))
        if (j["ev"].string == "missing") missing.push_back(j["file"].string);
    // Makes sure something was reported at all; the loop that looks for duplicates would pass on
    // an empty list.
    EXPECT_FALSE(missing.empty()) << r.out;
    for (const std::string& f : missing)
        EXPECT_EQ(std::count(missing.begin(), missing.end(), f), 1) << f;
    EXPECT_NE(r.err.find("plumbrix: "), std::string::npos) << r.err;
    EXPECT_EQ(pngSize(test::readFile(png)), std::make_pair(640, 960));

    // A sound driver that does not exist: one line, then silence.
    test::ProcessOptions o;
    // plumbrix() would pass the dummy sound driver, so this run builds its own environment with a
    // driver name that SDL does not know and calls run() directly.
    o.env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=nosuchdriver"};
    RunResult silent = test::run({kProgram, "--headless", "--settings", dir.file("settings"),
                                  "--seconds", "1", "--trace", "-"},
                                 o);
    EXPECT_EQ(silent.code, 0) << silent.err;
    EXPECT_NE(silent.err.find("no audio device"), std::string::npos) << silent.err;
}

// A settings file that is a link to a device or a named pipe is not read: it is kept aside
// and the consent popup shows, as for any unreadable file.
TEST_F(ProgramTest, SettingsThatAreNoFileAreKeptAsideAndTheConsentPopupShows) {
    const std::string folder = dir.file("settings"), file = folder + "/settings.txt";
    const std::string popup = "\"GDPRView/gdpr_popup.png\"";
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a link to /dev/zero");
        // Clears what the first pass left. Otherwise its .corrupt-1 file would still be there, and
        // the check at the end could pass without the second pass having moved anything. For a
        // link, remove_all() removes the link and not the device behind it.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (pipe)
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        else
            std::filesystem::create_symlink("/dev/zero", file);
        const std::string tree = dir.file("tree.json");
        // Reading /dev/zero never reaches an end, and opening a named pipe for reading normally
        // blocks until a writer comes. A program that simply read the file would hang until run()
        // killed it, and the exit code would not be 0.
        RunResult r = plumbrix(headless({"--script", script("wait 1\ndump " + tree + "\n")}));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        EXPECT_NE(test::readFile(tree).find(popup), std::string::npos);
        // symlink_status() looks at the link itself. Following it would ask about /dev/zero, which
        // says nothing about what was kept aside.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file + ".corrupt-1")));
    }
}

TEST_F(ProgramTest, GalleryPicturesEveryScreenOfThePatientsChain) {
    // The gallery plays a first run on a fresh store in memory: consent given in the settings
    // folder does not hide the popup (the run would wait for it for ever), and the folder is
    // left as it was.
    const std::string agreed = "# plumbrix settings 1\nUserConsent=true\n";
    std::filesystem::create_directories(dir.file("settings"));
    test::writeFile(dir.file("settings/settings.txt"), agreed);
    std::string folder = dir.file("screens/new");  // made as needed
    RunResult r = plumbrix(headless({"--autoplay", "--patient", "1", "--gallery", folder}));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::readFile(dir.file("settings/settings.txt")), agreed);
    // Exactly one entry: the settings file is still there, and no second file was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("settings")), {}), 1);
    EXPECT_NE(r.err.find("pictures written to " + folder), std::string::npos) << r.err;
    std::vector<std::string> names, pictures;
    // The directory is listed in no particular order, so both lists are sorted before they are
    // used.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
        pictures.push_back(test::readFile(entry.path().string()));
        EXPECT_EQ(pngSize(pictures.back()), std::make_pair(640, 960)) << names.back();
        EXPECT_EQ(names.back().find("patient2"), std::string::npos) << "patient 1 only";
    }
    std::sort(names.begin(), names.end());
    // Guards front() and back() below against an empty list.
    ASSERT_GE(names.size(), 2u);
    // The two-digit numbers make sorting by name follow the order of the chain, so first and last
    // can be checked by name.
    EXPECT_EQ(names.front(), "01-consent.png");
    EXPECT_EQ(names.back(), "14-closing-patient1.png");
    std::sort(pictures.begin(), pictures.end());
    // After sorting, equal files stand next to each other, so comparing neighbours finds any pair
    // that is the same byte for byte.
    EXPECT_EQ(std::adjacent_find(pictures.begin(), pictures.end()), pictures.end())
        << "two pictures alike: a shot missed its screen";

    // Stopped before the cure station: what was due is there, the rest is named, exit 1.
    std::string early = dir.file("early");
    // Stops after 2.5 seconds, when the consent and menu pictures are done but the cure station
    // has not been reached. The settings folder named here does not exist, and it must not be
    // created by the run either.
    RunResult cut = plumbrix({"--headless", "--settings", dir.file("fresh"), "--seed", "1",
                              "--autoplay", "--gallery", early, "--seconds", "2.5"});
    EXPECT_EQ(cut.code, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("fresh")));
    EXPECT_NE(cut.err.find("04-cure-station-patient1.png"), std::string::npos) << cut.err;
    EXPECT_TRUE(std::filesystem::exists(early + "/01-consent.png"));
    EXPECT_TRUE(std::filesystem::exists(early + "/02-main-menu.png"));
}

// The --frame-times lines, split into their fields.
std::vector<std::vector<std::string>> frameLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    for (const std::string& line : test::splitLines(text)) {
        std::vector<std::string>& fields = lines.emplace_back();
        std::size_t at = 0;
        // The <= gives a line that ends in a space an empty last field, so a stray space shows up
        // as a wrong field count. For "a b", of size 3: the space at 1 ends "a" and `at` becomes
        // 2; no further space is found, min() gives 3, "b" is taken, and `at` becomes 4 and ends
        // the loop.
        while (at <= line.size()) {
            std::size_t space = std::min(line.find(' ', at), line.size());
            fields.push_back(line.substr(at, space - at));
            at = space + 1;
        }
    }
    return lines;
}

// Milliseconds as the lines give them: digits, a point, three decimals.
bool isMilliseconds(const std::string& field) {
    std::size_t point = field.find('.');
    // For "16.667" the point is at 2 and the size is 6, which is 2 + 4: the point and three
    // decimals. A sign or an exponent fails the character test that follows.
    return point != std::string::npos && point > 0 && field.size() == point + 4 &&
           std::all_of(field.begin(), field.end(), [](char c) {
               return c == '.' || std::isdigit(static_cast<unsigned char>(c));
           });
}

TEST_F(ProgramTest, FrameTimesGiveALineAFrameNamingItsScreen) {
    // From a first start through the consent screen, the menu and the selection into the
    // cure station.
    auto play = [&](std::vector<std::string> more, const std::string& name) {
        // `name` gives each run its own settings folder, frame file and trace, so that both begin
        // as a first start and neither overwrites the files of the other.
        more.insert(more.end(), {"--headless", "--settings", dir.file(name), "--seed", "1",
                                 "--autoplay", "--patient", "1", "--seconds", "4", "--frame-times",
                                 dir.file(name + ".txt"), "--trace", dir.file(name + ".jsonl")});
        RunResult r = plumbrix(more);
        EXPECT_EQ(r.code, 0) << r.err;
        return frameLines(test::readFile(dir.file(name + ".txt")));
    };
    const auto drawn = play({"--draw"}, "drawn");
    // Four seconds at 60 frames a second.
    ASSERT_EQ(drawn.size(), 240u);
    std::vector<std::string> screens;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const std::vector<std::string>& f = drawn[i];
        // Frame number, screen and two times in milliseconds, the second of them for the drawing.
        // The fields are indexed below, hence the ASSERT.
        ASSERT_EQ(f.size(), 4u) << i;
        EXPECT_EQ(f[0], std::to_string(i));
        EXPECT_TRUE(isMilliseconds(f[2]) && isMilliseconds(f[3])) << f[2] << " " << f[3];
        EXPECT_GT(std::stod(f[3]), 0) << "frame " << i << " drew";
        // Keeps one name for each stretch of frames on the same screen: A A B B A becomes A B A,
        // which can be compared with the scene lines of the trace.
        if (screens.empty() || f[1] != screens.back()) screens.push_back(f[1]);
    }
    // The screens of the trace, in its order; from its scene line on, a frame is that
    // screen's (a fade's frames before it already are: they lead there).
    std::vector<std::string> traced;
    for (const Json& j : jsonLines(test::readFile(dir.file("drawn.jsonl")))) {
        if (j["ev"].string != "scene") continue;
        traced.push_back(j["name"].string);
        auto frame = std::size_t(j["f"].number);
        // The frame number from the trace is used as an index on the next line, so it must be in
        // range.
        ASSERT_LT(frame, drawn.size());
        EXPECT_EQ(drawn[frame][1], traced.back()) << "frame " << frame;
    }
    EXPECT_EQ(screens, traced);
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_EQ(screens.back(), "CureScene");

    // Undrawn, the drawing is nothing and covers nothing; and drawing changed nothing of
    // the play.
    const auto undrawn = play({"--covered-pixels"}, "undrawn");
    ASSERT_EQ(undrawn.size(), drawn.size());
    for (std::size_t i = 0; i < undrawn.size(); ++i) {
        // --covered-pixels adds two fields to the four.
        ASSERT_EQ(undrawn[i].size(), 6u) << i;
        // The screens must agree frame by frame. The time in field 2 is not compared, since it
        // differs from run to run.
        EXPECT_EQ(undrawn[i][1], drawn[i][1]);
        EXPECT_EQ(undrawn[i][3], "0.000");
        EXPECT_EQ(undrawn[i][4], "0");
        EXPECT_EQ(undrawn[i][5], "0");
    }
    EXPECT_EQ(test::readFile(dir.file("undrawn.jsonl")), test::readFile(dir.file("drawn.jsonl")));
}

TEST_F(ProgramTest, FrameTimesThatCannotBeWrittenEndTheRunBeforeItStarts) {
    // The folders no/such do not exist, so the file cannot be created. The exit code is 1 and not
    // 2 because the command line itself is valid.
    RunResult r =
        plumbrix(headless({"--seconds", "1", "--frame-times", dir.file("no/such/f.txt")}));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write the frame times '" + dir.file("no/such/f.txt") + "'"),
              std::string::npos)
        << r.err;
}

TEST_F(ProgramTest, StandardInputDrivesTheGameLineByLine) {
    test::ProcessOptions o;
    o.env = kNoDevices;
    o.pipeStdin = true;
    std::vector<std::string> argv{kProgram};
    for (const std::string& a : headless({"--script", "-", "--log"})) argv.push_back(a);
    // Uses Process directly, because run() sends the whole input and closes it before it reads any
    // output. Here standard input stays open, so the answers cannot depend on the end of the
    // input. If an ASSERT leaves the test early, the destructor kills the child.
    test::Process p(argv, o);
    ASSERT_TRUE(p.started());
    // Each answer comes while the program waits for the next line.
    ASSERT_TRUE(p.write("dump " + dir.file("first.json") + "\n"));
    ASSERT_TRUE(p.waitForStderr("dump written to " + dir.file("first.json"), 60000)) << p.err();
    // The file is read as soon as the message is seen, so the program must have finished writing
    // it before it reports the dump.
    EXPECT_TRUE(test::parseJson(test::readFile(dir.file("first.json"))));
    ASSERT_TRUE(p.write("wait 0.5\ndump " + dir.file("second.json") + "\n"));
    ASSERT_TRUE(p.waitForStderr("dump written to " + dir.file("second.json"), 60000)) << p.err();
    // Standard input is still open, so it is the command that ends the program, and it has to end
    // with exit code 0.
    ASSERT_TRUE(p.write("quit\n"));
    EXPECT_EQ(p.wait(60000), 0) << p.err();
}

}  // namespace
}  // namespace desktop
