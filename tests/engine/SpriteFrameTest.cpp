/*
 * Loads sprite sheets written as plist text and checks the frames, the page textures and the
 * reports that come out. Small helpers assemble the XML, load() writes it under a new name and
 * hands it to the SpriteFrameCache, and the tests then ask that cache for frames by name. The
 * cache is one shared object, so within a test a later sheet meets the frames of earlier ones;
 * some tests rely on this, others clear it on the way.
 */
#include "engine/resources/SpriteFrame.h"

#include <vector>

#include "tests/engine/ResourceFixture.h"

namespace {

using eng::Rect;
using eng::Size;
using eng::SpriteFrame;
using eng::SpriteFrameCache;
using eng::Vec2;
using plumbrix_test::ResourceFixture;

std::string key(const std::string& k, const std::string& v) {
    return "<key>" + k + "</key>" + v;
}
std::string str(const std::string& v) {
    return "<string>" + v + "</string>";
}
std::string num(double v) {
    return "<real>" + std::to_string(v) + "</real>";
}
std::string dict(const std::string& inside) {
    return "<dict>" + inside + "</dict>";
}

// A format 1/2 frame, untrimmed unless the extra keys say otherwise.
std::string pairFrame(const std::string& name, const std::string& rect,
                      const std::string& extra = "<key>rotated</key><false/>") {
    // extra replaces the default rather than adding to it, so a caller that passes only an offset
    // writes no rotated key at all.
    return key(name, dict(key("frame", str(rect)) + extra));
}

std::string sheet(const std::string& frames, const std::string& metadata) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>frames</key><dict>)" +
           frames + "</dict>" + metadata + "</dict></plist>";
}

std::string meta(const std::string& inside) {
    return key("metadata", dict(inside));
}
// The size matches the 40 by 20 page made in SetUp. The page is named without a folder because it
// is looked up beside the sheet, in "sheets dir".
std::string format(int n, const std::string& page = "my sheet.png") {
    return meta(key("format", "<integer>" + std::to_string(n) + "</integer>") +
                key("textureFileName", str(page)) + key("size", str("{40,20}")));
}

class SpriteFrameTest : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        writePng("sheets dir/my sheet.png", 40, 20);
    }
    SpriteFrame* frame(const std::string& name) {
        return SpriteFrameCache::get().getSpriteFrameByName(name);
    }
    // False for an unknown name too, not just for a frame with a real picture.
    bool isStandIn(const std::string& name) {
        SpriteFrame* f = frame(name);
        return f && f->getTexture()->isPlaceholder();
    }
    // Numbers the sheets of one test; gtest builds a new fixture for each test, so it starts at 0
    // again. The page test relies on its fourth load being "sheet 4.plist".
    int n = 0;
    // Writes `xml` as a fresh sheet in "sheets dir" and loads it; its file name.
    std::string load(const std::string& xml, bool expectLoaded = true) {
        // A new name for each load matters because the cache remembers files: asking for the same
        // one again doesn't bring a second report.
        std::string file = "sheets dir/sheet " + std::to_string(++n) + ".plist";
        write(file, xml);
        // The tests pass false for sheets without one usable frame; a single good frame is enough
        // for true.
        EXPECT_EQ(SpriteFrameCache::get().addSpriteFramesWithFile(file), expectLoaded);
        return file;
    }
};

struct Form {
    const char* what;
    std::string entry;  // the frame "f.png" as its tool writes it
    std::string metadata;
    SpriteFrame::Layout want;
};

// The last field is fixed to false; the test that uses these layouts compares the other four.
SpriteFrame::Layout layout(Rect rect, bool rotated, Rect trim, Size original) {
    return SpriteFrame::Layout{rect, rotated, trim, original, false};
}

// Offsets move the trimmed part from the centre of the original size, and the trim rectangle
// counts y from the bottom. Format 1 row: 6 by 4 in 10 by 8 with offset {-1,0.5} gives x =
// (10-6)/2 - 1 = 1 and y = (8-4)/2 + 0.5 = 2.5. A sourceColorRect counts from the top, so its y of
// 1 becomes 8 - 1 - 4 = 3, and it wins over the offset {7,7} beside it.
TEST_F(SpriteFrameTest, EachFormatsKeysGiveWhereTheFramesPixelsLieAndGo) {
    // For a rotated frame the sheet gives the upright size, and the expected rectangle on the page
    // has its sides swapped: 12 by 6 at (1,2) becomes 6 by 12, while trim and original size stay
    // upright. The format 0 row has an original height of -8 and expects 8, so the sign is
    // dropped.
    const Form kForms[] = {
        {"format 2, plain",
         pairFrame("f.png", "{ { 10, 5 }, { 30, 15 } }",
                   key("offset", str("{0,0}")) + key("rotated", "<false/>") +
                       key("sourceSize", str("{30,15}"))),
         format(2), layout({10, 5, 30, 15}, false, {0, 0, 30, 15}, {30, 15})},
        {"format 2, trimmed, colour rectangle over offset",
         pairFrame("f.png", "{{0,0},{6,4}}",
                   key("offset", str("{7,7}")) + key("sourceColorRect", str("{{3,1},{6,4}}")) +
                       key("sourceSize", str("{10,8}"))),
         format(2), layout({0, 0, 6, 4}, false, {3, 3, 6, 4}, {10, 8})},
        {"format 1, trimmed by offset",
         pairFrame("f.png", "{{0,0},{6,4}}",
                   key("offset", str("{-1,0.5}")) + key("sourceSize", str("{10,8}"))),
         format(1), layout({0, 0, 6, 4}, false, {1, 2.5f, 6, 4}, {10, 8})},
        {"format 2, rotated", pairFrame("f.png", "{{1,2},{12,6}}", key("rotated", "<true/>")),
         format(2), layout({1, 2, 6, 12}, true, {0, 0, 12, 6}, {12, 6})},
        {"format 0",
         key("f.png",
             dict(key("x", num(2)) + key("y", num(3)) + key("width", num(5)) +
                  key("height", num(4)) + key("offsetX", num(1)) + key("offsetY", num(-1)) +
                  key("originalWidth", num(9)) + key("originalHeight", num(-8)))),
         format(0), layout({2, 3, 5, 4}, false, {3, 1, 5, 4}, {9, 8})},
        {"format 3, trimmed and rotated",
         key("f.png",
             dict(key("spriteOffset", str("{1,0}")) + key("spriteSize", str("{8,6}")) +
                  key("spriteSourceSize", str("{12,6}")) +
                  key("textureRect", str("{{4,2},{8,6}}")) + key("textureRotated", "<true/>"))),
         format(3), layout({4, 2, 6, 8}, true, {3, 0, 8, 6}, {12, 6})},
        {"no format: told by the keys",
         key("f.png", dict(key("x", num(0)) + key("y", num(0)) + key("width", num(4)) +
                           key("height", num(4)))),
         meta(key("textureFileName", str("my sheet.png"))),
         layout({0, 0, 4, 4}, false, {0, 0, 4, 4}, {4, 4})},
    };
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.what);
        load(sheet(form.entry, form.metadata));
        SpriteFrame* f = frame("f.png");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getRect(), form.want.rect);
        EXPECT_EQ(f->isRotated(), form.want.rotated);
        EXPECT_EQ(f->getTrimRect(), form.want.trim);
        EXPECT_EQ(f->getOriginalSize(), form.want.original);
        EXPECT_EQ(f->getName(), "f.png");
        EXPECT_EQ(f->getTexture(), eng::TextureCache::get().add("sheets dir/my sheet.png"));
    }
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(frame("nothing.png"), nullptr);
}

TEST_F(SpriteFrameTest, AliasesNameTheSameFrame) {
    load(sheet(
        key("a.png", dict(key("aliases", "<array>" + str("b.png") + str("c.png") + "</array>") +
                          key("textureRect", str("{{0,0},{4,4}}")))),
        format(3)));
    ASSERT_NE(frame("a.png"), nullptr);
    EXPECT_EQ(frame("b.png"), frame("a.png"));
    EXPECT_EQ(frame("c.png"), frame("a.png"));
    EXPECT_FALSE(frame("a.png")->getTexture()->isPlaceholder());
}

struct Page {
    const char* what;
    std::string metadata;
    std::string page;  // the texture the frames use
    bool premultiplied;
};

// The page is looked for in order: realTextureFileName if that file exists, then textureFileName,
// then a picture with the sheet's own name. The premultiply flag may be a boolean or the integer
// 1, and its absence means false.
TEST_F(SpriteFrameTest, ThePageAndHowItsColoursAreStoredComeFromTheMetadata) {
    writePng("sheets dir/real.png", 40, 20);
    // Named for the fourth row, whose sheet load() writes as "sheet 4.plist". A row added or moved
    // ahead of it changes that number and needs this name changed with it.
    writePng("sheets dir/sheet 4.png", 40, 20);
    const Page kPages[] = {
        {"textureFileName", meta(key("textureFileName", str("my sheet.png"))),
         "sheets dir/my sheet.png", false},
        {"the real file's name first",
         meta(key("textureFileName", str("my sheet.png")) +
              key("realTextureFileName", str("real.png")) + key("premultiplyAlpha", "<true/>")),
         "sheets dir/real.png", true},
        {"a real name that is not there",
         meta(key("realTextureFileName", str("gone.png")) +
              key("textureFileName", str("my sheet.png")) + key("premultiplyAlpha", "<false/>")),
         "sheets dir/my sheet.png", false},
        {"no name: the picture of the sheet's own name",
         meta(key("premultiplyAlpha", "<integer>1</integer>")), "sheets dir/sheet 4.png", true},
    };
    for (const Page& p : kPages) {
        SCOPED_TRACE(p.what);
        load(sheet(pairFrame("f.png", "{{0,0},{4,4}}"), p.metadata));
        ASSERT_NE(frame("f.png"), nullptr);
        EXPECT_EQ(frame("f.png")->getTexture()->name(), p.page);
        EXPECT_EQ(frame("f.png")->isPremultiplied(), p.premultiplied);
    }
    // Trying the absent gone.png before falling back must not be reported as a missing file.
    EXPECT_TRUE(missing.empty());
}

struct Broken {
    const char* what;
    std::string entry;  // the broken frame "x.png"
    std::string metadata;
    const char* reason;  // part of the report
};

TEST_F(SpriteFrameTest, ABrokenFrameGetsTheStandInAndTheOthersLoad) {
    // "good.png" in the form of the sheet's format: each row's entry is followed by it.
    const std::string good = pairFrame("good.png", "{{0,0},{10,10}}");
    const std::string good0 = key("good.png", dict(key("x", num(0)) + key("y", num(0)) +
                                                   key("width", num(4)) + key("height", num(4))));
    const std::string good3 = key("good.png", dict(key("textureRect", str("{{0,0},{4,4}}"))));
    // The page is 40 by 20. x 35 plus width 10 ends at 45, outside it. The 30 by 15 frame would
    // fit upright, but turned it takes 15 by 30, and 30 is more than 20. In the source size row
    // the trimmed part starts at (8-6)/2 + 4 = 5 and ends at 11, past the width of 8.
    const Broken kBroken[] = {
        {"outside the page", pairFrame("x.png", "{{35,0},{10,10}}"), format(2), "outside"},
        {"rotated, fits only unturned",
         pairFrame("x.png", "{{0,0},{30,15}}", key("rotated", "<true/>")), format(2), "rotated"},
        {"format 2 without a frame", key("x.png", dict(key("rotated", "<false/>"))), format(2),
         "\"frame\""},
        {"format 0 without x", key("x.png", dict(key("y", num(0)) + key("width", num(2)))) + good0,
         format(0), "\"x\""},
        {"format 3 without textureRect",
         key("x.png", dict(key("frame", str("{{0,0},{4,4}}")))) + good3, format(3), "textureRect"},
        {"no known keys at all", key("x.png", dict(key("where", str("here")))),
         meta(key("textureFileName", str("my sheet.png"))), "none of"},
        {"bad rectangle", pairFrame("x.png", "{{0,0},{10}}"), format(2), "{{x,y},{w,h}}"},
        {"rotated not a flag", pairFrame("x.png", "{{0,0},{4,4}}", key("rotated", str("yes"))),
         format(2), "\"rotated\""},
        {"number not a number", key("x.png", dict(key("x", str("1")))) + good0, format(0), "\"x\""},
        {"size past any page",
         pairFrame("x.png", "{{0,0},{4,4}}", key("sourceSize", str("{1e30,4}"))), format(2),
         "out of range"},
        {"trimmed part outside its source size",
         pairFrame("x.png", "{{0,0},{6,4}}",
                   key("offset", str("{4,0}")) + key("sourceSize", str("{8,4}"))),
         format(2), "source size"},
        {"no pixels", pairFrame("x.png", "{{0,0},{0,4}}"), format(2), "no pixels"},
        {"aliases not an array",
         key("x.png",
             dict(key("textureRect", str("{{0,0},{4,4}}")) + key("aliases", str("y.png")))) +
             good3,
         format(3), "aliases"},
        {"not a dict", key("x.png", str("{{0,0},{4,4}}")), format(2), "<dict>"},
        {"a key without a value", key("x.png", ""), format(2), "no value"},
    };
    for (const Broken& bad : kBroken) {
        SCOPED_TRACE(bad.what);
        // Without this a good.png from an earlier row could pass the checks for this one; the log
        // is emptied for the same reason, as its lines are counted.
        SpriteFrameCache::get().clear();
        logLines.clear();
        // Rows in format 0 or 3 bring a good.png in their own keys; the others get the format 2
        // form appended.
        const bool ownGood = bad.entry.find("good.png") != std::string::npos;
        std::string file = load(sheet(bad.entry + (ownGood ? "" : good), bad.metadata));
        EXPECT_TRUE(SpriteFrameCache::get().addSpriteFramesWithFile(file)) << "asked again";
        EXPECT_EQ(reportsOf(file), 1);
        EXPECT_EQ(logLines.size(), 1u);
        EXPECT_TRUE(logged({file, "'x.png'", bad.reason}));
        EXPECT_TRUE(isStandIn("x.png"));
        ASSERT_NE(frame("good.png"), nullptr);
        EXPECT_FALSE(frame("good.png")->getTexture()->isPlaceholder());
    }
}

TEST_F(SpriteFrameTest, AFileWithManyBrokenFramesIsOneLine) {
    std::string frames;
    for (int i = 0; i < 6; ++i)
        frames += pairFrame("x" + std::to_string(i) + ".png", "{{100,0},{4,4}}");
    std::string file = load(sheet(frames, format(2)), false);
    EXPECT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logged({file, "'x0.png'", "'x2.png'", "(and 3 more broken frames)"}));
    EXPECT_FALSE(logged({"'x3.png'"}));
    EXPECT_TRUE(isStandIn("x5.png"));
}

// kept.png comes from a good sheet loaded first; the cache isn't cleared between rows, so each bad
// sheet has to leave it alone.
TEST_F(SpriteFrameTest, ASheetThatCannotBeUsedIsReportedOnceAndItsFramesAreStandIns) {
    load(sheet(pairFrame("kept.png", "{{0,0},{10,10}}"), format(2)));
    const std::string fresh = pairFrame("fresh.png", "{{0,0},{10,10}}");
    // Broken is used differently here: entry holds the whole file's text and metadata stays empty.
    const Broken kBad[] = {
        {"bad xml", "<plist><dict><key>frames</key>", "", "XML"},
        {"no dict", "<plist><array/></plist>", "", "dict"},
        {"no frames", sheet("", format(2)), "", "empty"},
        {"format 4", sheet(fresh, format(4)), "", "\"format\""},
        {"format in words",
         sheet(fresh,
               meta(key("format", str("two")) + key("textureFileName", str("my sheet.png")))),
         "", "\"format\""},
        {"page missing", sheet(fresh, format(2, "nowhere.png")), "", "nowhere.png"},
        {"metadata not a dict", sheet(fresh, key("metadata", str("none"))), "", "metadata"},
        {"premultiplyAlpha unclear",
         sheet(fresh, meta(key("textureFileName", str("my sheet.png")) +
                           key("premultiplyAlpha", str("yes")))),
         "", "premultiplyAlpha"},
    };
    for (const Broken& bad : kBad) {
        SCOPED_TRACE(bad.what);
        // The row's description becomes part of the name, so each row has a path and a report
        // count of its own.
        const std::string file = std::string("sheets dir/bad ") + bad.what + ".plist";
        write(file, bad.entry);
        EXPECT_FALSE(SpriteFrameCache::get().addSpriteFramesWithFile(file));
        EXPECT_FALSE(SpriteFrameCache::get().addSpriteFramesWithFile(file));
        EXPECT_EQ(reportsOf(file), 1);
        EXPECT_TRUE(logged({file, bad.reason}));
        EXPECT_NE(frame("kept.png"), nullptr);
        EXPECT_FALSE(frame("kept.png")->getTexture()->isPlaceholder());
        // The frames it names show the stand-in rather than nothing.
        if (bad.entry.find("fresh.png") != std::string::npos) {
            EXPECT_TRUE(isStandIn("fresh.png"));
        }
    }
}

TEST_F(SpriteFrameTest, TheSheetLoadedLastWinsAndAStandInNeverReplacesAFrame) {
    load(sheet(pairFrame("shared.png", "{{0,0},{4,4}}"), format(2)));
    load(sheet(pairFrame("shared.png", "{{10,0},{4,4}}"), format(2)));
    EXPECT_EQ(frame("shared.png")->getRect(), Rect(10, 0, 4, 4));
    load(sheet(pairFrame("shared.png", "{{99,0},{4,4}}"), format(2)), false);
    EXPECT_EQ(frame("shared.png")->getRect(), Rect(10, 0, 4, 4));

    load(sheet(pairFrame("late.png", "{{99,0},{4,4}}"), format(2)), false);
    EXPECT_TRUE(isStandIn("late.png"));
    load(sheet(pairFrame("late.png", "{{20,0},{4,4}}"), format(2)));
    EXPECT_FALSE(isStandIn("late.png"));
}

TEST_F(SpriteFrameTest, MissingSheetIsReportedOnceAndClearForgetsFrames) {
    EXPECT_FALSE(SpriteFrameCache::get().addSpriteFramesWithFile("no sheet.plist"));
    EXPECT_FALSE(SpriteFrameCache::get().addSpriteFramesWithFile("no sheet.plist"));
    EXPECT_EQ(reportsOf("no sheet.plist"), 1);

    write("sheets dir/s.plist", sheet(pairFrame("a.png", "{{0,0},{4,4}}"), format(2)));
    ASSERT_TRUE(SpriteFrameCache::get().addSpriteFramesWithFile("sheets dir/s.plist"));
    SpriteFrameCache::get().clear();
    EXPECT_EQ(frame("a.png"), nullptr);
    // The path was loaded before, so a.png comes back only if clear() drops the record of loaded
    // files along with the frames.
    EXPECT_TRUE(SpriteFrameCache::get().addSpriteFramesWithFile("sheets dir/s.plist"));
    EXPECT_NE(frame("a.png"), nullptr);
}

// The null entry is dropped and the gap closes, so b moves to index 1. The duration counts what is
// left: 2 frames of 0.4 give 0.8, not 1.2.
TEST_F(SpriteFrameTest, AnimationTimesItsFramesAndLeavesUnknownOnesOut) {
    eng::Texture* t = eng::TextureCache::get().add("sheets dir/my sheet.png");
    SpriteFrame* a = SpriteFrame::create(t, Rect(0, 0, 10, 10), "a");
    SpriteFrame* b = SpriteFrame::create(t, Rect(10, 0, 10, 10), "b");
    eng::Animation* anim = eng::Animation::create({a, nullptr, b}, 0.4f, true);
    ASSERT_EQ(anim->getFrames().size(), 2u);
    EXPECT_EQ(anim->getFrames()[1].get(), b);
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.8f);
    EXPECT_TRUE(anim->getRestoreOriginalFrame());
    EXPECT_TRUE(logged({"animation", "1 of 3"}));
}

}  // namespace
