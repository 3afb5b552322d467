#pragma once
// A strict little JSON reader for the tests: traces and dumps must be JSON that any reader
// takes, so this one refuses what the grammar refuses (trailing commas, bare words, control
// characters in strings, text after the value).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop::test {

struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object };
    struct Member;
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::vector<Member> members;  ///< in the order written

    bool has(std::string_view key) const;
    /// The member `key`; a null value when there is none.
    const Json& operator[](std::string_view key) const;
    const Json& operator[](std::size_t i) const { return array.at(i); }
    std::vector<std::string> keys() const;
};

// A pair would need Json complete inside its own definition, which not every library allows.
struct Json::Member {
    std::string key;
    Json value;
};

/// nullopt (and `error`) when `text` is not exactly one JSON value.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);

}  // namespace desktop::test
