#pragma once
// Menus of image buttons. A menu takes the touches that begin on one of its enabled, visible
// items before any layer handler sees them (those touches are withheld from the layers for
// their whole life); the item's callback runs when the touch ends over the item.
// Menus are positioned like any node; the game places each at (0, 0) of its parent, so item
// positions are in the parent's space. Default anchor (0, 0), content size 0.
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/scene/Layer.h"  // Touch
#include "engine/scene/Node.h"

namespace eng {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Node* sender)>;

    /// Virtual so image items can show their disabled image.
    virtual void setEnabled(bool e);
    bool isEnabled() const { return enabled_; }
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    /// Runs the callback with this item as sender.
    void activate();
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return selected_; }

protected:
    MenuItem();
    ~MenuItem() override;

private:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

/// An item showing one of three images (normal, selected, disabled) as its child; the content
/// size is the normal image's. Default anchor (0.5, 0.5).
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Callback cb);
    void selected() override;
    void unselected() override;
    void setEnabled(bool e) override;
    /// The normal image's name (scripts aim at buttons by it).
    std::string_view imageName() const override;
    Node* getNormalImage() const { return normal_; }
    Node* getSelectedImage() const { return selectedImage_; }
    Node* getDisabledImage() const { return disabled_; }

protected:
    MenuItemSprite();
    ~MenuItemSprite() override;
    void initWithImages(Node* normal, Node* selected, Node* disabled, Callback cb);

private:
    void showImage(Node* image);
    void refreshImage();
    Node* normal_ = nullptr;
    Node* selectedImage_ = nullptr;
    Node* disabled_ = nullptr;
};

/// Convenience: images from files (a missing file gives the placeholder).
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 Callback cb);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled, Callback cb);

protected:
    MenuItemImage() = default;
};

class Menu : public Node {
public:
    Menu* asMenu() override { return this; }
    static Menu* create();
    static Menu* create(std::initializer_list<MenuItem*> items);

    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

    /// Touch routing used by the director; true when the menu takes the touch.
    bool touchBegan(const Touch& t);
    void touchMoved(const Touch& t);
    void touchEnded(const Touch& t);
    void touchCancelled(const Touch& t);

protected:
    Menu();
    ~Menu() override;

private:
    MenuItem* itemAt(Vec2 scenePoint) const;
    RefPtr<MenuItem> active_;
    int activeTouch_ = -1;
    bool enabled_ = true;
};

}  // namespace eng
