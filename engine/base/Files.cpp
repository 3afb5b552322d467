#include "engine/base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "engine/base/Log.h"

#ifdef __ANDROID__
#include <SDL.h>
#endif

namespace eng::files {
namespace {

// Reading grows the buffer by this much past the size fstat gave (a file still being written).
constexpr std::size_t kReadStep = 64 * 1024;
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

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

std::string joined(const std::string& root, std::string_view relative) {
    std::string path = root;
    if (path.back() != '/') path += '/';
    path += relative;
    return path;
}

// Why a file of this type is no asset, or nullptr for a regular file.
const char* typeRefusal(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "a folder, not a regular file";
    if (S_ISFIFO(mode)) return "a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    return "not a regular file";
}

std::string openError(int err) {
    switch (err) {
        case ENOENT:
            return "no such file";
        case ENOTDIR:
            return "a folder on its path is a file";
        case EACCES:
            return "not readable (permission denied)";
        case ELOOP:
            return "a loop of links (or too many in a row)";
        default:
            return std::strerror(err);
    }
}

std::string tooLarge(std::size_t bytes, std::size_t maxBytes) {
    return std::to_string(bytes) + " bytes, more than the " + std::to_string(maxBytes) + " allowed";
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

using CString = std::unique_ptr<char, decltype(&std::free)>;

// The file's real path when it lies inside the real root, or "" with `why`.
std::string realInside(const std::string& root, const std::string& path, std::string& why) {
    CString realRoot(::realpath(root.c_str(), nullptr), &std::free);
    if (!realRoot) {
        why = "the asset folder '" + root + "' cannot be opened: " + openError(errno);
        return {};
    }
    CString real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) {
        why = openError(errno);
        return {};
    }
    const std::string_view base = realRoot.get(), file = real.get();
    const bool inside =
        base == "/" || file == base ||
        (file.size() > base.size() && file.starts_with(base) && file[base.size()] == '/');
    if (!inside) {
        why = "a link that leads outside the asset folder (to " + std::string(file) + ")";
        return {};
    }
    return std::string(file);
}

// Opens `relative` under `root` for reading: a descriptor of a regular file inside the root,
// or -1 with `why`. The type is looked at before opening (opening a device can act on it) and
// again on the descriptor; O_NONBLOCK keeps a pipe swapped in between from blocking.
int openInside(const std::string& root, std::string_view relative, off_t& size, std::string& why) {
    const std::string real = realInside(root, joined(root, relative), why);
    if (real.empty()) return -1;
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0) {
        why = openError(errno);
        return -1;
    }
    if (const char* type = typeRefusal(info.st_mode)) {
        why = type;
        return -1;
    }
    const int fd = ::open(real.c_str(), kOpenFlags);
    if (fd < 0) {
        why = openError(errno);
        return -1;
    }
    const char* type = ::fstat(fd, &info) != 0 ? "cannot be looked at" : typeRefusal(info.st_mode);
    if (type) {
        why = type;
        ::close(fd);
        return -1;
    }
    size = info.st_size;
    return fd;
}

// Everything up to the end of the file, refusing past `maxBytes` even if it grows meanwhile.
std::optional<std::string> readAll(int fd, off_t size, std::size_t maxBytes, std::string& why) {
    if (size < 0 || std::size_t(size) > maxBytes) {
        why = tooLarge(std::size_t(size), maxBytes);
        return std::nullopt;
    }
    std::string bytes(std::size_t(size), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes) {
                why = tooLarge(got, maxBytes);
                return std::nullopt;
            }
            bytes.resize(std::min(got + kReadStep, maxBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::string("read failed: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

// The folder on disk the pack files are opened in.
std::string diskRoot() {
    const std::string& root = state().root;
#ifdef __ANDROID__
    // SDL looks for a relative path in the app's own storage before the APK: so does this.
    const char* own = SDL_AndroidGetInternalStoragePath();
    if (root.front() != '/' && own) return joined(own, root);
#endif
    return root;
}

#ifdef __ANDROID__
// A relative root on a phone names the pack inside the APK, where SDL's asset reader finds
// it; APK entries are plain files (no pipes, devices or links). Used when the app's own
// storage holds nothing at that path.
bool inApk(std::string_view relative) {
    struct stat info {};
    return state().root.front() != '/' &&
           ::lstat(joined(diskRoot(), relative).c_str(), &info) != 0 && errno == ENOENT;
}

std::optional<std::string> readFromApk(std::string_view relative, std::size_t maxBytes,
                                       std::string& why) {
    std::unique_ptr<SDL_RWops, int (*)(SDL_RWops*)> rw(
        SDL_RWFromFile(joined(state().root, relative).c_str(), "rb"), &SDL_RWclose);
    if (!rw) {
        why = "no such file";
        return std::nullopt;
    }
    const Sint64 size = SDL_RWsize(rw.get());
    if (size < 0 || std::size_t(size) > maxBytes) {
        why = size < 0 ? std::string("its size cannot be told") : tooLarge(size_t(size), maxBytes);
        return std::nullopt;
    }
    std::string bytes(std::size_t(size), '\0');
    if (size > 0 && SDL_RWread(rw.get(), bytes.data(), bytes.size(), 1) != 1) {
        why = std::string("read failed: ") + SDL_GetError();
        return std::nullopt;
    }
    return bytes;
}
#endif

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
    return joined(state().root, relative);
}

bool assetExists(std::string_view relative) {
    if (assetPath(relative).empty()) return false;
#ifdef __ANDROID__
    if (inApk(relative)) {
        SDL_RWops* rw = SDL_RWFromFile(joined(state().root, relative).c_str(), "rb");
        if (rw) SDL_RWclose(rw);
        return rw != nullptr;
    }
#endif
    off_t size = 0;
    std::string why;
    Descriptor fd(openInside(diskRoot(), relative, size, why));
    return fd.get() >= 0;
}

std::optional<std::string> readAsset(std::string_view relative, std::string& why,
                                     std::size_t maxBytes) {
    if (const char* refused = refusal(relative)) {
        why = refused;
        return std::nullopt;
    }
#ifdef __ANDROID__
    if (inApk(relative)) return readFromApk(relative, maxBytes, why);
#endif
    off_t size = 0;
    Descriptor fd(openInside(diskRoot(), relative, size, why));
    if (fd.get() < 0) return std::nullopt;
    return readAll(fd.get(), size, maxBytes, why);
}

std::optional<std::string> readAsset(std::string_view relative) {
    if (assetPath(relative).empty()) return std::nullopt;  // reported there
    std::string why;
    return readAsset(relative, why);
}

std::optional<std::string> readOrReport(std::string_view relative) {
    std::string why;
    std::optional<std::string> bytes = readAsset(relative, why);
    if (!bytes) reportMissing(relative, why);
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
