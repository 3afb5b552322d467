/*
 * Simulates particle emitters in fixed steps of a sixtieth of a second and checks how many
 * particles live and where, how large and in what colour they are drawn. Tests build settings in
 * code or load them from a description, call update for a number of frames, then visit the emitter
 * with a recording renderer and inspect its quads. A particle is emitted at the end of a frame, so
 * many tests run one frame first and measure age from there. The random generator is seeded before
 * each test and again wherever exact results matter. The last test lets the director drive the
 * updates instead.
 */
#include "engine/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

// Sixty of these make one second, so frame counts below convert directly: at a rate of 60, one
// particle comes each frame.
constexpr float kFrame = 1.0f / 60;

// A still emitter: no variance, no speed, so each rule shows alone.
EmitterSettings still() {
    EmitterSettings s;
    // The total and the life are large on purpose, so that neither the cap nor ageing interferes
    // with a test that does not set them.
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
        // A fixed seed makes the tests that use variance repeatable, including their tolerance
        // checks.
        eng::Random::seed(7);
    }
    // Updates the emitter directly, with no scene or director, so a test decides exactly how much
    // time passes.
    static void run(ParticleSystem* p, int frames) {
        for (int i = 0; i < frames; ++i) p->update(kFrame);
    }
    // Visiting with the identity transform makes the quad positions those of the emitter's parent
    // space.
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
    // The total can change while the emitter runs. At 30 a second the third second would reach 90,
    // but the new total holds it at 70.
    p->setTotalParticles(70);
    run(p, 60);
    EXPECT_EQ(p->getParticleCount(), 70);

    // No rate given: the total over one life each second.
    s.emissionRate = -1;
    // With the negative rate, 40 particles over a 2 s life mean 20 a second, which is the count
    // after 60 frames.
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
    // Thirty frames are the whole half second of the duration: 250 a second for 0.5 s makes 125.
    run(p, 30);
    EXPECT_EQ(p->getParticleCount(), 125);
    EXPECT_FALSE(p->isActive());
    run(p, 60);
    EXPECT_EQ(p->getParticleCount(), 125);
    // Six hundred frames are the 10 s life, so even the last particle emitted has expired.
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
    // The newest particle was emitted in frame 30. With the frame above, 61 have passed since,
    // just over its life of 1 s.
    run(p, 60);
    EXPECT_EQ(p->getParticleCount(), 0);  // and nothing new came
    run(p, 60);
    EXPECT_EQ(p->getParticleCount(), 0);

    // A stopped emitter starts again from nothing: emission resumes, and half a second brings 30
    // particles as it did the first time.
    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    run(p, 30);
    EXPECT_EQ(p->getParticleCount(), 30);
    // This time the emitter is still running, which shows that the clearing does not depend on
    // having stopped it.
    p->resetSystem();
    EXPECT_EQ(p->getParticleCount(), 0);  // reset clears the live ones
}

struct Path {
    Vec2 start;  // where it was emitted (the emitter sits at the origin)
    Vec2 moved;  // how far it went since
};

// The path of one particle over `frames` frames.
Path travel(EmitterSettings s, int frames) {
    // The settings came by value, so the caller's copy keeps its total. A total of 1 also
    // guarantees that quad 0 is the same particle in both drawings, since no second one can be
    // emitted while it lives.
    s.totalParticles = 1;
    ParticleSystem* p = ParticleSystem::createWithSettings(s);
    p->update(kFrame);  // emitted at the end of this frame
    RecordingRenderer r;
    p->visit(r, eng::AffineTransform::identity());
    const Vec2 start = quadCentre(r.quads.at(0));
    for (int i = 0; i < frames; ++i) p->update(kFrame);
    // The recorder appends, so without clearing, quad 0 would still be the first drawing and the
    // movement would come out as zero.
    r.quads.clear();
    p->visit(r, eng::AffineTransform::identity());
    return {start, quadCentre(r.quads.at(0)) - start};
}

TEST_F(ParticleSystemTest, SpeedAndGravityMoveParticles) {
    EmitterSettings s = still();
    s.speed = 60;
    s.angle = 180;  // counter-clockwise from +x: to the left
    Path path = travel(s, 60);
    // 60 units a second for 60 frames is 60 units, to the left because of the angle.
    EXPECT_NEAR(path.moved.x, -60, 0.5);
    EXPECT_NEAR(path.moved.y, 0, 1e-3);

    s = still();
    s.gravity = Vec2(0, -100);
    path = travel(s, 60);
    // The exact value is 100 / 2 = 50. Stepping in 60 frames misses it by about 0.83 either way,
    // 50.83 if velocity is updated before position and 49.17 if after, which the tolerance allows.
    EXPECT_NEAR(path.moved.y, -50, 1.5);  // half g t squared
    EXPECT_NEAR(path.moved.x, 0, 1e-3);
}

TEST_F(ParticleSystemTest, RadialAndTangentialAccelerationActFromTheEmissionPoint) {
    EmitterSettings s = still();
    // A particle exactly on the emission point has no outward direction, so it is spread along x.
    // With y left at 0, radial pull acts along x alone and tangential pull starts along y.
    s.posVar = Vec2(10, 0);
    for (float radial : {100.0f, -100.0f}) {
        SCOPED_TRACE(radial);
        s.radialAccel = radial;
        Path path = travel(s, 20);
        // Guards the checks below: too close to the centre, the sign of the starting side would
        // mean little.
        ASSERT_GT(std::abs(path.start.x), 0.5f);
        // Twenty frames are a third of a second, so a pull of 100 moves a particle about 100 / 2 /
        // 9 = 5.6 units, well clear of 1.
        EXPECT_GT(std::abs(path.moved.x), 1);
        EXPECT_NEAR(path.moved.y, 0, 1e-3);
        // Outwards when positive, towards the emitter when negative.
        EXPECT_EQ(path.moved.x * path.start.x > 0, radial > 0);
    }
    s.radialAccel = 0;
    s.tangentialAccel = 100;
    Path path = travel(s, 20);
    // Counter-clockwise means upwards from the right side and downwards from the left, so the
    // product is positive on whichever side the particle started.
    EXPECT_GT(path.moved.y * path.start.x, 0);  // counter-clockwise around the emitter
}

// Recorded from the emitter before radial emitters came: gravity emitters must draw the same
// (same random draws in the same order), so recorded runs and traces stay valid.
TEST_F(ParticleSystemTest, GravityEmittersDrawAsTheyAlwaysHave) {
    EmitterSettings s;
    // The total equals what the rate delivers in the run: 120 a second for 20 frames is 40. Index
    // 39 is therefore the last particle emitted.
    s.totalParticles = 40;
    s.life = 1;
    s.lifeVar = 0.5f;
    s.angle = 60;
    s.angleVar = 30;
    s.speed = 50;
    s.speedVar = 20;
    s.gravity = Vec2(5, -30);
    s.radialAccel = 10;
    s.radialAccelVar = 5;
    s.tangentialAccel = 7;
    s.tangentialAccelVar = 3;
    s.startSize = 10;
    s.startSizeVar = 2;
    s.endSize = 20;
    s.endSizeVar = 4;
    s.startSpin = 10;
    s.startSpinVar = 20;
    s.endSpin = 40;
    s.endSpinVar = 10;
    s.posVar = Vec2(15, 5);
    s.startColor = {0.5f, 0.6f, 0.7f, 0.8f};
    s.startColorVar = {0.1f, 0.1f, 0.1f, 0.1f};
    s.endColor = {0.1f, 0.2f, 0.3f, 0.4f};
    s.endColorVar = {0.05f, 0.05f, 0.05f, 0.05f};
    s.emissionRate = 120;
    // Replaces the fixture's seed. The numbers below belong to this seed and to this order of
    // random draws; an extra draw, or two draws swapped, shifts every value after it.
    eng::Random::seed(11);
    ParticleSystem* p = ParticleSystem::createWithSettings(s);
    run(p, 20);
    const std::vector<eng::DrawQuad> quads = draw(p);
    // The shortest life is 1 - 0.5 = 0.5 s and the run lasts a third of a second, so no particle
    // has expired and the indices still follow the order of emission.
    ASSERT_EQ(quads.size(), 40u);
    // The cosine and sine are read from the quad's transform, so rotation is checked without
    // converting back to an angle.
    struct Recorded {
        size_t index;
        Vec2 centre;
        float size, cos, sin;
        eng::Color4B color;
    };
    constexpr Recorded kRecorded[] = {
        {0,
         {2.04111004f, 9.11524963f},
         14.5693684f,
         0.920261681f,
         -0.391303509f,
         {78, 114, 131, 169}},
        {7,
         {12.6098566f, 15.0383673f},
         11.6394901f,
         0.946505129f,
         -0.322688758f,
         {127, 114, 158, 200}},
        {39,
         {-5.80047035f, 0.177787542f},
         8.35297966f,
         0.923634529f,
         -0.383274436f,
         {128, 131, 203, 208}},
    };
    // The first, an early and the last particle are sampled, so a drift that builds up over the
    // sequence of draws shows in the later ones.
    for (const Recorded& r : kRecorded) {
        SCOPED_TRACE(r.index);
        const eng::DrawQuad& q = quads[r.index];
        EXPECT_NEAR(quadCentre(q).x, r.centre.x, 1e-4);
        EXPECT_NEAR(quadCentre(q).y, r.centre.y, 1e-4);
        EXPECT_NEAR(q.size.width, r.size, 1e-4);
        EXPECT_NEAR(q.transform.a, r.cos, 1e-5);
        EXPECT_NEAR(q.transform.b, r.sin, 1e-5);
        // Positions and rotation have a small tolerance for float differences, but the colour
        // bytes must match exactly.
        EXPECT_EQ(q.color, r.color);
    }
}

// Angles in degrees, the rotation in degrees per second. The radius runs from start to end over
// the whole life.
struct RadialCase {
    float angle, rotatePerSecond, startRadius, endRadius;
};

TEST_F(ParticleSystemTest, RadialParticlesTurnAroundTheSourceWhileTheRadiusRuns) {
    constexpr float kLife = 2;
    constexpr RadialCase kCases[] = {
        {30, 90, 100, 20},     // turning counter-clockwise, drawing in
        {-45, -120, 50, 150},  // clockwise, moving out
        {180, 0, 80, 80},      // still
    };
    // Frames counted after emission. A life of 2 s is 120 frames, so 119 samples the last frame in
    // which the particle is certain to exist.
    constexpr int kFrames[] = {0, 30, 60, 119};
    for (const RadialCase& c : kCases) {
        SCOPED_TRACE(c.angle);
        EmitterSettings s = still();
        s.mode = eng::EmitterMode::Radial;
        s.totalParticles = 1;
        s.life = kLife;
        s.angle = c.angle;
        s.rotatePerSecond = c.rotatePerSecond;
        s.startRadius = c.startRadius;
        s.endRadius = c.endRadius;
        // Gravity-mode settings and the source spread do not move a radial particle.
        s.speed = 300;
        s.gravity = Vec2(0, -500);
        s.radialAccel = 200;
        s.posVar = Vec2(40, 40);
        // Held in a RefPtr for as long as the test needs it. The parent sits away from the origin
        // so that the source position, and not just the offset, is checked.
        eng::RefPtr<eng::Node> parent = eng::Node::create();
        parent->setPosition(200, 300);
        ParticleSystem* p = ParticleSystem::createWithSettings(s);
        parent->addChild(p);
        run(p, 1);  // emitted at the end of this frame
        int done = 0;
        for (int frames : kFrames) {
            // The list holds absolute frames, so only the difference is run: 0, 30, 30 and 59
            // updates.
            run(p, frames - done);
            done = frames;
            const float t = float(frames) * kFrame;
            // For the first case at frame 60, one second has passed: the angle is 30 + 90 = 120
            // degrees and the radius 100 - 80 / 2 = 60. With the minus sign below, the expected
            // centre is (200 + 30, 300 - 52), about (230, 248).
            const float angle = (c.angle + c.rotatePerSecond * t) * std::numbers::pi_v<float> / 180;
            const float radius = c.startRadius + (c.endRadius - c.startRadius) * t / kLife;
            // The tools put angle 0 on the -x side of the source.
            const Vec2 expected = Vec2(200, 300) - Vec2(std::cos(angle), std::sin(angle)) * radius;
            RecordingRenderer r;
            parent->visit(r, eng::AffineTransform::identity());
            // Exactly one quad: fewer would make the indexing below invalid, more would mean the
            // total was ignored.
            ASSERT_EQ(r.quads.size(), 1u) << frames;
            EXPECT_NEAR(quadCentre(r.quads[0]).x, expected.x, 0.05) << frames;
            EXPECT_NEAR(quadCentre(r.quads[0]).y, expected.y, 0.05) << frames;
        }
    }
}

// The particles are drawn in the frame that emitted them, so their distance is still the start
// radius with its variance: 100 plus or minus 10.
TEST_F(ParticleSystemTest, RadialVariancesSpreadEachParticle) {
    EmitterSettings s = still();
    s.mode = eng::EmitterMode::Radial;
    s.emissionRate = 6000;  // a hundred in the first frame
    // Covers the full circle, so the distance has to hold in every direction.
    s.angleVar = 180;
    s.startRadius = 100;
    s.startRadiusVar = 10;
    s.endRadius = 100;
    s.endRadiusVar = 0;
    ParticleSystem* p = ParticleSystem::createWithSettings(s);
    run(p, 1);
    // Starting values that the first particle replaces. If nothing were drawn they would stay, and
    // the spread check at the end would fail with -1000.
    float nearest = 1000, farthest = 0;
    for (const eng::DrawQuad& q : draw(p)) {
        const float d = quadCentre(q).length();
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    EXPECT_GE(nearest, 90 - 1e-3);
    EXPECT_LE(farthest, 110 + 1e-3);
    // The widest possible spread is 20. Asking for 15 shows that each particle gets its own
    // radius, where one shared value would give 0.
    EXPECT_GT(farthest - nearest, 15);
}

TEST_F(ParticleSystemTest, RotationIsDirTurnsThePictureAlongItsPath) {
    for (bool rotationIsDir : {true, false}) {
        SCOPED_TRACE(rotationIsDir);
        EmitterSettings s = still();
        s.totalParticles = 1;
        s.angle = 45;
        s.speed = 100;
        s.gravity = Vec2(0, -100);
        // Equal start and end spin, so the picture would keep one angle for life unless the
        // direction takes over.
        s.startSpin = s.endSpin = 30;
        s.rotationIsDir = rotationIsDir;
        ParticleSystem* p = ParticleSystem::createWithSettings(s);
        run(p, 1);
        int done = 0;
        // The three moments cover rising, slower rising and falling. The upward speed starts at
        // about 70.7 and loses 100 a second: 20.7 after 30 frames and -79.3 after 90.
        for (int frames : {0, 30, 90}) {
            run(p, frames - done);
            done = frames;
            const eng::DrawQuad q = draw(p).at(0);
            // Subtracting the transformed origin removes the translation, and normalising removes
            // any scale, which leaves the direction of the picture's x axis.
            Vec2 picture = q.transform.apply(Vec2(1, 0)) - q.transform.apply(Vec2());
            picture = picture / picture.length();
            // Facing the path: the velocity now; else the fixed spin, 30 degrees clockwise.
            const float speed = 100 * std::numbers::sqrt2_v<float> / 2;
            Vec2 expected = rotationIsDir ? Vec2(speed, speed - 100 * float(frames) * kFrame)
                                          : Vec2(std::sqrt(3.0f) / 2, -0.5f);
            expected = expected / expected.length();
            EXPECT_NEAR(picture.x, expected.x, 1e-4) << frames;
            EXPECT_NEAR(picture.y, expected.y, 1e-4) << frames;
        }
    }
}

TEST_F(ParticleSystemTest, SizeAndColourRunFromStartToEndOverTheLife) {
    EmitterSettings s = still();
    s.totalParticles = 1;
    // One second, so the 30 frames run below land exactly halfway.
    s.life = 1;
    s.startSize = 10;
    s.endSize = 30;
    s.startColor = {1, 0, 0, 1};
    s.endColor = {0, 0, 1, 0};
    ParticleSystem* p = ParticleSystem::createWithSettings(s);
    p->setOpacity(255);
    run(p, 1);
    eng::DrawQuad first = draw(p).at(0);
    // A particle just emitted has age 0 and shows the start values untouched, so exact comparison
    // is possible.
    EXPECT_EQ(first.size, eng::Size(10, 10));
    EXPECT_EQ(first.color, (eng::Color4B{255, 0, 0, 255}));
    run(p, 30);
    eng::DrawQuad half = draw(p).at(0);
    // Halfway between 10 and 30. The colour channels meet at 127.5, hence a tolerance of 1 around
    // 128.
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
    // One particle per frame and two in total: the first is emitted before the emitter moves, the
    // second after.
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
    // The older particle keeps its place at the parent's position, while the newer one appears at
    // 100 + 200. Nothing moves on its own here, so the positions are exact.
    EXPECT_EQ(quadCentre(r.quads[0]), Vec2(100, 100));
    EXPECT_EQ(quadCentre(r.quads[1]), Vec2(300, 100));
}

TEST_F(ParticleSystemTest, TheSameSeedGivesTheSameParticles) {
    auto centres = [](uint64_t seed) {
        // The seed is set before the emitter exists, so whatever it draws from the generator is
        // repeated as well.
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
    // Without this the test would also pass for an emitter that ignored the seed.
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
        // Each quad adds its share, so the sum is already the mean after the loop.
        meanY += quadCentre(q).y / float(quads.size());
        EXPECT_EQ(q.blend, eng::Blend::Alpha);
        ASSERT_NE(q.texture, nullptr);
        EXPECT_FALSE(q.texture->isPlaceholder());
    }
    EXPECT_GT(meanY, 5);  // upwards
    // The newest puff is still near its start colour, 0.8 grey; older ones darken.
    EXPECT_NEAR(quads.back().color.r, 204, 6);
    // Red and green may differ a little because of the colour variance, but must stay close enough
    // to look grey.
    EXPECT_NEAR(quads.back().color.g, quads.back().color.r, 12);
    // Quads are drawn oldest first, so the front one has had the longest time to darken.
    EXPECT_LT(quads.front().color.r, quads.back().color.r);

    // The burst smoke of the germ blaster: short, grey to black, drifting up, fast.
    eng::ParticleSmoke* burst = eng::ParticleSmoke::create();
    burst->setLife(0.5f);
    burst->setDuration(0.5f);
    burst->setStartColor({166 / 255.0f, 166 / 255.0f, 166 / 255.0f, 1});
    burst->setEndColor({0, 0, 0, 1});
    burst->setGravity(Vec2(0, 100));
    burst->setEmissionRate(250);
    // Stopped before its first frame, the way an effect is prepared in advance and fired later
    // with resetSystem.
    burst->stopSystem();
    run(burst, 30);
    EXPECT_EQ(burst->getParticleCount(), 0);  // stopped at once: nothing shows
    burst->resetSystem();
    run(burst, 30);
    // The half second of the duration counts from the reset, so these 30 frames use it up; the
    // time spent stopped does not shorten it.
    EXPECT_FALSE(burst->isActive());
    EXPECT_GT(burst->getParticleCount(), 50);  // lives vary by up to 1 s, some are over at once
    run(burst, 90);                            // the longest life is 1.5 s
    EXPECT_EQ(burst->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, FromADescriptionFileOrAPlaceholderWhenItIsMissing) {
    // The picture goes next to the description, because its name is resolved against that folder.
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
    // No rate is given in the file, so it is the total over the life: 50 / 0.5 = 100 a second. Six
    // frames then give the 10 quads expected below.
    EXPECT_EQ(shower->settings().emissionRate, 100);
    run(shower, 6);
    std::vector<eng::DrawQuad> quads = draw(shower);
    ASSERT_EQ(quads.size(), 10u);
    EXPECT_EQ(quads[0].texture->name(), "fx dir/drop.png");
    // The file gives a destination of 1 and no source, which is enough for additive blending.
    EXPECT_EQ(quads[0].blend, eng::Blend::Additive);

    ParticleSystem* lost = ParticleSystem::create("fx/none.plist");
    // A second emitter from the same absent file, created only to show that the report is not
    // repeated.
    ParticleSystem::create("fx/none.plist");
    EXPECT_EQ(reportsOf("fx/none.plist"), 1);
    run(lost, 30);
    quads = draw(lost);
    ASSERT_FALSE(quads.empty());  // visibly wrong rather than nothing
    EXPECT_TRUE(quads[0].texture->isPlaceholder());
}

// The hexadecimal factors are the decimal ones of a description: 0x302 is written to the file as
// 770 and 0x303 as 771.
struct BlendPair {
    int source, destination;
    eng::Blend blend;
};

TEST_F(ParticleSystemTest, DescriptionBlendPairsReachTheQuads) {
    constexpr BlendPair kPairs[] = {
        {0x302, 0x303, eng::Blend::Alpha},
        {0x302, 1, eng::Blend::Additive},
        {1, 0x303, eng::Blend::PremultipliedAlpha},
        {1, 1, eng::Blend::One},
    };
    for (const BlendPair& pair : kPairs) {
        SCOPED_TRACE(int(pair.blend));
        // Each pair gets a file of its own, so no case can be answered from a description loaded
        // for an earlier one.
        const std::string file = "fx/blend " + std::to_string(int(pair.blend)) + ".plist";
        write(file,
              "<plist><dict><key>maxParticles</key><integer>5</integer>"
              "<key>particleLifespan</key><real>1</real><key>angle</key><real>90</real>"
              "<key>speed</key><real>10</real><key>startParticleSize</key><real>4</real>"
              "<key>finishParticleSize</key><real>4</real>"
              "<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>1</real>"
              "<key>startColorBlue</key><real>1</real><key>startColorAlpha</key><real>1</real>"
              "<key>finishColorRed</key><real>1</real><key>finishColorGreen</key><real>1</real>"
              "<key>finishColorBlue</key><real>1</real><key>finishColorAlpha</key><real>1</real>"
              "<key>blendFuncSource</key><integer>" +
                  std::to_string(pair.source) +
                  "</integer><key>blendFuncDestination</key><integer>" +
                  std::to_string(pair.destination) + "</integer></dict></plist>");
        ParticleSystem* p = ParticleSystem::create(file);
        // Five particles over a 1 s life make 5 a second, so half a second yields two or so; the
        // ASSERT below keeps the loop from passing on none.
        run(p, 30);
        const std::vector<eng::DrawQuad> quads = draw(p);
        ASSERT_FALSE(quads.empty());
        for (const eng::DrawQuad& q : quads) EXPECT_EQ(q.blend, pair.blend);
    }
    // These descriptions name no picture, and that must not count as a missing asset.
    EXPECT_TRUE(missing.empty());
}

TEST_F(ParticleSystemTest, InARunningSceneEmittersSimulateEachFrameUntilRemoved) {
    eng::Director& director = eng::Director::get();
    // The director is shared by the whole process, so a scene left by another test has to go
    // first.
    director.reset();
    eng::Scene* scene = eng::Scene::create();
    director.runWithScene(scene);
    eng::ParticleSmoke* smoke = eng::ParticleSmoke::create();
    scene->addChild(smoke);
    // Nobody calls update here: the emitter has to be ticked by the running scene, and reaches the
    // same 50 as when stepped by hand.
    for (int i = 0; i < 60; ++i) director.mainLoop(kFrame);
    EXPECT_EQ(smoke->getParticleCount(), 50);
    // Leaving the parent gives up the scene's reference, so this one keeps the emitter alive for
    // the count that follows.
    eng::RefPtr<eng::ParticleSmoke> kept = smoke;
    smoke->removeFromParent();  // cleanup stops its tick
    for (int i = 0; i < 60; ++i) director.mainLoop(kFrame);
    // Still 50 after another second. An emitter that kept ticking would have added about 50 more.
    EXPECT_EQ(smoke->getParticleCount(), 50);
    // Leaves no running scene behind for the tests that come after.
    director.reset();
}

}  // namespace
