#include "engine/resources/ParticleDescription.h"

#include <array>
#include <map>

#include "tests/engine/ResourceFixture.h"

namespace {

using eng::EmitterSettings;
using plumbrix_test::ResourceFixture;

using Keys = std::map<std::string, std::string>;  // key -> value element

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
        {"emitterType", "<real>0</real>"},
        {"blendFuncSource", "<integer>770</integer>"},
        {"blendFuncDestination", "<integer>1</integer>"},
        {"textureFileName", "<string>drop.png</string>"},
    };
}

std::string plist(const Keys& keys) {
    std::string xml = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n";
    for (auto& [key, value] : keys) xml += "  <key>" + key + "</key>" + value + "\n";
    return xml + "</dict></plist>\n";
}

class ParticleDescriptionTest : public ResourceFixture {};

TEST_F(ParticleDescriptionTest, MapsEveryKeyOntoTheSettings) {
    auto s = eng::parseParticleDescription("fx dir/water.plist", plist(fullKeys()));
    ASSERT_TRUE(s);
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
    EXPECT_FLOAT_EQ(s->emissionRate, 80);  // 120 particles over a 1.5 s life
    EXPECT_TRUE(s->additive);
    EXPECT_EQ(s->texture, "fx dir/drop.png");
    EXPECT_TRUE(logLines.empty());
}

TEST_F(ParticleDescriptionTest, OptionalKeysDefaultToZeroAndNormalBlending) {
    Keys keys = fullKeys();
    for (const char* optional :
         {"duration", "particleLifespanVariance", "gravityx", "radialAcceleration",
          "sourcePositionVariancey", "startColorVarianceRed", "blendFuncDestination",
          "textureFileName", "emitterType"}) {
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
    EXPECT_FALSE(s->additive);
    EXPECT_EQ(s->texture, "");
}

struct Breakage {
    const char* key;
    const char* value;  // nullptr: the key is removed
};

TEST_F(ParticleDescriptionTest, MalformedDescriptionsNameFileAndKey) {
    constexpr std::array<Breakage, 9> kBroken = {{
        {"maxParticles", nullptr},
        {"particleLifespan", nullptr},
        {"angle", "<string>up</string>"},
        {"speed", "<real>fast</real>"},
        {"startColorRed", nullptr},
        {"emitterType", "<integer>1</integer>"},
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
        logLines.clear();
        EXPECT_FALSE(eng::parseParticleDescription("fx/broken.plist", plist(keys)));
        EXPECT_TRUE(logged({"fx/broken.plist", b.key}));
    }
    EXPECT_FALSE(eng::parseParticleDescription("fx/notxml.plist", "<plist><dict><key>"));
    EXPECT_TRUE(logged({"fx/notxml.plist", "XML"}));
}

TEST_F(ParticleDescriptionTest, EmbeddedTextureDataIsNotUsedAndSaysSo) {
    Keys keys = fullKeys();
    keys["textureImageData"] = "<string>H4sIAAAAAAAAA+3BAQ0AAADCoP6pZw==</string>";
    auto s = eng::parseParticleDescription("fx/embedded.plist", plist(keys));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->texture, "fx/drop.png");
    EXPECT_TRUE(logged({"fx/embedded.plist", "embedded"}));
}

TEST_F(ParticleDescriptionTest, LoadsFromTheAssetFolderAndReportsMissingOnce) {
    write("rainbow magicals.plist", plist(fullKeys()));
    auto s = eng::loadParticleDescription("rainbow magicals.plist");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->texture, "drop.png");

    EXPECT_FALSE(eng::loadParticleDescription("fx/none.plist"));
    EXPECT_FALSE(eng::loadParticleDescription("fx/none.plist"));
    EXPECT_EQ(reportsOf("fx/none.plist"), 1);

    write("fx/bad.plist", "not xml at all <");
    EXPECT_FALSE(eng::loadParticleDescription("fx/bad.plist"));
    EXPECT_EQ(reportsOf("fx/bad.plist"), 1);
}

}  // namespace
