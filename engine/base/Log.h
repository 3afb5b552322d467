#pragma once

#include <functional>
#include <string_view>

namespace eng {

// Debug lines (printf style); written only after setDebugLog(true).
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Errors a player or packager should see; always written, prefixed "plumbrix: ".
void logError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void setDebugLog(bool on);
bool debugLogEnabled();

// Receives every written line (without its newline) in place of stderr; nullptr restores stderr.
using LogSink = std::function<void(std::string_view line)>;
void setLogSink(LogSink sink);

}  // namespace eng
