/*
 * Formats printf-style messages and passes each finished line to one writer, which picks the sink
 * or stderr. Debug lines are dropped before formatting while the switch is off; errors skip that
 * test. Switch and sink share one static, built on first use.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace eng {
namespace {

constexpr std::string_view kErrorPrefix = "plumbrix: ";

struct LogState {
    bool debug = false;
    LogSink sink;
};

LogState& state() {
    static LogState s;
    return s;
}

std::string format(const char* fmt, va_list args) {
    // Measuring consumes a va_list, so it runs on a copy and args stays fresh for the real pass.
    // "abc" measures 3, needs 4 bytes with the terminator, then shrinks to 3.
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (size <= 0) return {};
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(static_cast<size_t>(size));
    return text;
}

void write(std::string_view line) {
    if (state().sink) {
        state().sink(line);
        return;
    }
    // A string_view need not end in a null, so the length is passed explicitly.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

void log(const char* fmt, ...) {
    if (!state().debug) return;
    va_list args;
    va_start(args, fmt);
    std::string line = format(fmt, args);
    va_end(args);
    write(line);
}

void logError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string line = std::string(kErrorPrefix) + format(fmt, args);
    va_end(args);
    write(line);
}

void setDebugLog(bool on) {
    state().debug = on;
}

bool debugLogEnabled() {
    return state().debug;
}

void setLogSink(LogSink sink) {
    state().sink = std::move(sink);
}

}  // namespace eng
