/*
 * Drives the app through the Harness from launch to the selection screen and checks its settings,
 * the order of screens and host calls, and its sound. Time passes only when a test steps it, so
 * event times are exact frame numbers and a paused app can be compared with its state before.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/Chain.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/director/Director.h"
#include "screens/GDPRScene.h"
#include "screens/MainMenuScene.h"
#include "screens/SelectionScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using State = eng::RecordingAudio::State;
using test::Harness;

TEST(Launch, AppliesTheLaunchSettingsAndRunsTheConsentScreenOverAMenuBuiltNow) {
    Harness h({.launch = false});
    eng::Director& director = eng::Director::get();
    // The director is shared by the whole process and may hold settings from earlier; each one is
    // set here to something that launch has to change.
    director.setDisplayStats(true);
    director.setAnimationInterval(1.0 / 30);
    director.setDesignResolution({320, 480});
    h.launch();
    EXPECT_FALSE(director.isDisplayStats());
    EXPECT_EQ(director.getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(director.getWinSize(), eng::Size(640, 960));
    EXPECT_EQ(h.screenName(), "GDPRScene");
    EXPECT_EQ(currentAccountTag, 1);
    ASSERT_NE(sceneName, nullptr);
    ASSERT_EQ(sceneName->getChildren().size(), 1u);
    auto* menu = dynamic_cast<MainMenuScene*>(sceneName->getChildren().front());
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->quitquestion, nullptr);  // its setup ran at launch
    EXPECT_EQ(h.audio().musicFile(), "sounds/manbgmusic.wav");
    EXPECT_EQ(h.audio().musicState(), State::Playing);
}

TEST(Launch, TheFirstRunReadsConsentBannerMenuThenTheMainAdAFifthOfASecondIntoSelection) {
    Harness h;
    h.advance(0.7f);
    h.tap(Harness::centreOf(*h.find("GDPRView/i_agree.png")));
    // The tap's events bear the number of the last frame run, one less than the count.
    const long agreed = h.frames() - 1;
    h.advance(1);
    h.tap(Harness::centreOf(*h.screen<MainMenuScene>()->playbtn));
    const long played = h.frames() - 1;
    h.advance(1);
    // 12 frames at 60 a second are the fifth of a second before the ad. The whole list is
    // compared, so an additional event fails too.
    const std::vector<Harness::Event> expected{
        {0, "scene GDPRScene"},
        {agreed, "host setAdmobBannerVisibility true"},
        {agreed, "scene MainMenuScene"},
        {played, "scene SelectionScene"},
        {played + 12, "host showChartBoostInterstital main"},
    };
    EXPECT_EQ(h.timeline(), expected);
}

TEST(Lifecycle, BackgroundPausesSoundAndActionsAndForegroundResumesThem) {
    Harness h;
    h.advance(0.7f);
    h.tap(Harness::centreOf(*h.find("GDPRView/i_agree.png")));
    MainMenuScene* menu = h.screen<MainMenuScene>();
    ASSERT_NE(menu, nullptr);
    h.tap(Harness::centreOf(*menu->ratebtn));  // a click that the recorder keeps playing
    // Exactly one effect must be known, or begin() below could name another sound than the click.
    ASSERT_EQ(h.audio().effects().size(), 1u);
    const unsigned click = h.audio().effects().begin()->first;
    h.advance(0.3f);
    const float before = menu->title->getScale();

    h.background();
    EXPECT_EQ(h.audio().musicState(), State::Paused);
    EXPECT_EQ(h.audio().effectState(click), State::Paused);
    h.advance(2);
    EXPECT_EQ(menu->title->getScale(), before);  // frozen

    h.foreground();
    EXPECT_EQ(h.audio().musicState(), State::Playing);
    EXPECT_EQ(h.audio().effectState(click), State::Playing);
    h.step();
    EXPECT_LT(menu->title->getScale(), before);  // shrinking on from where it stopped
    // One frame may shrink the title by less than 0.01; a larger step would mean that time spent
    // in the background was being made up for.
    EXPECT_GT(menu->title->getScale(), before - 0.01f);
}

}  // namespace
}  // namespace plumbrix
