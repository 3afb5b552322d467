/*
 * Feeds small manifests, held as strings, to the parser and checks the entries or the error that
 * come back. Good input must keep its spaces, units and line numbers; each bad line must be
 * refused with its file and line named. The numbered-name expansion that other pack tests rely on
 * is checked by itself.
 */
#include <gtest/gtest.h>

#include "tools/assetgen/Manifest.h"

using assetgen::Kind;
using assetgen::parseManifest;

TEST(Manifest, ReadsColumnsKeepingSpacesInPathsAndOptions) {
    std::string error;
    auto m =
        parseManifest("m.txt",
                      "# comment\n\n"
                      "rainbow magicals.plist | particle | - | #ff8000 | rainbow "
                      "texture=rainbow magicals.png | rainbow\n"
                      "sounds/It Hurts.wav | sound-wav | 0.60s | 420Hz | wobble-down | it hurts\n"
                      "a/b.png | image | 64x32 | #102030 | blob wound small | A label\n",
                      error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->entries.size(), 3u);
    // The option's value runs on past the space, up to the next column.
    EXPECT_EQ(m->entries[0].option("texture"), "rainbow magicals.png");
    EXPECT_EQ(m->entries[1].path, "sounds/It Hurts.wav");
    EXPECT_EQ(m->entries[1].kind, Kind::SoundWav);
    EXPECT_DOUBLE_EQ(m->entries[1].seconds, 0.6);
    EXPECT_DOUBLE_EQ(m->entries[1].hertz, 420);
    const auto& image = m->entries[2];
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(image.colour.g, 0x20);
    // The first word of the fifth column is the style, and the words after it become options that
    // has() can find.
    EXPECT_EQ(image.style, "blob");
    EXPECT_TRUE(image.has("small"));
    EXPECT_EQ(image.label, "A label");
    EXPECT_EQ(image.line, 5);
}

TEST(Manifest, RejectsMalformedLinesNamingFileAndLine) {
    const char* bad[] = {
        "a.png | image | 64x32 | #102030 | blob",         // five columns
        "a.png | picture | 64x32 | #102030 | blob | x",   // unknown kind
        "a.png | image | 64by32 | #102030 | blob | x",    // size
        "a.png | image | 64x32 | red | blob | x",         // colour
        "a.wav | sound-wav | long | 440Hz | click | x",   // length
        "a.wav | sound-wav | 0.2s | high | click | x",    // pitch
        "../a.png | image | 64x32 | #102030 | blob | x",  // leaves the pack
        "/a.png | image | 64x32 | #102030 | blob | x",    // absolute
        "a.png | image | 64x32 | #102030 |  | x",         // no style
    };
    // Each line breaks one rule, so a failure names the check that went missing.
    for (const char* line : bad) {
        std::string error;
        // The comment put in front moves the bad line to 2, which tells a real line number from a
        // constant 1.
        EXPECT_FALSE(parseManifest("m.txt", std::string("# first\n") + line + "\n", error)) << line;
        EXPECT_EQ(error.rfind("m.txt:2: ", 0), 0u) << error;
    }
    std::string error;
    // Each line is valid alone; only the repeated path makes the manifest fail.
    EXPECT_FALSE(parseManifest("m.txt",
                               "a.png | image | 1x1 | #000000 | blob | x\n"
                               "a.png | image | 1x1 | #000000 | blob | x\n",
                               error));
    EXPECT_NE(error.find("twice"), std::string::npos);
}

TEST(Manifest, ExpandsNumberedNames) {
    // Both ends of the range are included, so 4 to 5 gives two names.
    EXPECT_EQ(assetgen::expandNumbered("sounds/monstersound %d.wav", 4, 5),
              (std::vector<std::string>{"sounds/monstersound 4.wav", "sounds/monstersound 5.wav"}));
    // Without %d the range is ignored and the name comes back once, not three times.
    EXPECT_EQ(assetgen::expandNumbered("main/bg.png", 1, 3),
              std::vector<std::string>{"main/bg.png"});
}
