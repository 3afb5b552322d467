#include "engine/base/Files.h"

#include <SDL.h>
#include <sys/stat.h>

#include <memory>
#include <set>

#include "engine/base/Log.h"

namespace eng::files {
namespace {

struct FilesState {
    std::string root = ".";
    std::set<std::string, std::less<>> reported;
    std::function<void(std::string_view)> observer;
};

FilesState& state() {
    static FilesState s;
    return s;
}

// Why a relative path may not be used, or nullptr when it is fine.
const char* refusal(std::string_view relative) {
    if (relative.empty()) return "empty path";
    if (relative.find('\0') != std::string_view::npos) return "path holds a NUL byte";
    if (relative.front() == '/') return "absolute path outside the asset folder";
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        if (relative.substr(start, end - start) == "..") return "path leaves the asset folder";
        start = end + 1;
    }
    return nullptr;
}

}  // namespace

void setAssetRoot(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    state().root = dir.empty() ? "." : std::move(dir);
}

const std::string& assetRoot() {
    return state().root;
}

std::string assetPath(std::string_view relative) {
    if (const char* why = refusal(relative)) {
        reportMissing(relative, why);
        return {};
    }
    const std::string& root = state().root;
    std::string path = root;
    if (root.back() != '/') path += '/';
    path += relative;
    return path;
}

// Files go through SDL's RWops: on a desktop they are plain files, on Android they are read
// from the APK's assets, where fopen and stat see nothing.
bool assetExists(std::string_view relative) {
    std::string path = assetPath(relative);
    if (path.empty()) return false;
#ifndef __ANDROID__
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
#endif
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}

std::optional<std::string> readAsset(std::string_view relative) {
    if (!assetExists(relative)) return std::nullopt;
    std::unique_ptr<SDL_RWops, int (*)(SDL_RWops*)> rw(
        SDL_RWFromFile(assetPath(relative).c_str(), "rb"), &SDL_RWclose);
    if (!rw) return std::nullopt;
    std::string bytes;
    char buffer[8192];
    size_t n = 0;
    while ((n = SDL_RWread(rw.get(), buffer, 1, sizeof buffer)) > 0) bytes.append(buffer, n);
    const Sint64 size = SDL_RWsize(rw.get());
    if (size >= 0 && bytes.size() != static_cast<size_t>(size)) return std::nullopt;  // read error
    return bytes;
}

void reportMissing(std::string_view relative, std::string_view why) {
    auto [it, fresh] = state().reported.emplace(relative);
    if (!fresh) return;
    logError("missing or broken asset '%.*s': %.*s", static_cast<int>(relative.size()),
             relative.data(), static_cast<int>(why.size()), why.data());
    if (state().observer) state().observer(relative);
}

void setMissingObserver(std::function<void(std::string_view file)> observer) {
    state().observer = std::move(observer);
}

void resetMissing() {
    state().reported.clear();
}

}  // namespace eng::files
