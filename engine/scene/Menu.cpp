/*
 * Routes one touch at a time to a button and switches which of the button's image nodes is
 * visible. touchBegan picks the topmost usable item under the finger and keeps it with the touch
 * id; later phases with that id repeat the hit test and compare the result with the kept item.
 * Image items change the base class flag first and then derive the visible image from the flags.
 */
#include "engine/scene/Menu.h"

#include "engine/base/Assert.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace eng {

// ---- MenuItem ----

MenuItem::MenuItem() = default;
MenuItem::~MenuItem() = default;

void MenuItem::setEnabled(bool e) {
    enabled_ = e;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    RefPtr<Node> hold(this);  // the callback may remove the button (or its scene)
    // The copy keeps the function object alive if the callback replaces itself through setCallback
    // while it runs.
    Callback callback = callback_;
    callback(this);
}

void MenuItem::selected() {
    selected_ = true;
}
void MenuItem::unselected() {
    selected_ = false;
}

// ---- MenuItemSprite ----

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Callback cb) {
    ENG_ASSERT(normal, "a menu item shows its normal image");
    // Each image becomes a child in initWithImages, and a node used twice would already have a
    // parent at its second addChild.
    ENG_ASSERT(normal != selected && normal != disabled && (!selected || selected != disabled),
               "each image of a menu item is a node of its own");
    auto* item = new MenuItemSprite();
    item->initWithImages(normal, selected, disabled, std::move(cb));
    item->autorelease();
    return item;
}

MenuItemSprite::MenuItemSprite() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}
MenuItemSprite::~MenuItemSprite() = default;

void MenuItemSprite::initWithImages(Node* normal, Node* selected, Node* disabled, Callback cb) {
    normal_ = normal;
    selectedImage_ = selected;
    disabled_ = disabled;
    setCallback(std::move(cb));
    // The images cover the item's own box exactly.
    for (Node* image : {normal, selected, disabled}) {
        if (!image) continue;
        image->setAnchorPoint(Vec2());
        image->setPosition(Vec2());
        addChild(image);
    }
    // The size is read once, so resizing the normal image later changes neither the item's box nor
    // its touch area.
    if (normal) setContentSize(normal->getContentSize());
    refreshImage();
}

void MenuItemSprite::showImage(Node* image) {
    for (Node* each : {normal_, selectedImage_, disabled_})
        if (each) each->setVisible(false);
    if (image) image->setVisible(true);
}

void MenuItemSprite::refreshImage() {
    // Disabled wins over selected, and the selected flag survives it: an item disabled during a
    // press and enabled again shows its pressed image until unselected() runs. A missing image
    // falls back to the normal one.
    if (!isEnabled())
        showImage(disabled_ ? disabled_ : normal_);
    else if (isSelected())
        showImage(selectedImage_ ? selectedImage_ : normal_);
    else
        showImage(normal_);
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    refreshImage();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    refreshImage();
}

void MenuItemSprite::setEnabled(bool e) {
    MenuItem::setEnabled(e);
    refreshImage();
}

std::string_view MenuItemSprite::imageName() const {
    return normal_ ? normal_->imageName() : std::string_view();
}

// ---- MenuItemImage ----

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     Callback cb) {
    return create(normal, selected, std::string(), std::move(cb));
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Callback cb) {
    ENG_ASSERT(!normal.empty(), "a menu item names its normal image");
    auto* item = new MenuItemImage();
    auto image = [](const std::string& file) -> Node* {
        return file.empty() ? nullptr : Sprite::create(file);
    };
    item->initWithImages(Sprite::create(normal), image(selected), image(disabled), std::move(cb));
    item->autorelease();
    return item;
}

// ---- Menu ----

Menu* Menu::create() {
    auto* menu = new Menu();
    menu->autorelease();
    return menu;
}

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
    Menu* menu = create();
    for (MenuItem* item : items) {
        ENG_ASSERT(item, "a menu takes items, not nullptr");
        if (item) menu->addChild(item);
    }
    return menu;
}

Menu::Menu() = default;
Menu::~Menu() = default;

MenuItem* Menu::itemAt(Vec2 scenePoint) const {
    // Item boxes are in the menu's space, so one conversion of the point serves the whole loop.
    Vec2 p = convertToNodeSpace(scenePoint);
    const auto& children = getChildrenInDrawOrder();
    // Backwards through draw order, so of two overlapping items at z 0 and z 1 the one at z 1 is
    // found. A disabled or hidden item does not block the one beneath it.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isEnabled() && item->isVisibleInTree() &&
            item->getBoundingBox().containsPoint(p))
            return item;
    }
    return nullptr;
}

bool Menu::touchBegan(const Touch& t) {
    // A second finger is refused while a press is in progress; active_ and activeTouch_ describe a
    // single touch.
    if (active_ || !enabled_ || !isRunning() || !isVisibleInTree()) return false;
    MenuItem* item = itemAt(t.getLocation());
    if (!item) return false;
    // This takes a reference, so the item outlives its removal from the menu between two touch
    // phases.
    active_ = item;
    activeTouch_ = t.id;
    item->selected();
    return true;
}

void Menu::touchMoved(const Touch& t) {
    if (!active_ || t.id != activeTouch_) return;
    // The pressed look follows the finger on and off the item it began on.
    bool over = itemAt(t.getLocation()) == active_.get();
    if (over && !active_->isSelected()) active_->selected();
    if (!over && active_->isSelected()) active_->unselected();
}

void Menu::touchEnded(const Touch& t) {
    if (!active_ || t.id != activeTouch_) return;
    // The press is moved to a local and the fields reset before item code runs, so a callback that
    // starts another touch or releases the menu meets no half-finished press.
    RefPtr<MenuItem> item = std::move(active_);
    active_ = nullptr;
    activeTouch_ = -1;
    // An item removed, hidden or disabled during the press is no longer found here, so its
    // callback does not run.
    bool over = itemAt(t.getLocation()) == item.get();
    item->unselected();
    if (over) item->activate();
}

void Menu::touchCancelled(const Touch& t) {
    if (!active_ || t.id != activeTouch_) return;
    RefPtr<MenuItem> item = std::move(active_);
    active_ = nullptr;
    activeTouch_ = -1;
    item->unselected();
}

}  // namespace eng
