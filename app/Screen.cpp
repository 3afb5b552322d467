/*
 * Carries the behaviour that screens share. beginSetup() reads the window size and finishSetup()
 * turns touch input on. Each engine touch event is reduced by touchPoint() to one point, logged,
 * and passed to the matching touchBegan, touchMoved or touchEnded hook. Looping sounds are tracked
 * by id in `loopingeffects`, so that onExit() can stop those still listed.
 */
#include "app/Screen.h"

#include <algorithm>
#include <utility>

#include "app/Sounds.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"

namespace plumbrix {

bool ScreenLayer::beginSetup() {
    if (!eng::Layer::init()) return false;
    winsize = eng::Director::get().getWinSize();
    return true;
}

eng::Vec2 ScreenLayer::randomin(const RandomArea& area) const {
    // Two separate statements fix the order of the draws, which function arguments would not. With
    // from.x 0.2, span.x 0.6 and r 0.5, x is 0.5 of the window.
    const float r = eng::Random::uniform();
    const float r2 = eng::Random::uniform();
    return ofWindow(area.from.x + area.span.x * r, area.from.y + area.span.y * r2);
}

void ScreenLayer::finishSetup(bool backKey) {
    setTouchEnabled(true);
    setBackKeyEnabled(backKey);
}

void ScreenLayer::onExit() {
    // A loop the screen never stopped would otherwise play on through the next screens.
    for (unsigned id : loopingeffects) eng::audio().stopEffect(id);
    loopingeffects.clear();
    eng::Layer::onExit();
}

void ScreenLayer::onTouchesBegan(const eng::Touches& touches) {
    const eng::Vec2 p = touchPoint(touches);
    logtouch("began", p);
    touchBegan(p);
}

void ScreenLayer::onTouchesMoved(const eng::Touches& touches) {
    const eng::Vec2 p = touchPoint(touches);
    logtouch("moved", p);
    touchMoved(p);
}

void ScreenLayer::onTouchesEnded(const eng::Touches& touches) {
    const eng::Vec2 p = touchPoint(touches);
    logtouch("ended", p);
    touchEnded(p);
}

void ScreenLayer::touchBegan(eng::Vec2) {}
void ScreenLayer::touchMoved(eng::Vec2) {}
void ScreenLayer::touchEnded(eng::Vec2) {}

void ScreenLayer::logtouch(const char* phase, eng::Vec2 point) const {
    // Returns early so that the class name is not built for each move event when logging is off.
    if (!eng::debugLogEnabled()) return;
    eng::log("%s: touch %s at (%.1f, %.1f)", eng::className(*this).c_str(), phase, point.x,
             point.y);
}

void ScreenLayer::playLoop(unsigned& slot, const std::string& file) {
    // A loop still running in this slot is stopped before its id is overwritten, or the slot could
    // no longer stop it.
    if (std::ranges::find(loopingeffects, slot) != loopingeffects.end()) stopLoop(slot);
    slot = eng::audio().playEffect(file, true);
    // An id of 0 is not tracked, so a slot holding 0 never matches the list.
    if (slot != 0) loopingeffects.push_back(slot);
}

void ScreenLayer::stopLoop(unsigned id) {
    eng::audio().stopEffect(id);
    std::erase(loopingeffects, id);
}

void ScreenLayer::stopAllEffects() {
    // This reaches effects other than this screen's loops too; the list is cleared because its ids
    // are now stopped.
    eng::audio().stopAllEffects();
    loopingeffects.clear();
}

eng::Vec2 touchPoint(const eng::Touches& touches) {
    // Only the first touch counts; an empty list gives the marker point instead of reading
    // front().
    if (touches.empty()) return kNoTouchPoint;
    return eng::Director::get().convertToGL(touches.front().getLocationInView());
}

bool hit(const eng::Node* node, eng::Vec2 point) {
    // Checks the node's own visible flag, not its parents', and expects `point` in the same space
    // as the bounding box.
    return node->isVisible() && node->getBoundingBox().containsPoint(point);
}

eng::Sequence* after(float seconds, std::function<void()> call) {
    return eng::Sequence::create(
        {eng::DelayTime::create(seconds), eng::CallFunc::create(std::move(call))});
}

void play(const std::string& sound) {
    eng::audio().playEffect(sound);
}

eng::RepeatForever* pulse(float lowTime, float low, float highTime, float high) {
    return eng::RepeatForever::create(eng::Sequence::create(
        {eng::ScaleTo::create(lowTime, low), eng::ScaleTo::create(highTime, high)}));
}

eng::RepeatForever* pulseForever() {
    // One full cycle takes two seconds, one down to 0.8 and one back to 1.0.
    return pulse(1.0f, 0.8f, 1.0f, 1.0f);
}

eng::MoveTo* leaveLeft(const eng::Node& node) {
    // The target is a full scaled width left of 0: a centred node 200 wide ends at x -200, its
    // right edge at -100.
    return eng::MoveTo::create(1.0f, {-node.getBoundingBox().size.width, node.getPositionY()});
}

}  // namespace plumbrix
