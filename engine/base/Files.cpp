#include "engine/base/Files.h"

#include <sys/stat.h>

#include <cstdio>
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

bool assetExists(std::string_view relative) {
    std::string path = assetPath(relative);
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> readAsset(std::string_view relative) {
    std::string path = assetPath(relative);
    if (path.empty()) return std::nullopt;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[8192];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
    if (std::ferror(file.get())) return std::nullopt;  // e.g. a folder of that name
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
