#pragma once
// What the phone's SDL events mean to the game: fingers become touches in view pixels, the
// Android back key is the back key, the app's trips to the background and back reach the
// application object once each. Plain SDL, so it builds and is tested on the desktop too.
#include <SDL.h>

#include <map>

#include "engine/base/Geometry.h"
#include "engine/director/Application.h"

namespace phone {

class EventRouter {
public:
    /// Not owned; must outlive the router.
    explicit EventRouter(eng::Application& app) : app_(app) {}

    /// Hands one event on to the director or the application; false when the app must end.
    bool handle(const SDL_Event& e);
    /// True once after the GL context was lost (every upload must be made again).
    bool takeRendererLost();
    /// True once after the app came back: the time it was away is no game time.
    bool takeReturned();
    bool inBackground() const { return background_; }

private:
    void finger(const SDL_Event& e);
    void key(const SDL_Event& e);
    void toBackground();
    void toForeground();
    void cancelFingers();
    int freeTouchId() const;

    struct Finger {
        int id;          ///< the engine's touch id: the lowest one free when it went down
        eng::Vec2 last;  ///< view pixels
    };

    eng::Application& app_;
    bool background_ = false;
    bool rendererLost_ = false;
    bool returned_ = false;
    std::map<SDL_FingerID, Finger> fingers_;
};

}  // namespace phone
