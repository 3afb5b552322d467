/*
 * Records game events as JSON lines in a file or on standard output. Event methods such as scene()
 * and audio() take a started object from begin(), which stamps the clock and the event name, add
 * their own members and pass it to write(). There the object is closed, given its newline and
 * flushed. The first failed write sets failed_, and from then on write() returns at once.
 */
#include "platform/desktop/Trace.h"

#include <cerrno>
#include <cstring>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"

namespace desktop {
namespace {

Trace::Clock directorClock() {
    const eng::Director& d = eng::Director::get();
    return {d.getTotalTime(), d.getFrameCount()};
}

}  // namespace

std::unique_ptr<Trace> Trace::open(const std::string& path, std::string& error) {
    if (path == "-") return std::make_unique<Trace>(stdout, false);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write the trace '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<Trace>(f, true);
}

// An empty ClockSource tests false, so directorClock takes its place and clock_ can be called
// without a check.
Trace::Trace(std::FILE* out, bool owned, ClockSource clock)
    : out_(out), owned_(owned), clock_(clock ? std::move(clock) : directorClock) {}

Trace::~Trace() {
    // Standard output belongs to the whole process, so it is flushed but left open.
    if (owned_)
        std::fclose(out_);
    else
        std::fflush(out_);
}

// The object comes back still open: the caller may add members, and write() must close it.
JsonWriter Trace::begin(std::string_view ev) const {
    Clock c = clock_();
    JsonWriter line;
    line.beginObject().key("t").fixed(c.seconds, 3).member("f", c.frame).member("ev", ev);
    return line;
}

void Trace::write(JsonWriter& line) {
    if (failed_) return;
    line.endObject();
    std::string text = line.take() + "\n";
    // fwrite may only fill the stdio buffer, so a full disk can show up as late as fflush; both
    // results count as failure.
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0) {
        // A reader that went away must not stop the game: say it once and trace no more.
        failed_ = true;
        eng::logError("the trace cannot be written any more: %s", std::strerror(errno));
    }
}

void Trace::scene(std::string_view name) {
    JsonWriter line = begin("scene");
    line.member("name", name);
    write(line);
}

void Trace::audio(const eng::AudioEvent& e) {
    bool music = e.kind == eng::AudioEvent::Kind::Music;
    JsonWriter line = begin(music ? "music" : "effect");
    line.member("op", e.op);
    // The op decides the members: an effect's "play" gets file, loop and id, music's the same
    // without id. Music's "stop", like an op not named here, is written with op alone.
    if (e.op == "play") {
        line.member("file", e.file).member("loop", e.loop);
        if (!music) line.member("id", e.id);
    } else if (e.op == "volume") {
        line.member("value", e.value);
    } else if (e.op == "preload") {
        line.member("file", e.file);
    } else if (!music && (e.op == "stop" || e.op == "pause" || e.op == "resume")) {
        line.member("id", e.id);
    }
    write(line);
}

void Trace::host(std::string_view classPath, std::string_view method, std::string_view arg,
                 bool found) {
    JsonWriter line = begin("host");
    line.member("class", classPath).member("method", method).member("arg", arg);
    line.member("found", found);
    write(line);
}

void Trace::setting(std::string_view key, bool value) {
    JsonWriter line = begin("setting");
    line.member("key", key).member("value", value);
    write(line);
}

void Trace::missing(std::string_view file) {
    JsonWriter line = begin("missing");
    line.member("file", file);
    write(line);
}

void Trace::end() {
    JsonWriter line = begin("end");
    write(line);
}

}  // namespace desktop
