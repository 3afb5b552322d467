// The native entry of the Android app. SDL's Java activity loads libmain.so and calls
// SDL_main on the game's thread, under a Java frame of the activity: everything the game
// does (frames, touches, host calls) happens on this one thread.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "app/HostBridge.h"
#include "chain/AppDelegate.h"
#include "engine/audio/Audio.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/render/SdlRenderer.h"
#include "engine/settings/Settings.h"
#include "platform/android/jni/AndroidSystem.h"
#include "platform/android/jni/EventRouter.h"
#include "platform/android/jni/Launch.h"

namespace phone {
namespace {

// The full-screen window and the renderer drawing into it.
class Display {
public:
    ~Display() {
        eng::Director::get().setRenderer(nullptr);
        renderer_.reset();
        if (window_) SDL_DestroyWindow(window_);
    }

    bool open(std::string& error) {
        window_ = SDL_CreateWindow("Plumbrix", 0, 0, 0, 0,
                                   SDL_WINDOW_FULLSCREEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            error = std::string("cannot open the game's window: ") + SDL_GetError();
            return false;
        }
        return renewRenderer(error);
    }

    // After the GL context was lost every texture must be uploaded again: a fresh renderer
    // does that on first use.
    bool renewRenderer(std::string& error) {
        eng::Director::get().setRenderer(nullptr);
        renderer_.reset();
        renderer_ = eng::SdlRenderer::forWindow(window_, error);
        if (!renderer_) return false;
        eng::Director::get().setRenderer(renderer_.get());
        updateViewSize();
        return true;
    }

    // The drawable can change size (split screen, a cut-out appearing): checked every frame.
    void updateViewSize() {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_->sdl(), &w, &h) != 0 || w <= 0 || h <= 0) return;
        const eng::Size view{float(w), float(h)};
        eng::Director& d = eng::Director::get();
        if (view == d.getViewSize()) return;
        d.setViewSize(view);
        eng::log("view %d x %d pixels", w, h);
    }

private:
    SDL_Window* window_ = nullptr;
    std::unique_ptr<eng::SdlRenderer> renderer_;
};

void setUpServices() {
#ifndef NDEBUG
    eng::setDebugLog(true);
#endif
    eng::Random::seed(SDL_GetPerformanceCounter() ^ (uint64_t(std::time(nullptr)) << 20));
    eng::files::setAssetRoot(kAssetRoot);
    const std::string storage = internalStoragePath();
    if (storage.empty()) eng::logError("settings are kept for this run only");
    eng::setSettings(std::make_unique<eng::Settings>(storage));
    eng::setAudio(std::make_unique<eng::SdlMixerAudio>());
    installJniBridge(platformJniEnv());
}

void shutDownServices() {
    plumbrix::setHostBridge(nullptr);
    eng::setAudio(nullptr);
    eng::setSettings(nullptr);
}

// Returns when the game ends itself or Android closes the app.
void loop(EventRouter& router, Display& display) {
    eng::Director& d = eng::Director::get();
    const double frequency = double(SDL_GetPerformanceFrequency());
    uint64_t last = SDL_GetPerformanceCounter();
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (!router.handle(e)) return;
        std::string error;
        if (router.takeRendererLost() && !display.renewRenderer(error)) {
            eng::logError("%s", error.c_str());
            return;
        }
        display.updateViewSize();
        // SDL holds this thread while the app is paused (and pauses the audio itself); the
        // app hears of both trips on return, and the time away is not played.
        if (router.takeReturned()) last = SDL_GetPerformanceCounter();
        const uint64_t now = SDL_GetPerformanceCounter();
        const double dt = std::clamp(double(now - last) / frequency, 0.0, kMaxFrameSeconds);
        last = now;
        if (!d.mainLoop(float(dt))) SDL_WaitEventTimeout(nullptr, kStoppedWaitMs);
        if (d.hasEnded()) return;
    }
}

int play() {
    Display display;
    std::string error;
    if (!display.open(error)) {
        eng::logError("%s", error.c_str());
        return 1;
    }
    std::unique_ptr<eng::Application> app = plumbrix::createApplication();
    if (!app->applicationDidFinishLaunching()) {
        eng::logError("the game did not start");
        eng::Director::get().reset();
        return 1;
    }
    EventRouter router(*app);
    loop(router, display);
    // Scenes go before the application object and the display they draw into.
    eng::Director::get().reset();
    return 0;
}

int run() {
    for (const Hint& h : kHints) SDL_SetHint(h.name, h.value);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        eng::logError("cannot start SDL: %s", SDL_GetError());
        return 1;
    }
    setUpServices();
    const int rc = play();
    shutDownServices();
    SDL_Quit();
    return rc;
}

}  // namespace
}  // namespace phone

extern "C" int SDL_main(int, char*[]) {
    phone::logToSystem();
    return phone::run();
}
