#pragma once
// The germ blaster as data: its pieces in building order, the claw's moves, the random
// position rules, the specks, the laser balls and the sounds.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/base/Geometry.h"

namespace plumbrix::germs {

/// Where a piece hangs; positions inside a parent are fractions of the parent's own size.
enum class Parent { Layer, GermGun, Claw, BallGun, Vacuum };

/// What a row builds: a picture, a blank 30 x 30 hit point, the built-in smoke or a
/// particle description.
enum class Kind { Image, Blank, Smoke, Particles };

/// The pieces in building order. The eight germs are built right after the background.
enum class Piece {
    Background,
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

struct PieceRow {
    Piece piece;
    Kind kind;
    const char* image;
    Parent parent;
    eng::Vec2 at;  ///< of the window, or of the parent's own size
    int z;
    eng::Vec2 anchor{0.5f, 0.5f};
};

// clang-format off
inline constexpr std::array<PieceRow, std::size_t(Piece::Count)> kPieces{{
    // piece               kind             image                                        parent           position                  z  anchor
    {Piece::Background,    Kind::Image,     "germminigame/minigame/bg.png",              Parent::Layer,   {0.5f, 0.5f},             0},
    {Piece::GermGun,       Kind::Image,     "germminigame/minigame/germgun/gun.png",     Parent::Layer,   {0.5f, 0.101875f},        0},
    {Piece::GermGunButton, Kind::Image,     "germminigame/minigame/germgun/button.png",  Parent::GermGun, {0.526786f, 0.255738f},   0},
    {Piece::Claw,          Kind::Image,     "germminigame/minigame/germgun/1.png",       Parent::GermGun, {0.464286f, -0.454918f}, -1},
    {Piece::ClawWheel,     Kind::Image,     "germminigame/minigame/germgun/inside.png",  Parent::GermGun, {0.491071f, 0.672131f},  -1},
    {Piece::Finger1,       Kind::Image,     "germminigame/minigame/germgun/left.png",    Parent::Claw,    {0.900595f, 0.983819f},   0, {0.5f, 0.15f}},
    {Piece::Finger2,       Kind::Image,     "germminigame/minigame/germgun/left.png",    Parent::Claw,    {0.586309f, 0.997987f},   0, {0.5f, 0.15f}},
    {Piece::Finger3,       Kind::Image,     "germminigame/minigame/germgun/right.png",   Parent::Claw,    {0.129166f, 0.982639f},   0, {0.5f, 0.15f}},
    {Piece::ClawTip,       Kind::Blank,     nullptr,                                     Parent::Claw,    {0.528571f, 1.003896f},   0},
    {Piece::Blast,         Kind::Image,     "germminigame/minigame/blast.png",           Parent::Claw,    {0.519642f, 0.980278f},  -1},
    {Piece::BlastFire,     Kind::Image,     "germminigame/minigame/blastfire.png",       Parent::Claw,    {0.519642f, 0.980278f},  -1},
    {Piece::BurstSmoke,    Kind::Smoke,     nullptr,                                     Parent::Layer,   {0.5f, 0.5f},             0},
    {Piece::BallGun,       Kind::Image,     "germminigame/minigame/ballgun/gun.png",     Parent::Layer,   {0.5f, 0.101875f},        0},
    {Piece::BallGunButton, Kind::Image,     "germminigame/minigame/germgun/button.png",  Parent::BallGun, {0.371614f, 0.41347f},    0},
    {Piece::Vacuum,        Kind::Image,     "germminigame/minigame/vacum.png",           Parent::Layer,   {0.5f, 0.5f},             0, {0.75f, 0.75f}},
    {Piece::VacuumMouth,   Kind::Image,     "germminigame/minigame/vacume2.png",         Parent::Vacuum,  {0.689063f, 0.90625f},    0},
    {Piece::VacuumSmoke,   Kind::Smoke,     nullptr,                                     Parent::Vacuum,  {0.859063f, 1.0f},       -1},
    {Piece::Rainbow,       Kind::Particles, "rainbow magicals.plist",                    Parent::Layer,   {0.5f, 0.5f},             5},
}};
// clang-format on
static_assert([] {
    for (std::size_t i = 0; i < kPieces.size(); ++i)
        if (std::size_t(kPieces[i].piece) != i) return false;
    return true;
}());

inline constexpr eng::Size kBlankSize{30, 30};

/// A "%d" file name with its number filled in.
inline std::string numbered(const char* format, int n) {
    char name[128];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// ---- germs ----
inline constexpr int kGermCount = 8;
inline constexpr const char* kGermImage = "germminigame/minigame/germ/%d/2.png";
inline constexpr const char* kGermBlinkImage = "germminigame/minigame/germ/%d/1.png";
inline constexpr const char* kGermBurstImage = "germminigame/minigame/germ/%d/3.png";
inline constexpr uint8_t kFree = 255;    ///< a germ or speck still to catch
inline constexpr uint8_t kCaught = 250;  ///< caught, on its way out

/// Blink of each germ: delay 5 r s (r drawn once per germ), closed eyes 0.5 s.
struct Blink {
    float maxDelay = 5.0f;
    float fade = 0.1f;
    float closed = 0.5f;
};
inline constexpr Blink kGermBlink{};

/// x = a.x + r * span.x, y = a.y + r' * span.y, as fractions of the window.
struct RandomArea {
    eng::Vec2 from;
    eng::Vec2 span;
};
inline constexpr RandomArea kSpreadArea{{-0.4f, -0.4f}, {1.8f, 1.8f}};
inline constexpr RandomArea kFlightArea{{-0.5f, 0.3f}, {2.0f, 1.0f}};
/// Seconds per hop of the endless wander.
inline constexpr float kFlightHop = 1.0f;

// ---- germ gun and claw ----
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
