#pragma once
// The germ blaster as data: its pieces in building order, the claw's moves, the random
// position rules, the specks, the laser balls and the sounds.
#include <array>
#include <cstdint>

#include "app/Layout.h"
#include "app/Numbered.h"
#include "app/PieceTable.h"
#include "engine/base/Geometry.h"

namespace plumbrix::germs {

using pieces::Place;
using pieces::Source;

inline constexpr float kGermGunScale = 0.8f;
/// The gun's button pulses between these scales, 0.5 s each way.
struct Pulse {
    float start;
    float low;
    float high;
    float half;
};
inline constexpr Pulse kGermGunButtonPulse{1.5f, 1.0f, 1.8f, 0.5f};
inline constexpr Pulse kBallGunButtonPulse{1.0f, 1.0f, 1.5f, 0.5f};

/// The claw's opacity is its state: it can catch only while it rises.
inline constexpr uint8_t kClawResting = 255;
inline constexpr uint8_t kClawRising = 250;

/// Built first; the eight germs come right after it, then the parts.
inline constexpr pieces::Piece kBackground{.image = "germminigame/minigame/bg.png",
                                           .at = {0.5f, 0.5f}};

/// The parts in building order. A gun's tag is 1 while a finger drags it, the vacuum's
/// while it is held.
enum class Part {
    GermGun,
    GermGunButton,
    Claw,
    ClawWheel,
    Finger1,
    Finger2,
    Finger3,
    ClawTip,
    Blast,
    BlastFire,
    BurstSmoke,
    BallGun,
    BallGunButton,
    Vacuum,
    VacuumMouth,
    VacuumSmoke,
    Rainbow,
    Count
};

inline constexpr eng::Size kBlankSize{30, 30};
inline constexpr eng::Vec2 kFingerAnchor{0.5f, 0.15f};
inline constexpr eng::Vec2 kBlastAt{0.519642f, 0.980278f};

// clang-format off
inline constexpr std::array<pieces::Row<Part>, std::size_t(Part::Count)> kParts{{
    {.id = Part::GermGun, .image = "germminigame/minigame/germgun/gun.png", .at = {0.5f, 0.101875f}, .look = {.scale = kGermGunScale}, .tag = 0},
    {.id = Part::GermGunButton, .image = "germminigame/minigame/germgun/button.png", .parent = Part::GermGun, .place = Place::OfParent, .at = {0.526786f, 0.255738f}, .look = {.scale = kGermGunButtonPulse.start}},
    {.id = Part::Claw, .image = "germminigame/minigame/germgun/1.png", .parent = Part::GermGun, .z = -1, .place = Place::OfParent, .at = {0.464286f, -0.454918f}, .look = {.opacity = kClawResting}},
    {.id = Part::ClawWheel, .image = "germminigame/minigame/germgun/inside.png", .parent = Part::GermGun, .z = -1, .place = Place::OfParent, .at = {0.491071f, 0.672131f}},
    {.id = Part::Finger1, .image = "germminigame/minigame/germgun/left.png", .parent = Part::Claw, .place = Place::OfParent, .at = {0.900595f, 0.983819f}, .anchor = kFingerAnchor},
    {.id = Part::Finger2, .image = "germminigame/minigame/germgun/left.png", .parent = Part::Claw, .place = Place::OfParent, .at = {0.586309f, 0.997987f}, .anchor = kFingerAnchor},
    {.id = Part::Finger3, .image = "germminigame/minigame/germgun/right.png", .parent = Part::Claw, .place = Place::OfParent, .at = {0.129166f, 0.982639f}, .anchor = kFingerAnchor},
    {.id = Part::ClawTip, .source = Source::Blank, .blank = kBlankSize, .parent = Part::Claw, .place = Place::OfParent, .at = {0.528571f, 1.003896f}, .look = pieces::kHidden},
    {.id = Part::Blast, .image = "germminigame/minigame/blast.png", .parent = Part::Claw, .z = -1, .place = Place::OfParent, .at = kBlastAt, .look = pieces::kHidden},
    {.id = Part::BlastFire, .image = "germminigame/minigame/blastfire.png", .parent = Part::Claw, .z = -1, .place = Place::OfParent, .at = kBlastAt, .look = pieces::kClearHidden},
    {.id = Part::BurstSmoke, .source = Source::Given, .at = {0.5f, 0.5f}},
    {.id = Part::BallGun, .image = "germminigame/minigame/ballgun/gun.png", .at = {0.5f, 0.101875f}, .look = pieces::kHidden, .tag = 0},
    {.id = Part::BallGunButton, .image = "germminigame/minigame/germgun/button.png", .parent = Part::BallGun, .place = Place::OfParent, .at = {0.371614f, 0.41347f}, .look = {.scale = kBallGunButtonPulse.start}},
    {.id = Part::Vacuum, .image = "germminigame/minigame/vacum.png", .at = {0.5f, 0.5f}, .look = pieces::kClear, .anchor = {0.75f, 0.75f}, .tag = 0},
    {.id = Part::VacuumMouth, .image = "germminigame/minigame/vacume2.png", .parent = Part::Vacuum, .place = Place::OfParent, .at = {0.689063f, 0.90625f}, .look = pieces::kHidden},
    {.id = Part::VacuumSmoke, .source = Source::Given, .parent = Part::Vacuum, .z = -1, .place = Place::OfParent, .at = {0.859063f, 1.0f}},
    {.id = Part::Rainbow, .source = Source::Particles, .image = "rainbow magicals.plist", .z = 5, .at = {0.5f, 0.5f}},
}};
// clang-format on

// ---- germs ----
inline constexpr int kGermCount = 8;
inline constexpr const char* kGermImage = "germminigame/minigame/germ/%d/2.png";
inline constexpr const char* kGermBlinkImage = "germminigame/minigame/germ/%d/1.png";
inline constexpr const char* kGermBurstImage = "germminigame/minigame/germ/%d/3.png";
inline constexpr uint8_t kFree = 255;    ///< a germ or speck still to catch
inline constexpr uint8_t kCaught = 250;  ///< caught, on its way out

/// Germ n's picture at a drawn point; its opacity is left at kFree, the engine's own.
constexpr pieces::Piece germPiece(const char* image, eng::Vec2 at, int n) {
    return {.image = image, .place = Place::Points, .at = at, .tag = n};
}
/// Its eyes over it, closed until they blink.
constexpr pieces::Piece eyesPiece(const char* image) {
    return {.image = image, .place = Place::OfParent, .at = {0.5f, 0.5f}, .look = pieces::kClear};
}
static_assert(kFree == pieces::kShown.opacity);

/// Blink of each germ: delay 5 r s (r drawn once per germ), closed eyes 0.5 s.
struct Blink {
    float maxDelay = 5.0f;
    float fade = 0.1f;
    float closed = 0.5f;
};
inline constexpr Blink kGermBlink{};

inline constexpr RandomArea kSpreadArea{{-0.4f, -0.4f}, {1.8f, 1.8f}};
inline constexpr RandomArea kFlightArea{{-0.5f, 0.3f}, {2.0f, 1.0f}};
/// Seconds per hop of the endless wander.
inline constexpr float kFlightHop = 1.0f;

// ---- claw ----
struct ClawMoves {
    float rise = 0.25f;
    float top = 2.706557f;  ///< in gun heights, in the gun's coordinates
    float pause = 0.5f;
    float back = 0.25f;
    float wheelTurn = 0.125f;  ///< one full turn of the wheel
    int wheelTurns = 2;
    float fingerTurn = 0.1f;
};
inline constexpr ClawMoves kClaw{};
/// How far each finger turns when the claw closes (it turns back when it opens).
inline constexpr std::array<float, 3> kFingerClose{-30.0f, -30.0f, 30.0f};

struct Catch {
    eng::Vec2 shake{10, 0};
    float shakeStep = 0.1f;
    float untilBurst = 1.0f;
    float burstFade = 1.0f;
    float clawWait = 1.0f;  ///< after the burst, before the claw goes home
};
inline constexpr Catch kCatch{};

/// The built-in smoke with the few settings the game changes.
struct Smoke {
    float life;
    float duration;  ///< -1 keeps the emitter's own
    eng::Color4F start;
    eng::Color4F end;
    bool setsFlow = false;  ///< gravity and rate below apply
    eng::Vec2 gravity{};
    float rate = 0;
};
inline constexpr Smoke kBurstSmoke{.life = 0.5f,
                                   .duration = 0.5f,
                                   .start = {166 / 255.0f, 166 / 255.0f, 166 / 255.0f, 1},
                                   .end = {0, 0, 0, 1},
                                   .setsFlow = true,
                                   .gravity = {0, 100},
                                   .rate = 250};
inline constexpr Smoke kVacuumSmoke{
    .life = 0.5f, .duration = -1, .start = {1, 1, 1, 0.5f}, .end = {1, 1, 1, 1}};

// ---- germ sounds ----
inline constexpr const char* kGermSound = "sounds/g%d.mp3";
inline constexpr float kGermSoundEvery = 2.0f;

// ---- vacuum ----
inline constexpr float kVacuumFadeIn = 1.0f;
inline constexpr float kVacuumLeave = 1.0f;
struct Dirt {
    const char* image = "germminigame/minigame/dirt/%d.png";
    int rounds = 2;
    int kinds = 11;
    int z = 2;
    float minScale = 0.7f;
    float scaleSpan = 0.3f;
    float wait = 3.0f;
    float maxSpread = 2.0f;  ///< the first move takes 2 r s
    float suck = 1.0f;
};
inline constexpr Dirt kDirt{};

// ---- ball gun ----
inline constexpr const char* kBallImage = "germminigame/minigame/ballgun/1.png";
inline constexpr const char* kShotImage = "germminigame/minigame/ballgun/2.png";
inline constexpr float kFirstBallY = 0.501042f;
inline constexpr int kBallHops = 4;              ///< flight positions per round, drawn anew
inline constexpr eng::Vec2 kShotStart{20, 140};  ///< points from the ball gun
inline constexpr float kShotFlight = 1.0f;       ///< and the reload

/// What one hit does to a ball of a scale: `splits` new balls of scale `next` at its place,
/// and the ball itself steps down to `next` (gone at 0).
struct BallStep {
    float scale;
    int splits;
    float next;
};
inline constexpr std::array<BallStep, 3> kBallSteps{{
    {1.0f, 2, 0.7f},
    {0.7f, 3, 0.4f},
    {0.4f, 0, 0.0f},
}};
inline constexpr float kRainbowToBandage = 3.0f;

// ---- sounds ----
inline constexpr const char* kRopeSound = "sounds/rope.mp3";
inline constexpr const char* kExplodeSound = "sounds/germexplode.mp3";
inline constexpr const char* kVacuumSound = "sounds/vaccum.mp3";
inline constexpr const char* kLaserSound = "sounds/laser_fire.mp3";
inline constexpr const char* kHitSound = "sounds/gunsound.mp3";

}  // namespace plumbrix::germs
