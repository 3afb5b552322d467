#include "chain/Screens.h"

#include <array>
#include <string>
#include <vector>

#include "engine/base/Assert.h"
#include "engine/resources/Texture.h"
#include "minigames/CapsuleBoard.h"
#include "minigames/CapsuleGame.h"
#include "minigames/GermsLayer.h"
#include "minigames/GermsLayout.h"
#include "minigames/LiceLayout.h"
#include "minigames/LiceMiniGame.h"
#include "screens/GDPRLayout.h"
#include "screens/GDPRScene.h"
#include "screens/LastLayout.h"
#include "screens/LastScene.h"
#include "screens/MainMenuLayout.h"
#include "screens/MainMenuScene.h"
#include "screens/SelectionLayout.h"
#include "screens/SelectionScene.h"
#include "stations/cure/BandigeLayout.h"
#include "stations/cure/BandigeScene.h"
#include "stations/cure/CureLayout.h"
#include "stations/cure/CureScene.h"
#include "stations/hair/HairChangeLayout.h"
#include "stations/hair/HairChangeScene.h"
#include "stations/hair/HairCuttingLayout.h"
#include "stations/hair/HairCuttingScene.h"
#include "stations/hair/HairDotingLayout.h"
#include "stations/hair/HairDotingScene.h"
#include "stations/hair/HairOilLayout.h"
#include "stations/hair/HairOilScene.h"
#include "stations/hair/HairTransplantLayout.h"
#include "stations/hair/HairTransplantScene.h"

namespace plumbrix {
namespace {

using Files = std::vector<std::string>;

struct ScreenRow {
    ScreenId id;
    eng::Scene* (*make)();
    /// The screen the chain goes on to from this one, whose pictures decode ahead while this
    /// one plays (see picturesAhead); Count for none.
    ScreenId ahead;
    /// The pictures the screen's own rows load, for `patient` (0: either).
    void (*pictures)(int patient, Files& files);
};

// The pictures of a screen's row tables and lone pieces.
template <const auto&... Rows>
void picturesIn(int patient, Files& files) {
    (pieces::addPictureFiles(Rows, patient, files), ...);
}

// The consent screen is made first, so its pictures decode before the menu's: it shows them
// first. The menu it leads to is held for it.
eng::Scene* consentThenMenu() {
    eng::Scene* consent = GDPRScene::createScene(1, nullptr);
    holdSceneName(makeScene(ScreenId::MainMenu));
    return consent;
}

// clang-format off
constexpr std::array<ScreenRow, std::size_t(ScreenId::Count)> kScreens{{
    // Launch's consent screen: account tag 1, leading to a main menu built (and set up) now.
    {ScreenId::GDPR,           [] { return consentThenMenu(); },
     ScreenId::Selection, picturesIn<consent::kPopup>},
    {ScreenId::MainMenu,       [] { return MainMenuScene::createScene(); },       ScreenId::Selection,      picturesIn<mainmenu::kParts>},
    {ScreenId::Selection,      [] { return SelectionScene::createScene(); },      ScreenId::Cure,           picturesIn<selection::kParts>},
    // Patient 2's lice hunt comes between two visits of the cure station: the germ blaster
    // follows the station either way.
    {ScreenId::Cure,           [] { return CureScene::createScene(); },           ScreenId::Germs,          picturesIn<cure::kParts>},
    {ScreenId::LiceHunt,       [] { return LiceMiniGame::createScene(); },        ScreenId::Count,          picturesIn<lice::kBackground>},
    {ScreenId::Germs,          [] { return GermsLayer::createScene(); },          ScreenId::Bandage,        picturesIn<germs::kParts>},
    {ScreenId::Bandage,        [] { return BandigeScene::createScene(); },        ScreenId::HairCutting,    picturesIn<bandage::kParts>},
    {ScreenId::HairCutting,    [] { return HairCuttingScene::createScene(); },    ScreenId::HairDoting,     picturesIn<haircut::kRows>},
    {ScreenId::HairDoting,     [] { return HairDotingScene::createScene(); },     ScreenId::HairTransplant, picturesIn<hairdots::kParts>},
    {ScreenId::HairTransplant, [] { return HairTransplantScene::createScene(); }, ScreenId::HairOil,        picturesIn<transplant::kParts>},
    {ScreenId::HairOil,        [] { return HairOilScene::createScene(); },        ScreenId::Capsule,        picturesIn<oil::kParts>},
    {ScreenId::Capsule,        [] { return CapsuleGame::createScene(); },         ScreenId::HairChange,     picturesIn<capsule::kBackground, capsule::kLines>},
    {ScreenId::HairChange,     [] { return HairChangeScene::createScene(); },     ScreenId::Last,           picturesIn<hairchange::kParts>},
    {ScreenId::Last,           [] { return LastScene::createScene(); },           ScreenId::Selection,      picturesIn<closing::kParts>},
}};
// clang-format on

// A missing, doubled or misplaced row, one without a factory, or a screen without a name,
// fails the build.
constexpr bool screensInOrder() {
    for (std::size_t i = 0; i < kScreens.size(); ++i) {
        const ScreenRow& row = kScreens[i];
        if (row.id != ScreenId(i) || screenName(row.id).empty() || !row.make) return false;
    }
    return true;
}
static_assert(screensInOrder(), "kScreens has one row per ScreenId, in ScreenId order");

constexpr auto kTour = [] {
    std::array<ScreenId, kScreens.size() - 1> tour{};
    for (std::size_t i = 1; i < kScreens.size(); ++i) tour[i - 1] = kScreens[i].id;
    return tour;
}();

// The patient of the screens to come. The selection screen opens on patient 1's picture
// whoever was picked before (the other one loads when picked: decoded ahead, it would go with
// the switch, as the screen does not hold it).
int aheadPatient(ScreenId next) {
    return next == ScreenId::Selection ? 1 : SelectionScene::characterselected;
}

// What decodes and uploads while screen `id` plays: the next screen's pictures, after those
// of a screen shown before it that the table's order does not make: the menu the consent
// screen is made with (decoded already, to upload), the lice hunt the cure station pushes
// for patient 2 (the germ blaster waits through it).
Files picturesAhead(ScreenId id) {
    Files files;
    const int patient = SelectionScene::characterselected;
    if (id == ScreenId::GDPR) files = picturesOf(ScreenId::MainMenu, patient);
    if (id == ScreenId::Cure && CureScene::huntsLice(patient))
        files = picturesOf(ScreenId::LiceHunt, patient);
    const ScreenId next = kScreens[std::size_t(id)].ahead;
    const Files more = picturesOf(next, aheadPatient(next));
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

}  // namespace

eng::Scene* makeScene(ScreenId id) {
    const auto i = std::size_t(id);
    ENG_ASSERT(i < kScreens.size(), "makeScene takes a screen of the chain");
    if (i >= kScreens.size()) return nullptr;
    eng::Scene* scene = kScreens[i].make();
    // The screen holds what it uses of its pictures decoded ahead; on to the next one's.
    eng::TextureCache& cache = eng::TextureCache::get();
    cache.letGoAhead(int(id));
    if (const ScreenId next = kScreens[i].ahead; next != ScreenId::Count)
        cache.decodeAhead(int(next), picturesAhead(id));
    return scene;
}

std::vector<std::string> picturesOf(ScreenId id, int patient) {
    const auto i = std::size_t(id);
    Files files;
    if (i < kScreens.size() && kScreens[i].pictures) kScreens[i].pictures(patient, files);
    return files;
}

std::span<const ScreenId> tourScreens() {
    return kTour;
}

}  // namespace plumbrix
