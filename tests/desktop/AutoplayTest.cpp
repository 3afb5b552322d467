// The autoplay plays the whole chain headless, as the program runs it, four times: patient 1,
// 2, 1, 2. The trace must follow the chain screen by screen, ask for the interstitials at
// their moments and miss no asset; the recorded session, replayed with a dump at the start
// of every cure station, must give the same trace and show a fresh figure for each patient.
// The cure station's sounds must come in the order of its play.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/desktop/JsonParse.h"
#include "tests/desktop/Process.h"

namespace desktop {
namespace {

using test::Json;

const std::string kProgram = PLUMBRIX_PROGRAM;
const std::vector<std::string> kNoDevices = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                             "SDL_AUDIODRIVER"};
constexpr int kChains = 4;
constexpr const char* kSeconds = "1400";  // four chains and some

const std::vector<std::string> kChain = {
    "SelectionScene",  "CureScene",           "GermsLayer",   "BandigeScene", "HairCuttingScene",
    "HairDotingScene", "HairTransplantScene", "HairOilScene", "CapsuleGame",  "HairChangeScene",
    "LastScene"};

// Each interstitial 0.2 s (12 frames) after its screen's setup; a screen reached through a
// 0 s fade takes over (and is traced) two frames after its setup.
struct Placement {
    const char* arg;
    const char* screen;
    long framesAfter;
};
const Placement kPlacements[] = {
    {"main", "SelectionScene", 12},
    {"mid", "HairCuttingScene", 10},
    {"mid", "HairOilScene", 10},
    {"last", "HairChangeScene", 10},
};

struct Event {
    long frame;
    std::string ev, name, arg, op;
};

test::RunResult plumbrix(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ProcessOptions o;
    o.env = kNoDevices;
    return test::run(argv, o, {}, 600000);
}

std::vector<Event> events(const std::string& trace) {
    std::vector<Event> out;
    for (const std::string& line : test::splitLines(trace)) {
        std::optional<Json> j = test::parseJson(line);
        EXPECT_TRUE(j) << "not JSON: " << line;
        if (!j) continue;
        // A scene's name, a host call's method, a missing asset's file.
        out.push_back({long((*j)["f"].number), (*j)["ev"].string,
                       (*j)["name"].string + (*j)["method"].string + (*j)["file"].string,
                       (*j)["arg"].string, (*j)["op"].string});
    }
    return out;
}

/// The scene events from each patient selection to the next, the first one's start aside.
std::vector<std::vector<Event>> chains(const std::vector<Event>& all) {
    std::vector<std::vector<Event>> out;
    for (const Event& e : all) {
        if (e.ev == "scene" && e.name == "SelectionScene") out.emplace_back();
        if (!out.empty()) out.back().push_back(e);
    }
    if (!out.empty()) out.pop_back();  // the unfinished last one
    return out;
}

// The cure station's sounds as the autoplay plays it: marker, scissors, eraser machine, the
// tools button, then the tools in the autoplay's order (cutter, pus picker, tuzer, blister
// syringe, injection, tube) and the germ machine. Re-picking a tool adds pick-up sounds, so
// the trace must hold these in order but may hold more (and patient 2 may cry "It Hurts" too).
constexpr std::string_view kSelect = "sounds/toolselect.mp3", kThink = "sounds/thinkingsound.mp3",
                           kSnip = "sounds/scisorsound.mp3",
                           kBottle = "sounds/bottle opening sound.mp3";
constexpr std::string_view kCry = "the patient's cry", kLiceHunt = "the lice hunt";
struct Sounds {
    std::array<std::string_view, 3> files;
    int times;
};
constexpr Sounds kCureSounds[] = {
    {{kSelect, kBottle}, 1},              // the marker's first move, the cap flies
    {{kSelect}, 5},                       // five dots
    {{kSelect}, 1},                       // scissors taken
    {{kSnip}, 4},                         // four locks
    {{kSelect}, 1},                       // the machine's first move
    {{kSelect, kCry}, 6},                 // six tufts
    {{"sounds/btnclick.wav"}, 1},         // the tools button
    {{kLiceHunt}, 1},                     // patient 2 only
    {{kThink, kSelect}, 1},               // cutter
    {{kCry}, 4},                          // four wounds
    {{kThink, kSelect}, 1},               // pus picker
    {{"sounds/tuzerpicksound.mp3"}, 12},  // six drops, each onto the tray
    {{kThink, kSelect}, 1},               // tuzer
    {{kThink, kSelect}, 1},               // blister syringe
    {{"sounds/bumpblastsound.mp3", kCry, kBottle}, 2},
    {{kThink, kSelect}, 1},  // injection
    {{kSnip, "sounds/inj_push.wav", kCry}, 2},
    {{kThink, kSelect}, 1},                     // tube
    {{kSelect, "sounds/tv distorted.wav"}, 1},  // the germ machine
};

/// The files an entry stands for: the patient's cry, the fifteen squashes of patient 2's lice
/// hunt (none for patient 1), or itself.
std::vector<std::string> filesOf(std::string_view entry, int patient) {
    if (entry == kCry) return {patient == 1 ? "sounds/mancrysound.wav" : "sounds/girlscream.wav"};
    if (entry == kLiceHunt)
        return std::vector<std::string>(patient == 1 ? 0 : 15, "sounds/licekillsound.wav");
    if (entry.empty()) return {};
    return {std::string(entry)};
}

std::vector<std::string> cureSounds(int patient) {
    std::vector<std::string> out;
    for (const Sounds& s : kCureSounds)
        for (int i = 0; i < s.times; ++i)
            for (std::string_view entry : s.files) {
                std::vector<std::string> files = filesOf(entry, patient);
                out.insert(out.end(), files.begin(), files.end());
            }
    return out;
}

const Json* findFigure(const Json& node) {
    if (node["class"].string == "Character") return &node;
    for (const Json& child : node["children"].array)
        if (const Json* f = findFigure(child)) return f;
    return nullptr;
}

// The figure as a list of its pieces' looks; the lice's pulse and the eyelids' blink vary.
std::vector<std::string> looks(const Json& figure) {
    std::vector<std::string> out;
    for (const Json& piece : figure["children"].array) {
        std::string image = piece["image"].string;
        bool moving = image == "liceminigame/1.png" || image.rfind("curescene/shutter", 0) == 0;
        out.push_back(image + (piece["visible"].boolean ? " shown" : " hidden") +
                      (moving ? ""
                              : " " + std::to_string(int(piece["opacity"].number)) + " " +
                                    std::to_string(piece["scale"][0].number)));
    }
    return out;
}

class AutoplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        played_ = new test::RunResult(
            plumbrix({"--headless", "--seed", "7", "--settings", dir_->file("played"), "--autoplay",
                      "--seconds", kSeconds, "--trace", dir_->file("played.trace"), "--record",
                      dir_->file("session.txt")}));
        // The same session again from its recording, with a dump at every cure station start.
        std::string script;
        int cure = 0;
        for (const std::string& line : test::splitLines(test::readFile(dir_->file("session.txt"))))
            script += line.rfind("# moment cure-p", 0) == 0
                          ? "dump " + dir_->file("cure-" + std::to_string(++cure) + ".json") + "\n"
                          : line + "\n";
        test::writeFile(dir_->file("replay.txt"), script);
        replayed_ = new test::RunResult(
            plumbrix({"--headless", "--seed", "7", "--settings", dir_->file("replayed"), "--script",
                      dir_->file("replay.txt"), "--trace", dir_->file("replayed.trace")}));
    }
    static void TearDownTestSuite() {
        delete played_;
        delete replayed_;
        delete dir_;
    }
    static std::string file(const std::string& name) { return test::readFile(dir_->file(name)); }

    static test::TempDir* dir_;
    static test::RunResult *played_, *replayed_;
};
test::TempDir* AutoplayTest::dir_ = nullptr;
test::RunResult* AutoplayTest::played_ = nullptr;
test::RunResult* AutoplayTest::replayed_ = nullptr;

TEST_F(AutoplayTest, EndsCleanly) {
    // In the sanitizer build a report or a leak makes the run fail.
    EXPECT_EQ(played_->code, 0) << played_->err;
    EXPECT_EQ(played_->err.find("Sanitizer"), std::string::npos) << played_->err;
    EXPECT_EQ(played_->err.find("runtime error"), std::string::npos) << played_->err;
    EXPECT_EQ(replayed_->code, 0) << replayed_->err;
}

TEST_F(AutoplayTest, FollowsTheChainForEachPatientInTurn) {
    std::vector<Event> all = events(file("played.trace"));
    std::vector<std::vector<Event>> played = chains(all);
    ASSERT_GE(played.size(), std::size_t(kChains));
    std::vector<std::string> opening;
    for (const Event& e : all)
        if (e.ev == "scene" && opening.size() < 2) opening.push_back(e.name);
    EXPECT_EQ(opening, (std::vector<std::string>{"GDPRScene", "MainMenuScene"}));
    for (int k = 0; k < kChains; ++k) {
        SCOPED_TRACE("chain " + std::to_string(k + 1));
        std::vector<std::string> expected = kChain;
        if (k % 2 == 1)  // patient 2: the lice hunt over the cure station and back
            expected.insert(expected.begin() + 2, {"LiceMiniGame", "CureScene"});
        std::vector<std::string> scenes;
        for (const Event& e : played[std::size_t(k)])
            if (e.ev == "scene") scenes.push_back(e.name);
        EXPECT_EQ(scenes, expected);
    }
}

TEST_F(AutoplayTest, AsksForEveryInterstitialAtItsMoment) {
    for (const std::vector<Event>& chain : chains(events(file("played.trace")))) {
        std::map<std::string, long> entered;
        std::size_t next = 0;
        for (const Event& e : chain) {
            if (e.ev == "scene") entered[e.name] = e.frame;
            if (e.ev != "host" || e.name != "showChartBoostInterstital") continue;
            ASSERT_LT(next, std::size(kPlacements)) << "one interstitial too many: " << e.arg;
            const Placement& p = kPlacements[next++];
            EXPECT_EQ(e.arg, p.arg);
            EXPECT_EQ(e.frame - entered[p.screen], p.framesAfter) << p.arg << " " << p.screen;
        }
        EXPECT_EQ(next, std::size(kPlacements));
    }
}

TEST_F(AutoplayTest, FindsEveryAsset) {
    for (const Event& e : events(file("played.trace"))) EXPECT_NE(e.ev, "missing") << e.name;
}

TEST_F(AutoplayTest, TheRecordingReplaysToTheSameTrace) {
    std::string played = file("played.trace"), replayed = file("replayed.trace");
    ASSERT_FALSE(played.empty());
    EXPECT_TRUE(played == replayed) << "the traces part at line " << [&] {
        auto a = test::splitLines(played), b = test::splitLines(replayed);
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        return i + 1;
    }();
}

TEST_F(AutoplayTest, EveryCureStationShowsAFreshFigureForItsPatient) {
    std::map<int, std::vector<std::string>> first;
    for (int k = 1; k <= kChains; ++k) {
        SCOPED_TRACE("chain " + std::to_string(k));
        std::optional<Json> dump = test::parseJson(file("cure-" + std::to_string(k) + ".json"));
        ASSERT_TRUE(dump);
        EXPECT_EQ((*dump)["screen"].string, "CureScene");
        const Json* figure = nullptr;
        for (const Json& n : (*dump)["nodes"].array)
            if (!figure) figure = findFigure(n);
        ASSERT_NE(figure, nullptr);
        int patient = k % 2 == 1 ? 1 : 2;
        EXPECT_EQ((*figure)["children"][0]["image"].string,
                  "curescene/character/" + std::to_string(patient) + ".png");
        // Nothing treated yet: wounds, locks and tufts all there, no bandage grown.
        std::vector<std::string> l = looks(*figure);
        for (const char* piece : {"curescene/wound/1.png shown 255 1.000000",
                                  "curescene/tool/hair/6.png shown 255 1.000000",
                                  "curescene/dandrfuff/3.png shown 255 1.000000",
                                  "bandigescene/bandige/8.png shown 255 0.000000",
                                  "hairdotingscene/4.png shown 0 1.000000"})
            EXPECT_NE(std::find(l.begin(), l.end(), piece), l.end()) << piece;
        auto [it, fresh] = first.try_emplace(patient, l);
        if (!fresh) {
            EXPECT_EQ(l, it->second);
        }
    }
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[1], first[2]);
}

TEST_F(AutoplayTest, TheCureStationsSoundsComeInTheOrderOfPlay) {
    std::vector<std::vector<Event>> played = chains(events(file("played.trace")));
    ASSERT_GE(played.size(), std::size_t(kChains));
    for (int k = 0; k < kChains; ++k) {
        SCOPED_TRACE("chain " + std::to_string(k + 1));
        // From the station's first entry to the germ blaster, the lice hunt included.
        std::vector<Event> sounds;
        bool cure = false;
        for (const Event& e : played[std::size_t(k)]) {
            if (e.ev == "scene" && e.name == "CureScene") cure = true;
            if (e.ev == "scene" && e.name == "GermsLayer") break;
            if (cure && e.ev == "effect" && e.op == "play") sounds.push_back(e);
        }
        const std::vector<std::string> expected = cureSounds(k % 2 + 1);
        std::size_t next = 0;
        long last = 0;  // the frame of the last sound found in its place
        for (const Event& e : sounds) {
            if (next < expected.size() && e.name == expected[next]) ++next, last = e.frame;
        }
        EXPECT_EQ(next, expected.size())
            << "after frame " << last << ", sound " << next + 1 << " of " << expected.size()
            << " is missing: " << (next < expected.size() ? expected[next] : "");
    }
}

}  // namespace
}  // namespace desktop
