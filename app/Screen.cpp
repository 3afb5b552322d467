#include "app/Screen.h"

#include "engine/director/Director.h"

namespace plumbrix {

bool ScreenLayer::beginSetup() {
    if (!eng::Layer::init()) return false;
    winsize = eng::Director::get().getWinSize();
    return true;
}

void ScreenLayer::finishSetup(bool backKey) {
    setTouchEnabled(true);
    setBackKeyEnabled(backKey);
}

eng::Vec2 touchPoint(const eng::Touches& touches) {
    if (touches.empty()) return kNoTouchPoint;
    return eng::Director::get().convertToGL(touches.front().getLocationInView());
}

eng::RepeatForever* pulseForever() {
    return eng::RepeatForever::create(eng::Sequence::create(
        {eng::ScaleTo::create(1.0f, 0.8f), eng::ScaleTo::create(1.0f, 1.0f)}));
}

eng::MoveTo* leaveLeft(const eng::Node& node) {
    return eng::MoveTo::create(1.0f, {-node.getBoundingBox().size.width, node.getPositionY()});
}

}  // namespace plumbrix
