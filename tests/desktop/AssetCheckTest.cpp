// plumbrix --check-assets, run as a publisher runs it: on the built pack, and on copies of it
// with one fault each.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "assets/PackManifest.h"
#include "tests/desktop/Process.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;
using test::RunResult;

const std::string kProgram = PLUMBRIX_PROGRAM;
const std::string kPack = PLUMBRIX_ASSET_DIR;

RunResult check(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ProcessOptions o;
    o.env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"};
    return test::run(argv, o);
}

// The summary's count for `name` ("  273 pictures"), or -1.
int tally(const std::string& out, const std::string& name) {
    for (const std::string& line : test::splitLines(out)) {
        int n = 0;
        // The format's leading space skips the indentation and %63[^\n] takes the rest of the
        // line, spaces included: "  12 frame sheets" gives 12 and "frame sheets". The rest must
        // equal name in full, so a longer label that merely contains it does not count. 63 leaves
        // room for the terminator.
        char rest[64] = {};
        if (std::sscanf(line.c_str(), " %d %63[^\n]", &n, rest) == 2 && name == rest) return n;
    }
    // Not 0, so that a missing line cannot pass for a kind with no files.
    return -1;
}

// Expected counts come from packManifest(), so they follow the manifest as files are added or
// dropped.
int manifestCount(assets::PackKind kind) {
    int n = 0;
    for (const assets::PackFile& f : assets::packManifest()) n += f.kind == kind;
    return n;
}

TEST(AssetCheck, TheBuiltPackIsUsableAndEveryKindIsCounted) {
    RunResult r = check({"--check-assets", kPack});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = test::splitLines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "checked " + kPack + ":") << "no problem lines on the built pack";
    EXPECT_EQ(lines.back(), "0 errors, 0 warnings: the pack is usable");
    using assets::PackKind;
    EXPECT_EQ(tally(r.out, "pictures"), manifestCount(PackKind::Picture));
    EXPECT_EQ(tally(r.out, "frame sheets"), manifestCount(PackKind::Sheet));
    EXPECT_EQ(tally(r.out, "particle descriptions"), manifestCount(PackKind::Particle));
    EXPECT_EQ(tally(r.out, "bitmap fonts"), manifestCount(PackKind::Font));
    EXPECT_EQ(tally(r.out, "sound effects"), manifestCount(PackKind::Effect));
    EXPECT_EQ(tally(r.out, "music"), manifestCount(PackKind::Music));
    // Both ends of a sheet's range count: frames 1 to 12 are 12 - 1 + 1 = 12.
    int frames = 0;
    for (const assets::PackFile& f : assets::packManifest())
        if (f.kind == PackKind::Sheet) frames += f.lastFrame - f.firstFrame + 1;
    EXPECT_EQ(tally(r.out, "frames the game names"), frames);
    // The score font: "Score: " and the ten digits; the countdown's: the digits and ':'.
    EXPECT_EQ(tally(r.out, "glyphs the game's texts need"), 17 + 11);
    // A floor and not an exact count, so further sizes can be added without touching this test.
    EXPECT_GT(tally(r.out, "sizes the game aims with"), 50);
}

// A copy of the built pack, changed by a fault.
struct Fault {
    // Shown by SCOPED_TRACE with a failed check, to tell which entry of the table was being run.
    const char* name;
    // Gets the root of a copy made for this fault alone, which it may change at will.
    std::function<void(const std::string& pack)> make;
    const char* file;    ///< the file the line must name
    const char* detail;  ///< and something it must say
    // The exit code to expect. It also selects the line looked for: 1 asks for an error and the
    // verdict "not usable", 0 for a warning and "usable".
    int code;
};

void remove(const std::string& pack, const char* file) {
    // A failed ASSERT leaves only this helper, not the calling test, which goes on to check a pack
    // without the fault. The trace and this message then explain the failures that follow.
    ASSERT_TRUE(fs::remove(pack + "/" + file)) << file;
}

void replaceText(const std::string& pack, const char* file, const std::string& from,
                 const std::string& to) {
    std::string text = test::readFile(pack + "/" + file);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << " has no " << from;
    // Only the first occurrence changes. If there is none, the assertion above returns before the
    // write and the file stays as it was.
    test::writeFile(pack + "/" + file, text.replace(at, from.size(), to));
}

// Replaces the target if it exists and otherwise adds it, so the same helper serves for a wrong
// picture and for an extra file.
void copyOver(const std::string& pack, const char* from, const char* to) {
    fs::copy_file(pack + "/" + from, pack + "/" + to, fs::copy_options::overwrite_existing);
}

// The score font in the text form, whole but for the '7'.
void fontWithoutASeven(const std::string& pack) {
    // The seven characters of "Score: " and nine digits: 16 of the 17 glyphs the score needs. The
    // count written below is taken from this string, so the font agrees with itself and lacks only
    // the '7'.
    std::string chars = "Score: 012345689";
    std::string text =
        "info face=\"t\" size=20\ncommon lineHeight=22 base=18 scaleW=512 scaleH=128 pages=1\n"
        "page id=0 file=\"timerfont.png\"\nchars count=" +
        std::to_string(chars.size()) + "\n";
    // Ids are character codes, 83 for 'S'. The glyphs share one dummy box, as the entry is about
    // which characters exist and not how they look.
    for (char c : chars)
        text += "char id=" + std::to_string(int(c)) +
                " x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n";
    test::writeFile(pack + "/minigame/timerfont.fnt", text);
}

// Each entry must lead to exactly one line of the expected kind that starts with its file and
// holds its detail. A new entry should therefore damage one thing only, in a way the checker
// reports under that file.
const Fault kFaults[] = {
    {"a missing picture", [](const std::string& p) { remove(p, "main/bg.png"); }, "main/bg.png", "",
     1},
    {"a truncated picture",
     [](const std::string& p) {
         // The first half is kept, so the file still begins like a picture and breaks off inside
         // its data.
         std::string bytes = test::readFile(p + "/curescene/tool/tray.png");
         test::writeFile(p + "/curescene/tool/tray.png", bytes.substr(0, bytes.size() / 2));
     },
     "curescene/tool/tray.png", "", 1},
    {"a sheet without one of the game's frames",
     [](const std::string& p) {
         // The key is renamed, not removed, which leaves the plist well formed with as many frames
         // as before; only the name that the game asks for is gone.
         replaceText(p, "curescene/injectionsheet.plist", "<key>3.png</key>",
                     "<key>three.png</key>");
     },
     "curescene/injectionsheet.plist", "'3.png'", 1},
    {"a sheet without its page",
     [](const std::string& p) { remove(p, "curescene/scissorsheet.png"); },
     "curescene/scissorsheet.png", "", 1},
    {"a font without a digit", fontWithoutASeven, "minigame/timerfont.fnt", "'7'", 1},
    {"a missing sound", [](const std::string& p) { remove(p, "sounds/btnclick.wav"); },
     "sounds/btnclick.wav", "", 1},
    {"missing music", [](const std::string& p) { remove(p, "sounds/flappy game bg.wav"); },
     "sounds/flappy game bg.wav", "", 1},
    {"a sound that is not one",
     [](const std::string& p) { test::writeFile(p + "/sounds/g1.mp3", std::string(600, 'x')); },
     "sounds/g1.mp3", "", 1},
    {"a broken particle description",
     [](const std::string& p) { test::writeFile(p + "/oilscene/steam.plist", "<plist><dict>"); },
     "oilscene/steam.plist", "", 1},
    {"a capsule too tall for the tubes",
     [](const std::string& p) { copyOver(p, "curescene/tool/1.png", "minigame/life/p-2.png"); },
     "minigame/life/p-2.png", "height over 30", 1},
    // Warnings alone leave the pack usable.
    {"a backdrop not window-sized",
     [](const std::string& p) { copyOver(p, "selection/1.png", "lastscene/bg2.png"); },
     "lastscene/bg2.png", "640 x 960", 0},
    {"a name in the wrong case",
     [](const std::string& p) { copyOver(p, "main/rate.png", "main/Rate.png"); }, "main/Rate.png",
     "'main/rate.png'", 0},
};

TEST(AssetCheck, EachFaultIsOneLineNamingItsFile) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        test::TempDir dir;
        const std::string pack = dir.file("pack");
        // Each fault starts from a full copy, so the built pack stays untouched and one fault
        // cannot show up in the next one's output.
        fs::copy(kPack, pack, fs::copy_options::recursive);
        fault.make(pack);
        RunResult r = check({"--check-assets", pack});
        EXPECT_EQ(r.code, fault.code) << r.out;
        const std::string kind = fault.code ? ": error: " : ": warning: ";
        int naming = 0;
        // rfind at position 0 tests only the line's start, so for the missing backdrop a line must
        // begin "main/bg.png: error: ". Lines that mention the file further in are not counted,
        // and two matching lines fail as surely as none.
        for (const std::string& line : test::splitLines(r.out))
            if (line.rfind(fault.file + kind, 0) == 0 &&
                line.find(fault.detail) != std::string::npos)
                ++naming;
        EXPECT_EQ(naming, 1) << r.out;
        EXPECT_NE(r.out.find(fault.code ? ": the pack is not usable\n" : ": the pack is usable\n"),
                  std::string::npos)
            << r.out;
    }
}

TEST(AssetCheck, ABadCommandLineExitsTwo) {
    test::TempDir dir;
    // In turn: no pack named, a folder that nothing creates, and the check combined with options
    // of a normal run. The last two name the good built pack, so their exit code can come only
    // from the extra options.
    const std::vector<std::string> bad[] = {
        {"--check-assets"},
        {"--check-assets", dir.file("none")},
        {"--check-assets", kPack, "--headless", "--seconds", "1"},
        {"--check-assets", kPack, "--autoplay"},
    };
    for (const auto& args : bad) {
        RunResult r = check(args);
        // 2 is distinct from the 1 of an unusable pack, so a script can tell a wrong call from a
        // bad pack. The usage goes to stderr and stdout stays empty, with no report begun.
        EXPECT_EQ(r.code, 2) << args.size();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: plumbrix"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace desktop
