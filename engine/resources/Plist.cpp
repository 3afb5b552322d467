/*
 * Finds and converts values in an XML plist, where a key and its value are tied only by being
 * neighbours. Callers get the top dict from rootDict, look up elements with value or entries, and
 * pass them to a converter, which checks the element's name before its text. Failure is an empty
 * node or an empty optional, and converters accept an empty node, so a lookup can be passed on
 * unchecked. Nodes point into the caller's document and are valid only while it lives.
 */
#include "engine/resources/Plist.h"

#include <charconv>
#include <cmath>

namespace eng::plist {
namespace {

std::string withoutSpaces(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
    }
    return out;
}

// Reads numbers separated by commas between the braces of `pattern`, where '#' stands for a
// number: "{#,#}" or "{{#,#},{#,#}}".
template <size_t N>
bool readNumbers(std::string_view text, std::string_view pattern, float (&out)[N]) {
    // Spaces go first so the pattern can be matched character by character: "{ 1.5, 2 }" becomes
    // "{1.5,2}" and gives 1.5 and 2. On failure out may be partly filled, so callers must not use
    // it.
    std::string s = withoutSpaces(text);
    const char* p = s.data();
    const char* end = s.data() + s.size();
    size_t n = 0;
    for (char want : pattern) {
        if (want != '#') {
            if (p == end || *p != want) return false;
            ++p;
            continue;
        }
        if (n == N) return false;
        auto [next, ec] = std::from_chars(p, end, out[n]);
        // from_chars also accepts "inf" and "nan", which the finite check refuses.
        if (ec != std::errc() || !std::isfinite(out[n])) return false;
        p = next;
        ++n;
    }
    // Refuses text left over after the last brace, and a pattern with fewer numbers than out has
    // room for.
    return p == end && n == N;
}

}  // namespace

pugi::xml_node rootDict(pugi::xml_document& doc, const std::string& xml, std::string& why) {
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        why = std::string("not valid XML (") + parsed.description() + " at byte " +
              std::to_string(parsed.offset) + ")";
        return {};
    }
    pugi::xml_node root = doc.document_element();
    // A bare <dict> as the document element is accepted too. Under <plist>, the loop below passes
    // over comments to reach the first element.
    if (std::string_view(root.name()) == "plist") root = root.first_child();
    while (root && root.type() != pugi::node_element) root = root.next_sibling();
    if (!root || std::string_view(root.name()) != "dict") {
        why = "no top-level <dict>";
        return {};
    }
    return root;
}

std::vector<std::pair<std::string, pugi::xml_node>> entries(pugi::xml_node dict) {
    std::vector<std::pair<std::string, pugi::xml_node>> out;
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        pugi::xml_node v = key.next_sibling();
        while (v && v.type() != pugi::node_element) v = v.next_sibling();
        // Another <key> straight after this one means the value is missing; taking it as the value
        // would hide the fault. Repeated keys stay as separate entries.
        if (v && std::string_view(v.name()) == "key") v = pugi::xml_node();
        out.emplace_back(key.text().get(), v);
    }
    return out;
}

pugi::xml_node value(pugi::xml_node dict, std::string_view key) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        // The first match decides: a later key of the same name is not looked at, even when the
        // first has no value.
        if (key != k.text().get()) continue;
        pugi::xml_node v = k.next_sibling();
        while (v && v.type() != pugi::node_element) v = v.next_sibling();
        if (v && std::string_view(v.name()) == "key") return {};
        return v;
    }
    return {};
}

std::optional<double> number(pugi::xml_node v) {
    std::string_view name = v.name();
    if (name != "real" && name != "integer") return std::nullopt;
    std::string text = withoutSpaces(v.text().get());
    double out = 0;
    auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Comparing next with the end refuses trailing characters, so "12px" is no number and not 12.
    if (text.empty() || ec != std::errc() || next != text.data() + text.size() ||
        !std::isfinite(out)) {
        return std::nullopt;
    }
    return out;
}

std::optional<bool> boolean(pugi::xml_node v) {
    std::string_view name = v.name();
    if (name == "true") return true;
    if (name == "false") return false;
    return std::nullopt;
}

std::optional<std::string> string(pugi::xml_node v) {
    if (std::string_view(v.name()) != "string") return std::nullopt;
    return std::string(v.text().get());
}

std::optional<std::vector<std::string>> strings(pugi::xml_node v) {
    if (std::string_view(v.name()) != "array") return std::nullopt;
    std::vector<std::string> out;
    for (pugi::xml_node item = v.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element) continue;
        std::optional<std::string> text = string(item);
        // One element that is not a <string> refuses the whole array, so a caller never gets a
        // shortened list.
        if (!text) return std::nullopt;
        out.push_back(std::move(*text));
    }
    return out;
}

std::optional<Vec2> parsePoint(std::string_view text) {
    float n[2];
    if (!readNumbers(text, "{#,#}", n)) return std::nullopt;
    return Vec2(n[0], n[1]);
}

std::optional<Size> parseSize(std::string_view text) {
    float n[2];
    if (!readNumbers(text, "{#,#}", n)) return std::nullopt;
    return Size(n[0], n[1]);
}

std::optional<Rect> parseRect(std::string_view text) {
    float n[4];
    if (!readNumbers(text, "{{#,#},{#,#}}", n)) return std::nullopt;
    return Rect(n[0], n[1], n[2], n[3]);
}

// "fx/fire.plist" gives "fx/" and "fire.plist" gives "", so a file name can be appended directly
// in both cases.
std::string folderOf(std::string_view file) {
    size_t slash = file.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(file.substr(0, slash + 1));
}

}  // namespace eng::plist
