#include "screens/SelectionScene.h"

#include <array>
#include <cstdio>
#include <string>

#include "app/Chain.h"
#include "app/Host.h"
#include "engine/actions/Action.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"

namespace plumbrix {

int SelectionScene::characterselected = 1;

namespace {

enum class Piece { Background, Character, Tv, RightArrow, LeftArrow, Done, Count };
struct PieceSpec {
    const char* image;
    eng::Vec2 at;  ///< of the window
    int z;
    bool flipped;
    bool shown;
};
constexpr std::array<PieceSpec, int(Piece::Count)> kPieces{{
    {"selection/bg.png", {0.5f, 0.5f}, 0, false, true},
    {"selection/1.png", {0.50312f, 0.497916f}, 0, false, true},
    {"selection/tv.png", {0.49687f, 0.497916f}, 1, false, true},
    {"selection/next.png", {0.80625f, 0.197916f}, 1, false, true},
    {"selection/next.png", {0.2f, 0.197916f}, 1, true, true},
    {"selection/done.png", {0.5f, 0.079166f}, 1, false, false},
}};

constexpr const char* kPatientPicture = "selection/%d.png";
constexpr const char* kChooseSound = "sounds/choose_your_patient.mp3";
constexpr float kAdDelay = 0.2f;
constexpr float kToCureFade = 0.0f;

eng::Sprite* addPiece(ScreenLayer& layer, Piece piece) {
    const PieceSpec& spec = kPieces[int(piece)];
    eng::Sprite* sprite = eng::Sprite::create(spec.image);
    sprite->setPosition(layer.ofWindow(spec.at));
    sprite->setFlipX(spec.flipped);
    sprite->setVisible(spec.shown);
    layer.addChild(sprite, spec.z);
    return sprite;
}

std::string patientPicture(int patient) {
    char name[32];
    std::snprintf(name, sizeof name, kPatientPicture, patient);
    return name;
}

}  // namespace

bool SelectionScene::init() {
    if (!beginSetup()) return false;
    runAction(eng::Sequence::create(
        {eng::DelayTime::create(kAdDelay), eng::CallFunc::create([this] { ShowAd(); })}));

    addPiece(*this, Piece::Background);
    character = addPiece(*this, Piece::Character);  // patient 1 whatever was chosen before
    tv = addPiece(*this, Piece::Tv);
    rightarrow = addPiece(*this, Piece::RightArrow);
    leftarrow = addPiece(*this, Piece::LeftArrow);
    donebtn = addPiece(*this, Piece::Done);

    eng::audio().playEffect(kChooseSound);
    finishSetup();
    return true;
}

void SelectionScene::onTouchesBegan(const eng::Touches& touches) {
    const eng::Vec2 p = touchPoint(touches);
    eng::log("selection: touch at (%.1f, %.1f)", p.x, p.y);
    if (rightarrow->getBoundingBox().containsPoint(p)) {
        characterselected += 1;
        if (characterselected > 1) {
            characterselected = 2;
            createcharacter();
        }
    }
    if (leftarrow->getBoundingBox().containsPoint(p)) {
        characterselected -= 1;
        if (characterselected <= 1) {
            characterselected = 1;
            createcharacter();
        }
    }
    if (donebtn->getBoundingBox().containsPoint(p) && donebtn->isVisible()) changescene();
}

void SelectionScene::createcharacter() {
    removeChild(character);
    const PieceSpec& spec = kPieces[int(Piece::Character)];
    character = eng::Sprite::create(patientPicture(characterselected));
    character->setPosition(ofWindow(spec.at));
    addChild(character, spec.z);  // still under the television frame
    donebtn->setVisible(true);
}

void SelectionScene::changescene() {
    eng::log("selection: done, patient %d", characterselected);
    replaceWithFade(ScreenId::Cure, kToCureFade);
}

void SelectionScene::ShowAd() {
    showChartBoostInterstital("main");
}

void SelectionScene::onBackKey() {
    eng::log("selection: back key");
    replaceWith(ScreenId::MainMenu);
}

const char* patientMusic() {
    return SelectionScene::characterselected == 1 ? "sounds/manbgmusic.wav"
                                                   : "sounds/girlbgmusic.wav";
}

void playPatientMusic() {
    eng::audio().playMusic(patientMusic(), true);
}

}  // namespace plumbrix
