/*
 * Writes JSON and trace events, then reads them back through the tests' parser, so both the text
 * and its meaning are checked. The first two tests use JsonWriter alone, on awkward strings and on
 * numbers and nesting. The fixture gives a Trace a file in a temporary folder and a callback for
 * its clock, which lets the expected time fields be exact. One test sends every kind of event
 * through and compares the lines by position; the last gives Trace a file that refuses writes and
 * counts what reaches the log.
 */
#include "platform/desktop/Trace.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "platform/desktop/Json.h"
#include "tests/desktop/JsonParse.h"
#include "tests/desktop/Process.h"

namespace desktop {
namespace {

using test::Json;
using test::parseJson;

TEST(JsonWriter, EscapesEveryStringSoReadersTakeIt) {
    const std::string nasty = std::string("q\"b\\s/\n\r\t\b\f\x01\x1f\x7f end") + "\xc3\xa9" +
                              "\xff" + "\xe2\x82";  // é, a stray byte, a cut sequence
    JsonWriter w;
    w.beginObject().member("s", nasty).endObject();
    std::string error;
    auto parsed = parseJson(w.str(), &error);
    ASSERT_TRUE(parsed) << w.str() << ": " << error;
    // The first 18 bytes, up to and including "end", are plain ASCII with quotes, a backslash and
    // control characters, and must survive the round trip exactly. The invalid bytes after them
    // cannot, so they stay out of this comparison.
    EXPECT_EQ((*parsed)["s"].string.substr(0, 18), nasty.substr(0, 18));
    EXPECT_NE((*parsed)["s"].string.find("\xc3\xa9"), std::string::npos);
    // Searches the raw output, not the parsed value: broken UTF-8 has to appear as the
    // six-character escape for the replacement character.
    EXPECT_NE(w.str().find("\\ufffd"), std::string::npos);
}

TEST(JsonWriter, NumbersAndNesting) {
    JsonWriter w;
    // The float must print as 0.1, not as the longer decimal that widening it to double would
    // expose.
    w.beginObject().key("t").fixed(1.0 / 3, 3).member("f", 7ul).member("x", 0.1f);
    // JSON has no spelling for NaN, so null takes its place and the line stays parseable.
    w.key("nan").value(std::numeric_limits<float>::quiet_NaN());
    // Empty containers after a number show that commas go between elements only: [1,[],{}].
    w.key("list").beginArray().value(1).beginArray().endArray().beginObject().endObject();
    w.endArray().endObject();
    EXPECT_EQ(w.str(), R"({"t":0.333,"f":7,"x":0.1,"nan":null,"list":[1,[],{}]})");
    EXPECT_TRUE(parseJson(w.str()));
}

class TraceTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string path = dir.file("trace.jsonl");
    // The time has more than three decimals so that rounding shows: 1.23456 is written as 1.235,
    // where cutting it off would give 1.234.
    Trace::Clock clock{1.23456, 74};

    std::unique_ptr<Trace> open() {
        std::FILE* f = std::fopen(path.c_str(), "w");
        return std::make_unique<Trace>(f, true, [this] { return clock; });
    }
    // An unparseable line fails the test but is left out of the result, so later entries move up;
    // callers check the count before they index.
    std::vector<Json> lines() {
        std::vector<Json> out;
        for (const std::string& line : test::splitLines(test::readFile(path))) {
            std::string error;
            auto j = parseJson(line, &error);
            EXPECT_TRUE(j) << line << ": " << error;
            if (j) out.push_back(*j);
        }
        return out;
    }
};

using Kind = eng::AudioEvent::Kind;

TEST_F(TraceTest, EveryEventIsOneJsonLineWithItsFields) {
    auto trace = open();
    trace->scene("GDPRScene");
    // An empty name still has to produce a line with its name field.
    trace->scene("");
    trace->audio({.kind = Kind::Music, .op = "play", .file = "sounds/a b.wav", .loop = true});
    trace->audio({.kind = Kind::Music, .op = "volume", .value = 0.1f});
    trace->audio({.kind = Kind::Music, .op = "pause"});
    trace->audio({.kind = Kind::Effect, .op = "play", .file = "sounds/x.wav", .id = 3});
    trace->audio({.kind = Kind::Effect, .op = "stop", .id = 3});
    trace->audio({.kind = Kind::Effect, .op = "pauseall"});
    trace->audio({.kind = Kind::Effect, .op = "preload", .file = "sounds/y.wav"});
    trace->audio({.kind = Kind::Effect, .op = "volume", .value = 0.5f});
    trace->host("com/quorvy/plumbrix/Plumbrix", "openURL", "https://x/?a=\"1\"", false);
    trace->setting("UserConsent", true);
    trace->missing("main/gone.png");
    trace->end();

    // Each line is on disk as soon as it is written.
    std::vector<Json> got = lines();
    // Fatal on purpose: the loop below indexes two 14-entry tables by position, and more lines
    // would read past their ends.
    ASSERT_EQ(got.size(), 14u);

    using Keys = std::vector<std::string>;
    // One row per call above, in the same order. An effect's "play" carries loop even though its
    // call leaves it unset, while the music "play" carries no id.
    const Keys expected[] = {
        {"t", "f", "ev", "name"},
        {"t", "f", "ev", "name"},
        {"t", "f", "ev", "op", "file", "loop"},
        {"t", "f", "ev", "op", "value"},
        {"t", "f", "ev", "op"},
        {"t", "f", "ev", "op", "file", "loop", "id"},
        {"t", "f", "ev", "op", "id"},
        {"t", "f", "ev", "op"},
        {"t", "f", "ev", "op", "file"},
        {"t", "f", "ev", "op", "value"},
        {"t", "f", "ev", "class", "method", "arg", "found"},
        {"t", "f", "ev", "key", "value"},
        {"t", "f", "ev", "file"},
        {"t", "f", "ev"},
    };
    const char* events[] = {"scene",  "scene",  "music",  "music", "music",   "effect",  "effect",
                            "effect", "effect", "effect", "host",  "setting", "missing", "end"};
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].keys(), expected[i]) << i;
        EXPECT_EQ(got[i]["ev"].string, events[i]) << i;
        EXPECT_EQ(got[i]["f"].number, 74) << i;
    }
    EXPECT_EQ(got[0]["name"].string, "GDPRScene");
    EXPECT_EQ(got[2]["file"].string, "sounds/a b.wav");
    EXPECT_TRUE(got[2]["loop"].boolean);
    EXPECT_FLOAT_EQ(float(got[3]["value"].number), 0.1f);
    EXPECT_EQ(got[5]["id"].number, 3);
    EXPECT_EQ(got[10]["arg"].string, "https://x/?a=\"1\"");
    EXPECT_FALSE(got[10]["found"].boolean);
    EXPECT_TRUE(got[11]["value"].boolean);
    // Three decimals of game time, written as such.
    EXPECT_NE(test::readFile(path).find("{\"t\":1.235,\"f\":74,"), std::string::npos);
}

TEST_F(TraceTest, AWriterThatGoesAwayDoesNotStopTheGame) {
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full on this machine";
    std::vector<std::string> logged;
    // The sink refers to a local vector, so it is removed before the assertions, one of which can
    // return early.
    eng::setLogSink([&](std::string_view line) { logged.emplace_back(line); });
    {
        // The inner block destroys the Trace while the sink is still attached, so a complaint made
        // on closing would be counted too.
        Trace trace(full, true, [this] { return clock; });
        trace.scene("A");
        trace.scene("B");
    }
    eng::setLogSink(nullptr);
    ASSERT_EQ(logged.size(), 1u);  // said once, then quiet
    EXPECT_NE(logged[0].find("trace cannot be written"), std::string::npos) << logged[0];
}

}  // namespace
}  // namespace desktop
