#pragma once
// The web addresses the game opens: the store page to rate the game, the maker's page of
// more games, and the privacy page of each publisher account (tags 1 to 5).
#include <array>
#include <string_view>

namespace plumbrix {

struct Links {
    std::string_view rate;
    std::string_view moreGames;
    std::array<std::string_view, 5> privacy;  ///< account tag n at index n - 1
};

inline constexpr Links kLinks{
    .rate = "market://details?id=com.quorvy.plumbrix",
    .moreGames = "https://play.google.com/store/apps/developer?id=Quorvy&hl=en",
    .privacy = {"https://www.quorvy.com/privacy/account1.html",
                "https://www.quorvy.com/privacy/account2.html",
                "https://www.quorvy.com/privacy/account3.html",
                "https://www.quorvy.com/privacy/account4.html",
                "https://www.quorvy.com/privacy/account5.html"},
};

/// The privacy page of account `tag`, or "" for a tag outside 1 to 5.
constexpr std::string_view privacyPage(int tag) {
    if (tag < 1 || tag > int(kLinks.privacy.size())) return {};
    return kLinks.privacy[tag - 1];
}

}  // namespace plumbrix
