/*
 * Turns one layout row into a node on screen. make() creates the node from the row's source, and
 * dress() then sets its anchor, asks position() for its place, adds it to the parent and applies
 * look and tag. The add functions chain the two for a single piece; a node the screen made itself
 * goes straight to dress().
 */
#include "app/PieceTable.h"

#include "app/Screen.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

namespace plumbrix::pieces {

// The half-size offsets assume a centred anchor: on the floor, a node 200 high gets y 100, so its
// foot is at 0.
eng::Vec2 position(Place place, eng::Vec2 at, eng::Size own, eng::Size parent, eng::Size win) {
    switch (place) {
        case Place::Window:
            return {at.x * win.width, at.y * win.height};
        case Place::Points:
            return at;
        case Place::OfParent:
            return {at.x * parent.width, at.y * parent.height};
        case Place::OnFloor:
            return {at.x * win.width, own.height / 2};
        case Place::AboveFloor:
            return {at.x * win.width, at.y * own.height};
        case Place::BelowWindow:
            return {at.x * win.width, -own.height / 2};
        case Place::LeftOfWindow:
            return {-own.width / 2, at.y * win.height};
        case Place::RightEdge:
            return {win.width - own.width / 2, at.y * win.height};
        case Place::TopLeft:
            // The centre sits a full own height below the top, which leaves a gap: in a window 640
            // high, a node 100 high gets y 540 and its upper edge is at 590.
            return {own.width / 2, win.height - own.height};
        case Place::TopRight:
            return {win.width - own.width / 2, win.height - own.height};
        case Place::RaisedOneIn:
            // Here `at.y` is a divisor and must not be 0: a height of 300 with 6 gives y 50.
            return {at.x * win.width, own.height / at.y};
        case Place::Kept:
            break;
    }
    return at;
}

eng::Node* make(const Spec& spec) {
    switch (spec.source) {
        case Source::File:
            return eng::Sprite::create(spec.image);
        case Source::Frame:
            // The sheet has to be in the cache before the next line looks the frame up by name.
            eng::SpriteFrameCache::get().addSpriteFramesWithFile(spec.sheet);
            return eng::Sprite::createWithSpriteFrameName(spec.image);
        case Source::Blank: {
            eng::Sprite* box = eng::Sprite::create();
            box->setTextureRect(eng::Rect({0, 0}, spec.blank));
            return box;
        }
        case Source::Particles:
            return eng::ParticleSystem::create(spec.image);
        case Source::Area: {
            eng::Node* area = eng::Node::create();
            area->setContentSize(spec.blank);
            area->setAnchorPoint({0.5f, 0.5f});  // a row's anchor reads centred by default
            return area;
        }
        case Source::Given:
            break;
    }
    return nullptr;
}

namespace {

void applyLook(eng::Node& node, const Look& look) {
    constexpr Look plain{};
    // Only differences from the plain look are written, so a row can hide a node but cannot show
    // one that is already hidden.
    if (look.visible != plain.visible) node.setVisible(look.visible);
    if (look.opacity != plain.opacity) node.setOpacity(look.opacity);
    if (look.scale != plain.scale) node.setScale(look.scale);
    if (look.rotation != plain.rotation) node.setRotation(look.rotation);
    if (look.flipX || look.color != plain.color) {
        // Flip and tint are sprite properties; on another kind of node they are skipped without
        // notice.
        if (auto* sprite = dynamic_cast<eng::Sprite*>(&node)) {
            if (look.flipX) sprite->setFlipX(true);
            if (look.color != plain.color) sprite->setColor(look.color);
        }
    }
    // The pulse scales to 0.8 and then 1.0 whatever the start, so it overrides the row's own
    // `scale`.
    if (look.pulses) node.runAction(pulseForever());
}

}  // namespace

void dress(eng::Node& node, const Spec& spec, eng::Node& parent, eng::Size win) {
    // A centred anchor is not written, so a node with another default keeps its own.
    if (spec.anchor != eng::Vec2(0.5f, 0.5f)) node.setAnchorPoint(spec.anchor);
    if (spec.place != Place::Kept)
        node.setPosition(
            position(spec.place, spec.at, node.getContentSize(), parent.getContentSize(), win));
    parent.addChild(&node, spec.z);
    applyLook(node, spec.look);
    if (spec.tag != kNoTag) node.setTag(spec.tag);
}

eng::Sprite* addSprite(eng::Node& parent, const Spec& spec, eng::Size win) {
    // The cast is unchecked: the row's source must be File, Frame or Blank.
    auto* sprite = static_cast<eng::Sprite*>(make(spec));  // a sprite row
    dress(*sprite, spec, parent, win);
    return sprite;
}

eng::Sprite* add(eng::Node& parent, const Piece& piece, eng::Size win, int patient) {
    return addSprite(parent, specOf(piece, patient), win);
}

eng::Node* addNode(eng::Node& parent, const Piece& piece, eng::Size win, int patient) {
    // Not for a Given piece: make() returns nullptr for it, and dress() needs a node.
    const Spec spec = specOf(piece, patient);
    eng::Node* node = make(spec);
    dress(*node, spec, parent, win);
    return node;
}

}  // namespace plumbrix::pieces
