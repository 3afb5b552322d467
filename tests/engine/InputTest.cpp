// Touch and back-key routing through the director: layers, menus, scroll views.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/CoreFixture.h"

namespace plumbrix_test {
namespace {

using namespace eng;

// Every test starts with an empty scene already running. Tests add layers, queue input on the
// director, then call frame() to have it delivered and to read back what the probes logged.
class InputTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        scene = Scene::create();
        director().runWithScene(scene);
    }
    // The layer joins a scene that is already running, so it can take input from the next frame
    // on. The name starts each of its log lines, and a higher z puts it earlier in the delivery
    // order.
    ProbeLayer* layer(const std::string& name, int z, bool touches, bool back) {
        ProbeLayer* l = ProbeLayer::create(&events, name);
        l->setTouchEnabled(touches);
        l->setBackKeyEnabled(back);
        scene->addChild(l, z);
        return l;
    }
    /// A touch at a scene point (the host gives view pixels, origin top-left).
    static Touch at(int id, Vec2 scenePoint) {
        // Tests state points in scene units. Converting them to view pixels here lets the
        // director's own conversion back be part of what is tested.
        return touchAt(id, Director::get().convertToView(scenePoint));
    }
    /// Runs one frame and returns what the probes were told in it (enter/exit left out).
    std::vector<std::string> frame() {
        // Lines logged while the test was adding layers are dropped here, so the result holds only
        // what this one frame caused.
        events.clear();
        frames(1);
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.find("enter") == std::string::npos) out.push_back(e);
        return out;
    }
    /// A menu at (0, 0) of `parent` with one 50 x 50 button centred on `centre`.
    MenuItem* button(Node* parent, Vec2 centre, int* taps) {
        // The callback keeps the bare taps pointer, so the counter must outlive the menu. With
        // centre (100, 100) the button covers 75 to 125 on both axes of the parent.
        Sprite* image = Sprite::create();
        image->setTextureRect(Rect(0, 0, 50, 50));
        MenuItem* item =
            MenuItemSprite::create(image, nullptr, nullptr, [taps](Node*) { ++*taps; });
        item->setPosition(centre);
        parent->addChild(Menu::create({item}));
        return item;
    }
    using Log = std::vector<std::string>;
    Scene* scene = nullptr;
};

TEST_F(InputTest, TouchSetsGoToTouchEnabledLayersTopmostFirstInTheNextFrame) {
    layer("below", 0, true, false);
    layer("above", 1, true, false);
    layer("deaf", 2, false, false);
    // Adding the layers may already have logged something, so the check compares sizes instead of
    // expecting an empty log.
    const std::size_t before = events.size();
    // Both fingers go in through one call and arrive as one set, hence a single line "1 2" per
    // layer. The layer at z 2 is topmost but did not enable touches, so it is passed over.
    director().touchesBegan({at(1, {10, 10}), at(2, {600, 900})});
    EXPECT_EQ(events.size(), before) << "nothing is delivered before the frame";
    EXPECT_EQ(frame(), (Log{"above began 1 2", "below began 1 2"}));
    // Two calls before one frame stay two events in call order: both layers hear of the move
    // before either hears of the end.
    director().touchesMoved({at(2, {590, 900})});
    director().touchesEnded({at(1, {10, 10}), at(2, {590, 900})});
    EXPECT_EQ(frame(),
              (Log{"above moved 2", "below moved 2", "above ended 1 2", "below ended 1 2"}));
}

TEST_F(InputTest, HandlersSeeTheTouchInSceneCoordinatesWhateverTheViewSize) {
    // The touch at (270, 480) is a quarter of the way across and a quarter down from the top. In
    // scene units that is 160 of 640 across and, with y pointing up, 720 of 960.
    director().setViewSize({1080, 1920});
    struct Reader : Layer {
        void onTouchesBegan(const Touches& t) override { seen = t.at(0).getLocation(); }
        Vec2 seen;
    };
    // The local type has no create() of its own, so the new, init, autorelease sequence is written
    // out. The scene keeps the layer alive after addChild, which is why it can still be read after
    // the frame.
    auto* reader = new Reader();
    reader->init();
    reader->autorelease();
    reader->setTouchEnabled(true);
    scene->addChild(reader);
    director().touchesBegan({touchAt(1, {270, 480})});
    frames(1);
    EXPECT_EQ(reader->seen, Vec2(160, 720));
}

TEST_F(InputTest, MenusTakeTheTapsTheyHitBeforeAnyLayerSeesThem) {
    ProbeLayer* screen = layer("screen", 0, true, false);
    int taps = 0;
    button(screen, {100, 100}, &taps);
    // Finger 1 on the button, finger 2 beside it, in one set.
    director().touchesBegan({at(1, {110, 90}), at(2, {300, 300})});
    // The set is split: finger 1 lies inside the button's 75 to 125 box and goes to the menu,
    // while the layer gets a set holding only finger 2.
    EXPECT_EQ(frame(), (Log{"screen began 2"}));
    // This set holds nothing but the taken touch, so the layer is not called at all, not even with
    // an empty set.
    director().touchesMoved({at(1, {112, 92})});
    EXPECT_EQ(frame(), (Log{})) << "a taken touch is withheld for its whole life";
    director().touchesEnded({at(1, {112, 92}), at(2, {300, 300})});
    EXPECT_EQ(frame(), (Log{"screen ended 2"}));
    EXPECT_EQ(taps, 1);
}

TEST_F(InputTest, HiddenOrDisabledButtonsLetTheTouchThroughToTheLayer) {
    ProbeLayer* screen = layer("screen", 0, true, false);
    int taps = 0;
    MenuItem* item = button(screen, {100, 100}, &taps);
    struct Case {
        const char* name;
        std::function<void()> change, undo;
    };
    // button() puts the item straight into a Menu, which is what makes the static_cast in the
    // cases below valid.
    Node* menu = item->getParent();
    const Case cases[] = {
        {"item disabled", [&] { item->setEnabled(false); }, [&] { item->setEnabled(true); }},
        {"item hidden", [&] { item->setVisible(false); }, [&] { item->setVisible(true); }},
        {"menu hidden", [&] { menu->setVisible(false); }, [&] { menu->setVisible(true); }},
        {"menu disabled", [&] { static_cast<Menu*>(menu)->setEnabled(false); },
         [&] { static_cast<Menu*>(menu)->setEnabled(true); }},
        {"layer hidden (menus go with it)", [&] { screen->setVisible(false); },
         [&] { screen->setVisible(true); }},
    };
    // Each case breaks one condition and undo restores it, so the next case starts from a working
    // button. The touch is at the button's centre, so only the changed state can let it through.
    // The last case also shows that a hidden layer still receives touches itself, though its menus
    // no longer do.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        director().touchesBegan({at(1, {100, 100})});
        director().touchesEnded({at(1, {100, 100})});
        EXPECT_EQ(frame(), (Log{"screen began 1", "screen ended 1"}));
        c.undo();
    }
    EXPECT_EQ(taps, 0);
}

TEST_F(InputTest, TheBackKeyGoesToEveryLayerThatEnabledIt) {
    layer("a", 0, false, true);
    layer("b", 1, true, false);
    layer("c", 2, false, true);
    // The key is not used up by the first layer: "c" at z 2 hears it first and "a" still gets it.
    // "b" enabled only touches and hears nothing.
    director().backKey();
    EXPECT_EQ(frame(), (Log{"c back", "a back"}));
}

TEST_F(InputTest, AHandlerThatReplacesTheSceneDoesNotLoseLaterEvents) {
    struct Leaver : Layer {
        void onTouchesEnded(const Touches&) override {
            // The swap is requested from inside event delivery, while the leaving layer's own
            // handler is still running. Replacing exchanges the top entry, so the stack depth must
            // stay at 1.
            Director::get().replaceScene(Scene::create());
        }
    };
    auto* leaver = new Leaver();
    leaver->init();
    leaver->autorelease();
    leaver->setTouchEnabled(true);
    scene->addChild(leaver);
    director().touchesEnded({at(1, {5, 5})});
    frames(1);
    EXPECT_NE(director().getRunningScene(), nullptr);
    EXPECT_EQ(director().sceneStackDepth(), 1u);
}

// A screen that has asked to leave gets nothing more in that frame: a back key right after
// the tap that pushed it under another screen would otherwise replace that screen, leaving
// the pushed one on the stack for good.
TEST_F(InputTest, ScreenThatAskedToLeaveGetsNoMoreInputThatFrame) {
    struct Pusher : Layer {
        void onTouchesEnded(const Touches&) override {
            // Pushing the running scene puts a second entry for it on the stack, and the replace
            // then swaps only the top one. The stack ends as the old scene with the new one above
            // it, depth 2.
            Director::get().pushScene(Director::get().getRunningScene());
            Director::get().replaceScene(Scene::create());
        }
        void onBackKey() override {
            ++backs;
            Director::get().replaceScene(Scene::create());
        }
        int backs = 0;
    };
    auto* pusher = new Pusher();
    pusher->init();
    pusher->autorelease();
    pusher->setTouchEnabled(true);
    pusher->setBackKeyEnabled(true);
    scene->addChild(pusher);
    // Both events are queued before the frame runs, so the back key is already waiting when the
    // touch handler asks to leave.
    director().touchesEnded({at(1, {5, 5})});
    director().backKey();
    frames(1);
    EXPECT_EQ(pusher->backs, 0);
    EXPECT_NE(director().getRunningScene(), scene);
    ASSERT_EQ(director().sceneStackDepth(), 2u);
    // Popping shows that the entry left underneath is the original scene and was not replaced.
    director().popScene();
    frames(1);
    EXPECT_EQ(director().getRunningScene(), scene);
}

TEST_F(InputTest, AScrollViewSeesTheTouchesThatBeginInItWithoutTakingThem) {
    ProbeLayer* screen = layer("screen", 0, true, false);
    Node* strip = Node::create();
    // The strip is 2000 wide in a view 640 wide, so it has room to move when dragged left.
    strip->setContentSize({2000, 200});
    ScrollView* scroll = ScrollView::create({640, 200}, strip);
    scroll->setDirection(ScrollView::Direction::Horizontal);
    scroll->setPosition(0, 100);
    screen->addChild(scroll);
    const float before = scroll->getContentOffset().x;

    director().touchesBegan({at(1, {400, 200})});
    director().touchesMoved({at(1, {300, 200})});
    director().touchesEnded({at(1, {300, 200})});
    // The layer under the scroll view is told of all three phases, unlike with a menu, which
    // withholds the touches it takes.
    EXPECT_EQ(frame(), (Log{"screen began 1", "screen moved 1", "screen ended 1"}));
    EXPECT_LT(scroll->getContentOffset().x, before) << "dragged left, the strip moved left";

    // Outside the view rectangle the strip does not move (once its glide has settled).
    frames(600);
    // The reference offset is read only after the glide is over. Otherwise leftover motion from
    // the first drag would look like a response to the second.
    const float after = scroll->getContentOffset().x;
    director().touchesBegan({at(2, {400, 600})});
    director().touchesMoved({at(2, {100, 600})});
    director().touchesEnded({at(2, {100, 600})});
    frames(1);
    EXPECT_EQ(scroll->getContentOffset().x, after);
}

}  // namespace
}  // namespace plumbrix_test
