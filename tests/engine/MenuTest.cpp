/*
 * Checks menus and their items: which touches a menu accepts, which item they hit, when the
 * callback runs and which image is shown. Most tests call the menu's touch methods directly, in
 * the order began, moved, ended or cancelled, and read the results from a list of ids the
 * callbacks append to. The last test sends touches through the director instead, because there the
 * callback changes the scene tree.
 */
#include "engine/scene/Menu.h"

#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "tests/engine/CoreFixture.h"

namespace plumbrix_test {
namespace {

using namespace eng;

class MenuTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        scene = runScene();
    }
    // The red value only tells the images apart; no texture file is needed.
    static Sprite* image(int red, Size size = {60, 40}) {
        Sprite* s = Sprite::create();
        s->setTextureRect(Rect(Vec2(), size));
        s->setColor({uint8_t(red), 0, 0});
        return s;
    }
    // The three images stand for the normal, selected and disabled states, in that order. The
    // callback appends the id through a bare pointer, so the list must outlive the item.
    MenuItemSprite* item(Vec2 at, std::vector<int>* taps, int id) {
        auto* i = MenuItemSprite::create(image(1), image(2), image(3),
                                         [taps, id](Node*) { taps->push_back(id); });
        i->setPosition(at);
        return i;
    }
    static Touch at(int id, Vec2 scenePoint) {
        return touchAt(id, Director::get().convertToView(scenePoint));
    }
    Scene* scene = nullptr;
};

TEST_F(MenuTest, TheCallbackRunsWhenTheTouchEndsOverTheItemItBeganOn) {
    std::vector<int> taps;
    MenuItemSprite* a = item({100, 100}, &taps, 1);
    // The items are 60 x 40 and centred on their positions, so the first covers x 70 to 130 and
    // the second x 270 to 330. The point (200, 100) lies in neither.
    Menu* menu = Menu::create({a, item({300, 100}, &taps, 2)});
    scene->addChild(menu);

    EXPECT_FALSE(menu->touchBegan(at(1, {200, 100}))) << "between the buttons";
    ASSERT_TRUE(menu->touchBegan(at(1, {129, 119})));  // inside the 60 x 40 box, near a corner
    EXPECT_TRUE(a->isSelected());
    // The second finger is right over the other item and is refused only because the first is
    // still being tracked.
    EXPECT_FALSE(menu->touchBegan(at(2, {300, 100}))) << "one touch at a time";
    menu->touchEnded(at(1, {110, 95}));
    EXPECT_EQ(taps, (std::vector<int>{1}));
    EXPECT_FALSE(a->isSelected());

    menu->touchBegan(at(1, {100, 100}));
    menu->touchMoved(at(1, {300, 100}));
    EXPECT_FALSE(a->isSelected()) << "moved off";
    // The tap belongs to the item it began on. Ending over the second item triggers neither that
    // one nor the first.
    menu->touchEnded(at(1, {300, 100}));
    EXPECT_EQ(taps, (std::vector<int>{1})) << "ended over another item: nothing";

    menu->touchBegan(at(1, {100, 100}));
    menu->touchCancelled(at(1, {100, 100}));
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(taps.size(), 1u);
}

TEST_F(MenuTest, HitTestUsesTheItemsBoxInTheMenusSpaceTopmostFirst) {
    std::vector<int> taps;
    Node* holder = Node::create();  // scaled and moved, like a popup
    holder->setPosition(200, 300);
    holder->setScale(2);
    scene->addChild(holder);
    MenuItemSprite* low = item({50, 50}, &taps, 1);
    MenuItemSprite* high = item({60, 50}, &taps, 2);
    Menu* menu = Menu::create();
    // The upper item is added first, so it can win only by its z order and not by having arrived
    // last.
    menu->addChild(high, 1);
    menu->addChild(low, 0);
    holder->addChild(menu);
    // (60, 50) in the holder is (320, 400) in the scene; both boxes hold it.
    ASSERT_TRUE(menu->touchBegan(at(1, {320, 400})));
    menu->touchEnded(at(1, {320, 400}));
    EXPECT_EQ(taps, (std::vector<int>{2}));
    // Holder x 20..80 for `low` is scene 240..360; 25 points left of its edge misses.
    EXPECT_FALSE(menu->touchBegan(at(1, {215, 400})));
}

TEST_F(MenuTest, ImageItemsShowOneImageForTheirState) {
    std::vector<int> taps;
    MenuItemSprite* i = item({100, 100}, &taps, 1);
    scene->addChild(Menu::create({i}));
    auto shown = [&] {
        // Reads the visibility of the normal, selected and disabled image, in that order.
        std::vector<bool> v;
        for (Node* n : {i->getNormalImage(), i->getSelectedImage(), i->getDisabledImage()})
            v.push_back(n->isVisible());
        return v;
    };
    EXPECT_EQ(i->getContentSize(), Size(60, 40));
    // All three images stay children for good; a change of state only switches which one is
    // visible.
    EXPECT_EQ(i->getChildren().size(), 3u);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    i->selected();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    i->unselected();
    i->setEnabled(false);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    // Calling activate() directly skips the menu's touch handling, so the item itself must refuse
    // while disabled.
    i->activate();
    EXPECT_TRUE(taps.empty()) << "a disabled item does not call back";
}

TEST_F(MenuTest, ImageItemsFromMissingFilesStillWorkAndAreNamedByTheirNormalImage) {
    std::vector<Node*> senders;
    MenuItemImage* i = MenuItemImage::create("main/play.png", "main/play-down.png",
                                             [&](Node* sender) { senders.push_back(sender); });
    i->setPosition(320, 480);
    Menu* menu = Menu::create({i});
    scene->addChild(menu);
    EXPECT_EQ(i->imageName(), "main/play.png");
    EXPECT_EQ(i->getContentSize(), Size(64, 64)) << "the placeholder's size";
    ASSERT_TRUE(menu->touchBegan(at(1, {320, 480})));
    menu->touchEnded(at(1, {320, 480}));
    // The callback is handed the item that was tapped, not the menu.
    EXPECT_EQ(senders, (std::vector<Node*>{i}));
}

TEST_F(MenuTest, ACallbackMayRemoveItsOwnMenu) {
    Menu* menu = nullptr;
    bool called = false;
    Sprite* img = image(1);
    // The lambda captures the menu variable by reference because the menu can be created only
    // after its item. By the time the callback runs, the variable is set.
    auto* i = MenuItemSprite::create(img, nullptr, nullptr, [&](Node*) {
        called = true;
        // This runs while the menu is still handling the end of the touch, so the menu and its
        // item must survive until that call has returned.
        menu->removeFromParent();
    });
    i->setPosition(100, 100);
    menu = Menu::create({i});
    scene->addChild(menu);
    director().touchesBegan({at(1, {100, 100})});
    director().touchesEnded({at(1, {100, 100})});
    // The touches are delivered during the first frame, and the second shows that later frames run
    // without the removed menu.
    frames(2);
    EXPECT_TRUE(called);
    EXPECT_TRUE(scene->getChildren().empty());
}

}  // namespace
}  // namespace plumbrix_test
