#include "chain/AppDelegate.h"

#include "app/Chain.h"
#include "app/Sounds.h"
#include "engine/audio/Audio.h"
#include "engine/director/Director.h"

namespace plumbrix {

namespace {
constexpr double kFrameInterval = 1.0 / 60;
constexpr eng::Size kDesignSize{640, 960};
}  // namespace

bool AppDelegate::applicationDidFinishLaunching() {
    // The host has attached its view to the engine before it reports the launch.
    eng::Director& director = eng::Director::get();
    director.setDisplayStats(false);
    director.setAnimationInterval(kFrameInterval);
    director.setProjection2D();
    director.setDesignResolution(kDesignSize);
    eng::audio().playMusic(sounds::kPatient1Music, true);
    // The consent screen's scene wraps a main menu built (and set up) right here.
    director.runWithScene(makeScene(ScreenId::GDPR));
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    eng::Director::get().stopAnimation();
    eng::audio().pauseMusic();
    eng::audio().pauseAllEffects();
}

void AppDelegate::applicationWillEnterForeground() {
    eng::Director::get().startAnimation();
    eng::audio().resumeMusic();
    eng::audio().resumeAllEffects();
}

std::unique_ptr<eng::Application> createApplication() {
    return std::make_unique<AppDelegate>();
}

}  // namespace plumbrix
