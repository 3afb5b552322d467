#pragma once
// The input script: one command a line, '#' at the start of a word begins a comment.
// Points are design points (origin bottom-left, y up) or "@PATH" / "@PATH#N": the centre of
// the N-th visible node showing that image or frame. Words with spaces go in double quotes
// (`tap @"rainbow magicals.plist"`).
//
// Timing: `wait S` runs round(S x 60) frames; every input command (down, move, up, back)
// takes one frame, `tap` two (down, up), `drag` one for the down, one per move and one for
// the up; shot, dump, background and foreground act between frames and take none.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"
#include "platform/desktop/Finger.h"

namespace desktop {

struct ScriptPoint {
    bool byImage = false;
    eng::Vec2 at;       ///< design point, when not byImage
    std::string image;  ///< image path or frame name, when byImage
    int index = 1;      ///< 1-based, in drawing order
};

enum class CommandKind {
    Wait,
    Down,
    Move,
    Up,
    Tap,
    Drag,
    Back,
    Background,
    Foreground,
    Shot,
    Dump,
    Quit
};

struct Command {
    CommandKind kind = CommandKind::Quit;
    double seconds = 0;    ///< wait, drag
    ScriptPoint from, to;  ///< down/move/up/tap use `from`; drag both
    std::string file;      ///< shot, dump
};

struct ParsedLine {
    std::optional<Command> command;  ///< none for a blank or comment line (or an error)
    std::string error;               ///< what is wrong with the line, "" when fine
};
ParsedLine parseScriptLine(std::string_view text);

/// Where lines come from: a whole file read at once, or a descriptor read as lines arrive.
class LineSource {
public:
    enum class Status { Line, NoneYet, End };
    virtual ~LineSource() = default;
    /// With `block`, waits for a line or the end; without, says NoneYet when none is there.
    virtual Status next(std::string& line, bool block) = 0;
    /// Name for messages ("level.txt", "standard input") and the number of the last line.
    const std::string& name() const { return name_; }
    int lineNumber() const { return line_; }

protected:
    explicit LineSource(std::string name) : name_(std::move(name)) {}
    std::string name_;
    int line_ = 0;
};

/// Cuts bytes as they arrive into lines, in one pass however they are split.
class LineSplitter {
public:
    void append(std::string_view bytes);
    /// The next whole line, without its '\n'; `atEnd` (no more bytes come) gives the last
    /// line too when it has no newline. False when no line is complete.
    bool take(std::string& line, bool atEnd);
    /// Bytes searched for a line end so far: each once (tests).
    std::size_t searched() const { return searchedTotal_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;     ///< first byte not yet taken
    std::size_t searched_ = 0;  ///< bytes before this hold no line end
    std::size_t searchedTotal_ = 0;
};

/// Reads a script file whole and checks every line before anything runs. nullptr with
/// `error` set ("cannot read ...", or "FILE:LINE: message") when it cannot be used.
std::unique_ptr<LineSource> openScriptFile(const std::string& path, std::string& error);
/// Lines from a list (tests).
std::unique_ptr<LineSource> scriptFromLines(std::string name, std::vector<std::string> lines);
/// Lines from a file descriptor as they arrive (standard input); never closes it.
std::unique_ptr<LineSource> scriptFromDescriptor(int fd, std::string name);

/// The first bad line as "NAME:LINE: message", or "".
std::string validateScript(const std::vector<std::string>& lines, const std::string& name);

/// What a script acts on: the host implements it.
class ScriptTarget {
public:
    using Phase = FingerPhase;
    virtual ~ScriptTarget() = default;
    /// Queues one phase of the one finger at a design point, for the next frame.
    virtual void touch(Phase phase, eng::Vec2 designPoint) = 0;
    virtual void backKey() = 0;
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    /// Resolves "@PATH#N" against the running scene; nullopt when no such node is shown.
    virtual std::optional<eng::Vec2> findImage(const std::string& image, int index) = 0;
    /// Write the file; "" or what went wrong.
    virtual std::string shot(const std::string& file) = 0;
    virtual std::string dump(const std::string& file) = 0;
};

/// Runs a script frame by frame: before each frame the host asks it what to do.
class ScriptRunner {
public:
    enum class Step { Frame, Quit, Finished, Error };

    ScriptRunner(std::unique_ptr<LineSource> source, ScriptTarget& target, double frameSeconds);
    /// Does the commands due before the next frame. Frame: run a frame and ask again;
    /// Quit: `quit` was read; Finished: the script ran out; Error: see error()/exitCode().
    /// With `block`, waits for input lines; without, a source with no line yet gives Frame.
    Step beforeFrame(bool block);
    const std::string& error() const { return error_; }
    int exitCode() const { return exitCode_; }

private:
    bool continueActivity();
    std::optional<Step> execute(const Command& c);
    std::optional<eng::Vec2> resolve(const ScriptPoint& p);
    Step fail(const std::string& message, int code);
    long framesFor(double seconds) const;

    std::unique_ptr<LineSource> source_;
    ScriptTarget& target_;
    double frameSeconds_;
    long waitFrames_ = 0;
    std::optional<eng::Vec2> pendingUp_;
    struct Drag {
        eng::Vec2 from, to;
        long step = 0, steps = 0;
    };
    std::optional<Drag> drag_;
    std::string error_;
    int exitCode_ = 0;
};

}  // namespace desktop
