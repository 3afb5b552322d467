/*
 * Checks how particle descriptions in plist XML become emitter settings, and how the picture they
 * name or embed reaches the screen. Most tests start from one complete set of keys, change or
 * remove a few, turn the set into XML and parse it under a file name, whose folder also decides
 * where the picture is looked for. The embedded picture tests go further and run an emitter,
 * comparing the quads it draws. The log lines and missing-asset reports gathered by the fixture
 * accumulate during a test, so loops that check messages clear them before each case.
 */
#include "engine/resources/ParticleDescription.h"

#include <array>
#include <map>

#include "engine/base/Random.h"
#include "tests/engine/CodecFixture.h"
#include "tests/engine/ResourceFixture.h"

namespace {

using eng::Blend;
using eng::EmitterSettings;
using plumbrix_test::base64;
using plumbrix_test::deflated;
using plumbrix_test::ResourceFixture;
using plumbrix_test::Wrap;

using Keys = std::map<std::string, std::string>;  // key -> value element

// Tests take a fresh copy and alter it, so one case cannot leak into the next. Values are whole
// XML elements, which lets a test change the element type as well as the number.
Keys fullKeys() {
    return {
        {"maxParticles", "<integer>120</integer>"},
        {"duration", "<real>2.5</real>"},
        {"particleLifespan", "<real>1.5</real>"},
        {"particleLifespanVariance", "<real>0.5</real>"},
        {"angle", "<real>270</real>"},
        {"angleVariance", "<real>15</real>"},
        {"speed", "<real>80</real>"},
        {"speedVariance", "<real>8</real>"},
        {"gravityx", "<real>-10</real>"},
        {"gravityy", "<real>-200</real>"},
        {"radialAcceleration", "<real>30</real>"},
        {"radialAccelVariance", "<real>3</real>"},
        {"tangentialAcceleration", "<real>40</real>"},
        {"tangentialAccelVariance", "<real>4</real>"},
        {"startParticleSize", "<real>12</real>"},
        {"startParticleSizeVariance", "<real>2</real>"},
        {"finishParticleSize", "<real>-1</real>"},
        {"finishParticleSizeVariance", "<real>1</real>"},
        {"rotationStart", "<real>5</real>"},
        {"rotationStartVariance", "<real>6</real>"},
        {"rotationEnd", "<real>7</real>"},
        {"rotationEndVariance", "<real>8</real>"},
        {"sourcePositionVariancex", "<real>20</real>"},
        {"sourcePositionVariancey", "<real>4</real>"},
        {"startColorRed", "<real>1</real>"},
        {"startColorGreen", "<real>0.5</real>"},
        {"startColorBlue", "<real>0.25</real>"},
        {"startColorAlpha", "<real>1</real>"},
        {"startColorVarianceRed", "<real>0.1</real>"},
        {"startColorVarianceGreen", "<real>0.2</real>"},
        {"startColorVarianceBlue", "<real>0.3</real>"},
        {"startColorVarianceAlpha", "<real>0.4</real>"},
        {"finishColorRed", "<real>0</real>"},
        {"finishColorGreen", "<real>0.75</real>"},
        {"finishColorBlue", "<real>1</real>"},
        {"finishColorAlpha", "<real>0</real>"},
        {"finishColorVarianceRed", "<real>0</real>"},
        {"finishColorVarianceGreen", "<real>0</real>"},
        {"finishColorVarianceBlue", "<real>0</real>"},
        {"finishColorVarianceAlpha", "<real>0</real>"},
        {"maxRadius", "<real>100</real>"},
        {"maxRadiusVariance", "<real>10</real>"},
        {"minRadius", "<real>5</real>"},
        {"minRadiusVariance", "<real>1</real>"},
        {"rotatePerSecond", "<real>-90</real>"},
        {"rotatePerSecondVariance", "<real>9</real>"},
        {"rotationIsDir", "<true/>"},
        {"emitterType", "<real>0</real>"},
        {"blendFuncSource", "<integer>770</integer>"},
        {"blendFuncDestination", "<integer>1</integer>"},
        {"textureFileName", "<string>drop.png</string>"},
    };
}

// The map is sorted, so elements come out in alphabetical order and not as listed above, and a key
// cannot appear twice. Values go in unescaped and must be well-formed elements themselves, unless
// a test wants broken XML.
std::string plist(const Keys& keys) {
    std::string xml = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n";
    for (auto& [key, value] : keys) xml += "  <key>" + key + "</key>" + value + "\n";
    return xml + "</dict></plist>\n";
}

class ParticleDescriptionTest : public ResourceFixture {};

TEST_F(ParticleDescriptionTest, MapsEveryKeyOntoTheSettings) {
    auto s = eng::parseParticleDescription("fx dir/water.plist", plist(fullKeys()));
    ASSERT_TRUE(s);
    // The comparisons from here on are exact. That works because the settings should hold the very
    // float nearest to the written decimal: 0.1 in the file must equal 0.1f.
    EXPECT_EQ(s->totalParticles, 120);
    EXPECT_EQ(s->duration, 2.5f);
    EXPECT_EQ(s->life, 1.5f);
    EXPECT_EQ(s->lifeVar, 0.5f);
    EXPECT_EQ(s->angle, 270);
    EXPECT_EQ(s->angleVar, 15);
    EXPECT_EQ(s->speed, 80);
    EXPECT_EQ(s->speedVar, 8);
    EXPECT_EQ(s->gravity, eng::Vec2(-10, -200));
    EXPECT_EQ(s->radialAccel, 30);
    EXPECT_EQ(s->radialAccelVar, 3);
    EXPECT_EQ(s->tangentialAccel, 40);
    EXPECT_EQ(s->tangentialAccelVar, 4);
    EXPECT_EQ(s->startSize, 12);
    EXPECT_EQ(s->startSizeVar, 2);
    // A negative size arrives unchanged; the parser neither clamps nor replaces it.
    EXPECT_EQ(s->endSize, -1);
    EXPECT_EQ(s->endSizeVar, 1);
    EXPECT_EQ(s->startSpin, 5);
    EXPECT_EQ(s->startSpinVar, 6);
    EXPECT_EQ(s->endSpin, 7);
    EXPECT_EQ(s->endSpinVar, 8);
    EXPECT_EQ(s->posVar, eng::Vec2(20, 4));
    EXPECT_EQ(s->startColor, (eng::Color4F{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(s->startColorVar, (eng::Color4F{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(s->endColor, (eng::Color4F{0, 0.75f, 1, 0}));
    EXPECT_EQ(s->endColorVar, (eng::Color4F{0, 0, 0, 0}));
    EXPECT_EQ(s->mode, eng::EmitterMode::Gravity);
    // The radius keys are read although the mode is gravity, so the mode does not decide which
    // keys are mapped.
    EXPECT_EQ(s->startRadius, 100);
    EXPECT_EQ(s->startRadiusVar, 10);
    EXPECT_EQ(s->endRadius, 5);
    EXPECT_EQ(s->endRadiusVar, 1);
    EXPECT_EQ(s->rotatePerSecond, -90);
    EXPECT_EQ(s->rotatePerSecondVar, 9);
    EXPECT_TRUE(s->rotationIsDir);
    EXPECT_FLOAT_EQ(s->emissionRate, 80);  // 120 particles over a 1.5 s life
    EXPECT_EQ(s->blend, Blend::Additive);
    // The picture name is resolved against the folder of the description, here "fx dir", and the
    // space in it survives.
    EXPECT_EQ(s->texture, "fx dir/drop.png");
    EXPECT_FALSE(s->embeddedTexture);
    EXPECT_TRUE(logLines.empty());

    Keys radial = fullKeys();
    // The type is an integer here and a real in the full set, and the flag is a number instead of
    // a boolean element; both spellings are accepted.
    radial["emitterType"] = "<integer>1</integer>";
    radial["rotationIsDir"] = "<real>0</real>";
    s = eng::parseParticleDescription("fx/swirl.plist", plist(radial));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->mode, eng::EmitterMode::Radial);
    EXPECT_FALSE(s->rotationIsDir);
}

TEST_F(ParticleDescriptionTest, OptionalKeysDefaultToZeroAndNormalBlending) {
    Keys keys = fullKeys();
    // Some of these are one half of a pair. Dropping gravityx must leave gravityy at -200, and
    // dropping sourcePositionVariancey must leave the x variance at 20, so a missing half does not
    // reset the other.
    for (const char* optional :
         {"duration", "particleLifespanVariance", "gravityx", "radialAcceleration",
          "sourcePositionVariancey", "startColorVarianceRed", "blendFuncDestination",
          "textureFileName", "emitterType", "rotationIsDir", "maxRadius"}) {
        keys.erase(optional);
    }
    auto s = eng::parseParticleDescription("top.plist", plist(keys));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->duration, -1);  // for ever
    EXPECT_EQ(s->lifeVar, 0);
    EXPECT_EQ(s->gravity, eng::Vec2(0, -200));
    EXPECT_EQ(s->radialAccel, 0);
    EXPECT_EQ(s->posVar, eng::Vec2(20, 0));
    EXPECT_EQ(s->startColorVar.r, 0);
    EXPECT_EQ(s->mode, eng::EmitterMode::Gravity);
    EXPECT_FALSE(s->rotationIsDir);
    EXPECT_EQ(s->startRadius, 0);
    // The source factor 770 is still in the set; with the destination gone the result is normal
    // blending, where the full set gave additive.
    EXPECT_EQ(s->blend, Blend::Alpha);
    EXPECT_EQ(s->texture, "");
}

// One way to spoil a complete description: a single key with a bad value, or without any.
struct Breakage {
    const char* key;
    const char* value;  // nullptr: the key is removed
};

TEST_F(ParticleDescriptionTest, MalformedDescriptionsNameFileAndKey) {
    // The cases cover required keys that are missing, elements of the wrong type, text that is no
    // number, numbers outside the accepted range, and fractions where a whole number is needed.
    // The bad maxRadius is refused even though the emitter is in gravity mode, so unused keys are
    // validated too.
    constexpr std::array<Breakage, 12> kBroken = {{
        {"maxParticles", nullptr},
        {"particleLifespan", nullptr},
        {"angle", "<string>up</string>"},
        {"speed", "<real>fast</real>"},
        {"startColorRed", nullptr},
        {"emitterType", "<integer>2</integer>"},
        {"rotationIsDir", "<string>yes</string>"},
        {"maxRadius", "<real>far</real>"},
        {"blendFuncSource", "<real>770.5</real>"},
        {"particleLifespan", "<real>0</real>"},
        {"maxParticles", "<integer>0</integer>"},
        {"maxParticles", "<real>12.5</real>"},
    }};
    for (const Breakage& b : kBroken) {
        SCOPED_TRACE(std::string(b.key) + " " + (b.value ? b.value : "removed"));
        Keys keys = fullKeys();
        if (b.value) {
            keys[b.key] = b.value;
        } else {
            keys.erase(b.key);
        }
        // The cases share a file name and some share a key, so a line left from an earlier case
        // could satisfy the check below.
        logLines.clear();
        EXPECT_FALSE(eng::parseParticleDescription("fx/broken.plist", plist(keys)));
        // The message has to name both the file and the key, since that is what lets someone find
        // the mistake in a folder of descriptions.
        EXPECT_TRUE(logged({"fx/broken.plist", b.key}));
    }
    // XML that breaks off has no key to blame, so the message names the file and the XML instead.
    EXPECT_FALSE(eng::parseParticleDescription("fx/notxml.plist", "<plist><dict><key>"));
    EXPECT_TRUE(logged({"fx/notxml.plist", "XML"}));
}

struct BlendCase {
    const char* source;  // value elements; nullptr: the key is left out
    const char* destination;
    Blend blend;
};

// The rule shown by the table: the destination decides whether light is added, and the source
// decides whether alpha weighs it. With destination 1, source 770 gives Additive and source 1
// gives One; with another destination the same sources give Alpha and PremultipliedAlpha. A
// missing source behaves like 770.
TEST_F(ParticleDescriptionTest, BlendPairsMapToTheNearestQuadBlend) {
    constexpr std::array<BlendCase, 12> kPairs = {{
        {"<integer>770</integer>", "<integer>771</integer>", Blend::Alpha},  // normal
        {"<integer>770</integer>", "<integer>1</integer>", Blend::Additive},
        {"<integer>1</integer>", "<integer>771</integer>", Blend::PremultipliedAlpha},
        {"<integer>1</integer>", "<integer>1</integer>", Blend::One},
        {"<real>770</real>", "<real>1</real>", Blend::Additive},  // as reals
        {nullptr, nullptr, Blend::Alpha},
        {nullptr, "<integer>1</integer>", Blend::Additive},
        // Nearest: a destination of ONE adds light, others cover; alpha-weighed sources.
        {"<integer>776</integer>", "<integer>1</integer>", Blend::Additive},  // SATURATE, ONE
        {"<integer>775</integer>", "<integer>1</integer>", Blend::One},       // 1-DST_ALPHA, ONE
        {"<integer>770</integer>", "<integer>0</integer>", Blend::Alpha},
        {"<integer>1</integer>", "<integer>0</integer>", Blend::PremultipliedAlpha},
        {"<integer>774</integer>", "<integer>769</integer>", Blend::PremultipliedAlpha},
    }};
    for (const BlendCase& c : kPairs) {
        SCOPED_TRACE(std::string(c.source ? c.source : "-") + " " +
                     (c.destination ? c.destination : "-"));
        Keys keys = fullKeys();
        // The full set already holds 770 and 1, so both are removed first; otherwise a nullptr
        // case would quietly test those values.
        keys.erase("blendFuncSource");
        keys.erase("blendFuncDestination");
        if (c.source) keys["blendFuncSource"] = c.source;
        if (c.destination) keys["blendFuncDestination"] = c.destination;
        auto s = eng::parseParticleDescription("fx/blend.plist", plist(keys));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->blend, c.blend);
    }
    // Pairs that are merely approximated stay silent. A message is kept for numbers that are no
    // blend factor, as below.
    EXPECT_TRUE(logLines.empty());
    // Numbers that are no GL factor still draw, and say so.
    Keys keys = fullKeys();
    // Only the source changes. The destination is still 1 from the full set, hence the pair (5, 1)
    // in the message and a blend that adds light without weighing by alpha.
    keys["blendFuncSource"] = "<integer>5</integer>";
    auto s = eng::parseParticleDescription("fx/odd blend.plist", plist(keys));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->blend, Blend::One);
    EXPECT_TRUE(logged({"fx/odd blend.plist", "(5, 1)"}));
}

// A count over the cap is corrected, not refused, unlike a count of zero, which fails the whole
// description.
TEST_F(ParticleDescriptionTest, TooManyParticlesAreCutToTheCapWithAMessage) {
    Keys keys = fullKeys();
    keys["maxParticles"] = "<integer>500000000</integer>";
    auto s = eng::parseParticleDescription("fx/storm.plist", plist(keys));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->totalParticles, 10000);
    // The rate follows the capped count: 10000 over 1.5 s, not 500000000 over 1.5 s.
    EXPECT_FLOAT_EQ(s->emissionRate, 10000 / 1.5f);
    EXPECT_TRUE(logged({"fx/storm.plist", "maxParticles", "10000"}));
    // Exactly the cap is still allowed and must not be reported; this pins the comparison at the
    // boundary.
    keys["maxParticles"] = "<integer>10000</integer>";
    logLines.clear();
    EXPECT_EQ(eng::parseParticleDescription("fx/storm.plist", plist(keys))->totalParticles, 10000);
    EXPECT_TRUE(logLines.empty());
}

// Descriptions drawn through an emitter, to see which picture their particles carry.
class EmbeddedPictureTest : public ParticleDescriptionTest {
protected:
    void SetUp() override {
        ParticleDescriptionTest::SetUp();
        // Width and height differ, so a decoder that swaps them gives another size. The bytes are
        // read back from the written file, which makes the embedded copy identical to the one on
        // disk.
        writePng("fx/spark.png", 5, 3, {10, 200, 30, 180}, {250, 0, 0, 255});
        // Binary mode matters: text mode may translate line-ending bytes on some platforms and
        // damage the PNG.
        std::ifstream in(plumbrix_test::fs::path(root) / "fx/spark.png", std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_GT(png.size(), 8u);
    }
    // The name is wrapped in a string element here, while data must be a complete value element,
    // so callers can choose between string and data elements.
    void writeDescription(const std::string& file, const std::string& name,
                          const std::string& data) {
        Keys keys = fullKeys();
        keys["textureFileName"] = "<string>" + name + "</string>";
        keys["textureImageData"] = data;
        write(file, plist(keys));
    }
    // The quads of an emitter made from `file`, after a few frames from a fixed seed.
    static std::vector<eng::DrawQuad> drawn(const std::string& file) {
        // Seeding before the emitter is created gives each call the same random numbers, so two
        // descriptions with equal settings yield quads that can be compared one by one.
        eng::Random::seed(3);
        eng::ParticleSystem* p = eng::ParticleSystem::create(file);
        // At 80 particles a second, ten frames emit about 13, enough for a drawing with different
        // positions and colours.
        for (int i = 0; i < 10; ++i) p->update(1.0f / 60);
        plumbrix_test::RecordingRenderer r;
        p->visit(r, eng::AffineTransform::identity());
        return r.quads;
    }
    std::string png;
};

struct Embedding {
    const char* name;
    std::string element;  // the textureImageData value element
};

TEST_F(EmbeddedPictureTest, DrawsLikeTheSameFileWhenTheNamedFileIsAbsent) {
    // The reference drawing: the same settings with the picture read from its file beside the
    // description.
    write("fx/by file.plist", plist([] {
              Keys keys = fullKeys();
              keys["textureFileName"] = "<string>spark.png</string>";
              return keys;
          }()));
    const std::vector<eng::DrawQuad> byFile = drawn("fx/by file.plist");
    ASSERT_FALSE(byFile.empty());
    const eng::Texture* file = byFile[0].texture;
    ASSERT_FALSE(file->isPlaceholder());

    // Five wrappings of the same PNG bytes: gzip, zlib, no compression, base64 broken into lines,
    // and a plist data element. The parser has to recognise each from the content, since nothing
    // in the description says which was used.
    const std::array<Embedding, 5> kEmbeddings = {{
        {"gzip", "<string>" + base64(deflated(png, Wrap::Gzip)) + "</string>"},
        {"zlib", "<string>" + base64(deflated(png, Wrap::Zlib)) + "</string>"},
        {"plain", "<string>" + base64(png) + "</string>"},
        {"wrapped lines", "<string>\n" + base64(deflated(png, Wrap::Gzip), 64) + "</string>"},
        {"plist data", "<data>" + base64(deflated(png, Wrap::Gzip), 52) + "</data>"},
    }};
    for (const Embedding& e : kEmbeddings) {
        SCOPED_TRACE(e.name);
        const std::string description = std::string("fx/") + e.name + ".plist";
        // The named file must be absent, because a file that exists takes precedence over the
        // embedded bytes.
        writeDescription(description, "not in the pack.png", e.element);
        auto s = eng::loadParticleDescription(description);
        ASSERT_TRUE(s);
        // The texture name is built from the description's own path, so two descriptions that
        // embed different pictures under one file name do not share a cache entry.
        EXPECT_EQ(s->texture, description + "#textureImageData");
        // By now the base64 and the compression are gone: what the settings carry is the plain
        // PNG.
        EXPECT_EQ(*s->embeddedTexture, png);

        const std::vector<eng::DrawQuad> quads = drawn(description);
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(quads.size(), byFile.size());
        const eng::Texture* embedded = quads[0].texture;
        EXPECT_NE(embedded, file);  // decoded from the bytes, not read from the file
        EXPECT_EQ(embedded->size(), file->size());
        EXPECT_EQ(embedded->pixels(), file->pixels());
        EXPECT_EQ(embedded->pixelAt(0, 0), (eng::Color4B{250, 0, 0, 255}));
        // Embedding may change the texture object but nothing else about the drawing, so every
        // other property of each quad is compared with the file version.
        for (size_t i = 0; i < quads.size(); ++i) {
            EXPECT_EQ(quads[i].source, byFile[i].source);
            EXPECT_EQ(quads[i].size, byFile[i].size);
            EXPECT_EQ(quads[i].transform, byFile[i].transform);
            EXPECT_EQ(quads[i].color, byFile[i].color);
            EXPECT_EQ(quads[i].blend, byFile[i].blend);
        }
    }
    // The absent named file is not reported, because the embedded picture took its place.
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(logLines.empty());
}

TEST_F(EmbeddedPictureTest, TheNamedFileWinsWhenThePackHasIt) {
    // A different size from spark.png, so the embedded picture and the named one cannot be
    // mistaken for each other.
    writePng("fx/other.png", 2, 2);
    std::ifstream in(plumbrix_test::fs::path(root) / "fx/other.png", std::ios::binary);
    const std::string other(std::istreambuf_iterator<char>(in), {});
    writeDescription("fx/both.plist", "spark.png",
                     "<string>" + base64(deflated(other, Wrap::Gzip)) + "</string>");
    auto s = eng::loadParticleDescription("fx/both.plist");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->texture, "fx/spark.png");
    // The embedded bytes are left out of the settings when the file is used, so the emitter has
    // just one source to choose from.
    EXPECT_FALSE(s->embeddedTexture);
    EXPECT_EQ(drawn("fx/both.plist").at(0).texture->name(), "fx/spark.png");

    // An empty textureImageData, as tools write when nothing is embedded: the file as before.
    writeDescription("fx/empty data.plist", "gone.png", "<string></string>");
    // The path is resolved although gone.png was not written; its absence does not make the
    // description fail to load.
    EXPECT_EQ(eng::loadParticleDescription("fx/empty data.plist")->texture, "fx/gone.png");
}

// The reported name shows which stage failed. Trouble with base64 or decompression names the
// description, bytes that are no picture name the description with "#textureImageData", and an
// absent file names the picture's own path.
struct PictureFault {
    const char* name;
    std::string element;     // textureImageData's value element; "" leaves the key out
    std::string reportedAs;  // the one missing-asset report
    const char* why;         // in its log line
};

TEST_F(EmbeddedPictureTest, UnreadablePicturesAreReportedOnceAndDrawnAsTheStandIn) {
    // One byte more than 16 MB once unpacked, 16777217 in all, so it is the smallest input that
    // must be refused. Repeated characters keep the compressed form small.
    const std::string bomb = deflated(std::string(16 * 1024 * 1024 + 1, 'x'), Wrap::Gzip);
    const std::string gzip = deflated(png, Wrap::Gzip);
    // The two half-length cases differ in what is cut. Half of the gzip stream fails while
    // unpacking; half of the PNG unpacks nothing and fails later, in the picture decoder.
    const std::array<PictureFault, 6> kFaults = {{
        {"bad base64", "<string>iVBORw0K!!GgoAAAANSUhEUg==</string>", "fx/bad base64.plist",
         "base64"},
        {"inflate bomb", "<string>" + base64(bomb) + "</string>", "fx/inflate bomb.plist",
         "more than 16 MB"},
        {"truncated gzip", "<string>" + base64(gzip.substr(0, gzip.size() / 2)) + "</string>",
         "fx/truncated gzip.plist", "cut short"},
        {"not a picture", "<string>" + base64("just some text") + "</string>",
         "fx/not a picture.plist#textureImageData", "not a picture.plist"},
        {"picture cut short", "<string>" + base64(png.substr(0, png.size() / 2)) + "</string>",
         "fx/picture cut short.plist#textureImageData", "picture cut short.plist"},
        {"neither file nor data", "", "fx/not in the pack.png", "not in the pack.png"},
    }};
    for (const PictureFault& f : kFaults) {
        SCOPED_TRACE(f.name);
        const std::string description = std::string("fx/") + f.name + ".plist";
        if (f.element.empty()) {
            Keys keys = fullKeys();
            keys["textureFileName"] = "<string>not in the pack.png</string>";
            write(description, plist(keys));
        } else {
            writeDescription(description, "not in the pack.png", f.element);
        }
        // Each case must account for its own reports, because the checks below demand exactly one
        // missing entry and one log line.
        missing.clear();
        logLines.clear();
        // The second round plays the same description again; the failure must be remembered, not
        // reported anew for every emitter.
        for (int twice = 0; twice < 2; ++twice) {
            const std::vector<eng::DrawQuad> quads = drawn(description);
            ASSERT_FALSE(quads.empty());  // the emitter plays on
            EXPECT_TRUE(quads[0].texture->isPlaceholder());
        }
        EXPECT_EQ(missing, std::vector<std::string>{f.reportedAs});
        EXPECT_EQ(logLines.size(), 1u);
        EXPECT_TRUE(logged({f.reportedAs, f.why}));
    }
}

TEST_F(ParticleDescriptionTest, LoadsFromTheAssetFolderAndReportsMissingOnce) {
    write("rainbow magicals.plist", plist(fullKeys()));
    auto s = eng::loadParticleDescription("rainbow magicals.plist");
    ASSERT_TRUE(s);
    // A description at the root of the assets has no folder, so the picture name stays as written.
    EXPECT_EQ(s->texture, "drop.png");

    EXPECT_FALSE(eng::loadParticleDescription("fx/none.plist"));
    EXPECT_FALSE(eng::loadParticleDescription("fx/none.plist"));
    // Both loads fail, but the report is made once per file; a scene that keeps asking for the
    // same effect would otherwise flood the log.
    EXPECT_EQ(reportsOf("fx/none.plist"), 1);

    write("fx/bad.plist", "not xml at all <");
    // A file that exists but cannot be parsed is reported through the same channel as one that is
    // missing.
    EXPECT_FALSE(eng::loadParticleDescription("fx/bad.plist"));
    EXPECT_EQ(reportsOf("fx/bad.plist"), 1);
}

}  // namespace
