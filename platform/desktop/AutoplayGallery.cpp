/*
 * Works out, frame by frame, which of the table's pictures fall due and remembers which ones it
 * has handed out. The caller reports the screen, the patient, a running count of screens entered
 * and the seconds since the screen came up. A new count adds one visit for that screen and
 * patient, and each shot is then tested against visit and time. Shots are tracked by their index
 * in the table, and the same indexes tell which files are still missing, on which the done and
 * overdue checks rest.
 */
#include "platform/desktop/AutoplayGallery.h"

#include <array>

#include "app/Chain.h"

namespace desktop {
namespace {

using plumbrix::ScreenId;
using plumbrix::screenName;

// Patient 0: the screen looks the same for both, or is played before a patient is picked.
// The germ blaster, the transplant and the capsule maze do not show the patient at all.
constexpr std::array kShots = {
    GalleryShot{screenName(ScreenId::GDPR), 0, 1, 0.75, "01-consent.png"},
    GalleryShot{screenName(ScreenId::MainMenu), 0, 1, 0.8, "02-main-menu.png"},
    GalleryShot{screenName(ScreenId::Selection), 0, 1, 0.85, "03-selection.png"},
    GalleryShot{screenName(ScreenId::Cure), 1, 1, 41, "04-cure-station-patient1.png"},
    // Patient 2's tools come after the lice hunt, on the station's second showing.
    GalleryShot{screenName(ScreenId::Cure), 2, 2, 5, "04-cure-station-patient2.png"},
    GalleryShot{screenName(ScreenId::LiceHunt), 2, 1, 1, "05-lice-hunt-patient2.png"},
    GalleryShot{screenName(ScreenId::Germs), 0, 1, 7, "06-germ-blaster.png"},
    GalleryShot{screenName(ScreenId::Bandage), 1, 1, 17.6, "07-bandage-and-wash-patient1.png"},
    GalleryShot{screenName(ScreenId::Bandage), 2, 1, 17.6, "07-bandage-and-wash-patient2.png"},
    GalleryShot{screenName(ScreenId::HairCutting), 1, 1, 13, "08-hair-cutting-patient1.png"},
    GalleryShot{screenName(ScreenId::HairCutting), 2, 1, 13, "08-hair-cutting-patient2.png"},
    GalleryShot{screenName(ScreenId::HairDoting), 1, 1, 10, "09-hair-dots-patient1.png"},
    GalleryShot{screenName(ScreenId::HairDoting), 2, 1, 10, "09-hair-dots-patient2.png"},
    GalleryShot{screenName(ScreenId::HairTransplant), 0, 1, 14, "10-hair-transplant.png"},
    GalleryShot{screenName(ScreenId::HairOil), 1, 1, 3.8, "11-hair-oil-patient1.png"},
    GalleryShot{screenName(ScreenId::HairOil), 2, 1, 3.8, "11-hair-oil-patient2.png"},
    GalleryShot{screenName(ScreenId::Capsule), 0, 1, 11, "12-capsule-maze.png"},
    GalleryShot{screenName(ScreenId::HairChange), 1, 1, 4.8, "13-hair-style-patient1.png"},
    GalleryShot{screenName(ScreenId::HairChange), 2, 1, 4.8, "13-hair-style-patient2.png"},
    GalleryShot{screenName(ScreenId::Last), 1, 1, 1.5, "14-closing-patient1.png"},
    GalleryShot{screenName(ScreenId::Last), 2, 1, 1.5, "14-closing-patient2.png"},
};

}  // namespace

std::span<const GalleryShot> galleryShots() {
    return kShots;
}

// The span is kept, not the shots, so the table must outlive the gallery.
Gallery::Gallery(std::span<const GalleryShot> shots, std::optional<int> patient)
    : shots_(shots), patient_(patient) {}

bool Gallery::expected(const GalleryShot& shot) const {
    return shot.patient == 0 || !patient_ || shot.patient == *patient_;
}

// A file counts as taken once it is returned, so the caller has to make the picture now: it is not
// offered again.
std::vector<std::string_view> Gallery::due(const std::string& screen, int patient, long entered,
                                           double seconds) {
    if (entered != entered_) {
        entered_ = entered;
        ++visits_[{screen, patient}];
    }
    // If the patient changes without a new entered count, this reads 0 for the new pair, and a
    // shot asking for visit 1 or 2 does not match.
    int visit = visits_[{screen, patient}];
    std::vector<std::string_view> files;
    for (std::size_t i = 0; i < shots_.size(); ++i) {
        const GalleryShot& shot = shots_[i];
        if (taken_.count(i) || !expected(shot) || shot.screen != screen) continue;
        // A shot for patient 0 matches whoever is playing. When the second patient reaches that
        // screen, the visit is 1 again, but the taken index keeps it from coming twice.
        if (shot.patient != 0 && shot.patient != patient) continue;
        // The first frame at or past the moment.
        if (shot.visit != visit || seconds < shot.seconds - 1e-6) continue;
        taken_.insert(i);
        files.push_back(shot.file);
    }
    return files;
}

// A shot whose visit went by too early stays listed, as visit counts only grow.
std::vector<std::string_view> Gallery::missing() const {
    std::vector<std::string_view> files;
    for (std::size_t i = 0; i < shots_.size(); ++i)
        if (!taken_.count(i) && expected(shots_[i])) files.push_back(shots_[i].file);
    return files;
}

}  // namespace desktop
