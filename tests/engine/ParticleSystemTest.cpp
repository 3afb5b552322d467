#include "engine/scene/ParticleSystem.h"

#include <cmath>

#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "tests/engine/ResourceFixture.h"

namespace {

using eng::EmitterSettings;
using eng::ParticleSystem;
using eng::Vec2;
using plumbrix_test::quadCentre;
using plumbrix_test::RecordingRenderer;
using plumbrix_test::ResourceFixture;

constexpr float kFrame = 1.0f / 60;

// A still emitter: no variance, no speed, so each rule shows alone.
EmitterSettings still() {
    EmitterSettings s;
    s.totalParticles = 1000;
    s.life = 10;
    s.lifeVar = 0;
    s.angleVar = 0;
    s.speed = 0;
    s.speedVar = 0;
    s.startSize = s.endSize = 8;
    s.startSizeVar = s.endSizeVar = 0;
    s.posVar = Vec2();
    s.emissionRate = 60;
    return s;
}

class ParticleSystemTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        eng::Random::seed(7);
    }
    static void run(ParticleSystem* p, int frames) {
        for (int i = 0; i < frames; ++i) p->update(kFrame);
    }
    static std::vector<eng::DrawQuad> draw(ParticleSystem* p) {
        RecordingRenderer r;
        p->visit(r, eng::AffineTransform::identity());
        return r.quads;
    }
};

TEST_F(ParticleSystemTest, EmitsAtTheRateUpToTheTotal) {
    EmitterSettings s = still();
    s.emissionRate = 30;
    ParticleSystem* p = ParticleSystem::createWithSettings(s);
    run(p, 60);
    EXPECT_EQ(p->getParticleCount(), 30);
    run(p, 60);
    EXPECT_EQ(p->getParticleCount(), 60);
    p->setTotalParticles(70);
    run(p, 60);
    EXPECT_EQ(p->getParticleCount(), 70);

    // No rate given: the total over one life each second.
    s.emissionRate = -1;
    s.totalParticles = 40;
    s.life = 2;
    ParticleSystem* byLife = ParticleSystem::createWithSettings(s);
    run(byLife, 60);
    EXPECT_EQ(byLife->getParticleCount(), 20);
}

TEST_F(ParticleSystemTest, StopsEmittingWhenTheDurationEnds) {
    EmitterSettings s = still();
    s.emissionRate = 250;
    s.duration = 0.5f;
    ParticleSystem* p = ParticleSystem::createWithSettings(s);
    run(p, 30);
    EXPECT_EQ(p->getParticleCount(), 125);
    EXPECT_FALSE(p->isActive());
    run(p, 60);
    EXPECT_EQ(p->getParticleCount(), 125);
    run(p, 600);  // their life runs out
    EXPECT_EQ(p->getParticleCount(), 0);
    EXPECT_TRUE(draw(p).empty());
}

TEST_F(ParticleSystemTest, StopAndResetEmission) {
    EmitterSettings s = still();
    s.life = 1;
    ParticleSystem* p = ParticleSystem::createWithSettings(s);
    run(p, 30);
    EXPECT_EQ(p->getParticleCount(), 30);
    p->stopSystem();
    EXPECT_FALSE(p->isActive());
    run(p, 1);
    EXPECT_EQ(p->getParticleCount(), 30);  // live ones go on
    run(p, 60);
    EXPECT_EQ(p->getParticleCount(), 0);  // and nothing new came
    run(p, 60);
    EXPECT_EQ(p->getParticleCount(), 0);

    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    run(p, 30);
    EXPECT_EQ(p->getParticleCount(), 30);
    p->resetSystem();
    EXPECT_EQ(p->getParticleCount(), 0);  // reset clears the live ones
}

struct Path {
    Vec2 start;  // where it was emitted (the emitter sits at the origin)
    Vec2 moved;  // how far it went since
};

// The path of one particle over `frames` frames.
Path travel(EmitterSettings s, int frames) {
    s.totalParticles = 1;
    ParticleSystem* p = ParticleSystem::createWithSettings(s);
    p->update(kFrame);  // emitted at the end of this frame
    RecordingRenderer r;
    p->visit(r, eng::AffineTransform::identity());
    const Vec2 start = quadCentre(r.quads.at(0));
    for (int i = 0; i < frames; ++i) p->update(kFrame);
    r.quads.clear();
    p->visit(r, eng::AffineTransform::identity());
    return {start, quadCentre(r.quads.at(0)) - start};
}

TEST_F(ParticleSystemTest, SpeedAndGravityMoveParticles) {
    EmitterSettings s = still();
    s.speed = 60;
    s.angle = 180;  // counter-clockwise from +x: to the left
    Path path = travel(s, 60);
    EXPECT_NEAR(path.moved.x, -60, 0.5);
    EXPECT_NEAR(path.moved.y, 0, 1e-3);

    s = still();
    s.gravity = Vec2(0, -100);
    path = travel(s, 60);
    EXPECT_NEAR(path.moved.y, -50, 1.5);  // half g t squared
    EXPECT_NEAR(path.moved.x, 0, 1e-3);
}

TEST_F(ParticleSystemTest, RadialAndTangentialAccelerationActFromTheEmissionPoint) {
    EmitterSettings s = still();
    s.posVar = Vec2(10, 0);
    for (float radial : {100.0f, -100.0f}) {
        SCOPED_TRACE(radial);
        s.radialAccel = radial;
        Path path = travel(s, 20);
        ASSERT_GT(std::abs(path.start.x), 0.5f);
        EXPECT_GT(std::abs(path.moved.x), 1);
        EXPECT_NEAR(path.moved.y, 0, 1e-3);
        // Outwards when positive, towards the emitter when negative.
        EXPECT_EQ(path.moved.x * path.start.x > 0, radial > 0);
    }
    s.radialAccel = 0;
    s.tangentialAccel = 100;
    Path path = travel(s, 20);
    EXPECT_GT(path.moved.y * path.start.x, 0);  // counter-clockwise around the emitter
}

TEST_F(ParticleSystemTest, SizeAndColourRunFromStartToEndOverTheLife) {
    EmitterSettings s = still();
    s.totalParticles = 1;
    s.life = 1;
    s.startSize = 10;
    s.endSize = 30;
    s.startColor = {1, 0, 0, 1};
    s.endColor = {0, 0, 1, 0};
    ParticleSystem* p = ParticleSystem::createWithSettings(s);
    p->setOpacity(255);
    run(p, 1);
    eng::DrawQuad first = draw(p).at(0);
    EXPECT_EQ(first.size, eng::Size(10, 10));
    EXPECT_EQ(first.color, (eng::Color4B{255, 0, 0, 255}));
    run(p, 30);
    eng::DrawQuad half = draw(p).at(0);
    EXPECT_NEAR(half.size.width, 20, 0.01);
    EXPECT_NEAR(half.color.r, 128, 1);
    EXPECT_NEAR(half.color.b, 128, 1);
    EXPECT_NEAR(half.color.a, 128, 1);
    p->setOpacity(0);  // the node's opacity multiplies the particles'
    EXPECT_EQ(draw(p).at(0).color.a, 0);
}

TEST_F(ParticleSystemTest, ParticlesStayWhereTheyWereEmittedWhenTheEmitterMoves) {
    eng::RefPtr<eng::Node> parent = eng::Node::create();
    parent->setPosition(100, 100);
    EmitterSettings s = still();
    s.totalParticles = 2;
    s.emissionRate = 60;
    ParticleSystem* p = ParticleSystem::createWithSettings(s);
    parent->addChild(p);
    run(p, 1);
    p->setPosition(200, 0);
    run(p, 1);
    RecordingRenderer r;
    parent->visit(r, eng::AffineTransform::identity());
    ASSERT_EQ(r.quads.size(), 2u);
    EXPECT_EQ(quadCentre(r.quads[0]), Vec2(100, 100));
    EXPECT_EQ(quadCentre(r.quads[1]), Vec2(300, 100));
}

TEST_F(ParticleSystemTest, TheSameSeedGivesTheSameParticles) {
    auto centres = [](uint64_t seed) {
        eng::Random::seed(seed);
        ParticleSystem* p = eng::ParticleSmoke::create();
        for (int i = 0; i < 90; ++i) p->update(kFrame);
        RecordingRenderer r;
        p->visit(r, eng::AffineTransform::identity());
        std::vector<Vec2> out;
        for (const auto& q : r.quads) out.push_back(quadCentre(q));
        return out;
    };
    const auto first = centres(42);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(centres(42), first);
    EXPECT_NE(centres(43), first);
}

TEST_F(ParticleSystemTest, SmokeIsAGreyRisingPuffWhoseSettingsTheGameChanges) {
    eng::ParticleSmoke* smoke = eng::ParticleSmoke::create();
    run(smoke, 60);
    EXPECT_EQ(smoke->getParticleCount(), 50);  // 200 over a 4 s life
    run(smoke, 60);
    std::vector<eng::DrawQuad> quads = draw(smoke);
    float meanY = 0;
    for (const auto& q : quads) {
        meanY += quadCentre(q).y / float(quads.size());
        EXPECT_EQ(q.blend, eng::Blend::Alpha);
        ASSERT_NE(q.texture, nullptr);
        EXPECT_FALSE(q.texture->isPlaceholder());
    }
    EXPECT_GT(meanY, 5);  // upwards
    // The newest puff is still near its start colour, 0.8 grey; older ones darken.
    EXPECT_NEAR(quads.back().color.r, 204, 6);
    EXPECT_NEAR(quads.back().color.g, quads.back().color.r, 12);
    EXPECT_LT(quads.front().color.r, quads.back().color.r);

    // The burst smoke of the germ blaster: short, grey to black, drifting up, fast.
    eng::ParticleSmoke* burst = eng::ParticleSmoke::create();
    burst->setLife(0.5f);
    burst->setDuration(0.5f);
    burst->setStartColor({166 / 255.0f, 166 / 255.0f, 166 / 255.0f, 1});
    burst->setEndColor({0, 0, 0, 1});
    burst->setGravity(Vec2(0, 100));
    burst->setEmissionRate(250);
    burst->stopSystem();
    run(burst, 30);
    EXPECT_EQ(burst->getParticleCount(), 0);  // stopped at once: nothing shows
    burst->resetSystem();
    run(burst, 30);
    EXPECT_FALSE(burst->isActive());
    EXPECT_GT(burst->getParticleCount(), 50);  // lives vary by up to 1 s, some are over at once
    run(burst, 90);                            // the longest life is 1.5 s
    EXPECT_EQ(burst->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, FromADescriptionFileOrAPlaceholderWhenItIsMissing) {
    writePng("fx dir/drop.png", 8, 8);
    write("fx dir/shower particle.plist",
          "<plist><dict><key>maxParticles</key><integer>50</integer>"
          "<key>particleLifespan</key><real>0.5</real><key>angle</key><real>90</real>"
          "<key>speed</key><real>10</real><key>startParticleSize</key><real>4</real>"
          "<key>finishParticleSize</key><real>4</real>"
          "<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>1</real>"
          "<key>startColorBlue</key><real>1</real><key>startColorAlpha</key><real>1</real>"
          "<key>finishColorRed</key><real>1</real><key>finishColorGreen</key><real>1</real>"
          "<key>finishColorBlue</key><real>1</real><key>finishColorAlpha</key><real>1</real>"
          "<key>blendFuncDestination</key><integer>1</integer>"
          "<key>textureFileName</key><string>drop.png</string></dict></plist>");
    ParticleSystem* shower = ParticleSystem::create("fx dir/shower particle.plist");
    EXPECT_EQ(shower->imageName(), "fx dir/shower particle.plist");
    EXPECT_EQ(shower->settings().emissionRate, 100);
    run(shower, 6);
    std::vector<eng::DrawQuad> quads = draw(shower);
    ASSERT_EQ(quads.size(), 10u);
    EXPECT_EQ(quads[0].texture->name(), "fx dir/drop.png");
    EXPECT_EQ(quads[0].blend, eng::Blend::Additive);

    ParticleSystem* lost = ParticleSystem::create("fx/none.plist");
    ParticleSystem::create("fx/none.plist");
    EXPECT_EQ(reportsOf("fx/none.plist"), 1);
    run(lost, 30);
    quads = draw(lost);
    ASSERT_FALSE(quads.empty());  // visibly wrong rather than nothing
    EXPECT_TRUE(quads[0].texture->isPlaceholder());
}

TEST_F(ParticleSystemTest, InARunningSceneEmittersSimulateEachFrameUntilRemoved) {
    eng::Director& director = eng::Director::get();
    director.reset();
    eng::Scene* scene = eng::Scene::create();
    director.runWithScene(scene);
    eng::ParticleSmoke* smoke = eng::ParticleSmoke::create();
    scene->addChild(smoke);
    for (int i = 0; i < 60; ++i) director.mainLoop(kFrame);
    EXPECT_EQ(smoke->getParticleCount(), 50);
    eng::RefPtr<eng::ParticleSmoke> kept = smoke;
    smoke->removeFromParent();  // cleanup stops its tick
    for (int i = 0; i < 60; ++i) director.mainLoop(kFrame);
    EXPECT_EQ(smoke->getParticleCount(), 50);
    director.reset();
}

}  // namespace
