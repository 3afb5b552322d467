#include "platform/desktop/Recorder.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"

namespace desktop {

std::unique_ptr<Recorder> Recorder::open(const std::string& path, ScriptTarget& game,
                                         std::string& error) {
    std::FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write the recording '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<Recorder>(f, f != stdout, game);
}

Recorder::Recorder(std::FILE* out, bool owned, ScriptTarget& game)
    : out_(out), owned_(owned), game_(game) {}

Recorder::~Recorder() {
    finish();
    if (owned_)
        std::fclose(out_);
    else
        std::fflush(out_);
}

namespace {

// A point the script language cannot write (not finite: a window of no size divides by zero)
// would leave a recording that does not replay. It becomes the nearest one it can, for the
// game too, so the session plays as its replay will.
eng::Vec2 writable(eng::Vec2 p) {
    auto fix = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -FLT_MAX, FLT_MAX); };
    return {fix(p.x), fix(p.y)};
}

}  // namespace

void Recorder::touch(Phase phase, eng::Vec2 designPoint) {
    designPoint = writable(designPoint);
    Kind kind = phase == Phase::Down ? Kind::Down : phase == Phase::Move ? Kind::Move : Kind::Up;
    // A finger faster than the frames: only where it got to counts.
    if (kind == Kind::Move && !pending_.empty() && pending_.back().kind == Kind::Move) {
        pending_.back().at = designPoint;
        return;
    }
    queue({kind, designPoint});
}

void Recorder::note(std::string_view text) {
    queue({Kind::Note, {}, std::string(text)});
}

void Recorder::deliver() {
    bool tookFrame = false;
    while (!pending_.empty() && !tookFrame) {
        Event e = std::move(pending_.front());
        pending_.pop_front();
        writeWait();
        write(e);
        hand(e);
        tookFrame = takesFrame(e.kind);
    }
    if (!tookFrame) ++idle_;
}

void Recorder::finish() {
    if (finished_) return;
    writeWait();
    finished_ = true;
    std::fflush(out_);
}

void Recorder::hand(const Event& e) {
    switch (e.kind) {
        case Kind::Down:
            return game_.touch(Phase::Down, e.at);
        case Kind::Move:
            return game_.touch(Phase::Move, e.at);
        case Kind::Up:
            return game_.touch(Phase::Up, e.at);
        case Kind::Back:
            return game_.backKey();
        case Kind::Background:
            return game_.enterBackground();
        case Kind::Foreground:
            return game_.enterForeground();
        case Kind::Note:
            return;
    }
}

void Recorder::write(const Event& e) {
    static constexpr const char* kWords[] = {"down", "move",       "up",
                                             "back", "background", "foreground"};
    if (e.kind == Kind::Note) return line("# " + e.text);
    std::string text = kWords[int(e.kind)];
    if (e.kind <= Kind::Up) {
        // Nine digits give every float back exactly.
        char point[64];
        std::snprintf(point, sizeof point, " %.9g %.9g", double(e.at.x), double(e.at.y));
        text += point;
    }
    line(text);
}

void Recorder::writeWait() {
    if (idle_ == 0 || finished_) return;
    char text[48];
    std::snprintf(text, sizeof text, "wait %.6f", double(idle_) / 60.0);
    idle_ = 0;
    line(text);
}

void Recorder::line(const std::string& text) {
    if (failed_ || finished_) return;
    // Flushed line by line, so a session that crashes can still be replayed up to the crash.
    if (std::fputs(text.c_str(), out_) < 0 || std::fputc('\n', out_) == EOF ||
        std::fflush(out_) != 0) {
        failed_ = true;
        eng::logError("the recording cannot be written any more: %s", std::strerror(errno));
    }
}

}  // namespace desktop
