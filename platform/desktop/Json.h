#pragma once
// A small streaming JSON writer for trace lines and node dumps. Keys keep the order they
// are written in; strings are escaped (control characters as \u00XX, bytes that are not
// UTF-8 as U+FFFD, so every line stays valid JSON).
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    /// Starts a member of the current object; the next value call gives its value.
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view s);
    JsonWriter& value(const char* s) { return value(std::string_view(s)); }
    JsonWriter& value(bool b);
    JsonWriter& value(int n) { return value(static_cast<long long>(n)); }
    JsonWriter& value(unsigned n) { return value(static_cast<unsigned long long>(n)); }
    JsonWriter& value(long n) { return value(static_cast<long long>(n)); }
    JsonWriter& value(unsigned long n) { return value(static_cast<unsigned long long>(n)); }
    JsonWriter& value(long long n);
    JsonWriter& value(unsigned long long n);
    /// Shortest form that reads back as the same float; NaN and infinities become null.
    JsonWriter& value(float f);
    JsonWriter& value(double d);
    /// A number with exactly `decimals` digits after the point (trace times).
    JsonWriter& fixed(double d, int decimals);
    JsonWriter& null();

    template <class T>
    JsonWriter& member(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }

    const std::string& str() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void separate();
    std::string out_;
    std::vector<bool> first_;  // per open container: no member written yet
    bool afterKey_ = false;
};

/// `s` as a quoted JSON string.
std::string jsonQuote(std::string_view s);

}  // namespace desktop
