#pragma once
// Particle emitters: built from a description file, or the built-in smoke emitter.
// Particles live in the emitter's parent space (free: they stay where they were emitted when
// the emitter moves) and simulate every frame while the emitter is running, headless too.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture;

/// How particles move: pushed by speed and forces, or turning around the source.
enum class EmitterMode : unsigned char { Gravity, Radial };

/// Every setting of an emitter, with defaults in one place (those of a gentle puff).
struct EmitterSettings {
    int totalParticles = 100;
    float duration = -1;  ///< seconds of emission; -1 for ever
    float life = 1, lifeVar = 0.25f;
    /// Degrees, counter-clockwise from +x: the heading of a gravity particle, the start angle
    /// of a radial one.
    float angle = 90, angleVar = 20;
    EmitterMode mode = EmitterMode::Gravity;
    // Gravity mode.
    float speed = 60, speedVar = 20;
    Vec2 gravity;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    bool rotationIsDir = false;  ///< the picture's +x side leads along the path (spin unused)
    // Radial mode (a description's maxRadius, minRadius): a particle sits on a circle round
    // its point of emission, at source - radius (cos angle, sin angle) as the tools draw it;
    // the radius runs linearly from startRadius to endRadius over its life while the angle
    // turns. Speed, gravity, accelerations and posVar do not apply.
    float startRadius = 0, startRadiusVar = 0, endRadius = 0, endRadiusVar = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;  ///< degrees a second, counter-clockwise
    float startSize = 30, startSizeVar = 10;
    float endSize = 60, endSizeVar = 0;  ///< -1: same as start
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    Vec2 posVar{20, 0};
    Color4F startColor{0.8f, 0.8f, 0.8f, 1}, startColorVar{0, 0, 0, 0};
    Color4F endColor{0, 0, 0, 1}, endColorVar{0, 0, 0, 0};
    float emissionRate = -1;  ///< particles per second; -1: totalParticles / life
    Blend blend = Blend::Alpha;
    /// Asset-relative path (or embeddedTexture's cache key); empty: a soft round dot.
    std::string texture;
    /// A picture carried inside the description (PNG or TIFF bytes, unpacked), drawn in place
    /// of the file `texture` names; shared because settings are copied freely.
    std::shared_ptr<const std::string> embeddedTexture;
    bool textureBroken = false;  ///< the embedded picture was unreadable (reported): stand-in
};

class ParticleSystem : public Node {
public:
    /// From an asset-relative description file (plist); a missing or broken file is logged
    /// once and gives a small visible placeholder emitter, never nullptr.
    static ParticleSystem* create(const std::string& descriptionFile);
    static ParticleSystem* createWithSettings(const EmitterSettings& settings);

    EmitterSettings& settings() { return settings_; }
    const EmitterSettings& settings() const { return settings_; }
    void setLife(float s) { settings_.life = s; }
    void setDuration(float s) { settings_.duration = s; }
    void setStartColor(Color4F c) { settings_.startColor = c; }
    void setEndColor(Color4F c) { settings_.endColor = c; }
    void setGravity(Vec2 g) { settings_.gravity = g; }
    void setEmissionRate(float perSecond) { settings_.emissionRate = perSecond; }
    void setStartSize(float s) { settings_.startSize = s; }
    void setEndSize(float s) { settings_.endSize = s; }
    void setRadialAccel(float a) { settings_.radialAccel = a; }
    void setTotalParticles(int n) { settings_.totalParticles = n; }

    /// Stops emitting; live particles fade out by their life.
    void stopSystem();
    /// Starts emitting again from the beginning of the duration (live particles cleared).
    void resetSystem();
    bool isActive() const { return active_; }
    int getParticleCount() const { return static_cast<int>(particles_.size()); }

    void update(float dt) override;
    void onEnter() override;
    void draw(Renderer& renderer, const AffineTransform& world) override;
    std::string_view imageName() const override { return source_; }

protected:
    ParticleSystem();
    ~ParticleSystem() override;

    struct Particle {
        Vec2 pos, start, dir;  ///< pos: from `start` (the point of emission), in emitter space
        float radialAccel, tangentialAccel, life, size, deltaSize, spin, deltaSpin;
        float angle, degreesPerSecond, radius, deltaRadius;  ///< radial mode; angle in degrees
        Color4F color, deltaColor;
    };

private:
    void emit();
    void emitFor(float dt);
    void startGravity(Particle& p, float angle) const;
    void startRadial(Particle& p, float angle) const;
    void step(Particle& p, float dt) const;
    void stepGravity(Particle& p, float dt) const;
    static void stepRadial(Particle& p, float dt);
    float emissionRate() const;
    /// Loads the texture the settings name when it changed (or the soft dot for none).
    void refreshTexture();
    EmitterSettings settings_;
    RefPtr<Texture> texture_;
    std::string textureSource_;  ///< the settings' texture that texture_ was loaded for
    bool placeholder_ = false;   ///< the description was missing: draw the placeholder image
    std::vector<Particle> particles_;
    std::string source_;
    double elapsed_ = 0;      ///< seconds since the emission started
    double emitCounter_ = 0;  ///< particles owed by the rate, not yet emitted
    bool active_ = true;
};

/// The built-in smoke emitter: grey puffs rising; every setting may be changed after create.
class ParticleSmoke : public ParticleSystem {
public:
    static ParticleSmoke* create();
    static EmitterSettings defaults();

protected:
    ParticleSmoke() = default;
};

}  // namespace eng
