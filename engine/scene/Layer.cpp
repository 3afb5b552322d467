/*
 * Gives a layer its two-step construction and touch handlers that ignore their input, so a
 * subclass overrides just the phases it needs.
 */
#include "engine/scene/Layer.h"

#include "engine/director/Director.h"

namespace eng {

Vec2 Touch::getLocation() const {
    return Director::get().convertToGL(view);
}

Layer* Layer::create() {
    Layer* layer = new Layer();
    if (!layer->init()) {
        layer->release();  // its only reference: gone at once
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

Layer::Layer() = default;
Layer::~Layer() = default;

bool Layer::init() {
    setContentSize(Director::get().getWinSize());
    setAnchorPoint(Vec2());
    setPosition(Vec2());
    return true;
}

void Layer::onTouchesBegan(const Touches&) {}
void Layer::onTouchesMoved(const Touches&) {}
void Layer::onTouchesEnded(const Touches&) {}
// A subclass that handles just the end phase also receives cancelled touches there, so its press
// state is still cleared.
void Layer::onTouchesCancelled(const Touches& touches) {
    onTouchesEnded(touches);
}
void Layer::onBackKey() {}

}  // namespace eng
