#pragma once
// The gallery: a picture of every screen at the moment that shows what it is about, taken
// while the autoplay plays the chain. A picture is due once, when its screen has been up for
// its time on the given visit, for the given patient; the autoplay plays the same way for the
// same seed, so the pictures come out the same every run.
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace desktop {

struct GalleryShot {
    std::string_view screen;  ///< class of the screen's layer
    int patient = 0;          ///< 1 or 2; 0: whichever patient is played first
    int visit = 1;            ///< the how-manieth time the screen comes up for that patient
    double seconds = 0;       ///< after the screen came up (the end of its fade)
    std::string_view file;    ///< PNG file name, in chain order
};

/// The game's pictures, in chain order.
std::span<const GalleryShot> galleryShots();

class Gallery {
public:
    /// With `patient` set the autoplay plays only that one: the other's pictures are not due.
    Gallery(std::span<const GalleryShot> shots, std::optional<int> patient);

    /// After a frame: the files due now. `entered` counts the screens come up so far (a new
    /// number is a new visit), `seconds` the time since this one came up.
    std::vector<std::string_view> due(const std::string& screen, int patient, long entered,
                                      double seconds);
    /// Every picture expected has been handed out.
    bool done() const { return missing().empty(); }
    /// The files expected and not handed out yet, in table order.
    std::vector<std::string_view> missing() const;
    /// Pictures are still missing after every chain that brings them (one a patient) was
    /// played: they will not come, however long the autoplay plays on.
    bool overdue(int chainsPlayed) const { return !done() && chainsPlayed >= (patient_ ? 1 : 2); }
    /// Pictures handed out so far.
    int taken() const { return int(taken_.size()); }

private:
    bool expected(const GalleryShot& shot) const;

    std::span<const GalleryShot> shots_;
    std::optional<int> patient_;
    std::set<std::size_t> taken_;
    std::map<std::pair<std::string, int>, int> visits_;
    long entered_ = -1;
};

}  // namespace desktop
