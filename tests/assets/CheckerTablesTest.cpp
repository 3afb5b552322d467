// The pack checker's tables (platform/desktop/AssetCheck.h, assets/PackManifest.h) against what
// they stand for: the manifest, and the texts the game writes with its fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "assets/PackManifest.h"
#include "minigames/CapsuleBoard.h"
#include "platform/desktop/AssetCheck.h"
#include "stations/hair/HairTransplantLayout.h"
#include "tests/assets/PackFiles.h"

using assetgen::Kind;
using assets::PackKind;
using namespace packtest;

namespace {

// Both sound encodings become one pack kind, since the built-in table does not tell them apart.
// There is no default label, so a compiler that warns about unhandled enumerators can point out a
// new kind; the return after the switch covers values outside the enum.
PackKind packKind(Kind kind) {
    switch (kind) {
        case Kind::Image:
            return PackKind::Picture;
        case Kind::Sheet:
            return PackKind::Sheet;
        case Kind::Page:
            return PackKind::Page;
        case Kind::Particle:
            return PackKind::Particle;
        case Kind::Font:
            return PackKind::Font;
        case Kind::SoundWav:
        case Kind::SoundMp3:
            return PackKind::Effect;
        case Kind::Music:
            return PackKind::Music;
    }
    return PackKind::Picture;
}

// The pointer refers to the table's own element, so nothing has to be freed. Null means that the
// checker has no texts for that font, and the callers assert on it before use.
const desktop::FontText* textsOf(const char* font) {
    for (const desktop::FontText& t : desktop::kFontTexts)
        if (t.font == font) return &t;
    return nullptr;
}

// Texts are produced by index from 0 to count - 1. The set drops repeats and makes the lookups
// below independent of their order.
std::set<std::string> allTexts(const desktop::FontText& t) {
    std::set<std::string> texts;
    for (int i = 0; i < t.count; ++i) texts.insert(t.text(i));
    return texts;
}

}  // namespace

TEST(CheckerTables, TheBuiltInManifestIsTheManifest) {
    const auto table = assets::packManifest();
    // The sizes must agree before the loop, which uses one index for both lists. Entries are
    // compared place by place, so a different order fails too.
    ASSERT_EQ(table.size(), manifest().entries.size()) << "rebuild plumbrix_pack_manifest";
    for (size_t i = 0; i < table.size(); ++i) {
        const assetgen::Entry& e = manifest().entries[i];
        SCOPED_TRACE(e.path);
        EXPECT_EQ(table[i].path, e.path);
        EXPECT_EQ(table[i].kind, packKind(e.kind));
        EXPECT_EQ(table[i].width, e.width);
        EXPECT_EQ(table[i].height, e.height);
        EXPECT_EQ(table[i].owner, e.option("of"));
        // The table holds the frame range in three fields and the manifest in one option, so the
        // option's text is rebuilt: "f", 1 and 4 give "f:1-4".
        if (e.kind == Kind::Sheet) {
            EXPECT_EQ(std::string(table[i].frames) + ":" + std::to_string(table[i].firstFrame) +
                          "-" + std::to_string(table[i].lastFrame),
                      e.option("frames"));
        }
    }
}

// Every text the game can write with a font is among the checker's, so its glyphs are checked.
TEST(CheckerTables, FontTextsAreTheTextsTheGameWrites) {
    namespace capsule = plumbrix::capsule;
    namespace transplant = plumbrix::transplant;
    const desktop::FontText* score = textsOf(capsule::kScoreFont);
    ASSERT_TRUE(score) << capsule::kScoreFont;
    const std::set<std::string> scores = allTexts(*score);
    // The starting text is a constant of its own and is not made from the format, so the loop,
    // which begins at 1, would not cover it.
    EXPECT_TRUE(scores.count(capsule::kScoreStart));
    char text[64];
    for (int points = 1; points <= int(capsule::kCells.size()); ++points) {
        std::snprintf(text, sizeof text, capsule::kScoreFormat, points);
        EXPECT_TRUE(scores.count(text)) << text;
    }
    const desktop::FontText* clock = textsOf(transplant::kTimerFont);
    ASSERT_TRUE(clock) << transplant::kTimerFont;
    const std::set<std::string> times = allTexts(*clock);
    // Both ends count, the full time and zero. With 75 seconds left the format receives 1 and 15.
    for (int left = 0; left <= transplant::kStartTime; ++left) {
        std::snprintf(text, sizeof text, transplant::kTimeFormat, left / 60, left % 60);
        EXPECT_TRUE(times.count(text)) << text;
    }
}

// Every aim names files of the manifest, of the kind it measures, and the placeholders meet it.
TEST(CheckerTables, SizeAimsNameManifestFilesThatMeetThem) {
    for (const desktop::SizeAim& aim : desktop::kSizeAims) {
        // A name without %d stands for a single file, so its range is closed to first..first and
        // the aim's last is ignored.
        const int first = aim.first,
                  last = aim.files.find("%d") == std::string::npos ? first : aim.last;
        for (const std::string& name :
             assetgen::expandNumbered(std::string(aim.files), first, last)) {
            const assetgen::Entry* e = manifest().find(name);
            ASSERT_TRUE(e) << name;
            EXPECT_EQ(e->kind, aim.frames ? Kind::Sheet : Kind::Image) << name;
            // A bound of 0 means no limit on that side: with 0 and 100, a width of 40 passes and
            // 101 fails, while 0 and 0 accept every size.
            auto within = [](int v, int lo, int hi) {
                return (!lo || v >= lo) && (!hi || v <= hi);
            };
            EXPECT_TRUE(within(e->width, aim.minWidth, aim.maxWidth)) << name;
            EXPECT_TRUE(within(e->height, aim.minHeight, aim.maxHeight)) << name;
        }
    }
}
