/*
 * Turns the XML plist of a particle emitter into an EmitterSettings, or into one message that says
 * why it cannot. The plain number and colour keys are driven by tables; the blend pair, particle
 * count, emitter type and texture have their own steps because they need checks or a choice. The
 * order counts: readNumbers runs first, since readEmitter checks and divides by the life it
 * stored, and the texture comes last, so a refused description never unpacks its picture. Key
 * faults travel in Reader::why, which parse copies out, and the two public functions differ in
 * where the text comes from and how a fault is reported.
 */
#include "engine/resources/ParticleDescription.h"

#include <array>
#include <cmath>
#include <memory>

#include "engine/base/Codec.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/resources/Plist.h"

namespace eng {
namespace {

using Field = float& (*)(EmitterSettings&);

// The setting is reached through a small function and not a member pointer, because some targets
// are parts of a member, such as gravity.x, which a pointer to an EmitterSettings member cannot
// name. The fallback is stored only for keys that are not required; a missing required key refuses
// the description.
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
    NumberKey{"maxRadius", false, [](EmitterSettings& s) -> float& { return s.startRadius; }},
    NumberKey{"maxRadiusVariance", false,
              [](EmitterSettings& s) -> float& { return s.startRadiusVar; }},
    NumberKey{"minRadius", false, [](EmitterSettings& s) -> float& { return s.endRadius; }},
    NumberKey{"minRadiusVariance", false,
              [](EmitterSettings& s) -> float& { return s.endRadiusVar; }},
    NumberKey{"rotatePerSecond", false,
              [](EmitterSettings& s) -> float& { return s.rotatePerSecond; }},
    NumberKey{"rotatePerSecondVariance", false,
              [](EmitterSettings& s) -> float& { return s.rotatePerSecondVar; }},
};

// A whole colour is a direct member, so a member pointer is enough here. The required flag covers
// the four components together: a startColor without its Alpha key is refused, while a missing
// variance component is 0.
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
constexpr int kRadialEmitter = 1;
// Tools offer a few thousand at most; more only costs memory and frame time on a phone.
constexpr int kMaxParticles = 10000;
// An embedded picture is a small particle image; more than this is a broken or hostile file.
constexpr std::size_t kMaxEmbeddedPicture = 16 * 1024 * 1024;
// Appended to the description's own path to name an embedded picture, so pictures from two
// descriptions get different texture names.
constexpr const char* kEmbeddedSuffix = "#textureImageData";

// GL blend factors, as the tools write them (decimal GL enum values).
constexpr int kGlZero = 0, kGlOne = 1;
constexpr int kGlSrcAlpha = 0x302, kGlOneMinusSrcAlpha = 0x303;
constexpr int kGlSrcAlphaSaturate = 0x308;
constexpr int kGlFirstColorFactor = 0x300, kGlLastColorFactor = 0x308;  // SRC_COLOR..SATURATE
constexpr int kGlFirstConstantFactor = 0x8001, kGlLastConstantFactor = 0x8004;  // CONSTANT_*

// The factors are matched exactly and in order, so a swapped pair does not match its row and goes
// on to the general rule in nearestBlend.
struct BlendPair {
    int source, destination;
    Blend blend;
};

// The pairs the tools offer, as drawn. Any other pair takes the nearest of these (nearestBlend).
constexpr std::array kBlendPairs = {
    BlendPair{kGlSrcAlpha, kGlOneMinusSrcAlpha, Blend::Alpha},          // normal
    BlendPair{kGlSrcAlpha, kGlOne, Blend::Additive},                    // additive
    BlendPair{kGlOne, kGlOneMinusSrcAlpha, Blend::PremultipliedAlpha},  // premultiplied
    BlendPair{kGlOne, kGlOne, Blend::One},                              // one/one
};

// Decides only whether readBlend logs a message; a pair that fails here is still drawn through
// nearestBlend. A factor can pass and yet be in none of the four pairs, and then it is
// approximated without a message.
bool isGlBlendFactor(int f) {
    return f == kGlZero || f == kGlOne || (f >= kGlFirstColorFactor && f <= kGlLastColorFactor) ||
           (f >= kGlFirstConstantFactor && f <= kGlLastConstantFactor);
}

// Outside the four pairs: a destination of ONE keeps the background whole, so light is added
// (Additive when the source is weighed by its alpha, else One); any other destination covers
// the background (Alpha when the source is weighed by its alpha, else PremultipliedAlpha).
Blend nearestBlend(int source, int destination) {
    for (const BlendPair& pair : kBlendPairs) {
        if (pair.source == source && pair.destination == destination) return pair.blend;
    }
    // Reached only when no row matched. For example source 770 (0x302) with destination 769
    // (0x301) is weighed by alpha and does not keep the background whole, so it becomes Alpha;
    // source 774 (0x306) with destination 1 becomes One.
    const bool byAlpha = source == kGlSrcAlpha || source == kGlSrcAlphaSaturate;
    if (destination == kGlOne) return byAlpha ? Blend::Additive : Blend::One;
    return byAlpha ? Blend::Alpha : Blend::PremultipliedAlpha;
}

// Reads single keys of one dict and keeps the reason for a failure in why, which has meaning only
// after a read returned false. Callers stop at the first false, so the message names the first
// faulty key. The dict is a handle into the parsed document, which must outlive the reader.
class Reader {
public:
    explicit Reader(pugi::xml_node dict) : dict_(dict) {}

    // The number under `key`; `fallback` when it is absent and not required.
    bool read(const std::string& key, bool required, float fallback, float& out) {
        pugi::xml_node v = plist::value(dict_, key);
        if (!v) {
            if (required) why = "key '" + key + "' is missing";
            // The fallback is written even when the key was required; the false result is what
            // tells the caller not to use it.
            out = fallback;
            return !required;
        }
        std::optional<double> n = plist::number(v);
        // The limit of 1e9 keeps the value finite as a float and within a 32-bit int, which the
        // casts in readBlend rely on. A larger number is refused with the same message as text
        // that is no number.
        if (!n || std::fabs(*n) > 1e9) {
            why = "key '" + key + "' is not a number";
            return false;
        }
        out = float(*n);
        return true;
    }
    // A flag written as <true/>/<false/> or as a number (0 is false); false when absent.
    bool readFlag(const std::string& key, bool& out) {
        pugi::xml_node v = plist::value(dict_, key);
        out = false;
        if (!v) return true;
        // The element's name tells the two spellings apart: boolean gives nothing for an <integer>
        // or <real>, and number gives nothing for <true/>. A value that is neither, such as a
        // <string>, is a fault and not false.
        if (std::optional<bool> b = plist::boolean(v)) {
            out = *b;
            return true;
        }
        if (std::optional<double> n = plist::number(v)) {
            out = *n != 0;
            return true;
        }
        why = "key '" + key + "' is not a flag";
        return false;
    }
    std::string why;

private:
    pugi::xml_node dict_;
};

// Fills the settings straight from the tables and stops at the first fault, leaving the rest at
// their initial values; parse then drops the whole object. Only presence and number form are
// checked here, so ranges such as a positive life are left to readEmitter.
bool readNumbers(Reader& r, EmitterSettings& s) {
    for (const NumberKey& key : kNumberKeys) {
        if (!r.read(key.name, key.required, key.fallback, key.field(s))) return false;
    }
    constexpr const char* kParts[] = {"Red", "Green", "Blue", "Alpha"};
    for (const ColorKey& key : kColorKeys) {
        Color4F& c = s.*key.color;
        // Must stay in the order of kParts, since the same index picks the key's ending and the
        // component. With the prefix "startColor", index 1 reads "startColorGreen" into c.g.
        float* parts[] = {&c.r, &c.g, &c.b, &c.a};
        for (int i = 0; i < 4; ++i) {
            if (!r.read(std::string(key.prefix) + kParts[i], key.required, 0, *parts[i])) {
                return false;
            }
        }
    }
    return true;
}

bool wholeNumber(float v) {
    return v == std::floor(v);
}

bool readBlend(const std::string& file, Reader& r, EmitterSettings& s) {
    float source = 0, destination = 0;
    // Each key has its own default, so a description that gives only the destination still gets
    // source alpha as its source, and one that gives neither draws as Alpha.
    if (!r.read("blendFuncSource", false, kGlSrcAlpha, source) ||
        !r.read("blendFuncDestination", false, kGlOneMinusSrcAlpha, destination)) {
        return false;
    }
    // Checked before the casts to int, which would cut 770.5 down to 770 and so accept a factor
    // that the file never gave.
    if (!wholeNumber(source) || !wholeNumber(destination)) {
        r.why = "keys 'blendFuncSource' and 'blendFuncDestination' must be GL blend factors";
        return false;
    }
    const int src = int(source), dst = int(destination);
    if (!isGlBlendFactor(src) || !isGlBlendFactor(dst)) {
        logError(
            "particle description '%s': blend pair (%d, %d) is not made of GL blend "
            "factors; drawing it as the nearest pair",
            file.c_str(), src, dst);
    }
    s.blend = nearestBlend(src, dst);
    return true;
}

// Needs s.life from readNumbers. The keys are read first and their values checked afterwards, so a
// malformed blend key is reported before a bad particle count.
bool readEmitter(const std::string& file, Reader& r, EmitterSettings& s) {
    float total = 0, type = 0;
    if (!r.read("maxParticles", true, 0, total) || !r.read("emitterType", false, 0, type) ||
        !r.readFlag("rotationIsDir", s.rotationIsDir) || !readBlend(file, r, s)) {
        return false;
    }
    if (total < 1 || !wholeNumber(total)) {
        r.why = "key 'maxParticles' must be a whole number, 1 or more";
        return false;
    }
    // The value is still a float here, so a fraction such as 0.5 equals neither constant and is
    // refused instead of being cut to 0.
    if (type != kGravityEmitter && type != kRadialEmitter) {
        r.why = "key 'emitterType' must be 0 (gravity) or 1 (radial)";
        return false;
    }
    if (s.life <= 0) {
        r.why = "key 'particleLifespan' must be above 0";
        return false;
    }
    // Too many particles is not a fault: the count is cut and the description still loads. This
    // comes after the whole-number check, so 20000.5 is refused while 20000 becomes 10000.
    if (total > kMaxParticles) {
        logError("particle description '%s': maxParticles %.0f is more than %d; using %d",
                 file.c_str(), total, kMaxParticles, kMaxParticles);
        total = kMaxParticles;
    }
    s.mode = type == kRadialEmitter ? EmitterMode::Radial : EmitterMode::Gravity;
    s.totalParticles = int(total);
    // At this rate one average lifetime emits exactly the full count: 500 particles with a life of
    // 2 give 250 per second. It uses the count after the cut, so 20000 with a life of 4 gives 2500
    // and not 5000. The check on life above keeps the division away from zero.
    s.emissionRate = total / s.life;
    return true;
}

// Base64 text -> picture bytes, inflated when gzip or zlib packed.
std::optional<std::string> unpackPicture(std::string_view text, std::string& why) {
    std::optional<std::string> bytes = codec::fromBase64(text, why);
    if (bytes && codec::isCompressed(*bytes)) {
        bytes = codec::inflate(*bytes, kMaxEmbeddedPicture, why);
    }
    // The limit given to inflate concerns packed pictures only; this check also holds pictures
    // that were stored without packing to it.
    if (bytes && bytes->size() > kMaxEmbeddedPicture) {
        why = "larger than " + std::to_string(kMaxEmbeddedPicture / (1024 * 1024)) + " MB";
        return std::nullopt;
    }
    if (bytes && bytes->empty()) {
        why = "holds no picture";
        return std::nullopt;
    }
    return bytes;
}

// The embedded picture as text: a <string> as the tools write it, or a plist <data>.
std::optional<std::string> embeddedText(pugi::xml_node dict) {
    pugi::xml_node v = plist::value(dict, "textureImageData");
    // A missing key gives an empty node with an empty name, which fails this test and then gives
    // nothing from plist::string, so no separate check is needed.
    if (std::string_view(v.name()) == "data") return std::string(v.text().get());
    return plist::string(v);
}

// The picture: the file textureFileName names (relative to the description's folder) when
// the pack has it, else the one embedded in textureImageData, else that file anyway (so the
// texture cache reports it missing). A broken embedded picture is reported once, under the
// description's name, and drawn as the stand-in.
void readTexture(const std::string& file, pugi::xml_node dict, EmitterSettings& s) {
    std::optional<std::string> name = plist::string(plist::value(dict, "textureFileName"));
    std::optional<std::string> data = embeddedText(dict);
    // An absent or empty file name leaves the texture path empty; joining it to the folder would
    // name the folder itself.
    s.texture = name && !name->empty() ? plist::folderOf(file) + *name : std::string();
    if (!data || data->empty()) return;
    if (!s.texture.empty() && files::assetExists(s.texture)) return;
    // From here on the embedded picture is used, so the path changes to a name made from the
    // description, such as "fx/fire.plist#textureImageData". It is set before unpacking, so a
    // broken picture carries this name too.
    s.texture = file + kEmbeddedSuffix;
    std::string why;
    std::optional<std::string> bytes = unpackPicture(*data, why);
    if (!bytes) {
        files::reportMissing(file, "embedded picture (textureImageData): " + why);
        s.textureBroken = true;
        return;
    }
    s.embeddedTexture = std::make_shared<const std::string>(std::move(*bytes));
}

// The document is local, and the dict and reader point into it; the settings hold copies, so they
// can be returned after it is gone. A broken embedded picture does not fail the parse, because
// readTexture returns nothing and records it in the settings.
std::optional<EmitterSettings> parse(const std::string& file, const std::string& xml,
                                     std::string& why) {
    pugi::xml_document doc;
    pugi::xml_node dict = plist::rootDict(doc, xml, why);
    if (!dict) return std::nullopt;
    EmitterSettings s;
    Reader reader(dict);
    if (!readNumbers(reader, s) || !readEmitter(file, reader, s)) {
        why = reader.why;
        return std::nullopt;
    }
    readTexture(file, dict, s);
    return s;
}

}  // namespace

// Takes text that the caller already holds, so a fault goes to the error log on each call and not
// through files::reportMissing.
std::optional<EmitterSettings> parseParticleDescription(const std::string& file,
                                                        const std::string& xml) {
    std::string why;
    std::optional<EmitterSettings> s = parse(file, xml, why);
    if (!s) logError("particle description '%s': %s", file.c_str(), why.c_str());
    return s;
}

std::optional<EmitterSettings> loadParticleDescription(const std::string& file) {
    std::optional<std::string> xml = files::readOrReport(file);
    // readOrReport has already reported the unreadable file, so returning here avoids a second
    // message.
    if (!xml) return std::nullopt;
    std::string why;
    std::optional<EmitterSettings> s = parse(file, *xml, why);
    if (!s) files::reportMissing(file, why);
    return s;
}

}  // namespace eng
