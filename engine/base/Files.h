#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Assets are named by relative paths ("sounds/btnclick.wav") under one asset root. The pack is
// outside input (a publisher's folder): every pack file is opened by readAsset, which takes
// regular files only, inside the root after links are resolved, and no larger than a cap.
namespace eng::files {

/// Pack files larger than this are refused unread; the biggest real asset (music) is a few MB.
inline constexpr std::size_t kMaxAssetBytes = std::size_t(64) << 20;

// The folder every asset path is relative to; "." until set. Trailing slashes are dropped.
void setAssetRoot(std::string dir);
const std::string& assetRoot();

// root + "/" + relative. An empty or absolute path, or one with a ".." component, would
// read outside the root: it is refused with "" and reported missing.
std::string assetPath(std::string_view relative);
// True when readAsset would open the file (it is not read).
bool assetExists(std::string_view relative);

/// The whole file, or nullopt with `why` saying why not ("no such file", "a named pipe, not a
/// regular file", "a link that leads outside the asset folder", "... more than the N allowed").
/// Never blocks (a pipe or device is refused before it is read) and never reports: the caller
/// reports, naming the stand-in it uses.
std::optional<std::string> readAsset(std::string_view relative, std::string& why,
                                     std::size_t maxBytes = kMaxAssetBytes);
// The same without the reason. A path that leaves the root is reported, as by assetPath;
// anything else is left to the caller.
std::optional<std::string> readAsset(std::string_view relative);
/// For a reader that goes on without the file (a stand-in, or nothing): the whole file, or
/// nullopt once the file is reported missing or broken with readAsset's reason.
std::optional<std::string> readOrReport(std::string_view relative);

// Logs "missing or broken asset 'x': why" once per file and tells the observer that one time.
void reportMissing(std::string_view relative, std::string_view why);
void setMissingObserver(std::function<void(std::string_view file)> observer);
// Forgets which files were reported (tests).
void resetMissing();

}  // namespace eng::files
