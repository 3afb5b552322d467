/*
 * Opens an SDL window fitted to the display and turns SDL events into WindowEvents calls. open()
 * first checks that there is a display, which also starts SDL's video subsystem, then sets hints
 * and creates the window; a failed creation or the destructor shuts the subsystem down. pump()
 * drains the event queue through handle(), which sorts events to the window, key and pointer
 * handlers. mouseDown_ and finger_ together let one press run at a time, whether by mouse or by
 * touch.
 */
#include "platform/desktop/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/base/Log.h"

namespace desktop {
namespace {

// The largest size of the design's shape that fits the usable part of the display, never
// larger than the design itself.
SDL_Point fittedSize(eng::Size design) {
    // Starts as the design's own size, so if neither query fills it in, the scale comes out as 1.
    SDL_Rect usable{0, 0, int(design.width), int(design.height)};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    // The tightest of the three limits wins: a 1000x2000 design on a usable area of 1920x1000
    // gives min(1, 1.92, 0.5) = 0.5, so a 500x1000 window.
    float scale = std::min({1.0f, float(usable.w) / design.width, float(usable.h) / design.height});
    return {std::max(1, int(std::lround(design.width * scale))),
            std::max(1, int(std::lround(design.height * scale)))};
}

// A variable set to an empty string counts as not set.
bool hasEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// SDL falls back to drivers that show nothing (offscreen, dummy) when there is no display;
// only a person who asks for one by SDL_VIDEODRIVER gets it.
std::string whyNoDisplay() {
    bool asked = hasEnv("SDL_VIDEODRIVER");
    if (!asked && !hasEnv("DISPLAY") && !hasEnv("WAYLAND_DISPLAY"))
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    // From here the subsystem is up. Each later refusal shuts it down again, while the empty
    // result leaves it running for open() to create the window with.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError();
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!asked && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "only SDL's " + driver + " driver is there";
    }
    if (SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "SDL found no display";
    }
    return {};
}

}  // namespace

std::unique_ptr<Window> Window::open(eng::Size design, std::string& error) {
    if (std::string why = whyNoDisplay(); !why.empty()) {
        error =
            "no display to open a window on (" + why + "); use --headless to run without a window";
        return nullptr;
    }
    // A touch screen gives finger events; do not also get them as mouse clicks.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The other direction: a mouse click does not also arrive as finger events.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A click that brings the window forward is a tap all the same.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Point size = fittedSize(design);
    SDL_Window* w =
        SDL_CreateWindow("Plumbrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "); use --headless to run without a window";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::unique_ptr<Window>(new Window(w));
}

Window::~Window() {
    // The window has to go before the video subsystem that owns its driver; the quit then pairs
    // with the init in whyNoDisplay().
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

eng::Size Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return eng::Size(float(w), float(h));
}

// SDL reports mouse positions in window units, which differ from pixels on a high-DPI display.
// With an 800x600 window and a 1600x1200 drawable, (100, 50) becomes (200, 100). The floor of 1
// prevents a division by zero.
eng::Vec2 Window::toPixels(float windowX, float windowY) const {
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    eng::Size px = drawableSize();
    return eng::Vec2(windowX * px.width / float(std::max(w, 1)),
                     windowY * px.height / float(std::max(h, 1)));
}

void Window::waitForEvent(int ms) {
    // With a null event SDL leaves what arrived in the queue, so the next pump() still handles it.
    SDL_WaitEventTimeout(nullptr, ms);
}

bool Window::pump(WindowEvents& events) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (!handle(e, events)) return false;
    return true;
}

bool Window::handle(const SDL_Event& e, WindowEvents& events) {
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            handleWindowEvent(e, events);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            events.wentToBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            events.cameToForeground();
            break;
        case SDL_KEYDOWN:
            handleKey(e, events);
            break;
        default:
            // Event types without a case above land here too, and handlePointer() ignores those it
            // does not know.
            handlePointer(e, events);
            break;
    }
    return true;
}

void Window::handleWindowEvent(const SDL_Event& e, WindowEvents& events) {
    bool minimised = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Minimising a focused window can send both events, and repeats are not filtered, so
            // the receiver may be told twice in a row.
            events.wentToBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Gaining focus while the window is still minimised does not count as coming back.
            if (!minimised) events.cameToForeground();
            break;
        // SDL sends this for size changes made by the program as well as by the user, so switching
        // full screen is covered.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            events.viewChanged();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // Stays set until exposed() reads it, which also clears it; several exposures in
            // between count as one.
            exposed_ = true;
            break;
        default:
            break;
    }
}

void Window::handleKey(const SDL_Event& e, WindowEvents& events) {
    // Holding a key down sends repeats; without this one long press would go back many times or
    // flip full screen to and fro.
    if (e.key.repeat) return;
    switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            events.backPressed();
            break;
        case SDLK_F11:
            toggleFullScreen();
            break;
        case SDLK_F12:
            events.screenshotAsked();
            break;
        default:
            break;
    }
}

void Window::handlePointer(const SDL_Event& e, WindowEvents& events) {
    using Phase = WindowEvents::Phase;
    // Finger positions arrive as fractions of the window, so they are scaled by the drawable size
    // directly: x = 0.25 on 1600 pixels is 400. Mouse positions go through toPixels() instead.
    eng::Size px = drawableSize();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // A press is dropped while another is in progress, and its release is then dropped as
            // well, so the receiver does not see two Downs without an Up between them.
            if (e.button.button != SDL_BUTTON_LEFT || mouseDown_ || finger_ >= 0) return;
            mouseDown_ = true;
            events.pointer(Phase::Down, toPixels(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            // Plain hovering is not reported; moves count only between a press and its release.
            if (mouseDown_)
                events.pointer(Phase::Move, toPixels(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || !mouseDown_) return;
            mouseDown_ = false;
            events.pointer(Phase::Up, toPixels(float(e.button.x), float(e.button.y)));
            break;
        case SDL_FINGERDOWN:
            if (mouseDown_ || finger_ >= 0) return;
            finger_ = e.tfinger.fingerId;
            events.pointer(Phase::Down, {e.tfinger.x * px.width, e.tfinger.y * px.height});
            break;
        case SDL_FINGERMOTION:
            if (e.tfinger.fingerId == finger_)
                events.pointer(Phase::Move, {e.tfinger.x * px.width, e.tfinger.y * px.height});
            break;
        case SDL_FINGERUP:
            // Another finger lifting must not end the press being followed.
            if (e.tfinger.fingerId != finger_) return;
            finger_ = -1;
            events.pointer(Phase::Up, {e.tfinger.x * px.width, e.tfinger.y * px.height});
            break;
        default:
            break;
    }
}

void Window::toggleFullScreen() {
    // This flag includes the bit of SDL_WINDOW_FULLSCREEN, so the test holds for either kind of
    // full screen; passing 0 below returns to a normal window.
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        eng::logError("cannot switch full screen: %s", SDL_GetError());
}

}  // namespace desktop
