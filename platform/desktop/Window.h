#pragma once
// The desktop window: opening it at the size that fits the display, and turning SDL's events
// into what the host acts on (one finger, the back key, going to the background and back,
// full screen, screenshots).
#include <memory>
#include <string>
#include <utility>

#include "engine/base/Geometry.h"
#include "platform/desktop/Finger.h"

struct SDL_Window;
union SDL_Event;

namespace desktop {

class WindowEvents {
public:
    using Phase = FingerPhase;
    virtual ~WindowEvents() = default;
    /// The one finger, in view pixels (origin top-left).
    virtual void pointer(Phase phase, eng::Vec2 viewPixels) = 0;
    virtual void backPressed() = 0;
    virtual void wentToBackground() = 0;
    virtual void cameToForeground() = 0;
    virtual void screenshotAsked() = 0;
    virtual void viewChanged() = 0;
};

class Window {
public:
    /// Opens the video system and a resizable window showing the whole design space.
    /// nullptr with `error` when there is no display.
    static std::unique_ptr<Window> open(eng::Size design, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    /// Handles every waiting event; false when the window was closed.
    bool pump(WindowEvents& events);
    /// Waits up to `ms` for an event (while the game is stopped).
    void waitForEvent(int ms);
    /// The drawable size in pixels.
    eng::Size drawableSize() const;
    bool exposed() { return std::exchange(exposed_, false); }

private:
    explicit Window(SDL_Window* w) : window_(w) {}
    bool handle(const SDL_Event& e, WindowEvents& events);
    void handleWindowEvent(const SDL_Event& e, WindowEvents& events);
    void handleKey(const SDL_Event& e, WindowEvents& events);
    void handlePointer(const SDL_Event& e, WindowEvents& events);
    eng::Vec2 toPixels(float windowX, float windowY) const;
    void toggleFullScreen();

    SDL_Window* window_;
    bool mouseDown_ = false;
    long long finger_ = -1;  ///< the touch-screen finger being followed, -1 none
    bool exposed_ = false;
};

}  // namespace desktop
