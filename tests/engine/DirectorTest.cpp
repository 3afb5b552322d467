/*
 * Runs the director frame by frame and checks which scene is drawn, in what order scenes enter,
 * exit and die, and what becomes of their actions, timers and textures. Scenes from `screen` carry
 * a patch with its own red value, and a quad log takes the place of the renderer, so a frame reads
 * as a list of reds: {1} means that scene a was drawn. Probe scenes add their enter, exit and gone
 * lines to the shared `events`. A second fixture writes small PNG files to a temporary folder to
 * follow the texture cache through the same scene changes.
 */
#include "engine/director/Director.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "engine/actions/Action.h"
#include "engine/base/Files.h"
#include "engine/director/Transition.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/CoreFixture.h"
#include "tests/engine/PngBytes.h"

namespace plumbrix_test {
namespace {

using namespace eng;

class DirectorTest : public CoreFixture {
protected:
    /// A probe scene with one patch sprite whose red channel is `red` (to see what is drawn).
    Scene* screen(const std::string& name, int red, ProbeLayer** layer = nullptr) {
        ProbeLayer* l = nullptr;
        Scene* scene = probeScene(&events, name, &l);
        Sprite* patch = Sprite::create();
        patch->setTextureRect(Rect(0, 0, 8, 8));
        patch->setColor({uint8_t(red), 0, 0});
        l->addChild(patch);
        if (layer) *layer = l;
        return scene;
    }
    /// What was drawn in each of the next n frames (the patches' red channels).
    std::vector<std::vector<int>> drawn(int n) {
        // Runs one frame at a time and reads the log after each, so that a scene switch shows in
        // the exact frame where it happens.
        std::vector<std::vector<int>> out;
        for (int i = 0; i < n; ++i) {
            frames(1);
            out.push_back(quads.reds());
        }
        return out;
    }
    void SetUp() override {
        CoreFixture::SetUp();
        director().setRenderer(&quads);
    }
    QuadLog quads;
};

using Frames = std::vector<std::vector<int>>;

TEST_F(DirectorTest, DefaultsAreTheGamesDesignSpaceAndFrameInterval) {
    EXPECT_EQ(director().getWinSize(), Size(640, 960));
    EXPECT_EQ(director().getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(Layer::create()->getContentSize(), Size(640, 960));
    EXPECT_EQ(Scene::create()->getContentSize(), Size(640, 960));
}

TEST_F(DirectorTest, ExactFitConvertsViewPixelsToDesignPointsInBothDirections) {
    struct Case {
        Size view;
        Vec2 pixel, scene;
    };
    // Pixels count down from the top and points up from the bottom, and each axis is scaled by
    // itself. For the 1080 x 1920 view, x = 540 * 640 / 1080 = 320 and y = 960 - 480 * 960 / 1920
    // = 720.
    const Case cases[] = {
        {{640, 960}, {0, 0}, {0, 960}},         {{640, 960}, {640, 960}, {640, 0}},
        {{1080, 1920}, {540, 480}, {320, 720}}, {{768, 1024}, {384, 256}, {320, 720}},
        {{320, 960}, {80, 960}, {160, 0}},  // stretched, the aspect ratio not kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.width << "x" << c.view.height);
        director().setViewSize(c.view);
        EXPECT_EQ(director().convertToGL(c.pixel), c.scene);
        EXPECT_EQ(director().convertToView(c.scene), c.pixel);
        EXPECT_EQ(touchAt(1, c.pixel).getLocation(), c.scene);
    }
}

TEST_F(DirectorTest, RunReplacePushPopAndEnd) {
    std::vector<Scene*> observed;
    bool ended = false;
    director().setSceneObserver([&](Scene* s) { observed.push_back(s); });
    director().setEndObserver([&] { ended = true; });
    Scene* a = screen("a", 1);
    director().runWithScene(a);
    EXPECT_EQ(director().getRunningScene(), a) << "the first scene runs at once";
    EXPECT_EQ(drawn(1), (Frames{{1}}));

    Scene* b = screen("b", 2);
    director().pushScene(b);
    EXPECT_EQ(drawn(1), (Frames{{2}}));
    EXPECT_EQ(director().sceneStackDepth(), 2u);
    Scene* c = screen("c", 3);
    director().replaceScene(c);
    EXPECT_EQ(drawn(1), (Frames{{3}}));
    director().popScene();
    EXPECT_EQ(drawn(1), (Frames{{1}}));
    EXPECT_EQ(observed, (std::vector<Scene*>{a, b, c, a}));
    // The pushed-over a only exits, while the replaced b and the popped c are also gone, each
    // after the next scene has entered.
    EXPECT_EQ(events, (std::vector<std::string>{"a enter", "a exit", "b enter", "b exit", "c enter",
                                                "b gone", "c exit", "a enter", "c gone"}));

    // Ending takes effect in the pop itself, with no further frame run, and from then on the main
    // loop returns false.
    director().popScene();  // the last scene: the application ends
    EXPECT_TRUE(director().hasEnded());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(director().mainLoop(kFrame));
}

TEST_F(DirectorTest, APlainReplaceTakesEffectBeforeTheNextFrameIsDrawn) {
    director().runWithScene(screen("a", 1));
    frames(3);
    // Asked from an action call-back in the middle of a frame: drawn in that same frame.
    Scene* b = screen("b", 2);
    // The callback captures a bare pointer, so this reference keeps b alive until the action hands
    // it to the director.
    RefPtr<Scene> hold(b);
    director().getRunningScene()->runAction(
        CallFunc::create([b] { Director::get().replaceScene(b); }));
    EXPECT_EQ(drawn(1), (Frames{{2}}));
    // Asked between frames: the next frame draws the new scene.
    director().replaceScene(screen("c", 3));
    EXPECT_EQ(drawn(1), (Frames{{3}}));
}

TEST_F(DirectorTest, ALeftSceneIsCleanedUpAndDiesOnceNothingHoldsIt) {
    ProbeLayer* layer = nullptr;
    director().runWithScene(screen("a", 1, &layer));
    int ticks = 0;
    // An endless action never leaves the manager by finishing, so the zero count below can come
    // only from the clean-up.
    layer->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    // Interval 0 fires in each frame: two frames and the frame of the switch make 3 ticks.
    layer->schedule([&](float) { ++ticks; }, 0, "tick");
    frames(2);
    director().replaceScene(screen("b", 2));
    frames(1);
    EXPECT_EQ(events.back(), "a gone");
    EXPECT_EQ(ticks, 3) << "a's timer ran in the frame of the switch, never after";
    EXPECT_EQ(director().getActionManager().totalActions(), 0u);
    EXPECT_EQ(director().getScheduler().totalTimers(), 0u);
}

TEST_F(DirectorTest, PushedSceneIsFrozenNotCleanedAndResumesOnPop) {
    ProbeLayer* layer = nullptr;
    director().runWithScene(screen("a", 1, &layer));
    layer->runAction(MoveBy::create(1, Vec2(60, 0)));
    frames(30);
    director().pushScene(screen("b", 2));
    frames(30);
    // 60 points in 60 frames is 1 a frame: 30 before the push and 1 in the frame of the push.
    EXPECT_FLOAT_EQ(layer->getPositionX(), 31);  // the frame of the push still ran a
    director().popScene();
    // The first of these frames still runs b, so a gets 28 steps: 31 + 28 = 59.
    frames(29);  // a enters again at the end of the first of these frames
    EXPECT_FLOAT_EQ(layer->getPositionX(), 59);
    frames(1);
    EXPECT_EQ(layer->getPositionX(), 60);
}

// The cure station and the lice hunt: push the running scene, then replace the top with a
// zero-length fade to the hunt; later pop back to the very same cure scene.
TEST_F(DirectorTest, PushThenReplaceThroughAFadeThenPopShowsTheSameFrozenScene) {
    ProbeLayer* cureLayer = nullptr;
    Scene* cure = screen("cure", 1, &cureLayer);
    director().runWithScene(cure);
    Sprite* tray = Sprite::create();
    cureLayer->addChild(tray);
    tray->runAction(MoveBy::create(2, Vec2(120, 0)));
    int ticks = 0;
    cureLayer->schedule([&](float) { ++ticks; }, 1, "clock");
    frames(60);
    events.clear();

    // The running scene now takes two places on the stack; replacing the top one leaves the other
    // for the pop to return to.
    director().pushScene(director().getRunningScene());
    ProbeLayer* liceLayer = nullptr;
    Scene* lice = screen("lice", 2, &liceLayer);
    director().replaceScene(TransitionFade::create(0, lice));
    // Even a fade of length zero takes one frame: the first still shows the cure scene, and the
    // hunt is drawn from the second on.
    EXPECT_EQ(drawn(3), (Frames{{1}, {2}, {2}}));
    EXPECT_EQ(director().getRunningScene(), lice);
    EXPECT_EQ(director().sceneStackDepth(), 2u);
    EXPECT_EQ(events, (std::vector<std::string>{"lice enter", "cure exit"}))
        << "the cure scene left at the switch, the hunt entered at the start";
    const Vec2 frozen = tray->getPosition();
    EXPECT_EQ(ticks, 1);
    // Unlike a plain push, the replace cleans the scene it leaves, although the same scene still
    // lies below on the stack. Its nodes stay, its actions and timers go.
    EXPECT_EQ(director().getActionManager().totalActions(), 0u) << "cleaned when left";

    frames(120);
    director().popScene();
    EXPECT_EQ(drawn(1), (Frames{{1}}));
    EXPECT_EQ(director().getRunningScene(), cure);
    EXPECT_EQ(cureLayer->getChildren().back(), tray) << "its nodes are as they were";
    // The move was about half done, so 120 frames would carry it to its end and fire the clock
    // again had either survived.
    frames(120);
    EXPECT_EQ(tray->getPosition(), frozen) << "nothing of it resumes";
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"lice enter", "cure exit", "lice exit",
                                                "cure enter", "lice gone"}));
    // It can be given new actions (the hunt restarts the patient's blinking).
    tray->runAction(MoveBy::create(0.5f, Vec2(0, 30)));
    frames(30);
    EXPECT_EQ(tray->getPositionY(), frozen.y + 30);
}

TEST_F(DirectorTest, StoppingTheFrameLoopFreezesActionsTimersAndDrawing) {
    ProbeLayer* layer = nullptr;
    director().runWithScene(screen("a", 1, &layer));
    int fires = 0;
    layer->schedule([&](float) { ++fires; }, 1, "second");
    layer->runAction(MoveBy::create(2, Vec2(120, 0)));
    frames(30);
    director().stopAnimation();
    const int drawnFrames = quads.frames;
    // These calls go straight to the main loop, and the time passed in is dropped: nothing is
    // drawn, the frame count stays at 30 and neither the move nor the timer catches up later.
    for (int i = 0; i < 600; ++i) EXPECT_FALSE(director().mainLoop(kFrame));
    EXPECT_EQ(quads.frames, drawnFrames);
    EXPECT_FLOAT_EQ(layer->getPositionX(), 30);
    EXPECT_EQ(fires, 0);
    EXPECT_EQ(director().getFrameCount(), 30u);

    director().startAnimation();
    frames(30);
    EXPECT_EQ(fires, 1) << "one second of game time, whatever the pause";
    frames(60);
    EXPECT_EQ(layer->getPositionX(), 120);
    EXPECT_DOUBLE_EQ(director().getTotalTime(), 120 * double(kFrame));
}

TEST_F(DirectorTest, ResetDropsEverythingAndTheDefaultsComeBack) {
    director().setViewSize({100, 100});
    director().setDesignResolution({320, 480});
    director().runWithScene(screen("a", 1));
    director().pushScene(screen("b", 2));
    frames(1);
    // Leaves a touch under way, so the reset has that to let go of as well as a stack of two
    // scenes.
    director().touchesBegan({touchAt(1, {1, 1})});
    director().reset();
    EXPECT_EQ(director().getRunningScene(), nullptr);
    EXPECT_EQ(director().sceneStackDepth(), 0u);
    EXPECT_EQ(director().getWinSize(), Size(640, 960));
    EXPECT_EQ(director().getViewSize(), Size(640, 960));
    EXPECT_EQ(director().getRenderer(), nullptr);
    // Back to the count of live objects from before the test: both scenes and their nodes have
    // been released.
    EXPECT_EQ(Ref::liveCount(), liveBefore);
}

// ---- a screen's pictures live while it does ----

class DirectorPicturesTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plumbrix-director-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        files::setAssetRoot(root_);
        uint16_t shade = 0;
        for (const char* file : {"a.png", "b.png", "c.png", "shared.png", "figure.png"}) {
            // The reds are 40, 80, 120, 160 and 200, so no two files share their pixels.
            shade = uint16_t(shade + 40);
            namespace png = plumbrix_test::png;
            png::Samples s(3, std::vector<std::vector<uint16_t>>(5, {shade, 20, 30, 255}));
            // The stream is a temporary: it closes at the end of the statement, so the file is
            // complete before a test loads it.
            std::ofstream(root_ + "/" + file, std::ios::binary)
                << std::string(png::kSignature) + png::ihdr(5, 3, 8, png::kRgba) +
                       png::idat(png::scanlines(s, 8, false)) + png::iend();
        }
    }
    // Puts the asset root back before the folder goes, so that no later test looks for assets in a
    // deleted one.
    void TearDown() override {
        DirectorTest::TearDown();
        files::setAssetRoot(".");
        std::filesystem::remove_all(root_);
    }
    /// A probe scene showing `files`.
    Scene* pictured(const std::string& name, std::initializer_list<const char*> files,
                    ProbeLayer** layer = nullptr) {
        ProbeLayer* l = nullptr;
        Scene* scene = probeScene(&events, name, &l);
        for (const char* file : files) l->addChild(Sprite::create(file));
        if (layer) *layer = l;
        return scene;
    }
    static bool cached(const char* file) { return TextureCache::get().contains(file); }
    std::string root_;
};

TEST_F(DirectorPicturesTest, ALeftScreensPicturesGoAtTheSwitchAndComeBackDecodedOnARevisit) {
    // Like the patient figure: held outside every scene, shown by one after another.
    RefPtr<Sprite> figure(Sprite::create("figure.png"));
    ProbeLayer* layer = nullptr;
    director().runWithScene(pictured("a", {"a.png", "shared.png"}, &layer));
    layer->addChild(figure.get());
    frames(1);
    const std::vector<uint32_t> first = TextureCache::get().add("a.png")->pixels();

    Scene* b = pictured("b", {"b.png", "shared.png"}, &layer);
    // `layer` already points at b's layer here. The figure leaves its old parent before it joins
    // the new one, as a node has one parent at a time.
    figure->removeFromParent();
    layer->addChild(figure.get());
    director().replaceScene(b);
    frames(1);
    EXPECT_FALSE(cached("a.png"));
    for (const char* kept : {"b.png", "shared.png", "figure.png"})
        EXPECT_TRUE(cached(kept)) << kept;

    // This scene does not show shared.png, so its last user goes with b.
    director().replaceScene(pictured("a again", {"a.png"}));
    frames(1);
    EXPECT_FALSE(cached("b.png"));
    EXPECT_FALSE(cached("shared.png"));
    EXPECT_TRUE(cached("figure.png")) << "off every scene, still held";
    // Checked before `add` is called, since `add` would load a missing picture by itself and hide
    // that the scene had not.
    ASSERT_TRUE(cached("a.png"));
    EXPECT_EQ(TextureCache::get().add("a.png")->pixels(), first);
}

TEST_F(DirectorPicturesTest, APushedScreenKeepsItsPicturesAndAFadeKeepsTheOldOnesToItsEnd) {
    director().runWithScene(pictured("a", {"a.png"}));
    frames(1);
    director().pushScene(pictured("b", {"b.png"}));
    frames(1);
    EXPECT_TRUE(cached("a.png")) << "the scene below the push is still held";
    director().popScene();
    frames(1);
    EXPECT_TRUE(cached("a.png"));
    EXPECT_FALSE(cached("b.png"));

    director().replaceScene(TransitionFade::create(1, pictured("c", {"c.png"})));
    frames(45);  // past the switch point: a is left, but the fade holds it until it ends
    EXPECT_TRUE(cached("a.png"));
    EXPECT_TRUE(cached("c.png"));
    frames(20);
    EXPECT_FALSE(cached("a.png"));
    EXPECT_TRUE(cached("c.png"));
}

}  // namespace
}  // namespace plumbrix_test
