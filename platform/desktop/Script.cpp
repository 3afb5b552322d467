/*
 * Reads input commands as text and plays them on a ScriptTarget, frame by frame. A LineSource
 * hands out lines, from a list or from a descriptor where more may still arrive; parseScriptLine
 * turns a line into a Command, and ScriptRunner carries it out. beforeFrame is meant to run once
 * ahead of each frame: it goes on with a running wait, tap or drag, and only when there is none
 * does it ask for the next line. A script file is checked whole before it runs, while other lines
 * are checked as they are reached.
 */
#include "platform/desktop/Script.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <utility>

namespace desktop {
namespace {

// A word as messages show it: in quotes, cut after kQuotedBytes, so a megabyte of junk on a
// line gives a message of one short line.
constexpr std::size_t kQuotedBytes = 40;

// 40 bytes are shown whole; from 41 on the word is cut and marked with dots. If byte 40 is the
// second half of a two-byte character, the cut moves back to 39 and the whole character is left
// out.
std::string quoted(std::string_view word) {
    if (word.size() <= kQuotedBytes) return "'" + std::string(word) + "'";
    std::size_t cut = kQuotedBytes;
    // Not inside a UTF-8 sequence: back to the start of the character.
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xc0) == 0x80) --cut;
    return "'" + std::string(word.substr(0, cut)) + "...'";
}

std::string noSuchNode(const ScriptPoint& p) {
    return "no visible node shows " + quoted(p.image) + " (#" + std::to_string(p.index) + ")";
}

// `shape` is only text for the "use:" hint. What is really read after the name is decided by the
// switch in parseArguments, so the two have to change together.
struct CommandRow {
    std::string_view name;
    CommandKind kind;
    std::string_view shape;  ///< what follows the name, for messages
};

constexpr std::array kCommands = {
    CommandRow{"wait", CommandKind::Wait, "S"},
    CommandRow{"down", CommandKind::Down, "P"},
    CommandRow{"move", CommandKind::Move, "P"},
    CommandRow{"up", CommandKind::Up, "P"},
    CommandRow{"tap", CommandKind::Tap, "P"},
    CommandRow{"drag", CommandKind::Drag, "P1 P2 S"},
    CommandRow{"back", CommandKind::Back, ""},
    CommandRow{"background", CommandKind::Background, ""},
    CommandRow{"foreground", CommandKind::Foreground, ""},
    CommandRow{"shot", CommandKind::Shot, "FILE"},
    CommandRow{"dump", CommandKind::Dump, "FILE"},
    CommandRow{"quit", CommandKind::Quit, ""},
};

const CommandRow* findCommand(std::string_view name) {
    for (const CommandRow& row : kCommands)
        if (row.name == name) return &row;
    return nullptr;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Splits on blanks; double quotes keep blanks inside a word; a word starting with '#'
// (outside quotes) ends the line.
bool tokenize(std::string_view text, std::vector<std::string>& words, std::string& error) {
    std::string word;
    // `inWord` is kept apart from `word` being empty, so that "" in quotes still counts as a word.
    // Quotes may also sit inside one: a"b c" gives the single word `ab c`.
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (isSpace(c)) {
            if (inWord) words.push_back(std::exchange(word, {}));
            inWord = false;
        } else if (c == '#' && !inWord) {
            // Only a '#' that starts a word ends the line; inside a word it is kept, which
            // "@a.png#2" needs.
            break;
        } else {
            inWord = true;
            if (c == '"')
                quoted = true;
            else
                word += c;
        }
    }
    if (quoted) {
        error = "a quote is not closed";
        return false;
    }
    if (inWord) words.push_back(word);
    return true;
}

enum class Number { Ok, NotOne, OutOfRange };

// The number must use up the whole word, and that is tested before the range: "1e999" is
// OutOfRange, but "1e999x" is NotOne.
Number parseNumber(const std::string& word, double& out) {
    const char* end = word.data() + word.size();
    auto [p, ec] = std::from_chars(word.data(), end, out);
    if (p != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return Number::NotOne;
    if (ec == std::errc::result_out_of_range) return Number::OutOfRange;
    return std::isfinite(out) ? Number::Ok : Number::NotOne;  // "inf", "nan"
}

// Points are floats in the game: a number a float cannot hold would reach it as an infinite
// touch, and a recording could not write it back. The limit is where rounding to a float
// stops giving FLT_MAX, so the largest float as a recording writes it still reads.
constexpr double kFloatLimit = 0x1.ffffffp127;

Number parseCoordinate(const std::string& word, float& out) {
    double value = 0;
    Number n = parseNumber(word, value);
    // Strictly below the limit, because the limit itself would already round to infinity. A
    // recording writes FLT_MAX with nine digits as 3.40282347e+38, slightly more than FLT_MAX but
    // under the limit, so it reads back as FLT_MAX.
    if (n == Number::Ok && !(std::fabs(value) < kFloatLimit)) n = Number::OutOfRange;
    if (n == Number::Ok) out = float(value);
    return n;
}

// "@PATH" or "@PATH#N"; a '#' followed by anything but digits belongs to the path.
bool parseImagePoint(const std::string& word, ScriptPoint& point, std::string& error) {
    std::string path = word.substr(1);
    point.byImage = true;
    point.index = 1;
    // The last '#' is the one that counts: "@a.png#2" is node 2 of "a.png", and "@a#1#2" is node 2
    // of "a#1". "@a#b" and "@a#" keep the '#' in the path and mean node 1.
    std::size_t hash = path.rfind('#');
    if (hash != std::string::npos && hash + 1 < path.size() &&
        path.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
        std::string digits = path.substr(hash + 1);
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), point.index);
        // A number too large for the index sets `ec` and gets the same message as "#0".
        if (ec != std::errc() || point.index < 1) {
            error = quoted(word) + ": the node number counts from 1";
            return false;
        }
        path.resize(hash);
    }
    // Reached with "@" alone, and with "@#2" once the number has been taken off.
    if (path.empty()) {
        error = quoted(word) + " names no image";
        return false;
    }
    point.image = path;
    return true;
}

// Reads a point at words[i] (one word "@..." or two numbers) and moves i past it.
bool parsePoint(const std::vector<std::string>& words, std::size_t& i, ScriptPoint& point,
                std::string& error) {
    if (i >= words.size()) {
        error = "a point is missing (X Y or @IMAGE)";
        return false;
    }
    if (words[i].front() == '@') return parseImagePoint(words[i++], point, error);
    float xy[2] = {};
    for (std::size_t k = 0; k < 2; ++k) {
        // A word past the end counts as NotOne, so OutOfRange means the word exists and can be
        // quoted below.
        Number n = i + k < words.size() ? parseCoordinate(words[i + k], xy[k]) : Number::NotOne;
        if (n == Number::OutOfRange) {
            error =
                quoted(words[i + k]) + " is out of range for a point (at most 3.4e38 either way)";
            return false;
        }
        if (n != Number::Ok) {
            // "tap 5" blames '5', as no second word is there to name; "tap 5 x" blames 'x'.
            error = k == 0 || i + k >= words.size() ? quoted(words[i]) + " does not start a point"
                                                    : quoted(words[i + k]) + " is not a number";
            error += " (X Y in design points, or @IMAGE)";
            return false;
        }
    }
    point.at = eng::Vec2(xy[0], xy[1]);
    i += 2;
    return true;
}

bool parseSeconds(const std::vector<std::string>& words, std::size_t& i, double& out,
                  std::string& error) {
    if (i >= words.size() || parseNumber(words[i], out) != Number::Ok || out < 0) {
        error = i < words.size() ? quoted(words[i]) + " is not a number of seconds (0 or more)"
                                 : "the number of seconds is missing";
        return false;
    }
    ++i;
    return true;
}

bool parseArguments(const CommandRow& row, const std::vector<std::string>& words, Command& c,
                    std::string& error) {
    // words[0] is the command itself. Each reader moves `i` past what it used, so a word still at
    // `i` after the switch is one too many.
    std::size_t i = 1;
    bool ok = true;
    switch (row.kind) {
        case CommandKind::Wait:
            ok = parseSeconds(words, i, c.seconds, error);
            break;
        case CommandKind::Down:
        case CommandKind::Move:
        case CommandKind::Up:
        case CommandKind::Tap:
            ok = parsePoint(words, i, c.from, error);
            break;
        case CommandKind::Drag:
            ok = parsePoint(words, i, c.from, error) && parsePoint(words, i, c.to, error) &&
                 parseSeconds(words, i, c.seconds, error);
            break;
        case CommandKind::Shot:
        case CommandKind::Dump:
            // An empty word, as in `shot ""`, is refused just like a missing one.
            if (i < words.size()) c.file = words[i++];
            if (c.file.empty()) error = "the file name is missing";
            ok = !c.file.empty();
            break;
        default:
            break;
    }
    if (ok && i < words.size()) {
        error = quoted(words[i]) + " is one word too many";
        ok = false;
    }
    if (!ok) {
        std::string use(row.name);
        if (!row.shape.empty()) use.append(" ").append(row.shape);
        // For "wait" alone this gives "wait: the number of seconds is missing (use: wait S)".
        error = std::string(row.name) + ": " + error + " (use: " + use + ")";
    }
    return ok;
}

class ListSource : public LineSource {
public:
    ListSource(std::string name, std::vector<std::string> lines)
        : LineSource(std::move(name)), lines_(std::move(lines)) {}
    // The lines are all here from the start, so there is nothing to block for and the answer is
    // never NoneYet. `line_` is the index of the next line and moves on as one is handed out.
    Status next(std::string& line, bool) override {
        if (static_cast<std::size_t>(line_) >= lines_.size()) return Status::End;
        line = lines_[static_cast<std::size_t>(line_++)];
        return Status::Line;
    }

private:
    std::vector<std::string> lines_;
};

// Lines as they arrive on a descriptor: poll says whether one is there without blocking.
class DescriptorSource : public LineSource {
public:
    DescriptorSource(int fd, std::string name) : LineSource(std::move(name)), fd_(fd) {}
    // Lines already buffered go out before more is read. When the input ends, the loop turns once
    // more with `ended_` set, so a last line without a newline is still handed out before End is
    // reported.
    Status next(std::string& line, bool block) override {
        for (;;) {
            if (lines_.take(line, ended_)) {
                ++line_;
                return Status::Line;
            }
            if (ended_) return Status::End;
            if (!readMore(block)) return Status::NoneYet;
        }
    }

private:
    // False when nothing could be read without blocking.
    bool readMore(bool block) {
        pollfd p{fd_, POLLIN, 0};
        // A timeout of -1 waits for input; 0 only looks.
        int ready = ::poll(&p, 1, block ? -1 : 0);
        // A signal broke off the wait: true sends next() round its loop to try again.
        if (ready < 0 && errno == EINTR) return true;
        if (ready == 0) return false;
        char chunk[65536];
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
        // The end of the input and a read error both end the source; what has been buffered can
        // still be taken.
        if (n <= 0)
            ended_ = true;
        else
            lines_.append({chunk, static_cast<std::size_t>(n)});
        return true;
    }

    int fd_;
    LineSplitter lines_;
    bool ended_ = false;
};

std::optional<std::vector<std::string>> readLines(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read script '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::string> lines;
    // getline drops the '\n' but leaves a '\r' before it, which tokenize then skips as a blank.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (in.bad()) {
        error = "cannot read script '" + path + "'";
        return std::nullopt;
    }
    return lines;
}

}  // namespace

// There are three results: an error, a command, or neither for a blank line or a comment. Callers
// have to allow for the last, as beforeFrame does by going on to the next line.
ParsedLine parseScriptLine(std::string_view text) {
    ParsedLine out;
    std::vector<std::string> words;
    if (!tokenize(text, words, out.error) || words.empty()) return out;
    const CommandRow* row = findCommand(words[0]);
    if (!row) {
        out.error = "unknown command " + quoted(words[0]);
        return out;
    }
    Command c;
    c.kind = row->kind;
    if (parseArguments(*row, words, c, out.error)) out.command = c;
    return out;
}

// Stops at the first bad line and counts from 1, as in "run.txt:3: unknown command 'tpa'".
std::string validateScript(const std::vector<std::string>& lines, const std::string& name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ParsedLine parsed = parseScriptLine(lines[i]);
        if (!parsed.error.empty()) return name + ":" + std::to_string(i + 1) + ": " + parsed.error;
    }
    return {};
}

// Reads and checks everything before the first command can run, so a typing error on the last line
// shows up at once. A null result comes with `error` set.
std::unique_ptr<LineSource> openScriptFile(const std::string& path, std::string& error) {
    auto lines = readLines(path, error);
    if (!lines) return nullptr;
    error = validateScript(*lines, path);
    if (!error.empty()) return nullptr;
    return std::make_unique<ListSource>(path, std::move(*lines));
}

// No check here: a bad line is reported by beforeFrame when the run gets to it.
std::unique_ptr<LineSource> scriptFromLines(std::string name, std::vector<std::string> lines) {
    return std::make_unique<ListSource>(std::move(name), std::move(lines));
}

std::unique_ptr<LineSource> scriptFromDescriptor(int fd, std::string name) {
    return std::make_unique<DescriptorSource>(fd, std::move(name));
}

void LineSplitter::append(std::string_view bytes) {
    // What was taken goes once it is half the buffer: each byte is moved at most once more.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        // take() never leaves `searched_` behind `start_`, so this cannot wrap below zero. Both
        // are offsets into the buffer and must shift with the erased bytes.
        searched_ -= start_;
        start_ = 0;
    }
    buffer_.append(bytes);
}

bool LineSplitter::take(std::string& line, bool atEnd) {
    // Only what came since the last look is searched: a long line arriving in many reads
    // costs its length, not its length times the reads.
    std::size_t nl = buffer_.find('\n', searched_);
    // With "wait 1\nta" in the buffer, the first call searches 7 bytes and returns "wait 1". The
    // second searches the 2 left, finds no newline and returns false, and the next search begins
    // after "ta".
    searchedTotal_ += (nl == std::string::npos ? buffer_.size() : nl + 1) - searched_;
    if (nl == std::string::npos) {
        searched_ = buffer_.size();
        // At the end an unfinished line counts as a line, unless nothing is left of the buffer.
        if (!atEnd || start_ == buffer_.size()) return false;
        nl = buffer_.size();  // the last line needs no newline
    }
    line.assign(buffer_, start_, nl - start_);
    // A last line without a newline has `nl` at the buffer's size, so one past it must be brought
    // back.
    start_ = searched_ = std::min(nl + 1, buffer_.size());
    return true;
}

// ---- running ----

ScriptRunner::ScriptRunner(std::unique_ptr<LineSource> source, ScriptTarget& target,
                           double frameSeconds)
    : source_(std::move(source)), target_(target), frameSeconds_(frameSeconds) {}

// Rounds to the nearest frame: at 1/60 s a frame, 0.05 s is 3 frames and 0.001 s is none.
long ScriptRunner::framesFor(double seconds) const {
    // Kept in range of a long: a wait of 1e300 s is simply longer than any run.
    return std::lround(std::min(seconds / frameSeconds_, 1e15));
}

// `code` is 2 for a line that cannot be parsed or a node that is not found, and 1 for a shot or
// dump that failed.
ScriptRunner::Step ScriptRunner::fail(const std::string& message, int code) {
    error_ = source_->name() + ":" + std::to_string(source_->lineNumber()) + ": " + message;
    exitCode_ = code;
    return Step::Error;
}

// An image is looked up when its command starts, so the point is where the node is at that moment.
std::optional<eng::Vec2> ScriptRunner::resolve(const ScriptPoint& p) {
    if (!p.byImage) return p.at;
    return target_.findImage(p.image, p.index);
}

// Carries on a command that spans frames; true when it used this frame.
bool ScriptRunner::continueActivity() {
    using Phase = ScriptTarget::Phase;
    // At most one of the wait, the pending lift and the drag is running, since no new command is
    // read until all three are done.
    if (waitFrames_ > 0) {
        --waitFrames_;
        return true;
    }
    if (pendingUp_) {
        target_.touch(Phase::Up, *pendingUp_);
        pendingUp_.reset();
        return true;
    }
    if (!drag_) return false;
    Drag& d = *drag_;
    // A drag of 3 steps takes 5 frames: down, moves at 1/3, 2/3 and 3/3 of the way, then up. With
    // 0 steps the finger lifts at the target in the next frame, and the division below is not
    // reached.
    if (d.step < d.steps) {
        ++d.step;
        // In doubles: between far-apart points (-3e38 to 3e38) a float difference overflows.
        double k = double(d.step) / double(d.steps);
        auto along = [k](float a, float b) { return float(a + (double(b) - a) * k); };
        target_.touch(Phase::Move, {along(d.from.x, d.to.x), along(d.from.y, d.to.y)});
    } else {
        target_.touch(Phase::Up, d.to);
        drag_.reset();
    }
    return true;
}

// Commands that take no frame are run one after another in the same call, until one takes the
// frame or the source has nothing to give. Because a running command is carried on first, a tap on
// the last line is lifted before Finished is returned.
ScriptRunner::Step ScriptRunner::beforeFrame(bool block) {
    if (continueActivity()) return Step::Frame;
    std::string line;
    for (;;) {
        LineSource::Status status = source_->next(line, block);
        if (status == LineSource::Status::End) return Step::Finished;
        // No line has arrived yet: the frame goes ahead without input, and the source is asked
        // again before the next one.
        if (status == LineSource::Status::NoneYet) return Step::Frame;
        ParsedLine parsed = parseScriptLine(line);
        if (!parsed.error.empty()) return fail(parsed.error, 2);
        if (!parsed.command) continue;
        if (std::optional<Step> step = execute(*parsed.command)) return *step;
    }
}

// Runs one command; a step to return when it ends the search for this frame.
std::optional<ScriptRunner::Step> ScriptRunner::execute(const Command& c) {
    using Phase = ScriptTarget::Phase;
    std::optional<eng::Vec2> from, to;
    // Relies on the order of CommandKind: every kind that uses `from` below must lie between Down
    // and Drag.
    if (c.kind >= CommandKind::Down && c.kind <= CommandKind::Drag) {
        from = resolve(c.from);
        if (!from) return fail(noSuchNode(c.from), 2);
    }
    if (c.kind == CommandKind::Drag) {
        // Both ends are looked up before the finger goes down, so a missing target does not leave
        // a touch half done.
        to = resolve(c.to);
        if (!to) return fail(noSuchNode(c.to), 2);
    }
    switch (c.kind) {
        case CommandKind::Wait:
            waitFrames_ = framesFor(c.seconds);
            if (waitFrames_ == 0) return std::nullopt;
            // The frame about to run is the first of the wait: for 60 frames, 59 are left to
            // continueActivity. A wait that rounds to 0 takes no frame at all.
            --waitFrames_;
            return Step::Frame;
        case CommandKind::Down:
            target_.touch(Phase::Down, *from);
            return Step::Frame;
        case CommandKind::Move:
            target_.touch(Phase::Move, *from);
            return Step::Frame;
        case CommandKind::Up:
            target_.touch(Phase::Up, *from);
            return Step::Frame;
        case CommandKind::Tap:
            target_.touch(Phase::Down, *from);
            // The point found now is kept, so the finger lifts where it went down even if the node
            // moves in between.
            pendingUp_ = from;
            return Step::Frame;
        case CommandKind::Drag:
            target_.touch(Phase::Down, *from);
            drag_ = Drag{*from, *to, 0, framesFor(c.seconds)};
            return Step::Frame;
        case CommandKind::Back:
            target_.backKey();
            return Step::Frame;
        case CommandKind::Background:
            target_.enterBackground();
            // Takes no frame, so "background" and "foreground" on two lines in a row both happen
            // before the same frame.
            return std::nullopt;
        case CommandKind::Foreground:
            target_.enterForeground();
            return std::nullopt;
        case CommandKind::Shot:
        case CommandKind::Dump: {
            // Both return "" on success or the reason for the failure, which ends the script.
            std::string why =
                c.kind == CommandKind::Shot ? target_.shot(c.file) : target_.dump(c.file);
            if (!why.empty()) return fail(why, 1);
            return std::nullopt;
        }
        case CommandKind::Quit:
            return Step::Quit;
    }
    return std::nullopt;
}

}  // namespace desktop
