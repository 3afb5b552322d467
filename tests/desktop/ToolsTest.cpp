// tools/play as a player runs it, with the build and the program replaced by stand-ins that
// say where they ran and with what: no real build happens here.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/desktop/Process.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

class PlayTool : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string repo = dir.file("repo");
        fs::create_directories(repo + "/tools");
        fs::create_directories(repo + "/build/release/platform/desktop");
        fs::create_directories(dir.file("bin"));
        fs::create_directories(dir.file("caller/shots"));
        fs::copy_file(std::string(PLUMBRIX_SOURCE_DIR) + "/tools/play", repo + "/tools/play");
        script(repo + "/tools/setup", "exit 0\n");
        // The build: notes where it ran and how; answers the target list with the player.
        script(dir.file("bin/cmake"),
               "echo \"$PWD $*\" >>'" + dir.file("cmake.log") +
                   "'\n"
                   "echo building\n"
                   "case \"$*\" in *'--target help'*) echo 'plumbrix: phony';; esac\n");
        script(repo + "/build/release/platform/desktop/plumbrix",
               "pwd\nfor a in \"$@\"; do echo \"$a\"; done\n");
    }
    void script(const std::string& path, const std::string& body) {
        test::writeFile(path, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
    }
    test::RunResult play(std::vector<std::string> args, std::vector<std::string> env) {
        std::vector<std::string> argv{dir.file("repo/tools/play")};
        argv.insert(argv.end(), args.begin(), args.end());
        test::ProcessOptions o;
        o.cwd = dir.file("caller");
        env.push_back("PATH=" + dir.file("bin") + ":/usr/bin:/bin");
        o.env = env;
        return test::run(argv, o);
    }

    test::TempDir dir;
};

TEST_F(PlayTool, ThePlayerRunsInTheCallersFolderAndTheBuildTakesTheJobsAsked) {
    test::RunResult r = play({"--trace", "shots/t.jsonl", "two words"}, {"PLUMBRIX_JOBS=3"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Standard output is the program's alone: the build speaks on standard error.
    EXPECT_EQ(r.out, dir.file("caller") + "\n--trace\nshots/t.jsonl\ntwo words\n");
    EXPECT_NE(r.err.find("building"), std::string::npos) << r.err;
    const std::string log = test::readFile(dir.file("cmake.log"));
    EXPECT_NE(log.find(dir.file("repo") + " --build --preset release --target plumbrix -j3"),
              std::string::npos)
        << log;

    // Unset, one job a core, as nproc counts them.
    fs::remove(dir.file("cmake.log"));
    test::RunResult everyCore = play({}, {"PLUMBRIX_JOBS"});
    ASSERT_EQ(everyCore.code, 0) << everyCore.err;
    const std::string cores = test::run({"nproc"}).out;
    EXPECT_NE(test::readFile(dir.file("cmake.log")).find("-j" + cores), std::string::npos) << cores;
}

TEST_F(PlayTool, ABadJobCountIsRefusedBeforeAnyBuild) {
    for (const char* jobs : {"0", "many", "-2", "3 4"}) {
        test::RunResult r = play({}, {std::string("PLUMBRIX_JOBS=") + jobs});
        EXPECT_EQ(r.code, 2) << jobs;
        EXPECT_NE(r.err.find("PLUMBRIX_JOBS"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.file("cmake.log"))) << jobs;
    }
}

}  // namespace
}  // namespace desktop
