#include "engine/settings/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"

namespace eng {
namespace {

constexpr std::string_view kFileName = "settings.txt";
constexpr std::string_view kHeader = "# plumbrix settings 1";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kBackupSuffix = ".corrupt-";
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;
// A store of booleans is a few hundred bytes; anything near this is not one.
constexpr off_t kMaxFileBytes = 64 * 1024;
constexpr const char* kTooLarge = "larger than 64 KB";

using Values = std::map<std::string, bool, std::less<>>;

// The value of one "key=true" line, or nullopt when the line is not one.
std::optional<std::pair<std::string_view, bool>> parseLine(std::string_view line) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = line.substr(0, eq);
    std::string_view value = line.substr(eq + 1);
    if (!Settings::validKey(key)) return std::nullopt;
    if (value == "true") return std::pair{key, true};
    if (value == "false") return std::pair{key, false};
    return std::nullopt;
}

// Every line, the last one too, ends in '\n': a cut-off file does not parse.
std::optional<Values> parse(std::string_view text) {
    if (text.empty() || text.back() != '\n') return std::nullopt;
    text.remove_suffix(1);
    size_t eol = text.find('\n');
    if (text.substr(0, eol) != kHeader) return std::nullopt;
    Values values;
    while (eol != std::string_view::npos) {
        text.remove_prefix(eol + 1);
        eol = text.find('\n');
        auto entry = parseLine(text.substr(0, eol));
        if (!entry || !values.emplace(entry->first, entry->second).second) return std::nullopt;
    }
    return values;
}

std::string serialize(const Values& values) {
    std::string text(kHeader);
    text += '\n';
    for (const auto& [key, value] : values) text += key + (value ? "=true\n" : "=false\n");
    return text;
}

// What reading the store's file gave: its bytes, or why there are none ("" when it is absent).
struct FileRead {
    std::optional<std::string> bytes;
    std::string problem;
};

// Only a regular file of at most kMaxFileBytes is read: through a link to a device it would
// never end, as a named pipe it would never start (O_NONBLOCK opens one at once, and fstat
// tells it apart before any read).
FileRead readFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};  // nothing stored yet
        return {std::nullopt, std::strerror(errno)};
    }
    FileRead out;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        out.problem = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        out.problem = "not a regular file";
    } else if (info.st_size > kMaxFileBytes) {
        out.problem = kTooLarge;
    } else {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        // The cap holds even for a file that grows while it is read.
        while (text.size() <= size_t(kMaxFileBytes) &&
               ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
            if (n > 0) text.append(buffer, static_cast<size_t>(n));
        }
        if (n < 0)
            out.problem = std::strerror(errno);
        else if (text.size() > size_t(kMaxFileBytes))
            out.problem = kTooLarge;
        else
            out.bytes = std::move(text);
    }
    ::close(fd);
    return out;
}

bool syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// mkdir -p, syncing each new folder's parent so the new entry survives a power cut.
bool makeFolders(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    std::string parent = parentOf(folder);
    if (parent != folder && !makeFolders(parent)) return false;
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
    syncFolder(parent);
    return true;
}

// Renames without replacing an existing file; false with errno EEXIST when `to` exists.
bool renameNoReplace(const std::string& from, const std::string& to) {
    // Android's C library has renameat2 only from API 30, above the app's minimum.
#if !defined(__ANDROID__) || __ANDROID_API__ >= 30
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL) return false;
#endif
    // Not atomically, where the file system or the C library cannot; nothing else writes
    // this folder.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Keys go into log lines; control characters would break them.
std::string printable(std::string_view key) {
    std::string out(key);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

}  // namespace

Settings::Settings(std::string folder) : folder_(std::move(folder)) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    if (!folder_.empty()) load();
}

std::string Settings::filePath() const {
    if (folder_.empty()) return {};
    return folder_ + "/" + std::string(kFileName);
}

bool Settings::validKey(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '.' || c == '-';
        if (!plain) return false;
    }
    return true;
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    ENG_ASSERT(validKey(key), "setting keys use only letters, digits, '_', '.' and '-'");
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Settings::setBool(const std::string& key, bool value) {
    ENG_ASSERT(validKey(key), "setting keys use only letters, digits, '_', '.' and '-'");
    if (!validKey(key)) {
        logError("setting key '%s' refused: keys use only letters, digits, '_', '.' and '-'",
                 printable(key).c_str());
        return;
    }
    values_[key] = value;
    if (!folder_.empty()) save(key);
    if (observer_) observer_(key, value);
}

void Settings::setWriteObserver(std::function<void(const std::string&, bool)> observer) {
    observer_ = std::move(observer);
}

void Settings::load() {
    FileRead file = readFile(filePath());
    if (!file.bytes) {
        if (!file.problem.empty()) keepAsBackup(file.problem);
        return;
    }
    std::optional<Values> values = parse(*file.bytes);
    if (!values) {
        keepAsBackup("not a settings file or cut short");
        return;
    }
    values_ = std::move(*values);
}

void Settings::keepAsBackup(const std::string& reason) {
    std::string path = filePath();
    for (int n = 1;; ++n) {
        std::string backup = path + std::string(kBackupSuffix) + std::to_string(n);
        if (renameNoReplace(path, backup)) {
            syncFolder(folder_);
            logError(
                "settings file '%s' is unreadable (%s): kept it as '%s'; every setting "
                "reads as off and the next change writes a fresh file",
                path.c_str(), reason.c_str(), backup.c_str());
            return;
        }
        if (errno != EEXIST) break;
    }
    writable_ = false;
    logError(
        "settings file '%s' is unreadable (%s) and could not be moved aside (%s): every "
        "setting reads as off and changes are not saved this run",
        path.c_str(), reason.c_str(), std::strerror(errno));
}

bool Settings::save(const std::string& key) {
    if (!writable_) return false;
    std::string path = filePath();
    std::string temp = path + std::string(kTempSuffix);
    if (!makeFolders(folder_)) {
        logError("setting '%s' not saved: cannot create folder '%s' (%s)", key.c_str(),
                 folder_.c_str(), std::strerror(errno));
        return false;
    }
    if (!writeTemp(temp, serialize(values_)) || ::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        logError("setting '%s' not saved to '%s': %s", key.c_str(), path.c_str(),
                 std::strerror(err));
        return false;
    }
    step(WriteStep::Renamed);
    syncFolder(folder_);
    return true;
}

bool Settings::writeTemp(const std::string& temp, const std::string& text) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
    if (fd < 0) return false;
    step(WriteStep::TempOpened);
    size_t done = 0;
    int err = 0;
    while (done < text.size() && err == 0) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : EIO;
        if (n > 0) done += static_cast<size_t>(n);
    }
    step(WriteStep::TempWritten);
    bool ok = err == 0 && ::fsync(fd) == 0;
    if (err == 0 && !ok) err = errno;
    if (ok) step(WriteStep::TempSynced);
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    errno = err;
    return ok;
}

void Settings::step(WriteStep s) const {
    if (stepHook_) stepHook_(s);
}

namespace {

std::unique_ptr<Settings>& current() {
    static std::unique_ptr<Settings> store = std::make_unique<Settings>("");
    return store;
}

}  // namespace

Settings& settings() {
    return *current();
}

void setSettings(std::unique_ptr<Settings> store) {
    current() = store ? std::move(store) : std::make_unique<Settings>("");
}

}  // namespace eng
