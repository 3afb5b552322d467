/*
 * Plays the consent popup in a launched app and checks what the answer leaves behind: the stored
 * flag, the calls to the host and the screen that follows. Each test has its own harness, which
 * launches into the consent scene, and buttons are found by their picture and tapped at their
 * centre. A relaunch reads the same settings folder, so a stored answer or a damaged file carries
 * over to it. The popup takes 0.7 s to drop in, so that time has to pass before a button is
 * tapped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Chain.h"
#include "app/HostBridge.h"
#include "app/Links.h"
#include "engine/settings/Settings.h"
#include "screens/GDPRScene.h"
#include "screens/MainMenuScene.h"
#include "tests/game/Harness.h"

namespace plumbrix {
namespace {

using test::Harness;

constexpr const char* kAgree = "GDPRView/i_agree.png";
constexpr const char* kPrivacy = "GDPRView/privacy_policy.png";
const eng::Vec2 kPopupPlace{320, 480};

class Consent : public ::testing::Test {
protected:
    GDPRScene* consent() const { return h.screen<GDPRScene>(); }
    // A missing button fails the test but returns from this helper alone; the calling test runs
    // on.
    void tapButton(const char* image) {
        eng::Node* button = h.find(image);
        ASSERT_NE(button, nullptr) << image;
        h.tap(Harness::centreOf(*button));
    }
    void agree() {
        h.advance(0.7f);
        tapButton(kAgree);
    }
    Harness h;
};

TEST_F(Consent, FirstLaunchDropsThePopupInWithinSevenTenthsOfASecond) {
    ASSERT_NE(consent(), nullptr);
    ASSERT_NE(consent()->backdrop, nullptr);
    EXPECT_EQ(consent()->backdrop->getColor(), (eng::Color3B{0, 0, 0}));
    EXPECT_EQ(consent()->backdrop->getBoundingBox(), eng::Rect(0, 0, 640, 960));
    eng::Sprite* popup = consent()->popup;
    // It starts one screen height up, at y 480 + 960 = 1440. Half way through, the test asks just
    // that it has moved and not yet landed, which leaves the curve of the drop free.
    EXPECT_EQ(popup->getPosition(), kPopupPlace + eng::Vec2(0, 960));
    h.advance(0.35f);
    EXPECT_LT(popup->getPositionY(), 1440);
    EXPECT_NE(popup->getPosition(), kPopupPlace);
    h.advance(0.35f);
    EXPECT_EQ(popup->getPosition(), kPopupPlace);
    EXPECT_TRUE(h.missingAssets().empty());
}

TEST_F(Consent, AgreeStoresTheConsentSwitchesTheBannerOnAndShowsTheMenuBuiltAtLaunch) {
    // Kept from before the answer, so that comparing pointers later proves the same menu is shown
    // and not a second one.
    eng::Scene* menu = sceneName;
    ASSERT_NE(menu, nullptr);
    agree();
    // A new Settings object reads the folder again, so this proves that the answer reached the
    // disk.
    EXPECT_TRUE(eng::Settings(h.settingsFolder()).getBool("UserConsent"));
    EXPECT_EQ(h.hostArgs("setAdmobBannerVisibility"), std::vector<std::string>{"true"});
    EXPECT_EQ(h.scene(), menu);
    EXPECT_NE(h.screen<MainMenuScene>(), nullptr);
}

TEST_F(Consent, TheNextLaunchLeadsOnAfterAFifthOfASecondWithoutThePopup) {
    agree();
    h.relaunch();
    ASSERT_NE(consent(), nullptr);
    EXPECT_EQ(consent()->backdrop, nullptr);
    EXPECT_EQ(h.find("GDPRView/gdpr_popup.png"), nullptr);
    // At 60 frames a second a fifth of a second is 12 frames: after 11 the scene must still be
    // there, and one more ends it.
    h.step(11);
    EXPECT_NE(consent(), nullptr);
    h.step();
    EXPECT_NE(h.screen<MainMenuScene>(), nullptr);
    EXPECT_EQ(h.scene(), sceneName);
    EXPECT_EQ(h.hostArgs("setAdmobBannerVisibility"), std::vector<std::string>{"true"});
}

TEST_F(Consent, PrivacyOpensPageOneEveryTimeAndThePopupStays) {
    h.advance(0.7f);
    for (int i = 0; i < 3; ++i) tapButton(kPrivacy);
    const std::string page1(privacyPage(1));
    EXPECT_EQ(h.hostArgs("openURL"), std::vector<std::string>(3, page1));
    EXPECT_EQ(h.hostCalls().back().classPath, kEngineActivityClass);
    ASSERT_NE(consent(), nullptr);
    EXPECT_EQ(consent()->popup->getPosition(), kPopupPlace);
    EXPECT_FALSE(eng::settings().getBool("UserConsent"));
}

TEST_F(Consent, TheBackKeyDoesNothing) {
    h.advance(0.7f);
    for (int i = 0; i < 3; ++i) h.back();
    h.advance(1);
    EXPECT_NE(consent(), nullptr);
    EXPECT_TRUE(h.hostCalls().empty());
    // Without an answer nothing may be written, not even an empty file.
    EXPECT_FALSE(std::filesystem::exists(h.settingsFile()));
}

std::string readWhole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(Consent, ACorruptSettingsFileShowsThePopupAndIsKeptAside) {
    agree();
    // Consent was given before the damage, so the popup's return shows that the broken value is
    // not taken for a yes.
    const std::string corrupt = "UserConsent=tru\x01\xff";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the relaunch reads it.
    std::ofstream(h.settingsFile(), std::ios::binary) << corrupt;
    h.relaunch();
    ASSERT_NE(consent(), nullptr);
    EXPECT_NE(consent()->popup, nullptr);
    EXPECT_FALSE(h.errors().empty());
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(h.settingsFolder())) {
        if (entry.path().filename().string().starts_with("settings.txt.corrupt-"))
            kept.push_back(readWhole(entry.path()));
    }
    // Exactly one copy, with the same bytes; both sides use binary mode so that nothing is
    // translated.
    EXPECT_EQ(kept, std::vector<std::string>{corrupt});
    agree();
    EXPECT_TRUE(eng::Settings(h.settingsFolder()).getBool("UserConsent"));
    EXPECT_NE(h.screen<MainMenuScene>(), nullptr);
}

}  // namespace
}  // namespace plumbrix
