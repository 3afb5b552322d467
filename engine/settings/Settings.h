#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

// The persistent boolean store: one small text file, "<folder>/settings.txt", replaced
// atomically on every write. An empty folder keeps the values in memory only.
class Settings {
public:
    // Loads the file. An unreadable or corrupt one (anything but a regular file of at most
    // 64 KB counts as unreadable) is renamed beside as "settings.txt.corrupt-N" (never over
    // an earlier one) and every key reads its fallback.
    explicit Settings(std::string folder);

    bool getBool(const std::string& key, bool fallback = false) const;
    // Writes the whole store at once; a key outside [A-Za-z0-9_.-] is refused with a message.
    void setBool(const std::string& key, bool value);
    // Called for every accepted write (the desktop trace's "setting" lines).
    void setWriteObserver(std::function<void(const std::string& key, bool value)> observer);

    const std::string& folder() const { return folder_; }
    std::string filePath() const;
    static bool validKey(std::string_view key);

    // Points inside a write, so tests can kill a writer at each of them.
    enum class WriteStep { TempOpened, TempWritten, TempSynced, Renamed };
    void setWriteStepHook(std::function<void(WriteStep)> hook) { stepHook_ = std::move(hook); }

private:
    void load();
    void keepAsBackup(const std::string& reason);
    bool save(const std::string& key);
    bool writeTemp(const std::string& temp, const std::string& text);
    void step(WriteStep s) const;

    std::string folder_;
    std::map<std::string, bool, std::less<>> values_;
    bool writable_ = true;  // false when a corrupt file could not be moved aside
    std::function<void(const std::string&, bool)> observer_;
    std::function<void(WriteStep)> stepHook_;
};

// The game's store; by default an in-memory one that writes nothing.
Settings& settings();
// nullptr restores the in-memory default.
void setSettings(std::unique_ptr<Settings> store);

}  // namespace eng
