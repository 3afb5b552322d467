#include "engine/director/Transition.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"

namespace eng {
namespace {

constexpr double kTimeEpsilon = 1e-5;
// With no duration: the old scene one more frame, then the new one, then the hand-over.
constexpr int kInstantFrames = 2;

}  // namespace

TransitionFade* TransitionFade::create(float duration, Scene* next, Color3B colour) {
    if (!next) {
        logError("fade transition without a scene to go to");
        return nullptr;
    }
    auto* fade = new TransitionFade(duration, next, colour);
    fade->autorelease();
    return fade;
}

// The scene being left is the one running when the transition is made.
TransitionFade::TransitionFade(float duration, Scene* next, Color3B colour)
    : in_(next),
      out_(Director::get().getRunningScene()),
      duration_(std::max(duration, 0.f)),
      colour_(colour) {}

TransitionFade::~TransitionFade() = default;

void TransitionFade::holdOutScene(bool cleanup) {
    outHeld_ = out_ != nullptr;
    cleanupOut_ = cleanup;
}

// The new scene enters at the start, so its actions and timers run during the fade.
void TransitionFade::onEnter() {
    Scene::onEnter();
    if (in_ && !in_->isRunning()) in_->onEnter();
}

void TransitionFade::onExit() {
    Scene::onExit();
    // Replaced before it could hand over: the scenes it still runs go too.
    leaveOutScene();
    if (!finished_ && in_ && in_->isRunning()) in_->onExit();
}

// The old scene is on screen until the switch point (with no duration: for the first frame).
bool TransitionFade::pastSwitch() const {
    return duration_ <= 0 ? frames_ >= 1 : elapsed_ >= duration_ / 2 - kTimeEpsilon;
}

// Game code runs here (onExit); the fade is held by the director for the whole call.
void TransitionFade::leaveOutScene() {
    if (!outHeld_) return;
    outHeld_ = false;
    if (out_->isRunning()) out_->onExit();
    if (cleanupOut_) out_->cleanup();
}

void TransitionFade::tick(float dt) {
    if (finished_) return;
    ++frames_;
    elapsed_ += dt;
    if (pastSwitch()) leaveOutScene();
    finished_ = duration_ <= 0 ? frames_ >= kInstantFrames : elapsed_ >= duration_ - kTimeEpsilon;
}

void TransitionFade::draw(Renderer& renderer, const AffineTransform& world) {
    double progress = duration_ <= 0 ? (frames_ == 0 ? 0 : 1) : std::min(1.0, elapsed_ / duration_);
    bool firstHalf = !pastSwitch();
    Scene* shown = firstHalf ? out_.get() : in_.get();
    if (shown)
        shown->visit(renderer, world);
    else
        renderer.fillScreen(Color4B{colour_.r, colour_.g, colour_.b, 255});
    if (duration_ <= 0) return;
    double cover = firstHalf ? progress * 2 : (1 - progress) * 2;
    if (cover > 0)
        renderer.fillScreen(Color4B{colour_.r, colour_.g, colour_.b, uint8_t(cover * 255 + 0.5)});
}

}  // namespace eng
