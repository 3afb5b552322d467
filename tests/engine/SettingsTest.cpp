/*
 * Runs the settings store against real files in a temporary folder and checks both what it answers
 * and what it leaves on disk. The fixture collects log lines, so a test can show that a load was
 * silent or gave exactly one report. Persistence is proved by opening a second store on the same
 * folder, since that one can know only what reached the file. The last part forks a writer, kills
 * it at a chosen point and reads the folder back from the parent.
 */
#include "engine/settings/Settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace {

namespace fs = std::filesystem;
using eng::Settings;
using Step = Settings::WriteStep;

class SettingsTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X's inside the buffer it is given, so the pattern is a mutable string
    // and names the folder only after the call. The sink captures this fixture, which is why
    // TearDown has to take it out again.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plumbrix-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        eng::setLogSink([this](std::string_view line) { errors.emplace_back(line); });
    }
    void TearDown() override {
        eng::setLogSink(nullptr);
        eng::setSettings(nullptr);
        fs::remove_all(dir);
    }
    std::string file() const { return dir + "/settings.txt"; }
    // Reads in binary mode so that backups compare byte for byte, zero bytes included. A path that
    // can't be opened gives an empty string.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string dir;
    std::vector<std::string> errors;
};

// flag_2 is written twice to show that the last value wins. Where false is stored the default
// asked for is true, so a pass can't come from the default.
TEST_F(SettingsTest, ValuesSurviveANewInstance) {
    {
        Settings store(dir);
        store.setBool("UserConsent", true);
        store.setBool("music.off", false);
        store.setBool("flag_2", true);
        store.setBool("flag_2", false);
    }
    Settings again(dir);
    EXPECT_TRUE(again.getBool("UserConsent"));
    EXPECT_FALSE(again.getBool("music.off", true));
    EXPECT_FALSE(again.getBool("flag_2", true));
    EXPECT_TRUE(again.getBool("never-set", true));
    EXPECT_FALSE(again.getBool("never-set"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsTest, CreatesMissingFoldersAndLeavesNoTemporaryFile) {
    std::string nested = dir + "/config/deeper/plumbrix";
    Settings store(nested);
    EXPECT_FALSE(fs::exists(nested)) << "reading creates nothing";
    store.setBool("UserConsent", true);
    EXPECT_TRUE(Settings(nested).getBool("UserConsent"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(nested)) {
        names.push_back(entry.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::string>{"settings.txt"});
}

TEST_F(SettingsTest, CorruptFileIsKeptAsBackupAndNextWriteStartsFresh) {
    // Two rows contain a valid UserConsent=true line, yet the test expects false below: a missing
    // header or one bad line rejects the whole file. The row with a zero byte gives its length
    // because the literal would otherwise end at that byte.
    const std::array<std::string, 7> kCorrupt = {
        "garbage",
        "",
        std::string("\0\x01\x02", 3),
        "UserConsent=true\n",                                  // no header
        "# plumbrix settings 1\nUserConsent=tru\n",            // bad value
        "# plumbrix settings 1\nUserConsent=true\nOther=fal",  // cut short
        "# plumbrix settings 1\nA=true\nA=false\n",            // key twice
    };
    for (const std::string& bytes : kCorrupt) {
        SCOPED_TRACE(bytes);
        // A new folder for each row keeps the backup number at 1.
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(file(), bytes);
        errors.clear();

        Settings store(dir);
        EXPECT_FALSE(store.getBool("UserConsent"));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("settings.txt.corrupt-1"), std::string::npos) << errors[0];
        EXPECT_EQ(read(file() + ".corrupt-1"), bytes);
        EXPECT_FALSE(fs::exists(file()));

        store.setBool("Other", true);
        Settings reread(dir);
        EXPECT_TRUE(reread.getBool("Other"));
        EXPECT_FALSE(reread.getBool("UserConsent"));
        EXPECT_EQ(errors.size(), 1u) << "the fresh file parses";
    }
}

TEST_F(SettingsTest, BackupsNeverReplaceEarlierOnes) {
    write(file() + ".corrupt-1", "first");
    write(file() + ".corrupt-2", "second");
    write(file(), "third");
    Settings store(dir);
    EXPECT_EQ(read(file() + ".corrupt-1"), "first");
    EXPECT_EQ(read(file() + ".corrupt-2"), "second");
    EXPECT_EQ(read(file() + ".corrupt-3"), "third");
}

TEST_F(SettingsTest, UnreadableFileIsMovedAside) {
    fs::create_directories(file());  // a folder where the file should be
    Settings store(dir);
    EXPECT_FALSE(store.getBool("UserConsent"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(fs::is_directory(file() + ".corrupt-1"));
    store.setBool("UserConsent", true);
    EXPECT_TRUE(Settings(dir).getBool("UserConsent"));
}

// Only a regular file of a settings file's size is read: a link to a device or a named
// pipe would never end or never start, and is kept aside like any unreadable file.
TEST_F(SettingsTest, WhatIsNotASmallRegularFileIsKeptAsideUnread) {
    const std::string header = "# plumbrix settings 1\nUserConsent=true\n";
    std::string oversized = header;
    // Each key carries the text's length at that moment, which keeps keys distinct: the header is
    // 39 bytes, so the first is k39, and its 9-byte line makes the next k48. A repeated key would
    // count as corrupt, and here size alone must be the cause.
    while (oversized.size() <= 64 * 1024)
        oversized += "k" + std::to_string(oversized.size()) + "=true\n";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); },
         "not a regular file"},
        {"a named pipe", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
         "not a regular file"},
        {"a link to a folder", [this](const std::string& f) { fs::create_symlink(dir, f); },
         "not a regular file"},
        {"over 64 KB", [&](const std::string& f) { write(f, oversized); }, "larger than 64 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make(file());
        errors.clear();

        Settings store(dir);
        EXPECT_FALSE(store.getBool("UserConsent"));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        // symlink_status looks at the link itself; a plain exists would follow it and answer for
        // the target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(file() + ".corrupt-1")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(file())));
        store.setBool("UserConsent", true);
        EXPECT_TRUE(Settings(dir).getBool("UserConsent"));
    }
    EXPECT_TRUE(fs::exists("/dev/zero"));  // only the link was moved

    // A link to a settings file is read through, and a big store under the cap still loads.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // 60 KB is 61440 bytes and the last line adds at most 12, so the text stays below the 65536
    // limit.
    std::string big = header;
    while (big.size() < 60 * 1024) big += "k" + std::to_string(big.size()) + "=true\n";
    write(dir + "/real.txt", big);
    fs::create_symlink(dir + "/real.txt", file());
    errors.clear();
    EXPECT_TRUE(Settings(dir).getBool("UserConsent"));
    EXPECT_TRUE(errors.empty());
}

// Keys come from the game's code, never from a player: one that would break the file is a
// programming error (debug builds stop; release builds refuse it with a line).
TEST_F(SettingsTest, KeysThatWouldBreakTheFileAreRefused) {
    constexpr std::array<const char*, 6> kBad = {"a=b", "a\nb", "", "with space", "a#b", "tab\t"};
    Settings store(dir);
    int observed = 0;
    store.setWriteObserver([&](const std::string&, bool) { ++observed; });
    for (const char* key : kBad) {
        EXPECT_FALSE(Settings::validKey(key)) << key;
        // In a debug build the call runs in a child process that must die with this message, so
        // the count here is untouched by it. In a release build it runs in this process, and there
        // the checks after the loop show that nothing was written or reported.
        EXPECT_DEBUG_DEATH(store.setBool(key, true), "setting keys use only") << key;
    }
    EXPECT_EQ(observed, 0);
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SettingsTest, ObserverSeesEveryWrite) {
    Settings store(dir);
    std::vector<std::pair<std::string, bool>> seen;
    store.setWriteObserver(
        [&](const std::string& key, bool value) { seen.emplace_back(key, value); });
    store.setBool("UserConsent", true);
    store.setBool("UserConsent", true);
    store.setBool("b", false);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"UserConsent", true}, {"UserConsent", true}, {"b", false}}));
}

// A regular file stands where the folder should be, so no folder can be made there. The single
// report names the key, so it comes from the write; opening the store stays silent.
TEST_F(SettingsTest, UnwritableFolderKeepsValueInMemoryWithAMessage) {
    std::string blocked = dir + "/not-a-folder";
    write(blocked, "x");
    Settings store(blocked);
    store.setBool("UserConsent", true);
    EXPECT_TRUE(store.getBool("UserConsent"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("UserConsent"), std::string::npos) << errors[0];
}

// Installing a store carries no values over, which is why UserConsent is false again on the empty
// folder. Passing null brings a new in-memory store, not the one used at the start.
TEST_F(SettingsTest, DefaultStoreIsInMemory) {
    eng::settings().setBool("UserConsent", true);
    EXPECT_TRUE(eng::settings().getBool("UserConsent"));
    EXPECT_EQ(eng::settings().filePath(), "");
    eng::setSettings(std::make_unique<Settings>(dir));
    EXPECT_FALSE(eng::settings().getBool("UserConsent"));
    eng::settings().setBool("UserConsent", true);
    EXPECT_TRUE(fs::exists(file()));
    eng::setSettings(nullptr);
    EXPECT_FALSE(eng::settings().getBool("UserConsent")) << "a fresh in-memory store";
}

// A child writes keys k0, k1, ...; the parent kills it with SIGKILL at a chosen point of
// write number `writes` (counting from 0), or between writes when `step` is empty. The pipe
// handshake tells the parent the child is exactly there.
struct Crash {
    // Also the number of keys completed before the kill: with 3, k0 to k2 are stored and k3 is in
    // progress.
    int writes;
    std::optional<Step> step;
};

// Runs in the forked process and never returns. The byte is sent from inside the write step, so
// the files stay in that state while the parent acts.
[[noreturn]] void writerChild(const std::string& dir, Crash crash, int ready) {
    Settings store(dir);
    int done = 0;
    auto signalAndWait = [ready] {
        char byte = 1;
        if (::write(ready, &byte, 1) != 1) ::_exit(3);
        for (;;) ::pause();
    };
    // done grows only after setBool returns, so inside the hook it is the index of the write in
    // progress. An empty step equals no Step, which leaves that case to the loop below.
    store.setWriteStepHook([&](Step s) {
        if (done == crash.writes && crash.step == s) signalAndWait();
    });
    for (;; ++done) {
        if (done == crash.writes && !crash.step) signalAndWait();
        store.setBool("k" + std::to_string(done), true);
    }
}

TEST_F(SettingsTest, KilledWriterNeverLosesEarlierKeys) {
    constexpr std::array<Crash, 6> kCrashes = {{
        {0, Step::TempOpened},
        {3, Step::TempWritten},
        {5, Step::TempSynced},
        {8, Step::Renamed},
        {12, std::nullopt},
        {40, Step::TempWritten},
    }};
    for (const Crash& crash : kCrashes) {
        SCOPED_TRACE("killed in write " + std::to_string(crash.writes));
        fs::remove_all(dir);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            writerChild(dir, crash, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        char byte = 0;
        // Blocks until the child reports or dies. The parent has closed its own write end, so a
        // dead child gives end of file and 0 here instead of an endless wait.
        ssize_t got = ::read(pipeFds[0], &byte, 1);
        ::close(pipeFds[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_EQ(got, 1) << "the writer died before reaching the crash point";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        errors.clear();
        Settings reread(dir);
        // front() is evaluated only when the check fails, and then the list has an entry.
        EXPECT_TRUE(errors.empty()) << errors.front();
        for (int k = 0; k < crash.writes; ++k) {
            EXPECT_TRUE(reread.getBool("k" + std::to_string(k))) << "k" << k;
        }
        // The rename decides: killed at Renamed in write 8, k8 is present; killed at TempWritten
        // in write 3, k3 is absent and k0 to k2 remain. In the case for write 0 there is no
        // settings file yet, which must read as an empty store without a report.
        bool renamed = crash.step == Step::Renamed;
        EXPECT_EQ(reread.getBool("k" + std::to_string(crash.writes)), renamed);
        EXPECT_FALSE(fs::exists(file() + ".corrupt-1"));
    }
}

}  // namespace
