#include "engine/base/Files.h"

#include <gtest/gtest.h>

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
        files::resetMissing();
        eng::setLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        files::setMissingObserver([this](std::string_view file) { missing.emplace_back(file); });
    }
    void TearDown() override {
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
    constexpr std::array<const char*, 5> kAccepted = {
        "sounds/btnclick.wav", "rainbow magicals.plist", "curescene/tool/tabel.png", "a..b/c.png",
        ".hidden/x.png"};
    for (const char* relative : kAccepted) {
        EXPECT_EQ(files::assetPath(relative), root + "/" + relative);
    }
    EXPECT_TRUE(missing.empty());
}

TEST_F(FilesTest, PathsOutsideTheRootAreRefusedAndReportedOnce) {
    constexpr std::array<const char*, 7> kRefused = {
        "/etc/passwd", "../outside.png", "sounds/../../outside.png", "sounds/..", "..", "",
        "a/./../../b"};
    write("inside.png", "x");
    for (const char* relative : kRefused) {
        EXPECT_EQ(files::assetPath(relative), "") << relative;
        EXPECT_FALSE(files::assetExists(relative)) << relative;
        EXPECT_FALSE(files::readAsset(relative)) << relative;
    }
    EXPECT_EQ(missing, std::vector<std::string>(kRefused.begin(), kRefused.end()));
    EXPECT_EQ(logLines.size(), kRefused.size());
    EXPECT_EQ(logLines[1],
              "plumbrix: missing or broken asset '../outside.png': path leaves the "
              "asset folder");
}

TEST_F(FilesTest, ReadAssetReturnsTheWholeFile) {
    std::string bytes("PNG\0\x01\xff tail", 11);
    bytes += std::string(20000, 'z');
    write("main/start button.png", bytes);
    fs::create_directories(fs::path(root) / "folder.png");

    EXPECT_TRUE(files::assetExists("main/start button.png"));
    EXPECT_EQ(files::readAsset("main/start button.png"), bytes);
    EXPECT_FALSE(files::assetExists("main/none.png"));
    EXPECT_FALSE(files::readAsset("main/none.png"));
    EXPECT_FALSE(files::assetExists("folder.png"));
    EXPECT_FALSE(files::readAsset("folder.png"));
    EXPECT_TRUE(missing.empty()) << "readers leave reporting to the caller";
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
    files::reportMissing("main/bg.png", "no such file");
    EXPECT_EQ(missing.size(), 3u);
}

TEST_F(FilesTest, RootTrailingSlashesAreDropped) {
    files::setAssetRoot(root + "//");
    EXPECT_EQ(files::assetRoot(), root);
    EXPECT_EQ(files::assetPath("x.png"), root + "/x.png");
    files::setAssetRoot("/");
    EXPECT_EQ(files::assetPath("x.png"), "/x.png");
    files::setAssetRoot("");
    EXPECT_EQ(files::assetPath("x.png"), "./x.png");
}

}  // namespace
