#include "platform/desktop/AutoplayGallery.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

// Every picture comes in the first chain of its patient, so one never taken by then is
// overdue: the run can end and name it instead of playing on for ever.
TEST(Gallery, APictureNotTakenInItsPatientsChainIsOverdue) {
    constexpr GalleryShot kShots[] = {
        {"First", 0, 1, 0.5, "01-first.png"},
        {"Cure", 1, 1, 1, "02-cure-1.png"},
        {"Cure", 2, 1, 1, "02-cure-2.png"},
    };
    Gallery both(kShots, std::nullopt);
    EXPECT_EQ(both.due("Cure", 1, 1, 2).size(), 1u);  // "First" never came up
    EXPECT_FALSE(both.overdue(1));                    // patient 2's chain is still to come
    EXPECT_EQ(both.due("Cure", 2, 2, 2), std::vector<std::string_view>{"02-cure-2.png"});
    EXPECT_TRUE(both.overdue(2));
    EXPECT_EQ(both.missing(), std::vector<std::string_view>{"01-first.png"});

    Gallery one(kShots, 1);
    EXPECT_FALSE(one.overdue(0));
    one.due("First", 1, 1, 0.5);
    one.due("Cure", 1, 2, 1);
    EXPECT_TRUE(one.done());
    EXPECT_FALSE(one.overdue(1));  // done is not overdue
}

}  // namespace
}  // namespace desktop
