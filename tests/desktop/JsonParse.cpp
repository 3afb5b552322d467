/*
 * Parses JSON text into a tree of Json values by recursive descent, then looks members up in that
 * tree. parseJson builds a Reader over the text, whose document() calls value(), which picks a
 * method from the next character; array() and object() call value() again for what they contain.
 * All of them share one cursor that only moves forward, and a method that returns false ends the
 * whole parse. The text is viewed, not copied, so it must outlive the Reader.
 */
#include "tests/desktop/JsonParse.h"

#include <charconv>
#include <cstdlib>

namespace desktop::test {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    bool document(Json& out) {
        if (!value(out)) return false;
        blank();
        return i_ == s_.size() || fail("text after the value");
    }
    // Set by the first failure alone; empty until then.
    std::string error;

private:
    // Returns false so that a caller can record the reason and leave in one statement. Callers
    // further out just pass the false on.
    bool fail(const std::string& what) {
        if (error.empty()) error = what + " at offset " + std::to_string(i_);
        return false;
    }
    void blank() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }
    // Matches only the letters of w: in "truex" the four letters pass and the x is refused by
    // whoever reads next.
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return fail("bad word");
        i_ += w.size();
        return true;
    }
    // Expects a fresh Json: the branch for null sets no type and relies on the default, and
    // string() appends to what is there.
    bool value(Json& out) {
        blank();
        if (i_ >= s_.size()) return fail("value missing");
        char c = s_[i_];
        if (c == '{') return object(out);
        if (c == '[') return array(out);
        if (c == '"') {
            out.type = Json::Type::String;
            return string(out.string);
        }
        if (c == 't' || c == 'f') {
            out.type = Json::Type::Bool;
            out.boolean = c == 't';
            return word(c == 't' ? "true" : "false");
        }
        if (c == 'n') return word("null");
        return number(out);
    }
    // Walks the grammar by hand before converting, because strtod alone would also take "nan",
    // "inf", hex digits or a leading plus. "-2.5e3" passes sign, digits, fraction and exponent and
    // gives -2500.
    bool number(Json& out) {
        std::size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        if (i_ >= s_.size() || !isdigit(s_[i_])) return fail("bad number");
        // A zero may stand alone or before a point or exponent, so "0" and "0.5" pass and "01"
        // fails.
        if (s_[i_] == '0' && i_ + 1 < s_.size() && isdigit(s_[i_ + 1])) return fail("leading zero");
        while (i_ < s_.size() && isdigit(s_[i_])) ++i_;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (i_ >= s_.size() || !isdigit(s_[i_])) return fail("bad fraction");
            while (i_ < s_.size() && isdigit(s_[i_])) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (i_ >= s_.size() || !isdigit(s_[i_])) return fail("bad exponent");
            while (i_ < s_.size() && isdigit(s_[i_])) ++i_;
        }
        out.type = Json::Type::Number;
        // strtod needs a terminated string, which a view does not promise, hence the copy. A
        // number too large for a double, such as 1e999, becomes infinity and is not refused.
        out.number = std::strtod(std::string(s_.substr(start, i_ - start)).c_str(), nullptr);
        return true;
    }
    static bool isdigit(char c) { return c >= '0' && c <= '9'; }
    bool string(std::string& out) {
        ++i_;  // the opening quote
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return true;
            // Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 text
            // would count as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the very last character leaves the loop and is reported as an
            // unclosed string.
            if (i_ >= s_.size()) break;
            char e = s_[i_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    if (i_ + 4 > s_.size()) return fail("short \\u escape");
                    unsigned code = 0;
                    auto [p, ec] = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, code, 16);
                    // from_chars stops at the first character that is not a hex digit, so success
                    // alone is not enough: "12g4" reads 0x12 and ends two characters early.
                    if (ec != std::errc() || p != s_.data() + i_ + 4) return fail("bad \\u");
                    i_ += 4;
                    appendUtf8(out, code);
                    break;
                }
                default:
                    return fail("bad escape");
            }
        }
        return fail("string not closed");
    }
    // Splits the code into six-bit groups behind a lead byte: 0xe9 gives 0xc3 0xa9, and 0x20ac
    // gives 0xe2 0x82 0xac.
    static void appendUtf8(std::string& out, unsigned c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    bool array(Json& out) {
        out.type = Json::Type::Array;
        ++i_;
        blank();
        // Only an empty array may close here. After a comma the loop demands a value, so "[1,]"
        // fails on the bracket as a bad number.
        if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
        for (;;) {
            Json item;
            if (!value(item)) return false;
            out.array.push_back(std::move(item));
            blank();
            if (i_ >= s_.size()) return fail("array not closed");
            char c = s_[i_++];
            if (c == ']') return true;
            if (c != ',') return fail("',' or ']' expected");
        }
    }
    bool object(Json& out) {
        out.type = Json::Type::Object;
        ++i_;
        blank();
        if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
        for (;;) {
            blank();
            // Also refuses a trailing comma, since the closing brace is then found where a name
            // must start.
            if (i_ >= s_.size() || s_[i_] != '"') return fail("member name expected");
            std::string key;
            if (!string(key)) return false;
            blank();
            if (i_ >= s_.size() || s_[i_++] != ':') return fail("':' expected");
            Json item;
            if (!value(item)) return false;
            // Duplicate names are all kept, in order; lookups find the first one.
            out.members.push_back({std::move(key), std::move(item)});
            blank();
            if (i_ >= s_.size()) return fail("object not closed");
            char c = s_[i_++];
            if (c == '}') return true;
            if (c != ',') return fail("',' or '}' expected");
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// Static, so the reference operator[] returns for a missing member stays valid after the call.
const Json& nullJson() {
    static const Json none;
    return none;
}

}  // namespace

bool Json::has(std::string_view key) const {
    for (const auto& [k, v] : members)
        if (k == key) return true;
    return false;
}

// A value that is not an object has no members and gives null as well, so lookups can be chained
// without checking each step.
const Json& Json::operator[](std::string_view key) const {
    for (const auto& [k, v] : members)
        if (k == key) return v;
    return nullJson();
}

std::vector<std::string> Json::keys() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : members) out.push_back(k);
    return out;
}

// The error string is written on failure only, so a caller's old text survives a successful parse.
// A half-built tree is dropped.
std::optional<Json> parseJson(std::string_view text, std::string* error) {
    Reader reader(text);
    Json out;
    if (reader.document(out)) return out;
    if (error) *error = reader.error;
    return std::nullopt;
}

}  // namespace desktop::test
