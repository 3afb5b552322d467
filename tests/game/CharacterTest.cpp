// The patient figure through the real engine: its pieces as built, its small behaviours and
// its lifetime across scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

// Seeds the harness, and is seeded again in tests that replay the same draws to work out expected
// values.
constexpr uint64_t kSeed = 20240611;
// The window's size in points. Expected positions are written as fractions and multiplied by
// these.
constexpr float kW = 640, kH = 960;

// Gives each test a running scene with one empty layer, to which build() adds the figure. `scene`
// and `holder` are plain pointers, so they can be used only while that scene is alive.
class CharacterTest : public ::testing::Test {
protected:
    CharacterTest() : harness(options()) {}

    static test::HarnessOptions options() {
        test::HarnessOptions o;
        // The lice take their places from this sequence while the figure is built. The build test
        // seeds again and expects the very first draws, so nothing may draw between the harness
        // starting and build().
        o.seed = kSeed;
        o.launch = false;  // the figure alone, in a scene of our own
        return o;
    }

    void SetUp() override {
        scene = eng::Scene::create();
        holder = eng::Layer::create();
        scene->addChild(holder, 0);
        harness.run(scene);
        // Brings the scene on before a test builds its figure, so the figure joins a layer that is
        // already running.
        harness.step();
    }

    // A station's setup: the figure for `patient`, added at z 0.
    Character* build(int patient) {
        // Has to come before getInstance(), which reads the selection only when it builds. With a
        // figure already there, the new number changes nothing.
        SelectionScene::characterselected = patient;
        Character* figure = Character::getInstance();
        holder->addChild(figure, 0);
        return figure;
    }

    eng::RecordingAudio& audio() { return harness.audio(); }
    void frames(int n) { harness.step(n); }
    static double now() { return eng::Director::get().getTotalTime(); }
    // Runs whole frames until game time reaches `t`; tests pick times away from action ends.
    void until(double t) {
        while (now() < t - 1e-6) frames(1);
    }

    test::Harness harness;
    eng::Scene* scene = nullptr;
    eng::Layer* holder = nullptr;
};

// ---- the pieces as built ----

struct Piece {
    const char* name;
    // Returns a list even for a single sprite, so that one comparison serves both kinds. The
    // lambdas in the table capture nothing, which is what lets them become plain function
    // pointers.
    std::vector<eng::Sprite*> (*of)(const Character&);
    // Its length is also the number of sprites expected. `at` is read with the same index, so it
    // needs an entry for each image.
    std::vector<std::string> images;
    std::vector<eng::Vec2> at;  // fractions of the window
    int z;
    // Separate from `visible`: several pieces are switched on but fully clear, such as the crying
    // face, which waits for a fade to show it.
    int opacity;
    bool visible;
    bool tagged;  // tags 1..n
};

// Fills in the numbers 1 to `count`: "oilscene/oil/%d.png" with 4 gives 1.png to 4.png. The
// pattern must contain "%d", since replace() throws when find() has found nothing.
std::vector<std::string> files(const std::string& pattern, int count) {
    std::vector<std::string> out;
    for (int n = 1; n <= count; ++n) {
        std::string f = pattern;
        f.replace(f.find("%d"), 2, std::to_string(n));
        out.push_back(f);
    }
    return out;
}

std::vector<eng::Sprite*> one(eng::Sprite* s) {
    return {s};
}

// The table as the game states it, one row per piece, patient 1 then patient 2.
std::vector<Piece> expectedPieces(int p) {
    // A value other than 1 is treated as patient 2. The two differ in body, crying face, face
    // position, eyes, eyelids, hair and scissor hair; the remaining rows are shared.
    const bool p1 = p == 1;
    const eng::Vec2 face = p1 ? eng::Vec2{0.530208f, 0.395833f} : eng::Vec2{0.527083f, 0.383333f};
    const eng::Vec2 eyes{0.5125f, 0.527083f};
    const std::vector<eng::Vec2> pus{{0.650001f, 0.68875f}, {0.578124f, 0.72875f},
                                     {0.415626f, 0.72f},    {0.578126f, 0.728333f},
                                     {0.489062f, 0.6975f},  {0.590626f, 0.675208f}};
    // Four blisters share three pictures, in the order 1, 2, 3, 2.
    std::vector<std::string> blisterFiles = files("curescene/blister/%d.png", 3);
    blisterFiles.push_back("curescene/blister/2.png");
    // Six spots from two pictures: the first three use 1.png, the last three 2.png. The order has
    // to match the positions in `pus`.
    std::vector<std::string> pusFiles(3, "curescene/pus/1.png");
    pusFiles.insert(pusFiles.end(), 3, "curescene/pus/2.png");
    // Patient 1 has both pairs of eyes switched off through `visible`, whatever their opacity.
    // Most rows are at z 0; pus and blisters are at 1, and the planted hair at 3.
    return {
        {"body",
         [](const Character& c) { return one(c.body); },
         {p1 ? "curescene/character/1.png" : "curescene/character/2.png"},
         {{0.5f, 0.5f}},
         0,
         255,
         true,
         false},
        {"cryface",
         [](const Character& c) { return one(c.cryface); },
         {p1 ? "curescene/cry.png" : "curescene/pain.png"},
         {face},
         0,
         0,
         true,
         false},
        {"smileface",
         [](const Character& c) { return one(c.smileface); },
         {"curescene/smile.png"},
         {face},
         0,
         0,
         true,
         false},
        {"simpleface",
         [](const Character& c) { return one(c.simpleface); },
         {"curescene/simple.png"},
         {face},
         0,
         255,
         true,
         false},
        {"eyes",
         [](const Character& c) { return one(c.eyes); },
         {"curescene/eye2.png"},
         {eyes},
         0,
         255,
         !p1,
         false},
        {"sadeyes",
         [](const Character& c) { return one(c.sadeyes); },
         {"curescene/eye3.png"},
         {eyes},
         0,
         0,
         !p1,
         false},
        {"eyelids",
         [](const Character& c) { return one(c.eyelids); },
         {p1 ? "curescene/shutter1.png" : "curescene/shutter2.png"},
         {p1 ? eng::Vec2{0.515625f, 0.545833f} : eng::Vec2{0.5125f, 0.525f}},
         0,
         0,
         true,
         false},
        {"hair",
         [](const Character& c) { return one(c.hair); },
         {p1 ? "hairchangescene/hairs/1.png" : "hairchangescene/hairs2/11.png"},
         {p1 ? eng::Vec2{0.525f, 0.661458f} : eng::Vec2{0.52035f, 0.46091f}},
         0,
         0,
         true,
         false},
        {"eraserhair",
         [](const Character& c) { return c.eraserhair; },
         files("curescene/tool/hair/%d.png", 6),
         {{0.71375f, 0.634585f},
          {0.590625f, 0.653125f},
          {0.525f, 0.698958f},
          {0.420313f, 0.692708f},
          {0.357812f, 0.644792f},
          {0.320312f, 0.622916f}},
         0,
         255,
         true,
         false},
        {"scissorhair", [](const Character& c) { return c.scissorhair; },
         files(
             p1 ? "curescene/tool/hair/sezorhair/%d.png" : "curescene/tool/hair/sezorhair2/%d.png",
             4),
         p1 ? std::vector<eng::Vec2>{{0.340312f, 0.68146f},
                                     {0.726562f, 0.677708f},
                                     {0.3125f, 0.609583f},
                                     {0.74375f, 0.593958f}}
            : std::vector<eng::Vec2>{{0.3575f, 0.639793f},
                                     {0.657812f, 0.64125f},
                                     {0.275f, 0.5075f},
                                     {0.729688f, 0.491875f}},
         0, 255, true, true},
        {"bigwound",
         [](const Character& c) { return one(c.bigwound); },
         {"curescene/wound/wound.png"},
         {{0.482812f, 0.714583f}},
         0,
         255,
         true,
         false},
        {"dandruff",
         [](const Character& c) { return c.dandruff; },
         files("curescene/dandrfuff/%d.png", 3),
         {{0.404375f, 0.677293f}, {0.526562f, 0.70375f}, {0.648438f, 0.660625f}},
         0,
         255,
         true,
         false},
        {"pus", [](const Character& c) { return c.pus; }, pusFiles, pus, 1, 255, true, false},
        {"blisters",
         [](const Character& c) { return c.blisters; },
         blisterFiles,
         {{0.418751f, 0.737708f},
          {0.514062f, 0.755833f},
          {0.690626f, 0.6575f},
          {0.625001f, 0.711667f}},
         1,
         255,
         true,
         true},
        {"markerdots",
         [](const Character& c) { return c.markerdots; },
         files("curescene/marker/%d.png", 5),
         {{0.374687f, 0.684585f},
          {0.423437f, 0.654791f},
          {0.526563f, 0.660625f},
          {0.635938f, 0.650208f},
          {0.682813f, 0.6825f}},
         0,
         0,
         true,
         false},
        {"wounds",
         [](const Character& c) { return c.wounds; },
         files("curescene/wound/%d.png", 4),
         {{0.566875f, 0.745002f},
          {0.646875f, 0.646458f},
          {0.423438f, 0.702292f},
          {0.473438f, 0.748125f}},
         0,
         255,
         true,
         false},
        {"hairdots",
         [](const Character& c) { return c.hairdots; },
         files("hairdotingscene/%d.png", 4),
         {{0.452812f, 0.732502f},
          {0.607812f, 0.721458f},
          {0.615626f, 0.680416f},
          {0.454688f, 0.692916f}},
         0,
         0,
         true,
         true},
        {"oilpieces",
         [](const Character& c) { return c.oilpieces; },
         files("oilscene/oil/%d.png", 4),
         {{0.629688f, 0.711459f},
          {0.632812f, 0.606251f},
          {0.384376f, 0.709375f},
          {0.3875f, 0.601042f}},
         0,
         0,
         true,
         false},
        {"plantedhair",
         [](const Character& c) { return one(c.plantedhair); },
         {"oilscene/planted-hair.png"},
         {{0.536f, 0.7f}},
         3,
         0,
         true,
         false},
    };
}

// The next head point of the seeded sequence: x drawn first, then y.
eng::Vec2 nextHeadPoint() {
    // Takes exactly two numbers from the shared sequence, so each call also moves on what later
    // draws will give.
    const float r1 = eng::Random::uniform();
    const float r2 = eng::Random::uniform();
    // Maps each draw onto the head area, x from 192 to 512 and y from 576 to 672. Two draws of 0.5
    // give (352, 624).
    return {0.3f * kW + r1 * (0.8f * kW - 0.3f * kW), 0.6f * kH + r2 * (0.7f * kH - 0.6f * kH)};
}

// Compares one table row with the sprites it names. The traces add the piece's name and its
// number, counted from 1, to a failure message.
void expectPiece(const Piece& piece, const Character& figure) {
    SCOPED_TRACE(piece.name);
    const std::vector<eng::Sprite*> sprites = piece.of(figure);
    // Guards the indexing below. A failed ASSERT leaves this function only, so the calling test
    // still goes on to the next piece.
    ASSERT_EQ(sprites.size(), piece.images.size());
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const eng::Sprite* s = sprites[i];
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getParent(), &figure);
        EXPECT_EQ(s->imageName(), piece.images[i]);
        // Positions are products of fractions, so a few units of rounding are allowed. Scale and
        // rotation below are untouched defaults and are compared exactly.
        EXPECT_FLOAT_EQ(s->getPositionX(), piece.at[i].x * kW);
        EXPECT_FLOAT_EQ(s->getPositionY(), piece.at[i].y * kH);
        EXPECT_EQ(s->getZOrder(), piece.z);
        EXPECT_EQ(s->getOpacity(), piece.opacity);
        EXPECT_EQ(s->isVisible(), piece.visible);
        EXPECT_EQ(s->getTag(), piece.tagged ? static_cast<int>(i) + 1 : eng::Node::kNoTag);
        EXPECT_EQ(s->getScaleX(), 1.0f);
        EXPECT_EQ(s->getScaleY(), 1.0f);
        EXPECT_EQ(s->getRotation(), 0.0f);
    }
}

// Joins the fixture to an int parameter, the patient, so that each TEST_P below runs once for
// patient 1 and once for patient 2.
class CharacterBuildTest : public CharacterTest, public ::testing::WithParamInterface<int> {};

TEST_P(CharacterBuildTest, EveryPieceAsTheLayoutTableSays) {
    const int patient = GetParam();
    Character* figure = build(patient);

    // With the figure at the origin, anchored there and unscaled, a piece's position is also its
    // place in the window. The table relies on this.
    EXPECT_EQ(figure->getPosition(), eng::Vec2(0, 0));
    EXPECT_EQ(figure->getAnchorPoint(), eng::Vec2(0, 0));
    EXPECT_EQ(figure->getContentSize(), eng::Size(0, 0));
    EXPECT_EQ(figure->getScale(), 1.0f);
    EXPECT_FALSE(figure->isTouchEnabled());
    EXPECT_FALSE(figure->isBackKeyEnabled());
    EXPECT_EQ(figure->winsize, eng::Size(kW, kH));
    EXPECT_EQ(harness.missingAssets(), std::vector<std::string>{});

    for (const Piece& piece : expectedPieces(patient)) expectPiece(piece, *figure);

    // Strips: left edge at (a - 0.02) of the width, middle at b of the height + 10, no width.
    const float strips[8][2] = {{0.38125f, 0.74375f},   {0.326562f, 0.721875f},
                                {0.551562f, 0.711458f}, {0.475f, 0.6875f},
                                {0.33125f, 0.669792f},  {0.301562f, 0.675f},
                                {0.3f, 0.638542f},      {0.296875f, 0.628125f}};
    // For strip 1 the rule gives x = (0.38125 - 0.02) * 640 = 231.2 and y = 0.74375 * 960 + 10 =
    // 724.
    ASSERT_EQ(figure->bandigepieces.size(), 8u);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const eng::Sprite* s = figure->bandigepieces[n - 1];
        EXPECT_EQ(s->imageName(), "bandigescene/bandige/" + std::to_string(n) + ".png");
        EXPECT_FLOAT_EQ(s->getPositionX(), (strips[n - 1][0] - 0.02f) * kW);
        EXPECT_FLOAT_EQ(s->getPositionY(), strips[n - 1][1] * kH + 10);
        // Anchored at the middle of its left edge, a strip grows to the right when its x scale
        // rises, and the left edge stays put.
        EXPECT_EQ(s->getAnchorPoint(), eng::Vec2(0, 0.5f));
        // The zero width alone keeps the strip from showing; it is visible and opaque, as checked
        // below.
        EXPECT_EQ(s->getScaleX(), 0.0f);
        EXPECT_EQ(s->getScaleY(), 1.0f);
        EXPECT_EQ(s->getZOrder(), 1);
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(s->getOpacity(), 255);
    }

    // Lice: the first draws of the seeded sequence place them, x before y, five per louse
    // (position, wander target, wander time).
    eng::Random::seed(kSeed);
    ASSERT_EQ(figure->lice.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const eng::Vec2 at = nextHeadPoint();
        // Passes over the wander target and wander time, three draws, to reach the next louse. The
        // second louse is thus placed by draws 6 and 7.
        for (int skip = 0; skip < 3; ++skip) eng::Random::uniform();
        const eng::Sprite* louse = figure->lice[n - 1];
        EXPECT_EQ(louse->imageName(), "liceminigame/1.png");
        EXPECT_EQ(louse->getPosition(), at);
        EXPECT_EQ(louse->getScaleX(), 0.2f);
        EXPECT_EQ(louse->getScaleY(), 0.2f);
        EXPECT_EQ(louse->getZOrder(), 3);
        // Patient 1 has the lice too, but fully clear. They pulse and wander all the same, as the
        // action count below shows.
        EXPECT_EQ(louse->getOpacity(), patient == 1 ? 0 : 255);
        EXPECT_TRUE(louse->isVisible());
        EXPECT_EQ(louse->getTag(), n);
        EXPECT_EQ(louse->getNumberOfRunningActions(), 2);  // pulse and wander
    }
}

TEST_P(CharacterBuildTest, ChildrenAreAddedInBuildingOrder) {
    Character* figure = build(GetParam());
    std::vector<eng::Node*> expected;
    // Appends a whole list in its own order, so the order inside each group is checked as well as
    // the order of the groups.
    auto add = [&](const std::vector<eng::Sprite*>& list) {
        expected.insert(expected.end(), list.begin(), list.end());
    };
    for (eng::Sprite* s : {figure->body, figure->cryface, figure->smileface, figure->simpleface,
                           figure->eyes, figure->sadeyes, figure->eyelids, figure->hair}) {
        expected.push_back(s);
    }
    add(figure->eraserhair);
    add(figure->scissorhair);
    expected.push_back(figure->bigwound);
    add(figure->dandruff);
    add(figure->pus);
    add(figure->blisters);
    add(figure->markerdots);
    add(figure->wounds);
    add(figure->bandigepieces);
    add(figure->hairdots);
    add(figure->oilpieces);
    add(figure->lice);
    expected.push_back(figure->plantedhair);
    // Compared pointer by pointer, so an extra, missing or swapped child fails. The list follows
    // the order of adding and not z: pus at z 1 stands before the marker dots at z 0.
    EXPECT_EQ(figure->getChildren(), expected);
}

INSTANTIATE_TEST_SUITE_P(BothPatients, CharacterBuildTest, ::testing::Values(1, 2));

// ---- behaviours ----

TEST_F(CharacterTest, EyelidsBlinkEveryThreeSecondsAndAHalf) {
    Character* figure = build(2);
    const double start = now();
    figure->blinkeyes();
    // A moment after the start and the opacity expected then. Values inside a fade are not pinned
    // down, just required to lie strictly between clear and opaque.
    struct At {
        double t;
        int opacity;  // -1: on the way
    };
    // delay 3, fade-in 0.1, hold 0.5, fade-out 0.1, again.
    for (At at : {At{2.9, 0}, At{3.05, -1}, At{3.2, 255}, At{3.6, 255}, At{3.65, -1}, At{3.75, 0},
                  At{6.6, 0}, At{6.9, 255}, At{7.25, 255}, At{7.45, 0}}) {
        // One round lasts 3 + 0.1 + 0.5 + 0.1 = 3.7 s. The second fade-in therefore runs from 6.7
        // to 6.8 and the fade-out from 7.3 to 7.4, which is why 6.6 is still clear, 6.9 and 7.25
        // are opaque, and 7.45 is clear again.
        until(start + at.t);
        SCOPED_TRACE(at.t);
        const int opacity = figure->eyelids->getOpacity();
        if (at.opacity < 0) {
            EXPECT_GT(opacity, 0);
            EXPECT_LT(opacity, 255);
        } else {
            EXPECT_EQ(opacity, at.opacity);
        }
    }
}

TEST_F(CharacterTest, BeHappySmilesForTwoSeconds) {
    Character* figure = build(1);
    const double start = now();
    figure->behappy();
    // The simple face and the smile have changed places by now. They must still be swapped at 2.05
    // and be back by 2.25, so the sample times sit beside the fades, not inside them.
    until(start + 0.15);
    EXPECT_EQ(figure->simpleface->getOpacity(), 0);
    EXPECT_EQ(figure->smileface->getOpacity(), 255);
    until(start + 2.05);
    EXPECT_EQ(figure->simpleface->getOpacity(), 0);
    EXPECT_EQ(figure->smileface->getOpacity(), 255);
    until(start + 2.25);
    EXPECT_EQ(figure->simpleface->getOpacity(), 255);
    EXPECT_EQ(figure->smileface->getOpacity(), 0);
    EXPECT_EQ(figure->cryface->getOpacity(), 0);
    // With no action left on either face, the change happens once and does not repeat.
    EXPECT_EQ(figure->simpleface->getNumberOfRunningActions(), 0);
    EXPECT_EQ(figure->smileface->getNumberOfRunningActions(), 0);
}

TEST_F(CharacterTest, BeSadCriesForOneSecondWithSadEyesForPatientTwo) {
    Character* figure = build(2);
    const double start = now();
    // Two swaps run side by side: simple face for crying face, and eyes for sad eyes. Both must be
    // complete at 0.15 and undone by 1.25.
    figure->besad();
    until(start + 0.15);
    EXPECT_EQ(figure->simpleface->getOpacity(), 0);
    EXPECT_EQ(figure->cryface->getOpacity(), 255);
    EXPECT_EQ(figure->eyes->getOpacity(), 0);
    EXPECT_EQ(figure->sadeyes->getOpacity(), 255);
    until(start + 1.05);
    EXPECT_EQ(figure->cryface->getOpacity(), 255);
    until(start + 1.25);
    EXPECT_EQ(figure->simpleface->getOpacity(), 255);
    EXPECT_EQ(figure->cryface->getOpacity(), 0);
    EXPECT_EQ(figure->eyes->getOpacity(), 255);
    EXPECT_EQ(figure->sadeyes->getOpacity(), 0);
    EXPECT_EQ(figure->smileface->getOpacity(), 0);
}

TEST_F(CharacterTest, BeSadForPatientOneShowsOnlyTheCryingFace) {
    Character* figure = build(1);
    const double start = now();
    figure->besad();
    // Sampled just after the change, in the middle and just before the return. The eyes stay
    // switched off throughout, so a change in their opacity could not show for this patient.
    for (double t : {0.15, 0.6, 1.05}) {
        until(start + t);
        SCOPED_TRACE(t);
        EXPECT_EQ(figure->cryface->getOpacity(), 255);
        EXPECT_EQ(figure->simpleface->getOpacity(), 0);
        EXPECT_FALSE(figure->eyes->isVisible());
        EXPECT_FALSE(figure->sadeyes->isVisible());
    }
    until(start + 1.25);
    EXPECT_EQ(figure->cryface->getOpacity(), 0);
    EXPECT_EQ(figure->simpleface->getOpacity(), 255);
}

TEST_F(CharacterTest, PatientOneCriesOutWithoutDrawingARandomNumber) {
    build(1);
    eng::Random::seed(7);
    // The first number after seed 7. Seeding again and getting the same number after the call
    // proves that the call took none from the sequence.
    const int32_t expectedNext = eng::Random::next31();
    eng::Random::seed(7);
    // Drops what was recorded before the call, so the list below holds just the sounds the call
    // makes.
    audio().clearEvents();
    Character::getInstance()->openmouthandeyes();
    EXPECT_EQ(audio().effectsPlayed(), std::vector<std::string>{"sounds/mancrysound.wav"});
    EXPECT_EQ(eng::Random::next31(), expectedNext);
}

TEST_F(CharacterTest, PatientTwoScreamsAndSaysItHurtsWhenKIsOneOrFour) {
    Character* figure = build(2);
    constexpr int kCalls = 300;
    // A copy of the sequence the calls will draw from; no frame runs in between, so the
    // wandering lice draw nothing meanwhile.
    eng::Random::seed(kSeed + 1);
    std::vector<std::string> expected;
    int hurts = 0;
    for (int i = 0; i < kCalls; ++i) {
        // Scales the draw to 0 to 99, then folds it into 1 to 6. A draw of 0.275 gives 27, 27 % 6
        // = 3, and k = 4, so this call also says that it hurts.
        const int k = static_cast<int>(eng::Random::uniform() * 100) % 6 + 1;
        // The scream comes on each call and ahead of the words, so their order in the list
        // matters.
        expected.push_back("sounds/girlscream.wav");
        if (k == 1 || k == 4) {
            expected.push_back("sounds/It Hurts.wav");
            ++hurts;
        }
    }
    eng::Random::seed(kSeed + 1);
    audio().clearEvents();
    for (int i = 0; i < kCalls; ++i) figure->openmouthandeyes();
    EXPECT_EQ(audio().effectsPlayed(), expected);
    // Of the values 0 to 99, 17 give k = 1 and 17 give k = 4, so about 102 of 300 calls are
    // expected. The bounds of 60 and 150 leave ample room, and show that both outcomes really
    // occur in the sample.
    EXPECT_GT(hurts, kCalls / 5);  // about a third
    EXPECT_LT(hurts, kCalls / 2);
    for (const eng::AudioEvent& e : audio().events()) EXPECT_FALSE(e.loop) << e.file;
}

TEST_F(CharacterTest, ZoomEndsExactlyOnItsScaleAndPosition) {
    Character* figure = build(1);
    const double start = now();
    figure->characterzoomin();
    // Halfway through, the scale must lie between its two ends, which rules out a jump straight to
    // 1.3.
    until(start + 0.5);
    EXPECT_GT(figure->getScale(), 1.0f);
    EXPECT_LT(figure->getScale(), 1.3f);
    until(start + 1.1);
    // Compared exactly: the finished zoom has to rest on its end values, not on a sum of small
    // steps close to them.
    EXPECT_EQ(figure->getScaleX(), 1.3f);
    EXPECT_EQ(figure->getScaleY(), 1.3f);
    EXPECT_EQ(figure->getPosition(), eng::Vec2(-0.198437f * kW, -0.122917f * kH));
    // Scaling is about the figure's origin: a point of the head lands where the rule says.
    const eng::Vec2 head{0.5f * kW, 0.65f * kH};
    const eng::Vec2 shown = figure->convertToWorldSpace(head);
    EXPECT_NEAR(shown.x, 1.3f * head.x - 0.198437f * kW, 1e-3);
    EXPECT_NEAR(shown.y, 1.3f * head.y - 0.122917f * kH, 1e-3);
}

TEST_F(CharacterTest, LiceWanderInsideTheHeadForAMinute) {
    Character* figure = build(2);
    const double start = now();
    int moved = 0;
    std::vector<eng::Vec2> last;
    for (eng::Sprite* louse : figure->lice) last.push_back(louse->getPosition());
    while (now() < start + 60) {
        frames(1);
        for (std::size_t i = 0; i < figure->lice.size(); ++i) {
            const eng::Vec2 p = figure->lice[i]->getPosition();
            // ASSERT rather than EXPECT, so that the first frame outside the head ends the test
            // instead of repeating the failure for thousands of frames.
            ASSERT_GE(p.x, 0.3f * kW);
            ASSERT_LE(p.x, 0.8f * kW);
            ASSERT_GE(p.y, 0.6f * kH);
            ASSERT_LE(p.y, 0.7f * kH);
            // Counts one for each louse and frame in which it changed place. Lice stand still
            // while they turn, so the total stays well below the 10800 possible.
            if (!(p == last[i])) ++moved;
            last[i] = p;
            const float scale = figure->lice[i]->getScale();
            // The pulse moves between these two sizes while the louse walks.
            ASSERT_GE(scale, 0.15f);
            ASSERT_LE(scale, 0.2f);
        }
    }
    // A single walk lasts at most 3 s, or 180 frames, so three lice walking once would reach no
    // more than 540. Passing 3600 takes many walks.
    EXPECT_GT(moved, 60 * 60);  // they keep walking, not just once
    for (eng::Sprite* louse : figure->lice) EXPECT_EQ(louse->getOpacity(), 255);
}

// The angle in degrees, measured clockwise from straight up, that points from the target back to
// `from`. A target directly below gives 0, and one directly to the right gives -90.
float headingTo(eng::Vec2 from, eng::Vec2 target) {
    const eng::Vec2 d = from - target;
    return std::atan2(d.x, d.y) * 180.0f / std::numbers::pi_v<float>;
}

void expectSameAngle(float actual, float expected) {
    // Folds the difference into -180 to 180, so angles a full turn apart count as equal: 270
    // against -90 differ by 360, which becomes 0.
    const float diff = std::remainder(actual - expected, 360.0f);
    EXPECT_NEAR(diff, 0.0f, 1e-2) << actual << " vs " << expected;
}

TEST_F(CharacterTest, ALouseTurnsAwayFromItsTargetThenWalksThereAndGoesOn) {
    Character* figure = build(2);
    // All the lice are stopped, not just the one under test, because another one starting a new
    // walk would draw from the same sequence and shift the expected values.
    for (eng::Sprite* louse : figure->lice) louse->stopAllActions();
    eng::Sprite* louse = figure->lice[0];
    const eng::Vec2 from{0.4f * kW, 0.62f * kH};
    louse->setPosition(from);

    eng::Random::seed(99);
    // Draws ahead in the order MoveGerms will: target, walking time of up to 3 s, then the next
    // target. Seeding with 99 again afterwards hands the same numbers to the louse.
    const eng::Vec2 target1 = nextHeadPoint();
    const float walk1 = eng::Random::uniform() * 3;
    const eng::Vec2 target2 = nextHeadPoint();
    eng::Random::seed(99);

    const double start = now();
    figure->MoveGerms(louse);
    // Halfway through the one-second turn, so the louse must not have left its place yet.
    until(start + 0.5);
    EXPECT_EQ(louse->getPosition(), from);  // turning first
    // The turn lasts one second; the extra 0.05 s is three frames of slack.
    until(start + 1.05);
    expectSameAngle(louse->getRotation(), headingTo(from, target1));
    // The walk ends on the target; the next step turns there before walking on.
    until(start + 1 + walk1 + 0.5);
    // Half a second into the second turn. The louse stands exactly on the first target, since
    // walking resumes only once it has turned.
    EXPECT_EQ(louse->getPosition(), target1);
    until(start + 1 + walk1 + 1.05);
    expectSameAngle(louse->getRotation(), headingTo(target1, target2));
}

TEST_F(CharacterTest, HideOperationsActAtOnceAndLeaveTheWanderRunning) {
    Character* figure = build(2);
    // Both kinds of dots are built clear, so they are made opaque first. Otherwise the hide calls
    // would have nothing to change.
    for (eng::Sprite* dot : figure->hairdots) dot->setOpacity(255);
    for (eng::Sprite* dot : figure->markerdots) dot->setOpacity(255);
    for (eng::Sprite* strip : figure->bandigepieces) {
        strip->runAction(eng::ScaleTo::create(0.5f, 1.0f, 1.0f));
    }
    // 40 frames are two thirds of a second, enough for the half-second growth to finish.
    frames(40);
    for (eng::Sprite* strip : figure->bandigepieces) ASSERT_EQ(strip->getScaleX(), 1.0f);

    // No frame runs between these calls and the checks, so a hide that worked through a fade would
    // fail here.
    figure->hidelice();
    figure->hidehairdots();
    figure->hidemarkerdots();
    figure->hidebandige();

    for (eng::Sprite* louse : figure->lice) {
        EXPECT_EQ(louse->getOpacity(), 0);
        // The pulse and the wander go on while the louse is clear. Hiding changes the opacity and
        // leaves the actions alone.
        EXPECT_EQ(louse->getNumberOfRunningActions(), 2);
    }
    for (eng::Sprite* dot : figure->hairdots) EXPECT_EQ(dot->getOpacity(), 0);
    for (eng::Sprite* dot : figure->markerdots) EXPECT_EQ(dot->getOpacity(), 0);
    for (eng::Sprite* strip : figure->bandigepieces) {
        EXPECT_EQ(strip->getScaleX(), 0.0f);
        EXPECT_EQ(strip->getScaleY(), 1.0f);
    }
    // Growing again starts from no width.
    eng::Sprite* strip = figure->bandigepieces[7];
    strip->runAction(eng::ScaleTo::create(1.0f, 1.0f, 1.0f));
    // Half of the one-second growth, so the width should be near 0.5. Growth from a leftover full
    // width would still read 1.
    frames(30);
    EXPECT_GT(strip->getScaleX(), 0.3f);
    EXPECT_LT(strip->getScaleX(), 0.7f);
}

// Adds up the actions on the figure and on its direct children. That covers the pieces, which the
// build tests find parented to the figure itself.
int runningOnFigure(const Character& figure) {
    int n = figure.getNumberOfRunningActions();
    for (const eng::Node* child : figure.getChildren()) n += child->getNumberOfRunningActions();
    return n;
}

TEST_F(CharacterTest, DetachingStopsEveryActionOnTheFigureAndItsPieces) {
    Character* figure = build(2);
    figure->blinkeyes();
    figure->behappy();
    figure->besad();
    figure->characterzoomin();
    frames(5);
    // The lice alone account for six, two each, so a count above eight shows that the calls just
    // made have started actions of their own.
    ASSERT_GT(runningOnFigure(*figure), 8);

    // Taken off after five frames, in the middle of the zoom and the fades, so there is plenty
    // left to stop.
    figure->removeFromParent();
    EXPECT_EQ(runningOnFigure(*figure), 0);

    // Added to the next station, nothing resumes by itself.
    const eng::Vec2 louseAt = figure->lice[0]->getPosition();
    // The scale the interrupted zoom had reached. It must stay there, neither finishing nor going
    // back to 1.
    const float scale = figure->getScale();
    holder->addChild(figure, 0);
    // Two seconds, long enough for a resumed zoom to end or a louse to set off again.
    frames(120);
    EXPECT_EQ(runningOnFigure(*figure), 0);
    EXPECT_EQ(figure->lice[0]->getPosition(), louseAt);
    EXPECT_EQ(figure->getScale(), scale);
}

TEST_F(CharacterTest, DiscardingTheSceneLetsGoOfTheFigureAndDestroyViewStillWorks) {
    Character* figure = build(1);
    figure->blinkeyes();
    figure->characterzoomin();
    eng::Director::get().replaceScene(eng::Scene::create());
    // Gives the change of scene time to happen. From here on the fixture's `scene` and `holder`
    // must not be used, as the test holds no reference to either.
    frames(3);
    // INSTANCE keeps its own hold on the figure, so the figure outlives the scene it was shown in.
    ASSERT_EQ(Character::INSTANCE.get(), figure);
    // The parent has to be cleared when the old layer goes, or the figure would keep a pointer to
    // a destroyed node and could not be added to the next station.
    EXPECT_EQ(figure->getParent(), nullptr);
    EXPECT_EQ(runningOnFigure(*figure), 0);

    // Lets go of the hold that INSTANCE had, so `figure` is not touched after this. The frames
    // that follow would bring out an action still aimed at it.
    Character::destroyView();
    EXPECT_FALSE(Character::INSTANCE);
    frames(3);
}

TEST_F(CharacterTest, DestroyViewDetachesAFigureStillOnALayer) {
    build(1);
    ASSERT_EQ(holder->getChildren().size(), 1u);
    // Clearing INSTANCE would not be enough here, because the layer holds its child too. The
    // figure has to leave the layer as well, which the empty child list confirms.
    Character::destroyView();
    EXPECT_FALSE(Character::INSTANCE);
    EXPECT_TRUE(holder->getChildren().empty());
    frames(3);
    Character::destroyView();  // nothing left to destroy
    EXPECT_FALSE(Character::INSTANCE);
}

TEST_F(CharacterTest, OneFigureUntilDestroyedThenAFreshOneForTheSelectedPatient) {
    Character* figure = build(1);
    EXPECT_EQ(Character::getInstance(), figure);
    EXPECT_EQ(Character::getInstance(), Character::INSTANCE.get());
    SelectionScene::characterselected = 2;  // a built figure keeps its patient
    EXPECT_EQ(Character::getInstance()->body->imageName(), "curescene/character/1.png");

    // What the stations do to it along the chain.
    for (eng::Sprite* s : figure->wounds) s->setVisible(false);
    for (eng::Sprite* s : figure->scissorhair) s->setVisible(false);
    for (eng::Sprite* s : figure->eraserhair) s->setOpacity(0);
    for (eng::Sprite* s : figure->hairdots) s->setOpacity(255);
    for (eng::Sprite* s : figure->bandigepieces) s->setScaleX(1);
    // The last of several changes to visibility, opacity, width and hair. Each differs from the
    // state as built, so one carried over to the next figure would show up below.
    figure->sethair("hairchangescene/hairs/5.png", {100, 200}, 255);
    figure->removeFromParent();
    Character::destroyView();

    // The selection made earlier takes effect only now, since destroyView() has removed the old
    // figure and getInstance() has to build again.
    Character* fresh = build(2);
    for (const Piece& piece : expectedPieces(2)) expectPiece(piece, *fresh);
    // The strips have no row in the table, so their width is checked separately.
    for (eng::Sprite* s : fresh->bandigepieces) EXPECT_EQ(s->getScaleX(), 0.0f);
    // Eight single sprites from body to hair, then 6 + 4 hair pieces, 1 wound, 3 dandruff, 6 pus,
    // 4 blisters, 5 marker dots, 4 wounds, 8 strips, 4 hair dots, 4 oil pieces, 3 lice and the
    // planted hair make 61.
    EXPECT_EQ(fresh->getChildren().size(), 61u);
}

TEST_F(CharacterTest, SetHairReplacesTheHairSprite) {
    Character* figure = build(2);
    // Holds the old sprite through the change. Without it the sprite could be destroyed on
    // removal, and the checks on its parent and actions would read freed memory.
    eng::RefPtr<eng::Sprite> old(figure->hair);
    const std::size_t children = figure->getChildren().size();
    // A three-second fade still under way when the hair is replaced, so that the check for no
    // running actions has something to prove.
    old->runAction(eng::FadeIn::create(3));

    eng::Sprite* hair = figure->sethair("hairchangescene/hairs2/4.png", {300, 500}, 255);

    EXPECT_EQ(figure->hair, hair);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(old->getNumberOfRunningActions(), 0);
    EXPECT_EQ(hair->getParent(), figure);
    EXPECT_EQ(hair->imageName(), "hairchangescene/hairs2/4.png");
    EXPECT_EQ(hair->getPosition(), eng::Vec2(300, 500));
    EXPECT_EQ(hair->getZOrder(), 0);
    EXPECT_EQ(hair->getOpacity(), 255);
    // One sprite went and one came, so the count is unchanged. A higher one would mean the old
    // hair was left under the new.
    EXPECT_EQ(figure->getChildren().size(), children);
}

}  // namespace
}  // namespace plumbrix
