#pragma once
// A file of a numbered set (wound 1 to 4, germ 1 to 8, frames of a sheet): its name is a
// pattern with "%d" where the number goes. Header-only, so the desktop's tools that look for
// the game's pictures name them the same way.
#include <string>
#include <string_view>

namespace plumbrix {

/// `pattern` with its first "%d" replaced by `n` ("curescene/wound/%d.png", 2 gives
/// "curescene/wound/2.png"); a pattern without one is the name itself.
inline std::string numbered(std::string_view pattern, int n) {
    std::string name(pattern);
    if (auto at = name.find("%d"); at != std::string::npos) name.replace(at, 2, std::to_string(n));
    return name;
}

}  // namespace plumbrix
