#pragma once
// Scene transitions. A transition is itself a scene the director runs between the old and
// the new scene; touches and the back key are withheld while it runs.
#include "engine/base/Geometry.h"
#include "engine/scene/Scene.h"

namespace eng {

/// Fades the old scene out to a colour (black by default) and the new one in, over
/// `duration` seconds in all. The new scene enters when the fade starts; the old one keeps
/// running and is drawn until the switch point halfway through, where it exits. With
/// duration 0 the switch still takes a few frames: the old scene shows one more frame, then
/// the new one, then the transition ends.
class TransitionFade : public Scene {
public:
    static TransitionFade* create(float duration, Scene* next, Color3B colour = {0, 0, 0});

    bool isTransition() const override { return true; }
    Scene* getInScene() const { return in_.get(); }
    Scene* getOutScene() const { return out_.get(); }
    float getDuration() const { return duration_; }
    /// The director hands over the scene it is leaving: it goes on running until the switch
    /// point, then gets onExit, and cleanup when `cleanup` is set (it was not left by a push).
    void holdOutScene(bool cleanup);

    void onEnter() override;
    void onExit() override;
    void draw(Renderer& renderer, const AffineTransform& world) override;
    /// Advances the fade; the director calls it once per frame.
    void tick(float dt);
    bool isFinished() const { return finished_; }

protected:
    TransitionFade(float duration, Scene* next, Color3B colour);
    ~TransitionFade() override;

private:
    bool pastSwitch() const;
    void leaveOutScene();

    RefPtr<Scene> in_, out_;
    float duration_;
    double elapsed_ = 0;
    int frames_ = 0;  ///< ticks so far
    Color3B colour_;
    bool finished_ = false;
    bool outHeld_ = false;  ///< the out scene still runs on this fade's behalf
    bool cleanupOut_ = true;
};

}  // namespace eng
