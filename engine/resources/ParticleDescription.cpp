#include "engine/resources/ParticleDescription.h"

#include <array>
#include <cmath>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/resources/Plist.h"

namespace eng {
namespace {

using Field = float& (*)(EmitterSettings&);

struct NumberKey {
    const char* name;
    bool required;
    Field field;
    float fallback = 0;
};

// Plist key -> setting. Keys not required default to 0 (duration: -1, for ever).
constexpr std::array kNumberKeys = {
    NumberKey{"duration", false, [](EmitterSettings& s) -> float& { return s.duration; }, -1},
    NumberKey{"particleLifespan", true, [](EmitterSettings& s) -> float& { return s.life; }},
    NumberKey{"particleLifespanVariance", false,
              [](EmitterSettings& s) -> float& { return s.lifeVar; }},
    NumberKey{"angle", true, [](EmitterSettings& s) -> float& { return s.angle; }},
    NumberKey{"angleVariance", false, [](EmitterSettings& s) -> float& { return s.angleVar; }},
    NumberKey{"speed", true, [](EmitterSettings& s) -> float& { return s.speed; }},
    NumberKey{"speedVariance", false, [](EmitterSettings& s) -> float& { return s.speedVar; }},
    NumberKey{"gravityx", false, [](EmitterSettings& s) -> float& { return s.gravity.x; }},
    NumberKey{"gravityy", false, [](EmitterSettings& s) -> float& { return s.gravity.y; }},
    NumberKey{"radialAcceleration", false,
              [](EmitterSettings& s) -> float& { return s.radialAccel; }},
    NumberKey{"radialAccelVariance", false,
              [](EmitterSettings& s) -> float& { return s.radialAccelVar; }},
    NumberKey{"tangentialAcceleration", false,
              [](EmitterSettings& s) -> float& { return s.tangentialAccel; }},
    NumberKey{"tangentialAccelVariance", false,
              [](EmitterSettings& s) -> float& { return s.tangentialAccelVar; }},
    NumberKey{"startParticleSize", true, [](EmitterSettings& s) -> float& { return s.startSize; }},
    NumberKey{"startParticleSizeVariance", false,
              [](EmitterSettings& s) -> float& { return s.startSizeVar; }},
    NumberKey{"finishParticleSize", true, [](EmitterSettings& s) -> float& { return s.endSize; }},
    NumberKey{"finishParticleSizeVariance", false,
              [](EmitterSettings& s) -> float& { return s.endSizeVar; }},
    NumberKey{"rotationStart", false, [](EmitterSettings& s) -> float& { return s.startSpin; }},
    NumberKey{"rotationStartVariance", false,
              [](EmitterSettings& s) -> float& { return s.startSpinVar; }},
    NumberKey{"rotationEnd", false, [](EmitterSettings& s) -> float& { return s.endSpin; }},
    NumberKey{"rotationEndVariance", false,
              [](EmitterSettings& s) -> float& { return s.endSpinVar; }},
    NumberKey{"sourcePositionVariancex", false,
              [](EmitterSettings& s) -> float& { return s.posVar.x; }},
    NumberKey{"sourcePositionVariancey", false,
              [](EmitterSettings& s) -> float& { return s.posVar.y; }},
};

struct ColorKey {
    const char* prefix;
    bool required;
    Color4F EmitterSettings::*color;
};

// Each is four keys: prefix + Red, Green, Blue, Alpha; components 0..1.
constexpr std::array kColorKeys = {
    ColorKey{"startColor", true, &EmitterSettings::startColor},
    ColorKey{"startColorVariance", false, &EmitterSettings::startColorVar},
    ColorKey{"finishColor", true, &EmitterSettings::endColor},
    ColorKey{"finishColorVariance", false, &EmitterSettings::endColorVar},
};

constexpr int kGravityEmitter = 0;
// More would only exhaust memory; real descriptions stay in the hundreds.
constexpr float kMaxParticles = 100000;
constexpr int kBlendOne = 1;  // a destination factor of GL_ONE adds light: additive

class Reader {
public:
    explicit Reader(pugi::xml_node dict) : dict_(dict) {}

    // The number under `key`; `fallback` when it is absent and not required.
    bool read(const std::string& key, bool required, float fallback, float& out) {
        pugi::xml_node v = plist::value(dict_, key);
        if (!v) {
            if (required) why = "key '" + key + "' is missing";
            out = fallback;
            return !required;
        }
        std::optional<double> n = plist::number(v);
        if (!n || std::fabs(*n) > 1e9) {
            why = "key '" + key + "' is not a number";
            return false;
        }
        out = float(*n);
        return true;
    }
    std::string why;

private:
    pugi::xml_node dict_;
};

bool readNumbers(Reader& r, EmitterSettings& s) {
    for (const NumberKey& key : kNumberKeys) {
        if (!r.read(key.name, key.required, key.fallback, key.field(s))) return false;
    }
    constexpr const char* kParts[] = {"Red", "Green", "Blue", "Alpha"};
    for (const ColorKey& key : kColorKeys) {
        Color4F& c = s.*key.color;
        float* parts[] = {&c.r, &c.g, &c.b, &c.a};
        for (int i = 0; i < 4; ++i) {
            if (!r.read(std::string(key.prefix) + kParts[i], key.required, 0, *parts[i])) {
                return false;
            }
        }
    }
    return true;
}

bool readEmitter(Reader& r, EmitterSettings& s) {
    float total = 0, type = 0, destination = 0, source = 0;
    if (!r.read("maxParticles", true, 0, total) || !r.read("emitterType", false, 0, type) ||
        !r.read("blendFuncSource", false, 0, source) ||
        !r.read("blendFuncDestination", false, 0, destination)) {
        return false;
    }
    if (total < 1 || total > kMaxParticles || total != std::floor(total)) {
        r.why = "key 'maxParticles' must be a whole number from 1 to 100000";
        return false;
    }
    if (type != kGravityEmitter) {
        r.why = "key 'emitterType': only gravity emitters (0) are supported";
        return false;
    }
    if (s.life <= 0) {
        r.why = "key 'particleLifespan' must be above 0";
        return false;
    }
    s.totalParticles = int(total);
    s.emissionRate = total / s.life;
    s.additive = destination == kBlendOne;
    return true;
}

// The texture path, made asset-relative from the description's folder.
void readTexture(const std::string& file, pugi::xml_node dict, EmitterSettings& s) {
    std::optional<std::string> name = plist::string(plist::value(dict, "textureFileName"));
    std::optional<std::string> data = plist::string(plist::value(dict, "textureImageData"));
    if (data && !data->empty()) {
        logError("particle description '%s': embedded texture data is not supported; %s",
                 file.c_str(),
                 name && !name->empty() ? "using textureFileName" : "drawing soft dots");
    }
    s.texture = name && !name->empty() ? plist::folderOf(file) + *name : std::string();
}

std::optional<EmitterSettings> parse(const std::string& file, const std::string& xml,
                                     std::string& why) {
    pugi::xml_document doc;
    pugi::xml_node dict = plist::rootDict(doc, xml, why);
    if (!dict) return std::nullopt;
    EmitterSettings s;
    Reader reader(dict);
    if (!readNumbers(reader, s) || !readEmitter(reader, s)) {
        why = reader.why;
        return std::nullopt;
    }
    readTexture(file, dict, s);
    return s;
}

}  // namespace

std::optional<EmitterSettings> parseParticleDescription(const std::string& file,
                                                        const std::string& xml) {
    std::string why;
    std::optional<EmitterSettings> s = parse(file, xml, why);
    if (!s) logError("particle description '%s': %s", file.c_str(), why.c_str());
    return s;
}

std::optional<EmitterSettings> loadParticleDescription(const std::string& file) {
    std::optional<std::string> xml = files::readAsset(file);
    if (!xml) {
        files::reportMissing(file, "cannot be read");
        return std::nullopt;
    }
    std::string why;
    std::optional<EmitterSettings> s = parse(file, *xml, why);
    if (!s) files::reportMissing(file, why);
    return s;
}

}  // namespace eng
