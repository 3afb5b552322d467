/*
 * Steps a Director by hand through TransitionFade and checks which scene is drawn, which one runs
 * and what each is told on the way. Each probe screen draws a patch with its own red value, so the
 * first red logged names the scene on show, while the shared events list records entering,
 * leaving, going away and input. A scene change asked of the director takes effect in the next
 * frame run, so a fade's own time starts one frame after the request. The SDL test swaps the
 * logging renderer for a real one and reads pixels instead.
 */
#include "engine/director/Transition.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/CoreFixture.h"

namespace plumbrix_test {
namespace {

using namespace eng;

class TransitionTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        director().setRenderer(&quads);
        director().runWithScene(screen("old", 1, &oldLayer));
        frames(1);
        events.clear();
    }
    // The red value identifies the scene in quads.reds(). Touch and back key are enabled on the
    // layer so that input that gets through during a transition shows up in events. probeScene has
    // to fill *layer before the patch can be added to it.
    Scene* screen(const std::string& name, int red, ProbeLayer** layer) {
        Scene* scene = probeScene(&events, name, layer);
        Sprite* patch = Sprite::create();
        patch->setTextureRect(Rect(0, 0, 8, 8));
        patch->setColor({uint8_t(red), 0, 0});
        (*layer)->addChild(patch);
        (*layer)->setTouchEnabled(true);
        (*layer)->setBackKeyEnabled(true);
        return scene;
    }
    /// Queues a tap, runs one frame, and says which scene drew and who got the tap.
    std::string frameWithTap() {
        director().touchesBegan({touchAt(1, {10, 10})});
        director().backKey();
        // Cleared after the input is queued and before the frame, so the string holds only what
        // that one frame caused.
        events.clear();
        frames(1);
        std::string out = std::to_string(quads.reds().empty() ? 0 : quads.reds()[0]);
        for (const std::string& e : events) out += " | " + e;
        return out;
    }
    QuadLog quads;
    // Not owned: it dangles once the old scene is gone, so tests read it only before then.
    ProbeLayer* oldLayer = nullptr;
};

TEST_F(TransitionTest, ZeroFadeSwitchesAfterAFewFramesAndWithholdsTouchesMeanwhile) {
    int oldTicks = 0;
    // Ticks once a frame: in the frame that starts the fade and in the one that ends with the old
    // scene's exit, which gives the 2 expected below.
    oldLayer->schedule([&](float) { ++oldTicks; }, 0, "tick");
    ProbeLayer* newLayer = nullptr;
    Scene* next = screen("new", 2, &newLayer);
    director().replaceScene(TransitionFade::create(0, next));
    // The old screen has asked to leave: the tap and the back key of this frame are dropped.
    EXPECT_EQ(frameWithTap(), "1 | new enter");
    EXPECT_TRUE(director().getRunningScene()->isTransition());
    EXPECT_EQ(frameWithTap(), "2 | old exit") << "the old scene ran this frame, then left";
    EXPECT_EQ(oldTicks, 2);
    EXPECT_EQ(frameWithTap(), "2 | old gone") << "the fade held it until it handed over";
    EXPECT_EQ(oldTicks, 2);
    EXPECT_EQ(director().getRunningScene(), next);
    EXPECT_EQ(frameWithTap(), "2 | new began 1 | new back");
}

// As the cure station does: the fade is asked, then something on the old screen starts to
// grow, and it is seen growing until the screen is dark.
TEST_F(TransitionTest, FadeOfOneSecondRunsAndDrawsTheOldSceneUntilHalfwayThenTheNew) {
    ProbeLayer* newLayer = nullptr;
    Scene* next = screen("new", 2, &newLayer);
    // 600 points in 10 s is 1 point a frame at 60 frames a second, so the positions checked below
    // can be read as frame counts.
    newLayer->runAction(MoveBy::create(10, Vec2(600, 0)));
    int oldTicks = 0;
    oldLayer->schedule([&](float) { ++oldTicks; }, 0, "tick");
    std::vector<Scene*> observed;
    director().setSceneObserver([&](Scene* s) { observed.push_back(s); });
    director().replaceScene(TransitionFade::create(1, next, {0, 0, 0}));
    oldLayer->runAction(MoveBy::create(10, Vec2(600, 0)));
    frames(1);  // the fade starts: the new scene enters, the old one runs on
    ASSERT_EQ(observed.size(), 1u);
    EXPECT_TRUE(observed[0]->isTransition());
    EXPECT_EQ(events, (std::vector<std::string>{"new enter"}));

    std::vector<int> shown, cover;
    std::vector<float> oldX;  // where the old patch was drawn (centred on the layer's x)
    float leftAt = 0, laterAt = 0;
    int exitFrame = 0;
    for (int i = 1; i <= 60; ++i) {
        if (i == 10) {
            director().touchesBegan({touchAt(1, {10, 10})});
            director().backKey();
        }
        frames(1);
        shown.push_back(quads.reds().at(0));
        cover.push_back(quads.fills.empty() ? 0 : quads.fills.back().a);
        // The patch is 8 wide and tx is its left edge, 4 less than the layer's x; the checks add
        // the 4 back.
        if (shown.back() == 1) oldX.push_back(quads.quads.at(0).transform.tx);
        if (!exitFrame && events.back() == "old exit") exitFrame = i;
        // Read in the very frame the old scene exits: 1 point from the frame that starts the fade
        // plus 30 from this loop gives 31.
        if (i == 30) leftAt = oldLayer->getPositionX();
        if (i == 59) laterAt = oldLayer->getPositionX();  // it is gone at the hand-over
    }
    EXPECT_EQ(std::count(shown.begin(), shown.begin() + 29, 1), 29) << "first half: old";
    EXPECT_EQ(std::count(shown.begin() + 29, shown.begin() + 59, 2), 30) << "second half: new";
    ASSERT_EQ(oldX.size(), 29u);
    EXPECT_FLOAT_EQ(oldX.front() + 4, 2) << "a frame of moving before the fade, one in it";
    EXPECT_FLOAT_EQ(oldX.back() + 4, 30) << "still moving on the last frame it is shown";
    EXPECT_EQ(exitFrame, 30) << "it leaves where it stops being drawn";
    EXPECT_FLOAT_EQ(leftAt, 31) << "it ran in the frame it left";
    EXPECT_EQ(laterAt, leftAt) << "and not after";
    EXPECT_EQ(oldTicks, 31);
    EXPECT_EQ(cover[0], 9);  // 1/60 of the way: 2 x 1/60 x 255
    EXPECT_EQ(*std::max_element(cover.begin(), cover.end()), 255);
    EXPECT_NEAR(cover[58], 9, 1);
    EXPECT_EQ(cover[59], 0) << "handed over at 1 s: the new scene alone";
    EXPECT_EQ(observed, (std::vector<Scene*>{observed[0], next}));
    // 61 frames have run since the request but the layer has moved only 60 points: the frame in
    // which it enters does not move it.
    EXPECT_FLOAT_EQ(newLayer->getPositionX(), 60) << "the new one ran through the fade";
    EXPECT_EQ(events, (std::vector<std::string>{"new enter", "old exit", "old gone"}))
        << "no touch or back key reached either scene";
}

TEST_F(TransitionTest, ASceneLeftByAPushedFadeIsFrozenAtTheSwitchAndResumesOnPop) {
    oldLayer->runAction(MoveBy::create(1, Vec2(60, 0)));
    ProbeLayer* newLayer = nullptr;
    director().pushScene(TransitionFade::create(0.5f, screen("new", 2, &newLayer)));
    // The fade takes 30 of these frames. The old layer moves 1 point a frame: one in the frame
    // that starts the fade and 15 up to the switch point, 16 in all.
    frames(60);
    EXPECT_FLOAT_EQ(oldLayer->getPositionX(), 16) << "ran to the switch point at 0.25 s";
    EXPECT_EQ(director().getRunningScene(), newLayer->getParent());
    director().popScene();
    // 60 - 16 = 44 frames of moving are left, so 45 leaves one to spare.
    frames(45);
    EXPECT_EQ(oldLayer->getPositionX(), 60) << "resumed where it stopped";
}

TEST_F(TransitionTest, ATransitionReplacedBeforeItEndsTakesItsScenesWithIt) {
    ProbeLayer* newLayer = nullptr;
    Scene* next = screen("new", 2, &newLayer);
    int fires = 0, oldFires = 0;
    newLayer->schedule([&](float) { ++fires; }, 0, "t");
    oldLayer->schedule([&](float) { ++oldFires; }, 0, "t");
    director().replaceScene(TransitionFade::create(1, next));
    frames(10);  // before the switch point: the old scene still runs
    ProbeLayer* otherLayer = nullptr;
    director().replaceScene(screen("other", 3, &otherLayer));
    frames(1);
    // The old scene still ticked in the frame that replaced the fade, hence 10 + 1 = 11. From here
    // both counters must stand still, since neither scene may outlast the transition that held it.
    const int firesAtSwitch = fires, oldFiresAtSwitch = oldFires;
    EXPECT_EQ(oldFires, 11);
    frames(60);
    EXPECT_EQ(fires, firesAtSwitch);
    EXPECT_EQ(oldFires, oldFiresAtSwitch);
    EXPECT_EQ(director().getRunningScene(), otherLayer->getParent());
    for (const char* e : {"old exit", "old gone", "new exit", "new gone"})
        EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << e;
}

// The engine's own SDL backend draws the fade: the old screen darkening, then the new one
// coming out of the dark.
TEST_F(TransitionTest, TheSdlBackendDrawsTheFadeThroughBlack) {
    std::string error;
    std::unique_ptr<SdlRenderer> sdl = SdlRenderer::offscreen(64, 96, error);
    ASSERT_TRUE(sdl) << error;
    director().setRenderer(sdl.get());
    auto fullScreen = [](Color3B colour) {
        Scene* scene = Scene::create();
        Sprite* cover = Sprite::create();
        cover->setTextureRect(Rect(0, 0, 640, 960));
        cover->setPosition(320, 480);
        cover->setColor(colour);
        scene->addChild(cover);
        return scene;
    };
    director().replaceScene(fullScreen({255, 0, 0}));
    frames(1);
    director().replaceScene(TransitionFade::create(1, fullScreen({0, 255, 0})));
    frames(1);  // the fade starts
    struct Mark {
        int frame;
        uint32_t rgb;
    };
    // A quarter of the way the cover is half dark (alpha 128 of 255).
    const Mark marks[] = {{15, 0x7f0000}, {30, 0x000000}, {45, 0x007f00}, {60, 0x00ff00}};
    int done = 0;
    for (const Mark& m : marks) {
        frames(m.frame - done);
        done = m.frame;
        const uint32_t rgb = sdl->pixelAt(32, 48) & 0xffffff;
        for (int shift : {16, 8, 0})  // within a step of rounding
            EXPECT_NEAR(int(rgb >> shift & 0xff), int(m.rgb >> shift & 0xff), 1)
                << "frame " << m.frame << ": " << std::hex << rgb;
    }
    // The director was given a bare pointer to the renderer, which sdl destroys at the end of this
    // test.
    director().setRenderer(nullptr);
}

TEST_F(TransitionTest, CreateWithoutASceneIsRefusedWithAMessage) {
    EXPECT_EQ(TransitionFade::create(0, nullptr), nullptr);
    // ASSERT rather than EXPECT, because back() on an empty list is undefined.
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines.back().find("fade"), std::string::npos);
}

}  // namespace
}  // namespace plumbrix_test
