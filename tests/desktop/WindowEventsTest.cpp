// How SDL's events become the host's: one finger, the back key, background and foreground,
// screenshots. Runs on SDL's dummy video driver with events pushed by hand, so it needs no
// display (the real-window test covers a real one).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop/Window.h"

namespace desktop {
namespace {

class Recorder : public WindowEvents {
public:
    std::vector<std::string> seen;
    void pointer(Phase phase, eng::Vec2 p) override {
        static const char* names[] = {"down", "move", "up"};
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s %g %g", names[int(phase)], double(p.x), double(p.y));
        seen.push_back(buf);
    }
    void backPressed() override { seen.push_back("back"); }
    void wentToBackground() override { seen.push_back("background"); }
    void cameToForeground() override { seen.push_back("foreground"); }
    void screenshotAsked() override { seen.push_back("screenshot"); }
    void viewChanged() override { seen.push_back("view"); }
};

class WindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);  // asked for, so the host accepts it
        std::string error;
        window = Window::open(eng::Size(640, 960), error);
        ASSERT_TRUE(window) << error;
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        window.reset();
        ::unsetenv("SDL_VIDEODRIVER");
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    void key(SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        push(e);
    }
    void windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        push(e);
    }
    std::vector<std::string> pump() {
        Recorder r;
        EXPECT_TRUE(window->pump(r));
        return r.seen;
    }
    std::unique_ptr<Window> window;
};

using Lines = std::vector<std::string>;

TEST_F(WindowEventsTest, MouseAndTouchAreOneFinger) {
    mouse(SDL_MOUSEMOTION, 5, 5);  // hovering is not a touch
    mouse(SDL_MOUSEBUTTONDOWN, 10, 20);
    mouse(SDL_MOUSEMOTION, 30, 40);
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);  // a second finger while the mouse is down
    mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT);
    mouse(SDL_MOUSEBUTTONUP, 50, 60);
    EXPECT_EQ(pump(), (Lines{"down 10 20", "move 30 40", "up 50 60"}));

    finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f);
    finger(SDL_FINGERDOWN, 4, 0.1f, 0.1f);  // only the first finger counts
    mouse(SDL_MOUSEBUTTONDOWN, 1, 1);
    finger(SDL_FINGERMOTION, 4, 0.2f, 0.2f);
    finger(SDL_FINGERMOTION, 3, 0.25f, 0.5f);
    finger(SDL_FINGERUP, 4, 0.2f, 0.2f);
    finger(SDL_FINGERUP, 3, 1.0f, 1.0f);
    // Fingers come in fractions of the window; the dummy display fits it at 512 x 768.
    ASSERT_EQ(window->drawableSize(), eng::Size(512, 768));
    EXPECT_EQ(pump(), (Lines{"down 256 192", "move 128 384", "up 512 768"}));
}

TEST_F(WindowEventsTest, KeysAndWindowStates) {
    key(SDLK_ESCAPE);
    key(SDLK_BACKSPACE);
    key(SDLK_AC_BACK);
    key(SDLK_ESCAPE, true);  // a held key repeats; the game gets one press
    key(SDLK_F12);
    key(SDLK_a);
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    EXPECT_EQ(pump(), (Lines{"back", "back", "back", "screenshot", "background", "background",
                             "foreground", "foreground", "view"}));
    EXPECT_FALSE(window->exposed());
    windowEvent(SDL_WINDOWEVENT_EXPOSED);
    pump();
    EXPECT_TRUE(window->exposed());
    EXPECT_FALSE(window->exposed());  // once per exposure
}

TEST_F(WindowEventsTest, ClosingTheWindowEndsThePump) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    Recorder r;
    EXPECT_FALSE(window->pump(r));
}

}  // namespace
}  // namespace desktop
