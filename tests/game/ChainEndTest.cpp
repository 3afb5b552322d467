// The end of the chain played through the real handlers: a style chosen, the closing screen,
// replay, patient selection and a fresh cure station for the next patient, both ways round.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/RecordingAudio.h"
#include "patient/Character.h"
#include "screens/LastScene.h"
#include "screens/SelectionScene.h"
#include "stations/cure/CureScene.h"
#include "stations/hair/HairChangeScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;

// The expected hair positions are fractions of this size: for patient 1, x is 640 * 0.525 = 336
// and y is 960 * 0.661458, about 635.
constexpr float kW = 640, kH = 960;

struct Round {
    int patient, next;
    const char* chosenHair;  ///< style 2 of the patient
    const char* nextBody;
    const char* nextHair;  ///< the fresh figure's own
    eng::Vec2 nextHairAt;
    const char* music;      ///< the style choice's, kept on the closing screen
    const char* nextMusic;  ///< the cure station's for the next patient
};
// The rows mirror each other, so each patient is once the one leaving and once the one arriving,
// and the music pair swaps.
const Round kRounds[] = {
    {1,
     2,
     "hairchangescene/hairs/2.png",
     "curescene/character/2.png",
     "hairchangescene/hairs2/11.png",
     {kW * 0.52035f, kH * 0.46091f},
     "sounds/manbgmusic.wav",
     "sounds/girlbgmusic.wav"},
    {2,
     1,
     "hairchangescene/hairs2/2.png",
     "curescene/character/1.png",
     "hairchangescene/hairs/1.png",
     {kW * 0.525f, kH * 0.661458f},
     "sounds/girlbgmusic.wav",
     "sounds/manbgmusic.wav"},
};

// Steps the harness until a T is showing, at most ten times. The check comes before each step, so
// a screen already up costs none; null means it never appeared.
template <class T>
T* waitFor(Harness& h) {
    for (int i = 0; i < 10 && !h.screen<T>(); ++i) h.step();
    return h.screen<T>();
}

TEST(ChainEnd, AChosenStyleReachesTheClosingScreenAndTheNextPatientStartsFresh) {
    Harness h({.launch = false});
    for (const Round& r : kRounds) {
        // Adds the patient number to failure messages, since both rounds share the same
        // assertions.
        SCOPED_TRACE(r.patient);
        // Each round expects a scene list that begins at HairChangeScene, so nothing from the
        // previous round may carry over.
        h.relaunch(false);
        SelectionScene::characterselected = r.patient;
        Character* figure = Character::getInstance();
        // Serves as a marker: opacity 0 must survive to the closing screen, while the next
        // patient's figure must show 255 again.
        figure->wounds[0]->setOpacity(0);  // a treatment done on the way
        h.run(HairChangeScene::createScene());
        HairChangeScene* style = h.screen<HairChangeScene>();
        // A failed ASSERT leaves the whole test body, so a null screen in the first round also
        // skips the second.
        ASSERT_NE(style, nullptr);
        h.advance(0.5f);
        // The index is zero-based, so card 1 is style 2, matching the "2.png" in chosenHair.
        h.tap(Harness::centreOf(*style->cards[1]));
        h.tap(Harness::centreOf(*style->nextbtn));

        LastScene* closing = h.screen<LastScene>();
        ASSERT_NE(closing, nullptr);
        // Compares pointers: the closing screen must show the very same figure, not a rebuilt one
        // with similar looks.
        EXPECT_EQ(Character::INSTANCE.get(), figure);
        EXPECT_EQ(figure->getParent(), closing);
        EXPECT_EQ(figure->hair->imageName(), r.chosenHair);
        EXPECT_EQ(figure->hair->getOpacity(), 255);
        EXPECT_EQ(figure->wounds[0]->getOpacity(), 0);
        EXPECT_EQ(h.audio().musicFile(), r.music);
        h.advance(1);
        h.tap(Harness::centreOf(*closing->replaybtn));

        SelectionScene* selection = h.screen<SelectionScene>();
        ASSERT_NE(selection, nullptr);
        // Replay must drop the shared figure. From here on the checks go through a newly fetched
        // pointer, not the old one.
        EXPECT_EQ(Character::INSTANCE, nullptr);
        h.step();
        // Patient 2 is reached with the right arrow, patient 1 with the left.
        h.tap(Harness::centreOf(r.next == 2 ? *selection->rightarrow : *selection->leftarrow));
        EXPECT_EQ(SelectionScene::characterselected, r.next);
        h.tap(Harness::centreOf(*selection->donebtn));

        // The cure station arrives through a TransitionFade, so it may take several steps to
        // become the current screen.
        ASSERT_NE(waitFor<CureScene>(h), nullptr);
        Character* fresh = Character::INSTANCE.get();
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->body->imageName(), r.nextBody);
        EXPECT_EQ(fresh->hair->imageName(), r.nextHair);
        EXPECT_EQ(fresh->hair->getPosition(), r.nextHairAt);
        EXPECT_EQ(fresh->hair->getOpacity(), 0);
        EXPECT_EQ(fresh->wounds[0]->getOpacity(), 255);
        EXPECT_EQ(fresh->getRotation(), 0.0f);
        // The whole list is compared, so an extra, missing or reordered scene change fails; the
        // fade is recorded as its own entry before CureScene.
        EXPECT_EQ(h.sceneChanges(),
                  (std::vector<std::string>{"HairChangeScene", "LastScene", "SelectionScene",
                                            "TransitionFade", "CureScene"}));
        EXPECT_EQ(h.audio().musicFile(), r.nextMusic);
        EXPECT_TRUE(h.errors().empty());
    }
}

}  // namespace
}  // namespace plumbrix
