// plumbrix in a real window on a virtual X display, driven with xdotool: clicks land on the
// design points they aim at (also after a resize and in full screen), keys reach the game,
// F12 and `shot` write screenshots. Exits 77 (skipped) only where no X server can start.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/desktop/JsonParse.h"
#include "tests/desktop/Process.h"

namespace desktop {
namespace {

using test::Process;

constexpr int kWaitMs = 30000;
std::string display;  // ":N" of the virtual display the tests share

// Starts Xvfb, which picks a free display number and writes it back when it is ready.
std::unique_ptr<Process> startXvfb(std::string& why) {
    if (!test::onPath("Xvfb")) {
        why = "Xvfb is not installed";
        return nullptr;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        why = "no pipe";
        return nullptr;
    }
    test::ProcessOptions o;
    o.keepFds = {fds[1]};
    auto x = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "800x1000x24", "-nolisten", "tcp"},
        o);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, kWaitMs) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!x->started() || number.empty()) {
        x->wait(1000);
        why = "Xvfb did not start: " + x->err();
        return nullptr;
    }
    display = ":" + number;
    return x;
}

test::RunResult xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ProcessOptions o;
    o.env = {"DISPLAY=" + display};
    return test::run(argv, o, {}, kWaitMs);
}

SDL_Surface* loadArgb(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    return argb;
}

int litPixels(SDL_Surface* s) {
    int lit = 0;
    for (int y = 0; y < s->h; y += 8)
        for (int x = 0; x < s->w; x += 8)
            lit += (static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] & 0xffffff) != 0;
    return lit;
}

class WindowTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<Process> game;
    std::string window;

    void SetUp() override {
        test::ProcessOptions o;
        // The GL driver and D-Bus keep memory past their unload at exit, which the leak
        // checker cannot tell from ours; the headless tests check our code for leaks.
        o.env = {"DISPLAY=" + display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                 "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
        o.cwd = dir.path();
        o.pipeStdin = true;
        game = std::make_unique<Process>(
            std::vector<std::string>{PLUMBRIX_PROGRAM, "--settings", dir.file("settings"), "--seed",
                                     "1", "--script", "-", "--trace", dir.file("trace.jsonl"),
                                     "--log"},
            o);
        ASSERT_TRUE(game->started());
        ASSERT_TRUE(game->waitForStderr("window open", kWaitMs)) << game->err();
        test::RunResult found =
            xdotool({"search", "--sync", "--onlyvisible", "--name", "^Plumbrix$"});
        ASSERT_EQ(found.code, 0) << found.err;
        window = test::splitLines(found.out).at(0);
    }
    void click(int x, int y) {
        ASSERT_EQ(xdotool({"mousemove", "--window", window, "--sync", std::to_string(x),
                           std::to_string(y), "click", "1"})
                      .code,
                  0);
    }
    void key(const std::string& name) {
        ASSERT_EQ(xdotool({"windowfocus", "--sync", window, "key", name}).code, 0);
    }
    bool said(const std::string& line) { return game->waitForStderr(line, kWaitMs); }
};

TEST_F(WindowTest, ClicksKeysAndScreenshots) {
    ASSERT_TRUE(said("view 640 x 960 pixels")) << game->err();  // the design fits 800 x 1000
    click(160, 240);  // a quarter across, a quarter down: design (160, 720)
    EXPECT_TRUE(said("touch down at 160.0 720.0")) << game->err();
    EXPECT_TRUE(said("touch up at 160.0 720.0")) << game->err();

    key("Escape");
    EXPECT_TRUE(said("back key")) << game->err();

    // Let the first screen settle, then F12 and a scripted shot of the same frame on.
    ASSERT_TRUE(game->write("wait 1\ndump " + dir.file("settled.json") + "\n"));
    ASSERT_TRUE(said("dump written to")) << game->err();
    key("F12");
    ASSERT_TRUE(said("screenshot written to plumbrix-")) << game->err();
    std::string name;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("plumbrix-", 0) == 0)
            name = entry.path().string();
    }
    ASSERT_FALSE(name.empty());
    SDL_Surface* f12 = loadArgb(name);
    ASSERT_TRUE(f12) << IMG_GetError();
    EXPECT_EQ(f12->w, 640);
    EXPECT_EQ(f12->h, 960);

    // Full screen and back. Without a window manager the X window keeps its size, so only
    // the view SDL reports is checked here.
    key("F11");
    EXPECT_TRUE(said("view 800 x 1000 pixels")) << game->err();
    key("F11");

    // Stretched to any window: a click maps through the new size.
    ASSERT_EQ(xdotool({"windowsize", "--sync", window, "320", "480"}).code, 0);
    ASSERT_TRUE(said("view 320 x 480 pixels")) << game->err();
    click(240, 360);
    EXPECT_TRUE(said("touch down at 480.0 240.0")) << game->err();
    ASSERT_TRUE(game->write("shot " + dir.file("small.png") + "\n"));
    ASSERT_TRUE(said("shot written to " + dir.file("small.png"))) << game->err();
    SDL_Surface* small = loadArgb(dir.file("small.png"));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->w, 320);
    EXPECT_EQ(small->h, 480);

    ASSERT_TRUE(game->write("quit\n"));
    EXPECT_EQ(game->wait(kWaitMs), 0) << game->err();

    std::vector<test::Json> lines;
    for (const std::string& line : test::splitLines(test::readFile(dir.file("trace.jsonl")))) {
        std::optional<test::Json> j = test::parseJson(line);
        ASSERT_TRUE(j) << line;
        lines.push_back(*j);
    }
    std::string firstScene = "(none)";
    for (const test::Json& j : lines)
        if (j["ev"].string == "scene" && firstScene == "(none)") firstScene = j["name"].string;
    ASSERT_NE(firstScene, "(none)");
    // A real screen shows something; the engine's empty stand-in scene is black.
    if (!firstScene.empty()) {
        EXPECT_GT(litPixels(f12), 100);
    }
    SDL_FreeSurface(f12);
    SDL_FreeSurface(small);
}

}  // namespace
}  // namespace desktop

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string why;
    std::unique_ptr<desktop::test::Process> x = desktop::startXvfb(why);
    if (!x) {
        std::printf("SKIPPED: no virtual X display: %s\n", why.c_str());
        return 77;
    }
    if (!desktop::test::onPath("xdotool")) {
        std::printf("SKIPPED: xdotool is not installed\n");
        return 77;
    }
    return RUN_ALL_TESTS();
}
