#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Assets are named by relative paths ("sounds/btnclick.wav") under one asset root.
namespace eng::files {

// The folder every asset path is relative to; "." until set. Trailing slashes are dropped.
void setAssetRoot(std::string dir);
const std::string& assetRoot();

// root + "/" + relative. An empty or absolute path, or one with a ".." component, would
// read outside the root: it is refused with "" and reported missing.
std::string assetPath(std::string_view relative);
bool assetExists(std::string_view relative);
// The whole file, or nullopt when it cannot be read (the caller reports it, with its reason).
std::optional<std::string> readAsset(std::string_view relative);

// Logs "missing or broken asset 'x': why" once per file and tells the observer that one time.
void reportMissing(std::string_view relative, std::string_view why);
void setMissingObserver(std::function<void(std::string_view file)> observer);
// Forgets which files were reported (tests).
void resetMissing();

}  // namespace eng::files
