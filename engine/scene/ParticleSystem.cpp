/*
 * Emits, moves and draws particles for one scene node. Each update ages and steps the live
 * particles, erases the dead, then emits what the rate has built up since. Almost all randomness
 * is spent at birth: emit stores start values and per-second deltas, so a later step only adds. A
 * particle is held as its scene-space birth point plus an offset in emitter space, and draw joins
 * the two into one quad. Gravity and radial modes share all of this and differ only in their start
 * and step methods.
 */
#include "engine/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/Random.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ParticleDescription.h"
#include "engine/resources/Texture.h"

namespace eng {
namespace {

constexpr int kDotSize = 32;
constexpr const char* kDotKey = "<particle dot>";
// Float sums of frame times fall a hair short of whole particles; this keeps the count exact.
constexpr double kEmitSlack = 1e-4;

// Shown where a description is missing: a few placeholder squares drifting up.
EmitterSettings placeholderSettings() {
    // The emission rate keeps its default of -1, so 10 particles over a life of 1 s come out at 10
    // a second.
    EmitterSettings s;
    s.totalParticles = 10;
    s.life = 1;
    s.lifeVar = 0;
    s.speed = 30;
    s.speedVar = 0;
    s.startSize = s.endSize = 24;
    s.startSizeVar = s.endSizeVar = 0;
    s.startColor = s.endColor = Color4F{1, 1, 1, 1};
    return s;
}

// A white disc whose alpha falls off smoothly to the rim.
Texture* makeDot() {
    std::vector<uint32_t> pixels(kDotSize * kDotSize);
    const float radius = kDotSize / 2.0f;
    for (int y = 0; y < kDotSize; ++y) {
        for (int x = 0; x < kDotSize; ++x) {
            // Distance is measured from the pixel's centre, hence the half. The corner pixel lies
            // 15.5 off both ways, so d is about 1.37 and the clamp below makes it fully
            // transparent.
            float d = std::hypot(float(x) + 0.5f - radius, float(y) + 0.5f - radius) / radius;
            float t = std::clamp(1 - d, 0.0f, 1.0f);
            // The cubic is flat at both ends, so neither the middle nor the rim shows an edge.
            // Halfway out, t = 0.5 gives 127.5, rounded to 128.
            auto alpha = static_cast<uint8_t>(std::lround(255 * t * t * (3 - 2 * t)));
            pixels[size_t(y * kDotSize + x)] = Texture::packPixel(Color4B{255, 255, 255, alpha});
        }
    }
    return Texture::createFromPixels(kDotSize, kDotSize, std::move(pixels), kDotKey);
}

// Uniform in [-1, 1).
float spread() {
    return Random::uniform() * 2 - 1;
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Takes four draws in the order r, g, b, a, even where a variance is 0, so changing a variance
// does not shift later draws.
Color4F varied(Color4F base, Color4F var) {
    const float r = clamp01(base.r + var.r * spread());
    const float g = clamp01(base.g + var.g * spread());
    const float b = clamp01(base.b + var.b * spread());
    const float a = clamp01(base.a + var.a * spread());
    return Color4F{r, g, b, a};
}

// Going from 0.8 to 0 over 4 s gives -0.2 a second. A life of 0 gives no change instead of a
// division by zero.
Color4F perSecond(Color4F from, Color4F to, float life) {
    if (life <= 0) return Color4F{0, 0, 0, 0};
    return Color4F{(to.r - from.r) / life, (to.g - from.g) / life, (to.b - from.b) / life,
                   (to.a - from.a) / life};
}

// Stepped colours may overshoot 0 to 1; without the clamp the cast to 8 bits would wrap them to an
// unrelated shade.
uint8_t channel(float v) {
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255));
}

// Where a radial particle sits from its centre. The tools put angle 0 on the -x side and
// preview it so; drawn as the artist saw it.
Vec2 radialOffset(float degrees, float radius) {
    // Angle 0 with radius 10 gives (-10, 0), and angle 90 gives (0, -10).
    const float a = degrees * std::numbers::pi_v<float> / 180;
    return Vec2(std::cos(a), std::sin(a)) * -radius;
}

// The spin (degrees, clockwise) that points a picture's +x side along `dir`; `still` when
// the particle does not move.
float facing(Vec2 dir, float still) {
    if (dir.x == 0 && dir.y == 0) return still;
    // atan2 measures counter-clockwise, so the sign is turned: a path straight up, (0, 1), gives
    // -90.
    return -std::atan2(dir.y, dir.x) * 180 / std::numbers::pi_v<float>;
}

AffineTransform withoutTranslation(AffineTransform t) {
    t.tx = t.ty = 0;
    return t;
}

}  // namespace

ParticleSystem* ParticleSystem::create(const std::string& descriptionFile) {
    std::optional<EmitterSettings> settings = loadParticleDescription(descriptionFile);
    ParticleSystem* system = createWithSettings(settings ? *settings : placeholderSettings());
    system->source_ = descriptionFile;
    if (!settings) {
        system->placeholder_ = true;
        // createWithSettings has already chosen a texture from the settings; with placeholder_ now
        // set, this second call replaces it.
        system->refreshTexture();
    }
    return system;
}

ParticleSystem* ParticleSystem::createWithSettings(const EmitterSettings& settings) {
    auto* system = new ParticleSystem();
    system->settings_ = settings;
    system->refreshTexture();
    system->autorelease();
    return system;
}

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Settings may have been changed since creation, and a ParticleSmoke has loaded no texture
    // until now.
    refreshTexture();
    scheduleUpdate();
}

// Drops the fraction of a particle still owed but leaves elapsed_ alone, so a later start has to
// go through resetSystem.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0;
}

void ParticleSystem::resetSystem() {
    active_ = true;
    // Left at the old duration, this would give an empty emission window and stop the system again
    // on its next update.
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

float ParticleSystem::emissionRate() const {
    // Any negative setting means a derived rate: 200 particles with a life of 4 s give 50 a
    // second.
    if (settings_.emissionRate >= 0) return settings_.emissionRate;
    return settings_.life > 0 ? float(settings_.totalParticles) / settings_.life : 0;
}

void ParticleSystem::update(float dt) {
    // Live particles age and move first; new ones start this frame where the emitter is.
    for (Particle& p : particles_) {
        p.life -= dt;
        if (p.life > 0) step(p, dt);
    }
    // The dead go before emitFor counts, so their slots can be refilled in the same frame.
    std::erase_if(particles_, [](const Particle& p) { return p.life <= 0; });
    emitFor(dt);
}

void ParticleSystem::emitFor(float dt) {
    if (!active_) return;
    // Only the part of this frame inside the duration emits.
    double window = dt;
    // With a duration of 1 s, 0.95 s elapsed and a frame of 0.1 s, only 0.05 s emits.
    if (settings_.duration >= 0) window = std::clamp(settings_.duration - elapsed_, 0.0, window);
    elapsed_ += dt;
    // A full system stops adding to its debt; otherwise a long full spell would end in a burst.
    if (getParticleCount() < settings_.totalParticles) emitCounter_ += emissionRate() * window;
    while (emitCounter_ >= 1 - kEmitSlack && getParticleCount() < settings_.totalParticles) {
        emit();
        // Taking off 1 keeps the remainder. At 50 a second and 60 frames a second each frame adds
        // about 0.833: the first emits nothing, the second reaches 1.667, emits one and keeps
        // 0.667.
        emitCounter_ -= 1;
    }
    // Checked after emitting, so the last partial window still counts.
    if (settings_.duration >= 0 && elapsed_ >= settings_.duration) stopSystem();
}

void ParticleSystem::emit() {
    // The draws keep one order for every mode (a seed replays a run); a draw a mode does not
    // use is still made.
    const EmitterSettings& s = settings_;
    // Zeroed, because each mode fills only its own fields and deltaSize is not set when endSize is
    // negative.
    Particle p{};
    p.life = std::max(0.0f, s.life + s.lifeVar * spread());
    p.start = nodeToWorldTransform().apply(Vec2());
    // Two statements fix which draw is x and which is y; as arguments of one call their order
    // would be unspecified.
    const float px = s.posVar.x * spread();
    const float py = s.posVar.y * spread();
    p.pos = Vec2(px, py);
    p.color = varied(s.startColor, s.startColorVar);
    p.deltaColor = perSecond(p.color, varied(s.endColor, s.endColorVar), p.life);
    p.size = std::max(0.0f, s.startSize + s.startSizeVar * spread());
    // A negative endSize keeps the size constant, and its draw is then not made.
    if (s.endSize >= 0) {
        const float endSize = std::max(0.0f, s.endSize + s.endSizeVar * spread());
        p.deltaSize = p.life > 0 ? (endSize - p.size) / p.life : 0;
    }
    p.spin = s.startSpin + s.startSpinVar * spread();
    const float endSpin = s.endSpin + s.endSpinVar * spread();
    p.deltaSpin = p.life > 0 ? (endSpin - p.spin) / p.life : 0;
    const float angle = s.angle + s.angleVar * spread();
    // Both branches make three draws, so the random sequence stays in step whichever mode runs. A
    // radial start replaces the pos set above.
    if (s.mode == EmitterMode::Radial) {
        startRadial(p, angle);
    } else {
        startGravity(p, angle);
    }
    particles_.push_back(p);
}

void ParticleSystem::startGravity(Particle& p, float angle) const {
    const EmitterSettings& s = settings_;
    const float heading = angle * std::numbers::pi_v<float> / 180;
    const float speed = s.speed + s.speedVar * spread();
    p.dir = Vec2(std::cos(heading), std::sin(heading)) * speed;
    p.radialAccel = s.radialAccel + s.radialAccelVar * spread();
    p.tangentialAccel = s.tangentialAccel + s.tangentialAccelVar * spread();
    // The path decides the spin here, so the values emit drew are overwritten. deltaSpin must be
    // 0, or step would add a turn on top of the facing that stepGravity sets.
    if (s.rotationIsDir) {
        p.spin = facing(p.dir, 0);
        p.deltaSpin = 0;
    }
}

void ParticleSystem::startRadial(Particle& p, float angle) const {
    const EmitterSettings& s = settings_;
    p.angle = angle;
    p.radius = s.startRadius + s.startRadiusVar * spread();
    const float endRadius = s.endRadius + s.endRadiusVar * spread();
    // A radius from 100 to 0 over 2 s shrinks by 50 a second.
    p.deltaRadius = p.life > 0 ? (endRadius - p.radius) / p.life : 0;
    p.degreesPerSecond = s.rotatePerSecond + s.rotatePerSecondVar * spread();
    p.pos = radialOffset(p.angle, p.radius);
}

void ParticleSystem::step(Particle& p, float dt) const {
    if (settings_.mode == EmitterMode::Radial) {
        stepRadial(p, dt);
    } else {
        stepGravity(p, dt);
    }
    // Colours are left unclamped here; channel clamps them when drawn.
    p.color = Color4F{p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                      p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt};
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.spin += p.deltaSpin * dt;
}

void ParticleSystem::stepGravity(Particle& p, float dt) const {
    // Radial and tangential acceleration act from the point of emission.
    const float distance = p.pos.length();
    // A particle still at its birth point has no outward direction, so only gravity acts on it
    // until it moves.
    const Vec2 radial = distance > 0 ? p.pos / distance : Vec2();
    // The radial direction turned a quarter counter-clockwise: (0, 1) becomes (-1, 0).
    const Vec2 tangential(-radial.y, radial.x);
    const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + settings_.gravity;
    // The velocity changes first and the new one moves the particle; swapping these two lines
    // would alter every curved path.
    p.dir += accel * dt;
    p.pos += p.dir * dt;
    if (settings_.rotationIsDir) p.spin = facing(p.dir, p.spin);
}

void ParticleSystem::stepRadial(Particle& p, float dt) {
    p.angle += p.degreesPerSecond * dt;
    p.radius += p.deltaRadius * dt;
    // Recomputed from angle and radius rather than moved along, so the particle cannot drift off
    // its circle.
    p.pos = radialOffset(p.angle, p.radius);
}

void ParticleSystem::refreshTexture() {
    if (placeholder_ || settings_.textureBroken) {
        texture_ = TextureCache::get().placeholder();
        return;
    }
    // The texture_ test matters for the soft dot: its name is empty, as textureSource_ is at
    // first, so comparing names alone would never load it.
    if (texture_ && textureSource_ == settings_.texture) return;
    textureSource_ = settings_.texture;
    TextureCache& cache = TextureCache::get();
    if (settings_.embeddedTexture) {
        texture_ = cache.addFromBytes(settings_.texture, *settings_.embeddedTexture);
    } else if (settings_.texture.empty()) {
        texture_ = cache.addGenerated(kDotKey, makeDot);
    } else {
        texture_ = cache.add(settings_.texture);
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& world) {
    if (particles_.empty()) return;
    refreshTexture();
    // Particles keep the scene position they were emitted at; `toTarget` maps scene space to
    // where this walk draws (the same, unless a transition moves the whole scene).
    const AffineTransform here = nodeToWorldTransform();
    const AffineTransform toTarget =
        world == here ? AffineTransform::identity() : world * here.inverse();
    // p.start already holds the position, so only the emitter's rotation and scale apply to the
    // offset; the full transform would add the translation twice.
    const AffineTransform linear = withoutTranslation(here);
    const Size textureSize = texture_->size();
    const float opacity = float(getOpacity()) / 255;
    for (const Particle& p : particles_) {
        const Vec2 centre = p.start + linear.apply(p.pos);
        DrawQuad quad;
        quad.texture = texture_.get();
        quad.source = Rect(Vec2(), textureSize);
        quad.size = Size(p.size, p.size);
        // Read from right to left: centre the quad on the origin, spin it, apply the emitter's
        // rotation and scale, move it to its place, then map it to the target.
        quad.transform = toTarget * AffineTransform::translation(centre.x, centre.y) * linear *
                         AffineTransform::rotation(p.spin) *
                         AffineTransform::translation(-p.size / 2, -p.size / 2);
        quad.color = Color4B{channel(p.color.r), channel(p.color.g), channel(p.color.b),
                             channel(p.color.a * opacity)};
        quad.blend = settings_.blend;
        renderer.drawQuad(quad);
    }
}

ParticleSmoke* ParticleSmoke::create() {
    auto* smoke = new ParticleSmoke();
    // No texture is loaded here; onEnter or the first draw does it, after the caller has had a
    // chance to change the settings.
    smoke->settings() = defaults();
    smoke->autorelease();
    return smoke;
}

EmitterSettings ParticleSmoke::defaults() {
    EmitterSettings s;
    s.totalParticles = 200;
    s.duration = -1;
    s.life = 4;
    s.lifeVar = 1;
    s.angle = 90;
    s.angleVar = 10;
    s.speed = 25;
    s.speedVar = 10;
    s.gravity = Vec2();
    s.radialAccel = s.radialAccelVar = 0;
    s.tangentialAccel = s.tangentialAccelVar = 0;
    s.startSize = 60;
    s.startSizeVar = 10;
    s.endSize = -1;  // puffs keep their size while they fade
    s.endSizeVar = 0;
    s.posVar = Vec2(20, 0);
    s.startColor = Color4F{0.8f, 0.8f, 0.8f, 1};
    s.startColorVar = Color4F{0.02f, 0.02f, 0.02f, 0};
    // Alpha is 1 at both ends, so over its life a puff goes from grey to black.
    s.endColor = Color4F{0, 0, 0, 1};
    s.endColorVar = Color4F{0, 0, 0, 0};
    // Derived as 200 / 4 = 50 a second.
    s.emissionRate = -1;
    s.blend = Blend::Alpha;
    s.texture.clear();
    return s;
}

}  // namespace eng
