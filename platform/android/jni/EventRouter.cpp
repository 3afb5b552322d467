/*
 * Turns SDL events into calls on the application and the director. The main loop passes each
 * polled event to handle, where false means leave the loop, then collects the renderer-lost and
 * returned flags once the queue is empty. Fingers are tracked in a map from SDL's finger id to a
 * small touch id and last position, which the finger events and the move to the background both
 * change.
 */
#include "platform/android/jni/EventRouter.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/director/Director.h"

namespace phone {

bool EventRouter::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            return false;
        case SDL_APP_WILLENTERBACKGROUND:
            toBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            toForeground();
            break;
        case SDL_APP_LOWMEMORY:
            eng::log("the system is low on memory");
            break;
        case SDL_RENDER_DEVICE_RESET:
            rendererLost_ = true;
            break;
        case SDL_KEYDOWN:
            key(e);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            finger(e);
            break;
        default:
            break;
    }
    return true;
}

bool EventRouter::takeRendererLost() {
    // Reading clears the flag, so several resets in one batch of events cause one renewal.
    return std::exchange(rendererLost_, false);
}

bool EventRouter::takeReturned() {
    return std::exchange(returned_, false);
}

void EventRouter::key(const SDL_Event& e) {
    // Key repeats are dropped, so holding the back key counts as one press.
    if (e.key.repeat || e.key.keysym.sym != SDLK_AC_BACK) return;
    eng::log("back key");
    eng::Director::get().backKey();
}

void EventRouter::toBackground() {
    if (background_) return;
    background_ = true;
    // Android may never tell us these fingers were lifted.
    cancelFingers();
    eng::log("entered background");
    app_.applicationDidEnterBackground();
}

void EventRouter::toForeground() {
    if (!background_) return;
    background_ = false;
    // Set only after a recorded trip to the background; the main loop then restarts its frame
    // clock.
    returned_ = true;
    eng::log("will enter foreground");
    app_.applicationWillEnterForeground();
}

int EventRouter::freeTouchId() const {
    // Takes the lowest id not in use: with 0 and 2 down the next finger gets 1, and with none down
    // it gets 0.
    for (int id = 0;; ++id) {
        bool used = false;
        for (const auto& [sdlId, f] : fingers_) used = used || f.id == id;
        if (!used) return id;
    }
}

// SDL gives finger positions as fractions of the window; the director works in view pixels.
void EventRouter::finger(const SDL_Event& e) {
    eng::Director& d = eng::Director::get();
    const eng::Size view = d.getViewSize();
    const eng::Vec2 at{e.tfinger.x * view.width, e.tfinger.y * view.height};
    auto it = fingers_.find(e.tfinger.fingerId);
    if (e.type == SDL_FINGERDOWN) {
        if (it != fingers_.end()) return;  // already down: SDL repeated itself
        // The id is chosen before the entry is inserted, so the new finger is not counted as a
        // user of it.
        it = fingers_.emplace(e.tfinger.fingerId, Finger{freeTouchId(), at}).first;
    } else if (it == fingers_.end()) {
        return;  // went down before we followed it (in the background, or before launch)
    }
    eng::Touch t;
    t.id = it->second.id;
    t.view = at;
    t.previousView = it->second.last;
    it->second.last = at;
    const eng::Touches touches{t};
    if (e.type == SDL_FINGERDOWN) {
        d.touchesBegan(touches);
    } else if (e.type == SDL_FINGERMOTION) {
        d.touchesMoved(touches);
    } else {
        // The touch is already copied, so the entry can go first; its id is free again when the
        // director hears of the end.
        fingers_.erase(it);
        d.touchesEnded(touches);
    }
}

void EventRouter::cancelFingers() {
    eng::Director& d = eng::Director::get();
    for (const auto& [sdlId, f] : fingers_) {
        eng::Touch t;
        t.id = f.id;
        t.view = t.previousView = f.last;
        d.touchesCancelled({t});
    }
    fingers_.clear();
}

}  // namespace phone
