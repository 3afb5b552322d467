#include "platform/desktop/AutoplayGallery.h"

#include <array>

namespace desktop {
namespace {

// Patient 0: the screen looks the same for both, or is played before a patient is picked.
// The germ blaster, the transplant and the capsule maze do not show the patient at all.
constexpr std::array kShots = {
    GalleryShot{"GDPRScene", 0, 1, 0.75, "01-consent.png"},
    GalleryShot{"MainMenuScene", 0, 1, 0.8, "02-main-menu.png"},
    GalleryShot{"SelectionScene", 0, 1, 0.85, "03-selection.png"},
    GalleryShot{"CureScene", 1, 1, 41, "04-cure-station-patient1.png"},
    // Patient 2's tools come after the lice hunt, on the station's second showing.
    GalleryShot{"CureScene", 2, 2, 5, "04-cure-station-patient2.png"},
    GalleryShot{"LiceMiniGame", 2, 1, 1, "05-lice-hunt-patient2.png"},
    GalleryShot{"GermsLayer", 0, 1, 7, "06-germ-blaster.png"},
    GalleryShot{"BandigeScene", 1, 1, 17.6, "07-bandage-and-wash-patient1.png"},
    GalleryShot{"BandigeScene", 2, 1, 17.6, "07-bandage-and-wash-patient2.png"},
    GalleryShot{"HairCuttingScene", 1, 1, 13, "08-hair-cutting-patient1.png"},
    GalleryShot{"HairCuttingScene", 2, 1, 13, "08-hair-cutting-patient2.png"},
    GalleryShot{"HairDotingScene", 1, 1, 10, "09-hair-dots-patient1.png"},
    GalleryShot{"HairDotingScene", 2, 1, 10, "09-hair-dots-patient2.png"},
    GalleryShot{"HairTransplantScene", 0, 1, 14, "10-hair-transplant.png"},
    GalleryShot{"HairOilScene", 1, 1, 3.8, "11-hair-oil-patient1.png"},
    GalleryShot{"HairOilScene", 2, 1, 3.8, "11-hair-oil-patient2.png"},
    GalleryShot{"CapsuleGame", 0, 1, 11, "12-capsule-maze.png"},
    GalleryShot{"HairChangeScene", 1, 1, 4.8, "13-hair-style-patient1.png"},
    GalleryShot{"HairChangeScene", 2, 1, 4.8, "13-hair-style-patient2.png"},
    GalleryShot{"LastScene", 1, 1, 1.5, "14-closing-patient1.png"},
    GalleryShot{"LastScene", 2, 1, 1.5, "14-closing-patient2.png"},
};

}  // namespace

std::span<const GalleryShot> galleryShots() {
    return kShots;
}

Gallery::Gallery(std::span<const GalleryShot> shots, std::optional<int> patient)
    : shots_(shots), patient_(patient) {}

bool Gallery::expected(const GalleryShot& shot) const {
    return shot.patient == 0 || !patient_ || shot.patient == *patient_;
}

std::vector<std::string_view> Gallery::due(const std::string& screen, int patient, long entered,
                                           double seconds) {
    if (entered != entered_) {
        entered_ = entered;
        ++visits_[{screen, patient}];
    }
    int visit = visits_[{screen, patient}];
    std::vector<std::string_view> files;
    for (std::size_t i = 0; i < shots_.size(); ++i) {
        const GalleryShot& shot = shots_[i];
        if (taken_.count(i) || !expected(shot) || shot.screen != screen) continue;
        if (shot.patient != 0 && shot.patient != patient) continue;
        // The first frame at or past the moment.
        if (shot.visit != visit || seconds < shot.seconds - 1e-6) continue;
        taken_.insert(i);
        files.push_back(shot.file);
    }
    return files;
}

std::vector<std::string_view> Gallery::missing() const {
    std::vector<std::string_view> files;
    for (std::size_t i = 0; i < shots_.size(); ++i)
        if (!taken_.count(i) && expected(shots_[i])) files.push_back(shots_[i].file);
    return files;
}

}  // namespace desktop
