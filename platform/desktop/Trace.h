#pragma once
// The trace: what the game did, one JSON object a line, each flushed as it is written.
// Every line starts with t (game seconds, 3 decimals), f (frame) and ev.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/desktop/Json.h"

namespace eng {
struct AudioEvent;
}

namespace desktop {

class Trace {
public:
    struct Clock {
        double seconds = 0;
        unsigned long frame = 0;
    };
    using ClockSource = std::function<Clock()>;

    /// "-" is standard output. nullptr with `error` when the file cannot be opened.
    static std::unique_ptr<Trace> open(const std::string& path, std::string& error);
    /// Writes to `out` (closed at the end when `owned`); the clock defaults to the director's.
    Trace(std::FILE* out, bool owned, ClockSource clock = {});
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void scene(std::string_view name);
    void audio(const eng::AudioEvent& e);
    void host(std::string_view classPath, std::string_view method, std::string_view arg,
              bool found);
    void setting(std::string_view key, bool value);
    void missing(std::string_view file);
    void end();

private:
    JsonWriter begin(std::string_view ev) const;
    void write(JsonWriter& line);

    std::FILE* out_;
    bool owned_;
    bool failed_ = false;
    ClockSource clock_;
};

}  // namespace desktop
