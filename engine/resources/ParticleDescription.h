#pragma once
// Particle descriptions (XML plist dicts with the usual emitter keys: maxParticles, duration,
// particleLifespan(+Variance), angle(+Variance), speed(+Variance), gravityx/y,
// radialAcceleration, radialAccelVariance, tangentialAcceleration(+Variance),
// startParticleSize(+Variance), finishParticleSize(+Variance), rotationStart/End(+Variance),
// sourcePositionVariancex/y, start/finishColor{Red,Green,Blue,Alpha} and their Variance,
// emitterType (0 gravity, 1 radial), rotationIsDir, maxRadius, minRadius, rotatePerSecond
// (+Variance), blendFuncSource/Destination (GL enums), textureFileName, and textureImageData:
// the picture as base64, gzip or zlib packed or not, used when the named file is not in the
// pack). maxParticles above 10000 is cut to 10000 with a message.
#include <optional>
#include <string>

#include "engine/scene/ParticleSystem.h"

namespace eng {

/// Parses an asset-relative description; nullopt (reported once, naming the file and the
/// key) when it is missing or malformed. The texture path comes back asset-relative. An
/// unreadable embedded picture is reported once under the description's name and leaves
/// textureBroken set (the emitter draws the stand-in); the description itself still loads.
std::optional<EmitterSettings> loadParticleDescription(const std::string& file);
/// Parses description text; `file` names it in messages and anchors the texture path.
std::optional<EmitterSettings> parseParticleDescription(const std::string& file,
                                                        const std::string& xml);

}  // namespace eng
