#include "screens/LastScene.h"

#include "app/Chain.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "patient/Character.h"
#include "screens/SelectionScene.h"

namespace plumbrix {

namespace {

constexpr const char* kBackgrounds[] = {"lastscene/bg1.png", "lastscene/bg2.png"};
constexpr const char* kReplayImage = "lastscene/btn_replay.png";
constexpr eng::Vec2 kReplayAt{0.894719f, 0.839583f};

struct FigurePose {
    eng::Vec2 at;  ///< of the window
    float scale;
    float rotation;  ///< degrees, clockwise
};
constexpr FigurePose kFigure{{0.379687f, -0.014583f}, 0.625f, -7.0f};

constexpr const char* kRainbow = "rainbow magicals.plist";
constexpr int kRainbowZ = 5;

constexpr const char* kPreloadedClick = "btn_clicksound.wav";
constexpr const char* kReplaySounds[] = {"sounds/btnclick.wav", "sounds/next_patient.mp3"};

}  // namespace

bool LastScene::init() {
    if (!beginSetup()) return false;

    const int patient = SelectionScene::characterselected == 2 ? 2 : 1;
    bg = eng::Sprite::create(kBackgrounds[patient - 1]);
    bg->setPosition(ofWindow(0.5f, 0.5f));
    addChild(bg, 0);

    replaybtn = eng::MenuItemImage::create(kReplayImage, kReplayImage, kReplayImage,
                                           [this](eng::Node* s) { replaybtnTapped(s); });
    replaybtn->setPosition(ofWindow(kReplayAt));
    replaybtn->runAction(pulseForever());
    eng::Menu* menu = eng::Menu::create({replaybtn});
    menu->setPosition(0, 0);
    addChild(menu, 0);

    Character* figure = Character::getInstance();
    addChild(figure, 0);
    figure->setScale(kFigure.scale);
    figure->setPosition(ofWindow(kFigure.at));
    figure->setRotation(kFigure.rotation);

    rainbow = eng::ParticleSystem::create(kRainbow);
    rainbow->setPosition(ofWindow(0.5f, 0.5f));
    addChild(rainbow, kRainbowZ);

    eng::audio().preloadEffect(kPreloadedClick);
    finishSetup();
    return true;
}

void LastScene::replaybtnTapped(eng::Node*) {
    eng::log("closing screen: replay tapped");
    for (const char* sound : kReplaySounds) eng::audio().playEffect(sound);
    replaceWith(ScreenId::Selection);
}

void LastScene::onBackKey() {
    eng::log("closing screen: back key");
    replaceWith(ScreenId::Selection);
}

void LastScene::onExit() {
    ScreenLayer::onExit();
    // The next patient gets a fresh figure, however this screen is left.
    if (Character::INSTANCE && Character::INSTANCE->getParent() == this)
        removeChild(Character::INSTANCE.get());
    Character::destroyView();
}

}  // namespace plumbrix
