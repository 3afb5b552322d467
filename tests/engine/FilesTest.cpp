/*
 * Checks how asset names become paths under a root folder and when a file is read, refused or
 * reported as missing. Each test works in a fresh temporary folder set as the asset root, while a
 * log sink and an observer collect the reports in `logLines` and `missing`. `readAsset` hands back
 * the reason for a refusal and leaves the report to its caller, whereas `readOrReport` reports a
 * failed read itself. The root, both hooks and the record of reported names outlive a single test,
 * so the fixture resets them.
 */
#include "engine/base/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace {

namespace files = eng::files;
namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plumbrix-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        files::setAssetRoot(root);
        // A name is reported once until this call, so leftovers from an earlier test would swallow
        // reports here.
        files::resetMissing();
        eng::setLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        files::setMissingObserver([this](std::string_view file) { missing.emplace_back(file); });
    }
    void TearDown() override {
        // Both hooks capture `this` and have to be taken out before the fixture is destroyed.
        eng::setLogSink(nullptr);
        files::setMissingObserver(nullptr);
        files::resetMissing();
        files::setAssetRoot(".");
        fs::remove_all(root);
    }
    void write(const std::string& relative, const std::string& bytes) {
        fs::path path = fs::path(root) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string root;
    std::vector<std::string> logLines;
    std::vector<std::string> missing;
};

TEST_F(FilesTest, AssetPathJoinsRootAndRelative) {
    // Two dots inside a name, as in `a..b`, and a leading dot are ordinary names. None of these
    // files exists: joining the path does not look at the disk.
    constexpr std::array<const char*, 5> kAccepted = {
        "sounds/btnclick.wav", "rainbow magicals.plist", "curescene/tool/tabel.png", "a..b/c.png",
        ".hidden/x.png"};
    for (const char* relative : kAccepted) {
        EXPECT_EQ(files::assetPath(relative), root + "/" + relative);
    }
    EXPECT_TRUE(missing.empty());
}

TEST_F(FilesTest, PathsOutsideTheRootAreRefusedAndReportedOnce) {
    // `sounds/..` does not climb above the root but names the root itself, and is refused too. In
    // `a/./../../b` the first `..` cancels `a` and the second climbs out.
    constexpr std::array<const char*, 7> kRefused = {
        "/etc/passwd", "../outside.png", "sounds/../../outside.png", "sounds/..", "..", "",
        "a/./../../b"};
    write("inside.png", "x");
    for (const char* relative : kRefused) {
        EXPECT_EQ(files::assetPath(relative), "") << relative;
        EXPECT_FALSE(files::assetExists(relative)) << relative;
        EXPECT_FALSE(files::readAsset(relative)) << relative;
    }
    // Three calls for each name, yet one report, in the order of asking.
    EXPECT_EQ(missing, std::vector<std::string>(kRefused.begin(), kRefused.end()));
    EXPECT_EQ(logLines.size(), kRefused.size());
    EXPECT_EQ(logLines[1],
              "plumbrix: missing or broken asset '../outside.png': path leaves the "
              "asset folder");
}

TEST_F(FilesTest, ReadAssetReturnsTheWholeFile) {
    // The length is given because the text holds a zero byte, which would otherwise end it after
    // `PNG`.
    std::string bytes("PNG\0\x01\xff tail", 11);
    bytes += std::string(20000, 'z');
    write("main/start button.png", bytes);
    // A folder with a picture's name exists on disk but does not count as an asset.
    fs::create_directories(fs::path(root) / "folder.png");

    EXPECT_TRUE(files::assetExists("main/start button.png"));
    EXPECT_EQ(files::readAsset("main/start button.png"), bytes);
    EXPECT_FALSE(files::assetExists("main/none.png"));
    EXPECT_FALSE(files::readAsset("main/none.png"));
    EXPECT_FALSE(files::assetExists("folder.png"));
    EXPECT_FALSE(files::readAsset("folder.png"));
    EXPECT_TRUE(missing.empty()) << "readers leave reporting to the caller";

    // A reader that goes on without the file reports it once, saying why.
    EXPECT_FALSE(files::readOrReport("folder.png"));
    EXPECT_FALSE(files::readOrReport("folder.png"));
    EXPECT_EQ(missing, std::vector<std::string>{"folder.png"});
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("'folder.png': "), std::string::npos) << logLines[0];
    EXPECT_EQ(logLines[0].find("cannot be read"), std::string::npos)
        << "the reason, not a stock phrase";
}

// What readAsset refuses, and the reason it gives (a sound loader reports it as it stands).
TEST_F(FilesTest, ReadAssetRefusesWhatIsNoRegularFileInsideTheFolderWithAReason) {
    std::string pattern = (fs::temp_directory_path() / "plumbrix-beside-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path beside = pattern;
    std::ofstream(beside / "secret.txt") << "not for the game";
    const fs::path r = root;
    // Opening a pipe for reading normally waits for a writer, so a reader that did not look at the
    // kind of file first could hang here.
    ASSERT_EQ(::mkfifo((r / "pipe.wav").c_str(), 0644), 0);
    fs::create_directories(r / "folder.wav");
    fs::create_symlink(beside / "secret.txt", r / "out.wav");
    // A relative link is resolved from the folder that holds it; this works because both temporary
    // folders lie side by side.
    fs::create_symlink("../" + beside.filename().string() + "/secret.txt", r / "relative out.wav");
    fs::create_directory_symlink(beside, r / "sounds");
    // The target is inside the root but is never made, so the reason is the absent file and not
    // the link.
    fs::create_symlink(r / "nothing.wav", r / "dangling.wav");
    fs::create_symlink(r / "loop.wav", r / "loop.wav");
    fs::create_symlink("/dev/null", r / "null.wav");
    write("dir/file.wav", "x");

    struct Refused {
        const char* file;
        const char* why;
    };
    constexpr std::array<Refused, 11> kRefused = {{
        {"none.wav", "no such file"},
        {"pipe.wav", "a named pipe, not a regular file"},
        {"folder.wav", "a folder, not a regular file"},
        {"out.wav", "a link that leads outside the asset folder"},
        {"relative out.wav", "a link that leads outside the asset folder"},
        {"sounds/secret.txt", "a link that leads outside the asset folder"},
        {"dangling.wav", "no such file"},
        {"loop.wav", "a loop of links"},
        {"null.wav", "a link that leads outside the asset folder"},
        {"dir/file.wav/more", "a folder on its path is a file"},
        {"../x.wav", "path leaves the asset folder"},
    }};
    for (const Refused& refused : kRefused) {
        SCOPED_TRACE(refused.file);
        std::string why;
        EXPECT_FALSE(files::readAsset(refused.file, why));
        // Only the start is compared, so a reason may go on after the expected text.
        EXPECT_EQ(why.substr(0, std::string_view(refused.why).size()), refused.why);
        EXPECT_FALSE(files::assetExists(refused.file));
    }
    EXPECT_EQ(missing, std::vector<std::string>{"../x.wav"}) << "only assetExists reports";
    // Tear-down removes only `root`, so this second folder is removed here.
    fs::remove_all(beside);
}

TEST_F(FilesTest, ReadAssetTakesLinksInsideTheFolderAndCapsTheSize) {
    const std::string bytes(1000, 'b');
    write("real/clip.wav", bytes);
    fs::create_symlink(fs::path(root) / "real/clip.wav", fs::path(root) / "absolute.wav");
    fs::create_symlink("real/clip.wav", fs::path(root) / "relative.wav");
    fs::create_directory_symlink("real", fs::path(root) / "alias");
    std::string why;
    for (const char* file : {"real/clip.wav", "absolute.wav", "relative.wav", "alias/clip.wav"}) {
        // The cap equals the file's 1000 bytes and still passes, so it is inclusive; one less is
        // refused.
        EXPECT_EQ(files::readAsset(file, why, bytes.size()), bytes) << file << ": " << why;
    }
    EXPECT_FALSE(files::readAsset("real/clip.wav", why, bytes.size() - 1));
    EXPECT_EQ(why, "1000 bytes, more than the 999 allowed");

    // The default cap, from the size alone: a sparse file is refused unread.
    write("huge.mp3", "x");
    // Grows the file to one byte over the cap without writing data.
    fs::resize_file(fs::path(root) / "huge.mp3", files::kMaxAssetBytes + 1);
    EXPECT_FALSE(files::readAsset("huge.mp3", why));
    EXPECT_EQ(why, std::to_string(files::kMaxAssetBytes + 1) + " bytes, more than the " +
                       std::to_string(files::kMaxAssetBytes) + " allowed");
    EXPECT_TRUE(files::assetExists("huge.mp3")) << "it is there, only too large to read";

    // The folder itself reached through a link.
    const std::string linked = root + "-link";
    fs::create_directory_symlink(root, linked);
    files::setAssetRoot(linked);
    EXPECT_EQ(files::readAsset("alias/clip.wav"), bytes);
    files::setAssetRoot(linked + "/nowhere");
    EXPECT_FALSE(files::readAsset("alias/clip.wav", why));
    EXPECT_EQ(why, "the asset folder '" + linked + "/nowhere' cannot be opened: no such file");
    // Removes the link and not the folder it leads to; it lies beside `root`, out of reach of the
    // tear-down.
    fs::remove(linked);
    EXPECT_TRUE(missing.empty());
}

TEST_F(FilesTest, ReportMissingLogsOncePerFile) {
    files::reportMissing("main/bg.png", "no such file");
    files::reportMissing("main/bg.png", "no such file");
    files::reportMissing("main/title.png", "not a PNG");
    EXPECT_EQ(logLines, (std::vector<std::string>{
                            "plumbrix: missing or broken asset 'main/bg.png': no such file",
                            "plumbrix: missing or broken asset 'main/title.png': not a PNG"}));
    EXPECT_EQ(missing, (std::vector<std::string>{"main/bg.png", "main/title.png"}));

    files::resetMissing();
    // After the reset the same name counts as new: two reports before and one now make 3.
    files::reportMissing("main/bg.png", "no such file");
    EXPECT_EQ(missing.size(), 3u);
}

TEST_F(FilesTest, RootTrailingSlashesAreDropped) {
    files::setAssetRoot(root + "//");
    EXPECT_EQ(files::assetRoot(), root);
    EXPECT_EQ(files::assetPath("x.png"), root + "/x.png");
    // Dropping slashes must not turn `/` into a relative root or give `//x.png`; an empty root
    // means the current folder.
    files::setAssetRoot("/");
    EXPECT_EQ(files::assetPath("x.png"), "/x.png");
    files::setAssetRoot("");
    EXPECT_EQ(files::assetPath("x.png"), "./x.png");
}

}  // namespace
