#pragma once
// Records the session's input as a script that `--script` replays frame for frame: every
// touch phase, back press and trip to the background goes through here on its way to the
// game, and the waits between them are written as whole frames.
//
// The script language gives each touch phase and back press a frame of its own, so the
// recorder hands the game at most one of them a frame (the rest wait their turn, moves that
// pile up merge into the latest) and the live session runs as its replay will.
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/desktop/Script.h"

namespace desktop {

class Recorder final : public ScriptTarget {
public:
    /// nullptr with `error` when the file cannot be written.
    static std::unique_ptr<Recorder> open(const std::string& path, ScriptTarget& game,
                                          std::string& error);
    /// Writes to `out` (closed at the end when `owned`) and delivers to `game`.
    Recorder(std::FILE* out, bool owned, ScriptTarget& game);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    /// A comment line at this point of the session ("# text").
    void note(std::string_view text);
    /// Right before each frame: hands the game what is due and writes it down.
    void deliver();
    /// Writes the wait up to the last frame; the recorder records nothing after it.
    void finish();

    // ScriptTarget: input is queued until deliver(); looking and shooting pass straight on.
    void touch(Phase phase, eng::Vec2 designPoint) override;
    void backKey() override { queue({Kind::Back}); }
    void enterBackground() override { queue({Kind::Background}); }
    void enterForeground() override { queue({Kind::Foreground}); }
    std::optional<eng::Vec2> findImage(const std::string& image, int index) override {
        return game_.findImage(image, index);
    }
    std::string shot(const std::string& file) override { return game_.shot(file); }
    std::string dump(const std::string& file) override { return game_.dump(file); }

private:
    enum class Kind { Down, Move, Up, Back, Background, Foreground, Note };
    struct Event {
        Kind kind;
        eng::Vec2 at{};
        std::string text{};
    };
    static bool takesFrame(Kind kind) { return kind <= Kind::Back; }
    void queue(Event e) { pending_.push_back(std::move(e)); }
    void hand(const Event& e);
    void write(const Event& e);
    void writeWait();
    void line(const std::string& text);

    std::FILE* out_;
    bool owned_;
    ScriptTarget& game_;
    std::deque<Event> pending_;
    long idle_ = 0;  ///< frames since the last line that took one
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace desktop
